/*
 * Runs the dialogs that declare a new name and those that confirm or choose a name for a built-in
 * symbol. The four declaration dialogs share RunDeclare, each described by a DeclareItems table,
 * while the two naming dialogs have runners of their own. A runner opens its dialog, publishes the
 * record under the dialog's id, fills the items and enters the modal loop. Callbacks and handlers
 * find the record by that id, so it must be published before they can act on it.
 */
#include "dialogs/name_dialogs.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "dialogs/dialog_items.h"
#include "dialogs/predef_name_text.h"
#include "dialogs/question_pictures.h"
#include "gen/rids.h"
#include "x11/dialog.h"
#include "x11/dialog_item.h"
#include "x11/runner_seam.h"

namespace qv {
namespace {

// The items of one of the four declaration dialogs; 0 where the dialog has none.
struct DeclareItems {
    // Also the id under which the record is published, so the class menu callbacks must look it up
    // by the same one.
    int32_t dialog = 0;
    int32_t expr = 0;
    int32_t varClass = 0;
    int32_t defaultButton = 0;
    // A 0 here also makes RunDeclare skip the symbol labels, as in NORMAL.
    int32_t userDefined = 0;
    // Unused places stay 0 and are skipped when the labels are reset; NORMAL fills three of the
    // four.
    std::array<int32_t, 4> texts{};
    // One label for each built-in meaning on offer: none in NORMAL, then one, two and three in the
    // SPECIAL tables.
    std::array<int32_t, 3> longNames{};
};

constexpr DeclareItems NORMAL{
    rid_DeclareNormalDialog,
    rid_DeclareNormalmyExpr,
    rid_DeclareNormalvarClass,
    rid_DeclareNormaluDef,
    0,
    {rid_DeclareNormaltext1, rid_DeclareNormaltext2, rid_DeclareNormaltext3},
    {}};
constexpr DeclareItems SPECIAL{rid_DeclareSpecialDialog,
                               rid_DeclareSpecialmyExpr,
                               rid_DeclareSpecialvarClass,
                               rid_DeclareSpecialpreDef,
                               rid_DeclareSpecialuserDefined,
                               {rid_DeclareSpecialtext1, rid_DeclareSpecialtext2,
                                rid_DeclareSpecialtext3, rid_DeclareSpecialtext4},
                               {rid_DeclareSpecialLongName}};
constexpr DeclareItems SPECIAL2{rid_DeclareSpecial2Dialog,
                                rid_DeclareSpecial2myExpr,
                                rid_DeclareSpecial2varClass,
                                rid_DeclareSpecial2preDef,
                                rid_DeclareSpecial2userDefined,
                                {rid_DeclareSpecial2text1, rid_DeclareSpecial2text2,
                                 rid_DeclareSpecial2text3, rid_DeclareSpecial2text4},
                                {rid_DeclareSpecial2LongName, rid_DeclareSpecial2LongName2}};
constexpr DeclareItems SPECIAL3{
    rid_DeclareSpecial3Dialog,
    rid_DeclareSpecial3myExpr,
    rid_DeclareSpecial3varClass,
    rid_DeclareSpecial3preDef,
    rid_DeclareSpecial3userDefined,
    {rid_DeclareSpecial3text1, rid_DeclareSpecial3text2, rid_DeclareSpecial3text3,
     rid_DeclareSpecial3text4},
    {rid_DeclareSpecial3LongName, rid_DeclareSpecial3LongName2, rid_DeclareSpecial3LongName3}};

// Fills each meaning's label from the record's candidate symbols, in order.
void DeclareSpecialFill(const DeclareDialogRecord& record, const DeclareItems& items) {
    xEnableItem(items.userDefined, true);
    size_t label = 0;
    // Codes of 0 or less are passed over without using up a label. With SPECIAL2 and codes
    // starting 12, 0, 40, the first label shows 12 and the second 40. The size test comes before
    // the indexing, and a label id of 0 means the dialog has no more, so further codes are
    // ignored.
    for (const int32_t code : record.codes) {
        if (code > 0 && label < items.longNames.size() && items.longNames[label] != 0) {
            FormatSymbolLabel(code, items.longNames[label]);
            ++label;
        }
    }
}

// Returns 0 both when the dialog cannot be opened and when it closes without an answer; the
// record's class is the same as before in either case.
int32_t RunDeclare(DeclareDialogRecord& record, const DeclareItems& items) {
    _WidgetRec* dialog = xOpenDialog(items.dialog);
    if (dialog == nullptr) {
        return 0;
    }
    const DialogDataScope scope(&record, items.dialog);
    // Declared after the data scope, so it ends first when the function returns.
    const DialogObjScope shown(record.name);
    // Saved now because StoreClass overwrites record.kind during the loop. If the class was 2 and
    // the user picks 4, closing without an answer brings back 2, while answering keeps 4.
    const int32_t proposed = record.kind;
    xSetDefaultButton(dialog, items.defaultButton);
    (void)QuestionPicturePort(items.dialog);
    for (const int32_t rid : items.texts) {
        if (rid != 0) {
            (void)xResetItemText(rid);
        }
    }
    for (const int32_t rid : items.longNames) {
        if (rid != 0) {
            (void)xResetItemText(rid);
        }
    }
    // Symbol labels are filled only after the reset above, which would otherwise follow and undo
    // them.
    if (items.userDefined != 0) {
        DeclareSpecialFill(record, items);
    }
    (void)xSetOptionValue(items.varClass, record.kind);
    // The item's port must exist before the dialog is shown: its exposes call the handler.
    (void)xGetDlgWidget(items.expr);
    const int32_t result = xModalDialog(dialog);
    if (result == 0) {
        // Closed without an answer: the class proposed stands.
        record.kind = proposed;
        return result;
    }
    const int32_t chosen = xGetOptionValue(items.varClass);
    // With no value to read from the menu, record.kind keeps what it held when the loop ended.
    if (chosen != NO_OPTION_VALUE) {
        record.kind = chosen;
    }
    return result;
}

// Copies text into the record's edit text, cut to fit with its end.
void StoreEditText(PredefNameRecord& record, const std::string& text) {
    // Zeroing the whole array ends the text and wipes what a longer earlier one left; copying
    // stops one byte short of the size, so the final zero survives.
    record.editText.fill('\0');
    const size_t n = std::min(text.size(), record.editText.size() - 1);
    std::memcpy(record.editText.data(), text.data(), n);
}

int32_t RunConfirmPredefName(void* data) {
    auto* record = static_cast<PredefNameRecord*>(data);
    _WidgetRec* dialog = xOpenDialog(rid_ConfirmPredefNameDialog);
    if (dialog == nullptr) {
        // A dialog that fails to open counts as cancelled, so callers need no separate error case.
        return PREDEF_CANCEL;
    }
    const DialogDataScope scope(record, rid_ConfirmPredefNameDialog);
    xSetDefaultButton(dialog, rid_ConfirmPredefNamedlgItem_1);
    (void)xResetItemText(rid_ConfirmPredefNameLongName);
    (void)xResetItemText(rid_ConfirmPredefNametext1);
    (void)xGetDlgWidget(rid_ConfirmPredefNameShortName);
    // Follows the reset of the same item, so the symbol's label is what remains. The short name is
    // not set here; ConfirmPredefNameShortNameHandler draws it from the record.
    FormatSymbolLabel(record->code, rid_ConfirmPredefNameLongName);
    return xModalDialog(dialog);
}

int32_t RunChoosePredefName(void* data) {
    auto* record = static_cast<PredefNameRecord*>(data);
    _WidgetRec* dialog = xOpenDialog(rid_ChoosePredefNameDialog);
    if (dialog == nullptr) {
        return PREDEF_CANCEL;
    }
    const DialogDataScope scope(record, rid_ChoosePredefNameDialog);
    xSetDefaultButton(dialog, rid_ChoosePredefNamedlgItem_1);
    (void)QuestionPicturePort(rid_ChoosePredefNameDialog);
    (void)xResetItemText(rid_ChoosePredefNameLongName);
    (void)xResetItemText(rid_ChoosePredefNametext1);
    (void)xResetItemText(rid_ChoosePredefNameShortName);
    FormatSymbolLabel(record->code, rid_ChoosePredefNameLongName);
    // The text goes over as a bare char pointer, so it must end within the array.
    record->editText.back() = '\0';
    (void)xSetItemText(rid_ChoosePredefNameShortName, record->editText.data());
    const int32_t result = xModalDialog(dialog);
    // The typed name is stored after a cancel as well, so the caller has to judge it by the
    // result.
    StoreEditText(*record, xGetItemText(rid_ChoosePredefNameShortName));
    return result;
}

// The dialog runner takes a function with a single void* parameter, so these four each bind one
// item table to RunDeclare.
int32_t RunDeclareNormal(void* data) {
    return RunDeclare(*static_cast<DeclareDialogRecord*>(data), NORMAL);
}
int32_t RunDeclareSpecial(void* data) {
    return RunDeclare(*static_cast<DeclareDialogRecord*>(data), SPECIAL);
}
int32_t RunDeclareSpecial2(void* data) {
    return RunDeclare(*static_cast<DeclareDialogRecord*>(data), SPECIAL2);
}
int32_t RunDeclareSpecial3(void* data) {
    return RunDeclare(*static_cast<DeclareDialogRecord*>(data), SPECIAL3);
}

} // namespace

void ConfirmPredefNameShortNameHandler(int32_t message) {
    auto* record = static_cast<PredefNameRecord*>(xDialogDataOf(rid_ConfirmPredefNameDialog));
    // Null means the confirm dialog's record is not the one published, so there is nothing to draw
    // or accept.
    if (record == nullptr) {
        return;
    }
    if (message == ItemHit) {
        // The proposed name is accepted like the first button.
        if (xInModalDialog()) {
            // Written only inside the modal loop, so a stray press cannot leave a result behind.
            _dialogResult = PREDEF_ACCEPT;
        }
        return;
    }
    oDlgWidget* port = xGetDlgWidget(rid_ConfirmPredefNameShortName);
    if (message == ItemDraw && port != nullptr) {
        // Ends the text before it is drawn from a plain pointer, as the caller supplies the
        // array's contents.
        record->editText.back() = '\0';
        DrawPredefName(*port, record->editText.data());
    }
}

// Each of these wrappers passes its record as void*, so the runner named must cast back to exactly
// that record type.
int32_t RunDeclareNormalDialog(DeclareDialogRecord& record) {
    return xRunDialogRunner("RunDeclareNormalDialog", &record, &RunDeclareNormal);
}

int32_t RunDeclareSpecialDialog(DeclareDialogRecord& record) {
    return xRunDialogRunner("RunDeclareSpecialDialog", &record, &RunDeclareSpecial);
}

int32_t RunDeclareSpecial2Dialog(DeclareDialogRecord& record) {
    return xRunDialogRunner("RunDeclareSpecial2Dialog", &record, &RunDeclareSpecial2);
}

int32_t RunDeclareSpecial3Dialog(DeclareDialogRecord& record) {
    return xRunDialogRunner("RunDeclareSpecial3Dialog", &record, &RunDeclareSpecial3);
}

int32_t RunConfirmPredefNameDialog(PredefNameRecord& record) {
    return xRunDialogRunner("RunConfirmPredefNameDialog", &record, &RunConfirmPredefName);
}

int32_t RunChoosePredefNameDialog(PredefNameRecord& record) {
    return xRunDialogRunner("RunChoosePredefNameDialog", &record, &RunChoosePredefName);
}

} // namespace qv
