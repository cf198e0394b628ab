#include "dialogs/dialog_items.h"

#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dialogs/transform_dialog.h"
#include "display/draw.h"
#include "framework/graph_port.h"
#include "gen/rids.h"
#include "support/expr_text.h"
#include "support/scripted_pane.h"
#include "x11/dialog.h"
#include "x11/dialog_item.h"
#include "x11/pane.h"

namespace qv {
namespace {

// The dialog's answer after a press on the item, and whether the item was left inverted.
struct Press {
    int32_t result = DIALOG_RUNNING;
    bool highlighted = false;
};

Press PressItem(const ChoiceItem& item, test::ScriptedPane pane = test::ScriptedPane({}, {5, 5})) {
    _dialogResult = DIALOG_RUNNING;
    ChoiceItemMessage(item, pane, ItemHit);
    return Press{_dialogResult, pane.inversions % 2 != 0};
}

class DialogItems : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* text : {"x+1", "x^2", "y", "2*x", "x/3"}) {
            owned.push_back(test::ReadOwned(text));
        }
    }
    void TearDown() override { _dialogResult = DIALOG_RUNNING; }
    MathObj obj(size_t i) { return owned[i].get(); }
    std::vector<test::ObjPtr> owned;
};

// Box k of the rule question answers k exactly while first shown + k - 1 < number of results.
TEST_F(DialogItems, ARuleBoxAnswersItsNumberOnlyWhileItShowsAResult) {
    TransformAmbiguityRecord record;
    for (size_t i = 0; i < owned.size(); ++i) {
        record.results.push_back(obj(i));
    }
    const DialogDataScope scope(&record, rid_TransformAmbiguityDialog);
    for (const int32_t first : {0, 2, 4, 5}) {
        record.scroll = first;
        for (int32_t k = 1; k <= TRANSFORM_ITEMS; ++k) {
            SCOPED_TRACE(testing::Message() << "first " << first << " box " << k);
            const ChoiceItem box{rid_TransformAmbiguityDialog, ChoiceKind::EXPR_LIST, k - 1};
            const bool shows = first + k - 1 < 5;
            EXPECT_EQ(ChoiceItemObject(box) != nullptr, shows);
            EXPECT_EQ(PressItem(box).result, shows ? k : DIALOG_RUNNING);
        }
    }
}

// The k-th information object answers k + 1 (the Ok button keeps 1); items without an object
// and items past the properties do nothing.
TEST_F(DialogItems, AnInformationObjectAnswersItsIndexPlusOne) {
    InfoObjectsRecord variable;
    variable.objects = {obj(0), nullptr, obj(1), obj(2), nullptr, obj(3), nullptr};
    InfoObjectsRecord properties;
    properties.objects = {obj(0), obj(1), obj(2)};
    struct Case {
        int32_t dialog = 0;
        InfoObjectsRecord* record = nullptr;
        int32_t index = 0;
        int32_t expected = 0;
    };
    const Case cases[] = {
        {rid_MoreVarInfoDialog, &variable, 1, 2},
        {rid_MoreVarInfoDialog, &variable, 2, DIALOG_RUNNING},
        {rid_MoreVarInfoDialog, &variable, 3, 4},
        {rid_MoreVarInfoDialog, &variable, 4, 5},
        {rid_MoreVarInfoDialog, &variable, 5, DIALOG_RUNNING},
        {rid_MoreVarInfoDialog, &variable, 6, 7},
        {rid_MoreContigInfoDialog, &properties, 1, 2},
        {rid_MoreContigInfoDialog, &properties, 3, 4},
        {rid_MoreContigInfoDialog, &properties, 4, DIALOG_RUNNING},
        {rid_MoreContigInfoDialog, &properties, 7, DIALOG_RUNNING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dialog " << c.dialog << " index " << c.index);
        const DialogDataScope scope(c.record, c.dialog);
        const Press press = PressItem(ChoiceItem{c.dialog, ChoiceKind::INFO_OBJECT, c.index});
        EXPECT_EQ(press.result, c.expected);
        EXPECT_FALSE(press.highlighted);
    }
}

TEST_F(DialogItems, ThePredefinedNameAnswersTwoWhileItsDialogRuns) {
    const DialogObjScope shown(obj(2));
    const ChoiceItem name{rid_MorePdefInfoDialog, ChoiceKind::DIALOG_OBJECT, 1};
    {
        const DialogDataScope scope(nullptr, rid_MorePdefInfoDialog);
        EXPECT_EQ(PressItem(name).result, 2);
    }
    // Once its dialog is over the item is inert.
    EXPECT_EQ(PressItem(name).result, DIALOG_RUNNING);
}

// Pressing, moving out and releasing outside leaves the dialog running and the item as it was.
TEST_F(DialogItems, AReleaseOutsideTheItemLeavesTheDialogRunningAndUnhighlighted) {
    const DialogObjScope shown(obj(0));
    const DialogDataScope scope(nullptr, rid_MorePdefInfoDialog);
    const ChoiceItem name{rid_MorePdefInfoDialog, ChoiceKind::DIALOG_OBJECT, 1};
    const Press out = PressItem(name, test::ScriptedPane({{5, 5}, {90, 5}}, {90, 6}));
    EXPECT_EQ(out.result, DIALOG_RUNNING);
    EXPECT_FALSE(out.highlighted);
    const Press back = PressItem(name, test::ScriptedPane({{90, 5}, {6, 6}}, {7, 7}));
    EXPECT_EQ(back.result, 2);
    EXPECT_FALSE(back.highlighted);
}

// A record held for another dialog is never read as this dialog's, and a nested run gives
// the outer dialog its record back.
TEST_F(DialogItems, ItemsReadOnlyTheirOwnDialogsRecord) {
    TransformAmbiguityRecord rules;
    rules.results = {obj(0)};
    const ChoiceItem box{rid_TransformAmbiguityDialog, ChoiceKind::EXPR_LIST, 0};
    {
        const DialogDataScope foreign(&rules, rid_BigExpandDialog);
        EXPECT_EQ(ChoiceItemObject(box), nullptr);
        EXPECT_EQ(PressItem(box).result, DIALOG_RUNNING);
        const ChoiceItem info{rid_MoreVarInfoDialog, ChoiceKind::INFO_OBJECT, 1};
        EXPECT_EQ(ChoiceItemObject(info), nullptr);
    }
    const DialogDataScope outer(&rules, rid_TransformAmbiguityDialog);
    {
        InfoObjectsRecord inner;
        const DialogDataScope nested(&inner, rid_MoreVarInfoDialog);
        EXPECT_EQ(ChoiceItemObject(box), nullptr);
    }
    EXPECT_EQ(ChoiceItemObject(box), obj(0));
    EXPECT_EQ(xDialogDataOf(rid_TransformAmbiguityDialog), &rules);
    EXPECT_EQ(xDialogDataOf(0), nullptr);
}

} // namespace
} // namespace qv
