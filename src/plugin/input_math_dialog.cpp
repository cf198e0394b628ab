/*
 * Runs the modal page of picture keys and handles the messages of its items. RunQVPInputMathDialog
 * hands a record to the dialog runner; RunInputMathPage opens the dialog, attaches the record as
 * its data, fills the slots with ports and then stays in the modal loop. Meanwhile the numbered
 * handlers forward their messages to InputMathKeyMessage, which finds the record again through the
 * dialog's resource id, so the record has to outlive the loop. The OK callback reports back
 * through the shared _dialogResult.
 */
#include "plugin/input_math_dialog.h"

#include <cstring>

#include "base/trampoline.h"
#include "gen/rids.h"
#include "notebook/notebook.h"
#include "x11/dialog.h"
#include "x11/dialog_item.h"
#include "x11/resources.h"
#include "x11/runner_seam.h"

namespace qv {
namespace {

// The colour picture of that name; 0 when the image table has none.
int32_t ColourPictureRid(const char* name) {
    // Entry 0 is a header whose type field holds the number of entries, so the pictures start at
    // index 1 and the loop's bound is inclusive: a count of 3 means indexes 1 to 3.
    ResRecord* table = xResTable(RT_CImage);
    if (table == nullptr || name == nullptr) {
        return 0;
    }
    for (int32_t index = 1; index <= table[0].type; ++index) {
        // The null test has to come before strcmp, which may not be given a null name.
        if (table[index].type == RT_CImage && table[index].name != nullptr &&
            std::strcmp(table[index].name, name) == 0) {
            // The id carries the resource type above RID_TYPE_SHIFT and the table index below it.
            // The index is at least 1, so a found picture can't be mistaken for the 0 that means
            // none.
            return (RT_CImage << RID_TYPE_SHIFT) | index;
        }
    }
    return 0;
}

// The runner passes the record as an untyped pointer, and the cast is unchecked: data has to point
// to an InputMathRecord. When the dialog can't be opened, 0 is returned before the record is
// touched.
int32_t RunInputMathPage(void* data) {
    auto* record = static_cast<InputMathRecord*>(data);
    _WidgetRec* dialog = xOpenDialog(rid_QVPInputMathDialog);
    if (dialog == nullptr) {
        return 0;
    }
    // A local, so that it lasts through the xModalDialog call below. InputMathKeyMessage looks the
    // record up under this same id.
    const DialogDataScope scope(record, rid_QVPInputMathDialog);
    xSetDefaultButton(dialog, rid_QVPInputMathokbutton);
    for (const int32_t label :
         {rid_QVPInputMathdlgItem_1, rid_QVPInputMathdlgItem_2, rid_QVPInputMathdlgItem_3,
          rid_QVPInputMathdlgItem_4, rid_QVPInputMathdlgItem_5}) {
        (void)xResetItemText(label);
    }
    // The ports exist before the page shows: the keys' exposes draw through them.
    for (size_t slot = 0; slot < record->slots.size(); ++slot) {
        // The sum relies on the item ids being consecutive: slot 0 takes the widget of item 8,
        // slot 90 that of item 98.
        record->slots[slot] = xGetDlgWidget(rid_QVPInputMathdlgItem_8 + static_cast<int32_t>(slot));
    }
    return xModalDialog(dialog);
}

} // namespace

int32_t RunQVPInputMathDialog(InputMathRecord* record) {
    InputMathRecord local;
    // For a null record the local one stands in; it lives until the runner has returned, which
    // covers the whole modal loop.
    return xRunDialogRunner("RunQVPInputMathDialog", record != nullptr ? record : &local,
                            &RunInputMathPage);
}

// Rejecting items without a key comes first, because the slot index computed further down is not
// checked again.
void InputMathKeyMessage(int32_t item, int32_t message) {
    const InputMathKey* key = InputMathKeyOf(item);
    if (key == nullptr) {
        return;
    }
    if (message == ItemHit) {
        // The page stays up: any number of keys can be pressed in a row.
        InputMathKeyAction(item);
        return;
    }
    if (message != ItemDraw) {
        return;
    }
    auto* record = static_cast<InputMathRecord*>(xDialogDataOf(rid_QVPInputMathDialog));
    // Item 8 maps to slot 0 and item 98 to slot 90, the last one. Without an attached record the
    // port stays null.
    oDlgWidget* port = record != nullptr
                           ? record->slots[static_cast<size_t>(item - INPUT_MATH_FIRST_ITEM)]
                           : nullptr;
    const int32_t picture = ColourPictureRid(key->picture);
    // A missing port or picture just leaves the key undrawn. Clicks still work, since the ItemHit
    // branch needs neither.
    if (port != nullptr && picture != 0) {
        xDrawImageRes(*port, picture);
    }
}

void QVPInputMathokbuttonCB(_WidgetRec* /*widget*/, void* /*client*/, void* /*call*/) {
    xTrampoline([] {
        // Set before the refresh, so the result stands even if recomputing the notebook throws
        // into the trampoline.
        _dialogResult = CONFIRM;
        // Without a notebook behind the page there is nothing to refresh.
        if (CurrentNotebook() != nullptr) {
            RefreshNotebook();
        }
    });
}

// Each key's item has a handler of its own, which knows its item.
#define QV_INPUT_MATH_KEY(item)                                                                    \
    void InputMathKey##item##Handler(int32_t message) {                                            \
        InputMathKeyMessage(item, message);                                                        \
    }
