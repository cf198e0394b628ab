// The pictures that mark the kind of question a dialog asks: a graph, a title tag, a table,
// a rule, a declaration, the guide to the Greek letters, the replace-file mark and the
// acknowledgements page. Each is drawn while its dialog is up; a press does nothing.

#include "dialogs/question_pictures.h"

#include <array>
#include <cstdint>
#include <utility>

#include "gen/rids.h"
#include "x11/dialog.h"
#include "x11/dialog_item.h"
#include "x11/resources.h"

namespace qv {

namespace {

// Shared body of the handlers below. It reacts to the draw message alone, and only while the
// dialog has data registered, so a draw that arrives outside the dialog's run paints nothing.
void DrawQuestionPicture(int32_t message, int32_t dialogRid, int32_t itemRid, int32_t picture) {
    if (message != ItemDraw || xDialogDataOf(dialogRid) == nullptr) {
        return;
    }
    // The widget is looked up at each draw instead of being kept, and without one the draw is
    // skipped.
    if (oDlgWidget* port = xGetDlgWidget(itemRid)) {
        xDrawImageRes(*port, picture);
    }
}

// Each question dialog and its picture item.
constexpr std::array<std::pair<int32_t, int32_t>, 16> PICTURE_ITEMS{{
    {rid_GraphVar2Dialog, rid_GraphVar2dlgItem_5},
    {rid_GraphVar3Dialog, rid_GraphVar3dlgItem_5},
    {rid_GraphVar4Dialog, rid_GraphVar4dlgItem_3},
    {rid_GraphVar5Dialog, rid_GraphVar5dlgItem_3},
    {rid_GraphVar6Dialog, rid_GraphVar6dlgItem_3},
    {rid_TagTextDialog, rid_TagTextdlgItem_6},
    {rid_ODEIndepDialog, rid_ODEIndepdlgItem_3},
    {rid_NewTableDialog, rid_NewTabledlgItem_3},
    {rid_TransformAmbiguityDialog, rid_TransformAmbiguitydlgItem_2},
    {rid_ChoosePredefNameDialog, rid_ChoosePredefNamedlgItem_5},
    {rid_DeclareNormalDialog, rid_DeclareNormaldlgItem_8},
    {rid_DeclareSpecialDialog, rid_DeclareSpecialdlgItem_10},
    {rid_DeclareSpecial2Dialog, rid_DeclareSpecial2dlgItem_12},
    {rid_DeclareSpecial3Dialog, rid_DeclareSpecial3dlgItem_14},
    {rid_xReplaceFileDialog, rid_xReplaceFiledlgItem_3_1cc68},
    {rid_AckDialog, rid_AckdlgItem_2},
}};

} // namespace

// Searches the table by dialog and asks for the widget of the paired item. Callers may ignore the
// result: the transform dialog calls this only so that the widget exists before its modal loop
// starts and the first exposes arrive.
oDlgWidget* QuestionPicturePort(int32_t dialogRid) {
    for (const auto& [dialog, item] : PICTURE_ITEMS) {
        if (dialog == dialogRid) {
            return xGetDlgWidget(item);
        }
    }
    // A dialog without a table entry is an ordinary case, answered with null, so callers that use
    // the port must check it.
    return nullptr;
}

// NOLINTBEGIN(readability-identifier-naming): the interface file names the handlers
#define QV_QUESTION_PICTURE(item, dialog, picture)                                                 \
    void item##Handler(int32_t message) {                                                          \
        DrawQuestionPicture(message, rid_##dialog, rid_##item, rid_##picture);                     \
    }
// Each line defines one handler, with the names pasted from its arguments: this one becomes
// GraphVar2dlgItem_5Handler, which passes rid_GraphVar2Dialog, rid_GraphVar2dlgItem_5 and
// rid_GraphProp32OEImage to DrawQuestionPicture. The item and dialog pairs repeat those of
// PICTURE_ITEMS, so a new picture needs an entry in both places: without the table entry
// QuestionPicturePort answers null, and without the line here the item has no handler to draw it.
QV_QUESTION_PICTURE(GraphVar2dlgItem_5, GraphVar2Dialog, GraphProp32OEImage)
QV_QUESTION_PICTURE(GraphVar3dlgItem_5, GraphVar3Dialog, GraphProp32OEImage)
QV_QUESTION_PICTURE(GraphVar4dlgItem_3, GraphVar4Dialog, GraphProp32OEImage)
QV_QUESTION_PICTURE(GraphVar5dlgItem_3, GraphVar5Dialog, GraphProp32OEImage)
QV_QUESTION_PICTURE(GraphVar6dlgItem_3, GraphVar6Dialog, GraphProp32OEImage)
QV_QUESTION_PICTURE(TagTextdlgItem_6, TagTextDialog, TagPlot32OEImage)
QV_QUESTION_PICTURE(ODEIndepdlgItem_3, ODEIndepDialog, TableProp32OEImage)
QV_QUESTION_PICTURE(NewTabledlgItem_3, NewTableDialog, TableProp32OEImage)
QV_QUESTION_PICTURE(TransformAmbiguitydlgItem_2, TransformAmbiguityDialog, RuleProp32OEImage)
QV_QUESTION_PICTURE(ChoosePredefNamedlgItem_5, ChoosePredefNameDialog, GuideToGreekOEImage)
QV_QUESTION_PICTURE(DeclareNormaldlgItem_8, DeclareNormalDialog, NameDecl32OEImage)
QV_QUESTION_PICTURE(DeclareSpecialdlgItem_10, DeclareSpecialDialog, NameDecl32OEImage)
QV_QUESTION_PICTURE(DeclareSpecial2dlgItem_12, DeclareSpecial2Dialog, NameDecl32OEImage)
QV_QUESTION_PICTURE(DeclareSpecial3dlgItem_14, DeclareSpecial3Dialog, NameDecl32OEImage)
QV_QUESTION_PICTURE(xReplaceFiledlgItem_3_1cc68, xReplaceFileDialog, InfoImageOEImage)
QV_QUESTION_PICTURE(AckdlgItem_2, AckDialog, newackOEImage)
#undef QV_QUESTION_PICTURE
// NOLINTEND(readability-identifier-naming)

} // namespace qv
