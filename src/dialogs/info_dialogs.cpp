/*
 * Runs four modal information dialogs and routes the messages of their items to the record of the
 * one that is running. Each public Run function passes its record to a runner, which opens the
 * dialog, publishes the record through InfoDataScope, stores the item ports in it and enters the
 * modal loop. During the loop the item handlers look the record up by dialog id and draw or track
 * their object through the stored port. The record must therefore be published and its ports
 * stored before the loop starts.
 */
#include "dialogs/info_dialogs.h"

#include <cstddef>

#include "dialogs/runner_seam.h"
#include "display/draw.h"
#include "display/object_info.h"
#include "gen/rids.h"
#include "x11/dialog.h"
#include "x11/dialog_item.h"

namespace qv {
namespace {

// The position here is the slot in MoreVarInfoRecord::ports, and the handlers below give their
// slot by number, so reordering this list alone would send messages to another item's port. For
// example rid_MoreVarInfoRangeMax sits at 3, and MoreVarInfoRangeMaxHandler passes 3.
constexpr std::array<int32_t, 6> VAR_ITEMS{rid_MoreVarInfoDeclaration, rid_MoreVarInfoDefinition,
                                           rid_MoreVarInfoRangeMin,    rid_MoreVarInfoRangeMax,
                                           rid_MoreVarInfoIncrement,   rid_MoreVarInfoOrder};
// Prop1 is slot 0 and Prop7 slot 6, matching the seven ports of MoreContigInfoRecord and the
// numbers the Prop handlers pass to ContigItem.
constexpr std::array<int32_t, 7> CONTIG_ITEMS{rid_MoreContigInfoProp1, rid_MoreContigInfoProp2,
                                              rid_MoreContigInfoProp3, rid_MoreContigInfoProp4,
                                              rid_MoreContigInfoProp5, rid_MoreContigInfoProp6,
                                              rid_MoreContigInfoProp7};

// The information dialog whose record _dialogData holds; 0 when none does.
int32_t runningInfoDialog = 0;

// A runner's hold on the dialog data, naming the dialog it belongs to.
class InfoDataScope {
public:
    // The old id is saved before the new one is set, so a dialog run from inside another gives the
    // outer one its id back when it ends.
    InfoDataScope(void* record, int32_t dialogRid)
        : data(record)
        , previous(runningInfoDialog) {
        runningInfoDialog = dialogRid;
    }
    // This body runs before the member data is destroyed, so the id is put back first and the
    // DialogDataScope ends after it.
    ~InfoDataScope() { runningInfoDialog = previous; }
    // A copy would restore the id a second time, so the scope stays tied to one block.
    InfoDataScope(const InfoDataScope&) = delete;
    InfoDataScope& operator=(const InfoDataScope&) = delete;
    InfoDataScope(InfoDataScope&&) = delete;
    InfoDataScope& operator=(InfoDataScope&&) = delete;

private:
    DialogDataScope data;
    int32_t previous = 0;
};

// The record of the dialog `rid` while that dialog runs; null otherwise, so a handler never
// reads another dialog's record.
template <class Record>
Record* RecordOf(int32_t rid) {
    // The id check is what makes the cast valid: _dialogData carries no type, and the id tells
    // which runner published it. The caller must still pair Record with the right rid, as the
    // compiler cannot check that.
    return runningInfoDialog == rid ? static_cast<Record*>(_dialogData) : nullptr;
}

// Opens the dialog, resets its labels, makes the items' ports (their exposes call the
// handlers, which find the ports in the record) and answers the dialog, or null.
_WidgetRec* OpenInfoDialog(int32_t dialogRid, int32_t okRid,
                           std::initializer_list<int32_t> labels) {
    _WidgetRec* dialog = xOpenDialog(dialogRid);
    // Null is passed on, and each runner then returns 0 before it touches its record.
    if (dialog == nullptr) {
        return nullptr;
    }
    xSetDefaultButton(dialog, okRid);
    for (const int32_t label : labels) {
        (void)xResetItemText(label);
    }
    return dialog;
}

int32_t RunGetInfo(void* data) {
    auto* record = static_cast<InfoRecord*>(data);
    _WidgetRec* dialog = OpenInfoDialog(
        rid_GetInfoDialog, rid_GetInfodlgItem_1,
        {rid_GetInfoThisIsAStr, rid_GetInfoClassStr, rid_GetInfoSubExp, rid_GetInfoProps});
    if (dialog == nullptr) {
        return 0;
    }
    // Must come before the modal loop, since GetInfoExpressionHandler finds no record until the
    // scope names this dialog.
    const InfoDataScope scope(record, rid_GetInfoDialog);
    record->expressionPort = xGetDlgWidget(rid_GetInfoExpression);
    FillGetInfoDialog();
    return xModalDialog(dialog);
}

int32_t RunMoreVarInfo(void* data) {
    auto* record = static_cast<MoreVarInfoRecord*>(data);
    _WidgetRec* dialog = OpenInfoDialog(rid_MoreVarInfoDialog, rid_MoreVarInfodlgItem_1,
                                        {rid_MoreVarInfodlgItem_2, rid_MoreVarInfodlgItem_4,
                                         rid_MoreVarInfodlgItem_6, rid_MoreVarInfodlgItem_9,
                                         rid_MoreVarInfodlgItem_11, rid_MoreVarInfodlgItem_13});
    if (dialog == nullptr) {
        return 0;
    }
    const InfoDataScope scope(record, rid_MoreVarInfoDialog);
    // The slots are filled before the loop because ChoiceItem drops messages for a port that is
    // still null.
    for (size_t i = 0; i < VAR_ITEMS.size(); ++i) {
        record->ports.at(i) = xGetDlgWidget(VAR_ITEMS.at(i));
    }
    return xModalDialog(dialog);
}

int32_t RunMorePdefInfo(void* data) {
    auto* record = static_cast<MorePdefInfoRecord*>(data);
    _WidgetRec* dialog = OpenInfoDialog(rid_MorePdefInfoDialog, rid_MorePdefInfodlgItem_1,
                                        {rid_MorePdefInfoDeclaration, rid_MorePdefInfotext1});
    if (dialog == nullptr) {
        return 0;
    }
    const InfoDataScope scope(record, rid_MorePdefInfoDialog);
    record->namePort = xGetDlgWidget(rid_MorePdefInfoPDefName);
    return xModalDialog(dialog);
}

int32_t RunMoreContigInfo(void* data) {
    auto* record = static_cast<MoreContigInfoRecord*>(data);
    _WidgetRec* dialog = OpenInfoDialog(rid_MoreContigInfoDialog, rid_MoreContigInfodlgItem_1,
                                        {rid_MoreContigInfotext1, rid_MoreContigInfodlgItem_10});
    if (dialog == nullptr) {
        return 0;
    }
    const InfoDataScope scope(record, rid_MoreContigInfoDialog);
    // Both arrays hold 7 entries; at() would throw if the item list grew beyond the record's
    // ports.
    for (size_t i = 0; i < CONTIG_ITEMS.size(); ++i) {
        record->ports.at(i) = xGetDlgWidget(CONTIG_ITEMS.at(i));
    }
    return xModalDialog(dialog);
}

// A pressable object of a page: drawn by `draw`, pressed when `test` accepts its index.
void ChoiceItem(oDlgWidget* port, int32_t message, int32_t index,
                void (*draw)(oGraphPort&, int32_t), DialogItemTest test) {
    if (port == nullptr) {
        return;
    }
    // Messages other than a draw or a hit have no effect.
    if (message == ItemDraw) {
        draw(*port, index);
    } else if (message == ItemHit) {
        DragDialogObj(test, *port, index);
    }
}

void VarItem(size_t slot, int32_t message) {
    const auto* record = RecordOf<MoreVarInfoRecord>(rid_MoreVarInfoDialog);
    if (record != nullptr) {
        // Slots count from 0 and object numbers from 1, so slot 2, the range minimum, is drawn and
        // tested as object 3.
        ChoiceItem(record->ports.at(slot), message, static_cast<int32_t>(slot) + 1, &DrawInfoVarObj,
                   &InfoVarObjExists);
    }
}

void ContigItem(size_t slot, int32_t message) {
    const auto* record = RecordOf<MoreContigInfoRecord>(rid_MoreContigInfoDialog);
    if (record != nullptr) {
        // The same shift by one applies here: Prop7 in slot 6 becomes index 7.
        ChoiceItem(record->ports.at(slot), message, static_cast<int32_t>(slot) + 1,
                   &DrawInfoPropObj, &InfoPropObjExists);
    }
}

// Gives DrawDialogObj the two-parameter shape ChoiceItem expects; the page has one object, so the
// index is not needed.
void DrawDialogObjAt(oGraphPort& port, int32_t /*index*/) {
    DrawDialogObj(port);
}

} // namespace

void GetInfoExpressionHandler(int32_t message) {
    const auto* record = RecordOf<InfoRecord>(rid_GetInfoDialog);
    // Only drawing is answered, so a press on the expression does nothing in this handler.
    if (message == ItemDraw && record != nullptr && record->expressionPort != nullptr) {
        DrawDialogObj(*record->expressionPort);
    }
}

void MorePdefInfoPDefNameHandler(int32_t message) {
    const auto* record = RecordOf<MorePdefInfoRecord>(rid_MorePdefInfoDialog);
    if (record != nullptr) {
        // The index is fixed at 1 because this page has a single object to press.
        ChoiceItem(record->namePort, message, 1, &DrawDialogObjAt, &InfoAlwaysTrue);
    }
}

// This handler and the five after it differ only in the slot, which must agree with the item's
// place in VAR_ITEMS.
void MoreVarInfoDeclarationHandler(int32_t message) {
    VarItem(0, message);
}
void MoreVarInfoDefinitionHandler(int32_t message) {
    VarItem(1, message);
}
void MoreVarInfoRangeMinHandler(int32_t message) {
    VarItem(2, message);
}
void MoreVarInfoRangeMaxHandler(int32_t message) {
    VarItem(3, message);
}
void MoreVarInfoIncrementHandler(int32_t message) {
    VarItem(4, message);
}
void MoreVarInfoOrderHandler(int32_t message) {
    VarItem(5, message);
}
// The slot is the Prop number less one, the item's place in CONTIG_ITEMS.
void MoreContigInfoProp1Handler(int32_t message) {
    ContigItem(0, message);
}
void MoreContigInfoProp2Handler(int32_t message) {
    ContigItem(1, message);
}
void MoreContigInfoProp3Handler(int32_t message) {
    ContigItem(2, message);
}
void MoreContigInfoProp4Handler(int32_t message) {
    ContigItem(3, message);
}
void MoreContigInfoProp5Handler(int32_t message) {
    ContigItem(4, message);
}
void MoreContigInfoProp6Handler(int32_t message) {
    ContigItem(5, message);
}
void MoreContigInfoProp7Handler(int32_t message) {
    ContigItem(6, message);
}

// The record travels as void*, so each wrapper must name the runner that casts back to its own
// record type; a mismatched pair would still compile.
int32_t RunGetInfoDialog(InfoRecord& record) {
    return xRunDialogRunner("RunGetInfoDialog", &record, &RunGetInfo);
}
int32_t RunMoreVarInfoDialog(MoreVarInfoRecord& record) {
    return xRunDialogRunner("RunMoreVarInfoDialog", &record, &RunMoreVarInfo);
}
int32_t RunMorePdefInfoDialog(MorePdefInfoRecord& record) {
    return xRunDialogRunner("RunMorePdefInfoDialog", &record, &RunMorePdefInfo);
}
int32_t RunMoreContigInfoDialog(MoreContigInfoRecord& record) {
    return xRunDialogRunner("RunMoreContigInfoDialog", &record, &RunMoreContigInfo);
}

} // namespace qv
