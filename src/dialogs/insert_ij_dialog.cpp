/*
 * Asks how matrix cells are to be numbered and hands the answers back, to direct callers through
 * InsertIJRecord and to the editor through NumberingDialog. RunInsertIJ loads the record into the
 * items, runs the modal loop and reads the items back once it ends, so the field callbacks need
 * not store anything. InsertIJNumbering wraps the same call but passes the values on only after
 * OK.
 */
#include "dialogs/insert_ij_dialog.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "dialogs/button_callbacks.h"
#include "editor/insert_template.h"
#include "gen/rids.h"
#include "x11/dialog.h"
#include "x11/runner_seam.h"

namespace qv {
namespace {

// Both ranges start at 0, so there are five modes and three depths; a record with mode 7 is shown
// as mode 4.
constexpr int32_t LAST_MODE = 4;
constexpr int32_t LAST_DEPTH = 2;

int32_t RunInsertIJ(void* data) {
    auto& record = *static_cast<InsertIJRecord*>(data);
    _WidgetRec* dialog = xOpenDialog(rid_InsertIJDialog);
    if (dialog == nullptr) {
        return CANCEL;
    }
    const DialogDataScope scope(&record, rid_InsertIJDialog);
    xSetDefaultButton(dialog, rid_InsertIJdlgItem_1_5a9f547b);
    for (const int32_t rid : {rid_InsertIJtext1, rid_InsertIJtext2, rid_InsertIJStartingIndex}) {
        (void)xResetItemText(rid);
    }
    (void)xSetRadioIndex(rid_InsertIJRowCol, std::clamp(record.mode, 0, LAST_MODE));
    (void)xSetOptionValue(rid_InsertIJDepth, std::clamp(record.depth, 0, LAST_DEPTH));
    // The text is handed over as a bare char pointer, so the end is forced here in case the caller
    // filled the array to its last byte.
    record.startingIndex.back() = '\0';
    (void)xSetItemText(rid_InsertIJStartingIndex, record.startingIndex.data());
    const int32_t result = xModalDialog(dialog);
    const int32_t mode = xGetRadioIndex(rid_InsertIJRowCol);
    // A negative index leaves the record's earlier mode in place.
    if (mode >= 0) {
        record.mode = mode;
    }
    const int32_t depth = xGetOptionValue(rid_InsertIJDepth);
    if (depth >= 0 && depth <= LAST_DEPTH) {
        record.depth = depth;
    }
    const std::string typed = xGetItemText(rid_InsertIJStartingIndex);
    // Clearing first ends the text and removes the old one: at most 255 of the 256 bytes are
    // copied, so the last stays zero.
    record.startingIndex.fill('\0');
    std::memcpy(record.startingIndex.data(), typed.data(),
                std::min(typed.size(), record.startingIndex.size() - 1));
    return result;
}

// The editor's numbering command asks through this dialog.
class InsertIJNumbering final : public NumberingDialog {
public:
    int32_t run(int32_t& mode, int32_t& depth, std::string& startText) override {
        InsertIJRecord record;
        record.mode = mode;
        record.depth = depth;
        std::memcpy(record.startingIndex.data(), startText.data(),
                    std::min(startText.size(), record.startingIndex.size() - 1));
        const int32_t result = RunInsertIJDialog(record);
        // The record is filled in after Cancel too, so this test is what keeps the caller's values
        // unchanged then.
        if (result == CONFIRM) {
            mode = record.mode;
            depth = record.depth;
            startText = record.startingIndex.data();
        }
        return result;
    }
};

} // namespace

NumberingDialog& SeamDefault<NumberingDialog>::instance() {
    // Built on the first call and shared by later ones; it holds no state, as run makes a new
    // record each time.
    static InsertIJNumbering dialog;
    return dialog;
}

int32_t RunInsertIJDialog(InsertIJRecord& record) {
    return xRunDialogRunner("RunInsertIJDialog", &record, &RunInsertIJ);
}

void InsertIJdlgItem_1_5a9f547bCB(_WidgetRec*, void*, void*) {
    xSetModalDialogResult(CONFIRM);
}
void InsertIJdlgItem_2_5022acf4CB(_WidgetRec*, void*, void*) {
    xSetDialogResult(CANCEL);
}
// The fields are read when the dialog closes: these report nothing on their own.
void InsertIJStartingIndexCB(_WidgetRec*, void*, void*) {
    (void)xInertItemCallback();
}
void InsertIJEndRowColCB(_WidgetRec*, void*, void*) {
    (void)xInertItemCallback();
}
void InsertIJopt3CB(_WidgetRec*, void*, void*) {
    (void)xInertItemCallback();
}
void InsertIJopt2CB(_WidgetRec*, void*, void*) {
    (void)xInertItemCallback();
}
void InsertIJopt1CB(_WidgetRec*, void*, void*) {
    (void)xInertItemCallback();
}
void InsertIJRowColCB(_WidgetRec*, void*, void*) {
    (void)xInertItemCallback();
}
void InsertIJDepthCB(_WidgetRec*, void*, void*) {
    (void)xInertItemCallback();
}

} // namespace qv