// A handler receives only the message, so the number pasted into its name is also what ties it to
// a key: 10 gives InputMathKey10Handler, which calls InputMathKeyMessage(10, message). The numbers
// run from 8 to 98 without a gap, matching INPUT_MATH_KEY_COUNT; a change to that count needs the
// same change here.
QV_INPUT_MATH_KEY(8)
QV_INPUT_MATH_KEY(9)
QV_INPUT_MATH_KEY(10)
QV_INPUT_MATH_KEY(11)
QV_INPUT_MATH_KEY(12)
QV_INPUT_MATH_KEY(13)
QV_INPUT_MATH_KEY(14)
QV_INPUT_MATH_KEY(15)
QV_INPUT_MATH_KEY(16)
QV_INPUT_MATH_KEY(17)
QV_INPUT_MATH_KEY(18)
QV_INPUT_MATH_KEY(19)
QV_INPUT_MATH_KEY(20)
QV_INPUT_MATH_KEY(21)
QV_INPUT_MATH_KEY(22)
QV_INPUT_MATH_KEY(23)
QV_INPUT_MATH_KEY(24)
QV_INPUT_MATH_KEY(25)
QV_INPUT_MATH_KEY(26)
QV_INPUT_MATH_KEY(27)
QV_INPUT_MATH_KEY(28)
QV_INPUT_MATH_KEY(29)
QV_INPUT_MATH_KEY(30)
QV_INPUT_MATH_KEY(31)
QV_INPUT_MATH_KEY(32)
QV_INPUT_MATH_KEY(33)
QV_INPUT_MATH_KEY(34)
QV_INPUT_MATH_KEY(35)
QV_INPUT_MATH_KEY(36)
QV_INPUT_MATH_KEY(37)
QV_INPUT_MATH_KEY(38)
QV_INPUT_MATH_KEY(39)
QV_INPUT_MATH_KEY(40)
QV_INPUT_MATH_KEY(41)
QV_INPUT_MATH_KEY(42)
QV_INPUT_MATH_KEY(43)
QV_INPUT_MATH_KEY(44)
QV_INPUT_MATH_KEY(45)
QV_INPUT_MATH_KEY(46)
QV_INPUT_MATH_KEY(47)
QV_INPUT_MATH_KEY(48)
QV_INPUT_MATH_KEY(49)
QV_INPUT_MATH_KEY(50)
QV_INPUT_MATH_KEY(51)
QV_INPUT_MATH_KEY(52)
QV_INPUT_MATH_KEY(53)
QV_INPUT_MATH_KEY(54)
QV_INPUT_MATH_KEY(55)
QV_INPUT_MATH_KEY(56)
QV_INPUT_MATH_KEY(57)
QV_INPUT_MATH_KEY(58)
QV_INPUT_MATH_KEY(59)
QV_INPUT_MATH_KEY(60)
QV_INPUT_MATH_KEY(61)
QV_INPUT_MATH_KEY(62)
QV_INPUT_MATH_KEY(63)
QV_INPUT_MATH_KEY(64)
QV_INPUT_MATH_KEY(65)
QV_INPUT_MATH_KEY(66)
QV_INPUT_MATH_KEY(67)
QV_INPUT_MATH_KEY(68)
QV_INPUT_MATH_KEY(69)
QV_INPUT_MATH_KEY(70)
QV_INPUT_MATH_KEY(71)
QV_INPUT_MATH_KEY(72)
QV_INPUT_MATH_KEY(73)
QV_INPUT_MATH_KEY(74)
QV_INPUT_MATH_KEY(75)
QV_INPUT_MATH_KEY(76)
QV_INPUT_MATH_KEY(77)
QV_INPUT_MATH_KEY(78)
QV_INPUT_MATH_KEY(79)
QV_INPUT_MATH_KEY(80)
QV_INPUT_MATH_KEY(81)
QV_INPUT_MATH_KEY(82)
QV_INPUT_MATH_KEY(83)
QV_INPUT_MATH_KEY(84)
QV_INPUT_MATH_KEY(85)
QV_INPUT_MATH_KEY(86)
QV_INPUT_MATH_KEY(87)
QV_INPUT_MATH_KEY(88)
QV_INPUT_MATH_KEY(89)
QV_INPUT_MATH_KEY(90)
QV_INPUT_MATH_KEY(91)
QV_INPUT_MATH_KEY(92)
QV_INPUT_MATH_KEY(93)
QV_INPUT_MATH_KEY(94)
QV_INPUT_MATH_KEY(95)
QV_INPUT_MATH_KEY(96)
QV_INPUT_MATH_KEY(97)
QV_INPUT_MATH_KEY(98)
#undef QV_INPUT_MATH_KEY

} // namespace qv
