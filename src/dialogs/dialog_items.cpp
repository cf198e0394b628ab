/*
 * Draws the items that dialogs paint themselves and handles presses on the objects among them.
 * Each named handler fixes its dialog, and for a choice also the kind and index, then
 * ExpressionItem or Choice looks up the port of the item being handled and passes the message on.
 * Drawing goes through the shared _dialogObj, which DialogObjScope sets and puts back. An item's
 * object is looked up anew for each message, so it follows the running record, including its
 * scroll position.
 */
#include "dialogs/dialog_items.h"

#include <cstddef>

#include "dialogs/transform_dialog.h"
#include "display/draw.h"
#include "gen/rids.h"
#include "x11/dialog.h"
#include "x11/dialog_item.h"
#include "x11/pane.h"
#include "x11/resources.h"

namespace qv {
namespace {

// The port of the item whose handler runs now; null outside a handler or without a widget.
oDlgWidget* HandledPort() {
    // Handlers receive only a message, so the item has to be asked for; 0 stands for no item.
    const int32_t rid = xHandledItemRid();
    return rid != 0 ? xGetDlgWidget(rid) : nullptr;
}

void ExpressionItem(int32_t dialogRid, int32_t message) {
    if (oDlgWidget* port = HandledPort()) {
        ExpressionItemMessage(dialogRid, *port, message);
    }
}

// Without a port the message is dropped.
void Choice(int32_t dialogRid, ChoiceKind kind, int32_t index, int32_t message) {
    if (oDlgWidget* port = HandledPort()) {
        ChoiceItemMessage(ChoiceItem{dialogRid, kind, index}, *port, message);
    }
}

} // namespace

// The old object is saved by the initializer before the body overwrites it. Scopes may nest, as
// DrawItemObject's does inside a runner's, and must end in reverse order for the right object to
// come back.
DialogObjScope::DialogObjScope(MathObj obj)
    : previous(_dialogObj) {
    _dialogObj = obj;
}

DialogObjScope::~DialogObjScope() {
    _dialogObj = previous;
}

MathObj ChoiceItemObject(const ChoiceItem& item) {
    switch (item.kind) {
    case ChoiceKind::EXPR_LIST: {
        // The cast is unchecked: EXPR_LIST may be used only with a dialog whose data is a
        // TransformAmbiguityRecord. The same bond holds between INFO_OBJECT and InfoObjectsRecord
        // below.
        const auto* record =
            static_cast<const TransformAmbiguityRecord*>(xDialogDataOf(item.dialogRid));
        if (record == nullptr) {
            return nullptr;
        }
        // Added in 64 bits so the sum cannot overflow. With scroll 4, box index 1 shows
        // results[5]; if there are only five results, that box stays empty.
        const int64_t shown = static_cast<int64_t>(record->scroll) + item.index;
        if (shown < 0 || static_cast<size_t>(shown) >= record->results.size()) {
            return nullptr;
        }
        return record->results[static_cast<size_t>(shown)];
    }
    case ChoiceKind::INFO_OBJECT: {
        const auto* record = static_cast<const InfoObjectsRecord*>(xDialogDataOf(item.dialogRid));
        // Indexes here start at 1, so 1 to 7 map to slots 0 to 6.
        if (record == nullptr || item.index < 1 || item.index > INFO_OBJECTS) {
            return nullptr;
        }
        return record->objects[static_cast<size_t>(item.index - 1)];
    }
    case ChoiceKind::DIALOG_OBJECT:
        // The item's index plays no part in this lookup; only the dialog has to match.
        return _dialogDataRid == item.dialogRid ? _dialogObj : nullptr;
    }
    return nullptr;
}

void DrawItemObject(oGraphPort& port, MathObj obj) {
    if (obj == nullptr) {
        return;
    }
    // DrawDialogObj takes no object and draws the current dialog object, so obj takes that place
    // just for this call.
    const DialogObjScope shown(obj);
    DrawDialogObj(port);
}

void ExpressionItemMessage(int32_t dialogRid, oGraphPort& port, int32_t message) {
    // Another dialog's object is never drawn here, even if this item is exposed meanwhile.
    if (message == ItemDraw && dialogRid != 0 && _dialogDataRid == dialogRid) {
        DrawDialogObj(port);
    }
}

// A picture depends on no record, so unlike the other families it needs no check of the running
// dialog.
void PictureItemMessage(int32_t pictureRid, oGraphPort& port, int32_t message) {
    if (message == ItemDraw) {
        xDrawImageRes(port, pictureRid);
    }
}

void ChoiceItemMessage(const ChoiceItem& item, oWidget& port, int32_t message) {
    if (message == ItemDraw) {
        // An item without an object gives null, which DrawItemObject leaves undrawn.
        DrawItemObject(port, ChoiceItemObject(item));
        return;
    }
    if (message != ItemHit) {
        return;
    }
    // Only this item is accepted as the target, and only while it still has an object, so pressing
    // an empty box chooses nothing.
    DragDialogObj(
        [&item](int32_t index) { return index == item.index && ChoiceItemObject(item) != nullptr; },
        port, item.index);
}

// The expression handlers differ only in the dialog they name; ExpressionItemMessage draws only if
// that dialog holds the running data.
void BigExpandmyExprHandler(int32_t message) {
    ExpressionItem(rid_BigExpandDialog, message);
}
void TransformAmbiguityOriginalHandler(int32_t message) {
    ExpressionItem(rid_TransformAmbiguityDialog, message);
}
void DeclareNormalmyExprHandler(int32_t message) {
    ExpressionItem(rid_DeclareNormalDialog, message);
}
void DeclareSpecialmyExprHandler(int32_t message) {
    ExpressionItem(rid_DeclareSpecialDialog, message);
}
void DeclareSpecial2myExprHandler(int32_t message) {
    ExpressionItem(rid_DeclareSpecial2Dialog, message);
}
void DeclareSpecial3myExprHandler(int32_t message) {
    ExpressionItem(rid_DeclareSpecial3Dialog, message);
}
void GetInfoExpressionHandler(int32_t message) {
    ExpressionItem(rid_GetInfoDialog, message);
}

// The boxes count from 0 because their index is added to the scroll position. They end the dialog
// with 1 to 4, which leaves 5 and 6 free for the paging buttons.
void TransformAmbiguityBox1Handler(int32_t message) {
    Choice(rid_TransformAmbiguityDialog, ChoiceKind::EXPR_LIST, 0, message);
}
void TransformAmbiguityBox2Handler(int32_t message) {
    Choice(rid_TransformAmbiguityDialog, ChoiceKind::EXPR_LIST, 1, message);
}
void TransformAmbiguityBox3Handler(int32_t message) {
    Choice(rid_TransformAmbiguityDialog, ChoiceKind::EXPR_LIST, 2, message);
}
void TransformAmbiguityBox4Handler(int32_t message) {
    Choice(rid_TransformAmbiguityDialog, ChoiceKind::EXPR_LIST, 3, message);
}
// The information items count from 1, matching the slots of InfoObjectsRecord: the declaration is
// objects[0] and ends the dialog with 2.
void MoreVarInfoDeclarationHandler(int32_t message) {
    Choice(rid_MoreVarInfoDialog, ChoiceKind::INFO_OBJECT, 1, message);
}
void MoreVarInfoDefinitionHandler(int32_t message) {
    Choice(rid_MoreVarInfoDialog, ChoiceKind::INFO_OBJECT, 2, message);
}
void MoreVarInfoRangeMinHandler(int32_t message) {
    Choice(rid_MoreVarInfoDialog, ChoiceKind::INFO_OBJECT, 3, message);
}
void MoreVarInfoRangeMaxHandler(int32_t message) {
    Choice(rid_MoreVarInfoDialog, ChoiceKind::INFO_OBJECT, 4, message);
}
void MoreVarInfoIncrementHandler(int32_t message) {
    Choice(rid_MoreVarInfoDialog, ChoiceKind::INFO_OBJECT, 5, message);
}
void MoreVarInfoOrderHandler(int32_t message) {
    Choice(rid_MoreVarInfoDialog, ChoiceKind::INFO_OBJECT, 6, message);
}
// The seven items use up all INFO_OBJECTS slots; an eighth would need a larger array.
void MoreContigInfoProp1Handler(int32_t message) {
    Choice(rid_MoreContigInfoDialog, ChoiceKind::INFO_OBJECT, 1, message);
}
void MoreContigInfoProp2Handler(int32_t message) {
    Choice(rid_MoreContigInfoDialog, ChoiceKind::INFO_OBJECT, 2, message);
}
void MoreContigInfoProp3Handler(int32_t message) {
    Choice(rid_MoreContigInfoDialog, ChoiceKind::INFO_OBJECT, 3, message);
}
void MoreContigInfoProp4Handler(int32_t message) {
    Choice(rid_MoreContigInfoDialog, ChoiceKind::INFO_OBJECT, 4, message);
}
void MoreContigInfoProp5Handler(int32_t message) {
    Choice(rid_MoreContigInfoDialog, ChoiceKind::INFO_OBJECT, 5, message);
}
void MoreContigInfoProp6Handler(int32_t message) {
    Choice(rid_MoreContigInfoDialog, ChoiceKind::INFO_OBJECT, 6, message);
}
void MoreContigInfoProp7Handler(int32_t message) {
    Choice(rid_MoreContigInfoDialog, ChoiceKind::INFO_OBJECT, 7, message);
}
// The index 1 does not select the object here; it only sets the result of a press, which is 2.
void MorePdefInfoPDefNameHandler(int32_t message) {
    Choice(rid_MorePdefInfoDialog, ChoiceKind::DIALOG_OBJECT, 1, message);
}

} // namespace qv
