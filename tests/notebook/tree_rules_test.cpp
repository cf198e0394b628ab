// The checks the random walks and key sequences make after every step: each must pass a sound
// notebook and fail the fault it names, or a walk would report nothing whatever broke.

#include "support/tree_rules.h"

#include <string>

#include <gtest/gtest.h>

#include "display/text_edit.h"
#include "math/document_selection.h"
#include "math/numbers.h"
#include "math/selection_record.h"
#include "math/store.h"
#include "math/types.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

// Gives each test a sum of three terms and a number of three characters. Positions 0 to 3 are
// valid in both, and a range that ends at 4 is just past either.
class TreeRules : public test::NotebookFixture {
protected:
    TreeRules() {
        sum = Expr(AddStatement("a+b+c"));
        // A number as typed keeps its text until knowledge reads it.
        MathObj relation = Expr(AddStatement("x=1"));
        SetSubObj(relation, 1, NewNumTextObj("123"));
        number = GetSubObj(relation, 1);
    }
    // Runs before the base class is destroyed, so no selection still points into the notebook when
    // that goes.
    ~TreeRules() override { UnselectAll(); }
    TreeRules(const TreeRules&) = delete;
    TreeRules& operator=(const TreeRules&) = delete;
    TreeRules(TreeRules&&) = delete;
    TreeRules& operator=(TreeRules&&) = delete;

    MathObj sum = nullptr;
    MathObj number = nullptr;
};

TEST_F(TreeRules, ASoundTreeAndSelectionPass) {
    SelectObj(sum, SelRangePos(1, 3));
    SelectObj(number, SelRangePos(0, 3));
    EXPECT_EQ(test::TreeLinkFault(root()), "");
    EXPECT_EQ(test::TreeFault(root()), "");
    EXPECT_EQ(test::SelectionFault(root()), "");
}

TEST_F(TreeRules, AChildThatNamesAnotherIndexOrParentFails) {
    // One link is broken at a time and mended before the next, so each check sees a single fault
    // and the tree is sound again at the end.
    Blk(GetSubObj(sum, 1)).index = 2;
    EXPECT_NE(test::TreeLinkFault(root()).find("broken parent link"), std::string::npos);
    Blk(GetSubObj(sum, 1)).index = 1;
    Blk(GetSubObj(sum, 2)).parent = number;
    EXPECT_NE(test::TreeLinkFault(root()).find("broken parent link"), std::string::npos);
    EXPECT_NE(test::TreeFault(root()).find("broken parent link"), std::string::npos);
    Blk(GetSubObj(sum, 2)).parent = sum;
    EXPECT_EQ(test::TreeLinkFault(root()), "");
}

TEST_F(TreeRules, AnEmptySlotOutsideATheoryFails) {
    // Detaching leaves the slot in place, so the sum still counts three. The test holds the loose
    // term until SetSubObj puts it back.
    MathObj detached = DetachSubObj(sum, 1);
    EXPECT_NE(test::TreeLinkFault(root()).find("empty slot 1 of 3"), std::string::npos);
    SetSubObj(sum, 1, detached);
    EXPECT_EQ(test::TreeLinkFault(root()), "");
}

// Each selection fault, and the positions a text's caret takes that are no fault.
TEST_F(TreeRules, SelectionsOutsideTheTreeOrBeyondTheirObjectFail) {
    struct Case {
        const char* what;
        bool inTree;
        bool onSum;
        SelPos pos;
        bool fault;
    };
    // The same backwards range, 2 to 1, is a fault on the sum's terms but not in the number's
    // text: the rule depends on the kind of object selected.
    const Case cases[] = {
        {"a run of every term", true, true, SelRangePos(0, 3), false},
        {"a run past the last term", true, true, SelRangePos(1, 4), true},
        {"a run of terms made backwards", true, true, SelRangePos(2, 1), true},
        {"a caret after a typed space", true, false, SelRangePos(1, 1) | SEL_TYPED_SPACE, false},
        {"a text run made backwards", true, false, SelRangePos(2, 1), false},
        {"a text run past the text", true, false, SelRangePos(1, 4), true},
        {"an object no longer in the tree", false, true, SEL_WHOLE, true},
    };
    for (const Case& c : cases) {
        UnselectAll();
        MathObj target = c.onSum ? sum : number;
        OwnedObj copy;
        // A duplicate has the same shape but no place under the root, so its position is valid and
        // only its absence from the tree can be the fault.
        if (!c.inTree) {
            copy.reset(DupObj(target));
            target = copy.get();
        }
        SelectObj(target, c.pos);
        EXPECT_EQ(!test::SelectionFault(root()).empty(), c.fault) << c.what;
        // The copy is freed at the end of this pass, so the selection must let go of it first.
        UnselectAll();
    }
}

} // namespace
} // namespace qv
