/*
 * Checks how selection records and rings of linked strings follow an expression tree while its
 * strings are replaced or destroyed. The tests build small trees, keep raw pointers to the strings
 * in them and compare records or ring neighbours after an edit. Where selections are added, an
 * EditScope on the root comes first, because eAddSelection fills that scope's context. Two globals
 * carry state between the calls: _removedSelection holds a record that was toggled off, and
 * _takenSelection points to the copy a SelectionTaken holds.
 */
#include "editor/selection.h"

#include <memory>

#include <gtest/gtest.h>

#include "editor/fence_kind.h"
#include "editor_fixture.h"
#include "support/assertion_expectations.h"

namespace qv {
namespace {

using test::EditScope;
using test::ExprPtr;
using test::plain;
using test::word;

TEST(SelectionTable, DoublesWhenFull) {
    // The fraction is the root's slot 0, and its own slots 0 and 1 are numerator and denominator.
    // The two carets therefore lie in disjoint strings and neither toggles the other off.
    const ExprPtr root(plain(oMake<eFraction>(plain(word("a")), plain(word("b")))));
    EditScope scope(root.get());
    EXPECT_EQ(scope.context.capacity(), 2U);
    eAddSelection(root->getSlot(0)->getSlot(0), 0, 0, 0, 0);
    EXPECT_EQ(scope.context.capacity(), 2U);
    eAddSelection(root->getSlot(0)->getSlot(1), 0, 0, 0, 0);
    // The table grows as soon as it is full, not when a further record needs room: the second
    // record fills capacity 2, which becomes 4 at once.
    EXPECT_EQ(scope.context.capacity(), 4U);
    EXPECT_EQ(scope.context.records().size(), 2U);
}

TEST(SelectionTable, OverlappingRecordsToggleOff) {
    auto numeratorOwned = plain(word("ab"));
    auto* numerator = numeratorOwned.get();
    const ExprPtr root(plain(oMake<eFraction>(std::move(numeratorOwned), plain(word("c")))));
    EditScope scope(root.get());
    struct Case {
        const char* name;
        eExpr* first;
        eExpr* second;
        bool overlaps;
    };
    // Overlap counts in both directions of nesting: the second owner may lie inside the first or
    // contain it. Numerator and denominator are siblings, so both records stay.
    const Case cases[] = {
        {"inside a selected range", root.get(), numerator->getSlot(0), true},
        {"around an existing caret", numerator->getSlot(0), root.get(), true},
        {"same owner", numerator, numerator, true},
        {"separate slots", numerator, root->getSlot(0)->getSlot(1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scope.context.init(root.get());
        EXPECT_EQ(eAddSelection(c.first, 0, 1, 0, 0), nullptr);
        const eSelection* removed = eAddSelection(c.second, 0, 0, 0, 0);
        if (c.overlaps) {
            // On an overlap the old record goes and the new one is not added, so the table ends up
            // empty. The result points to the global that holds the removed record, while null
            // means the new record went in.
            ASSERT_EQ(removed, &_removedSelection);
            EXPECT_EQ(_removedSelection.owner, c.first);
            EXPECT_TRUE(scope.context.records().empty());
        } else {
            EXPECT_EQ(removed, nullptr);
            EXPECT_EQ(scope.context.records().size(), 2U);
        }
    }
    EXPECT_EQ(eAddSelection(nullptr, 0, 0, 0, 0), nullptr);
}

TEST(SelectionTable, DroppedRecordLeavesTheOthers) {
    auto aOwned = plain(word("a"));
    // The raw pointer outlives the move of ownership into the tree, but only while the tree keeps
    // that string: b must not be used once its slot is set below.
    auto* a = aOwned.get();
    auto bOwned = plain(word("b"));
    auto* b = bOwned.get();
    auto cOwned = plain(word("c"));
    auto* c = cOwned.get();
    const ExprPtr root(plain(oMake<eFence>(std::move(aOwned), FENCE_PARENTHESES),
                             oMake<eFence>(std::move(bOwned), FENCE_PARENTHESES),
                             oMake<eFence>(std::move(cOwned), FENCE_PARENTHESES)));
    EditScope scope(root.get());
    eAddSelection(a, 0, 1, 0, 0);
    eAddSelection(b, 0, 1, 0, 0);
    eAddSelection(c, 1, 1, 0, 0);
    // Destroying b's string drops its record only; the record after it stays in force.
    root->getSlot(1)->setSlot(0, eNewEmptyString());
    ASSERT_EQ(scope.context.records().size(), 2U);
    EXPECT_EQ(scope.context.records()[0].owner, a);
    EXPECT_EQ(scope.context.records()[1].owner, c);
}

TEST(SelectionTable, RetargetingFollowsReplacementsAndClips) {
    auto sOwned = plain(word("a"), word("b"), word("c"));
    auto* s = sOwned.get();
    const ExprPtr root(plain(oMake<eBox>(std::move(sOwned))));
    EditScope scope(root.get());
    eAddSelection(s, 2, 3, 0, 0);
    eString* shorter = s->replaceRange(0, 2, 0);
    ASSERT_EQ(scope.context.records().size(), 1U);
    // The ends are clipped to the new length, not shifted by the slots removed. Three slots become
    // one, so 2 and 3 both turn into 1 and the range becomes a caret at the end.
    EXPECT_EQ(scope.context.records()[0], (eSelection{shorter, 1, 1, 0, 0}));
}

TEST(SelectionTable, TakenCopyIsRetargetedAndGivenBack) {
    auto sOwned = plain(word("a"));
    auto* s = sOwned.get();
    const ExprPtr root(plain(oMake<eBox>(std::move(sOwned))));
    EditScope scope(root.get());
    eAddSelection(s, 0, 1, 0, 0);
    {
        // The inner block matters: the copy is current only while this object lives, and the check
        // after the block needs it destroyed.
        SelectionTaken taken;
        EXPECT_TRUE(scope.context.records().empty());
        ASSERT_EQ(taken.records().size(), 1U);
        eString* grown = s->replaceRange(1, 1, 1);
        grown->setSlot(1, word("b"));
        EXPECT_EQ(taken.records()[0].owner, grown);
        root->getSlot(0)->setSlot(0, eNewEmptyString());
        // Unlike a record in the context's table, a taken record whose string is destroyed stays
        // in place with a null owner.
        EXPECT_EQ(taken.records()[0].owner, nullptr);
    }
    EXPECT_EQ(_takenSelection, nullptr);
}

TEST(SelectionTable, ForeignCopyIsReportedAndLeftToItsOwner) {
    test::expectAssertion("eDS");
    const SelectionTaken taken;
    const auto foreign = std::make_unique<TakenSelection>();
    // The unique_ptr still owns the foreign copy, so the call must report it without freeing it,
    // or it would be deleted twice.
    eDisposeSelection(foreign.get());
    // The copy handed out stays the current one and is given back as usual.
    EXPECT_EQ(_takenSelection, &taken.records());
}

TEST(LinkedStrings, JoiningAMemberOfItsOwnRingChangesNothing) {
    const ExprPtr a(plain());
    const ExprPtr b(plain());
    auto* sa = static_cast<eString*>(a.get());
    auto* sb = static_cast<eString*>(b.get());
    sa->joinRing(sb);
    EXPECT_EQ(sa->nextInRing(), sb);
    EXPECT_EQ(sb->nextInRing(), sa);
    // The ring is already a to b to a, so joining from the other side must leave both links as
    // they are.
    sb->joinRing(sa);
    EXPECT_EQ(sa->nextInRing(), sb);
    EXPECT_EQ(sb->nextInRing(), sa);
}

TEST(LinkedStrings, UnlinkOutsideSplitsTheRing) {
    auto aOwned = plain(word("a"));
    auto* a = aOwned.get();
    auto bOwned = plain(word("b"));
    auto* b = bOwned.get();
    auto cOwned = plain(word("c"));
    auto* c = cOwned.get();
    const ExprPtr inside(plain(oMake<eFraction>(std::move(aOwned), std::move(bOwned))));
    const ExprPtr outside(plain(oMake<eBox>(std::move(cOwned))));
    a->joinRing(b);
    a->joinRing(c);
    // The ring holds a, b and c here. Only a and b lie under the given root, so they stay linked
    // to each other and c is left unlinked.
    inside->unlinkOutside(inside.get(), /*invalidateCut=*/false);
    EXPECT_EQ(a->nextInRing(), b);
    EXPECT_EQ(b->nextInRing(), a);
    EXPECT_FALSE(c->isLinked());
}

TEST(LinkedStrings, DestroyingAMemberLeavesTheOtherAlone) {
    auto aOwned = plain(word("a"));
    auto* a = aOwned.get();
    auto bOwned = plain(word("b"));
    auto* b = bOwned.get();
    const ExprPtr root(plain(oMake<eFraction>(std::move(aOwned), std::move(bOwned))));
    a->joinRing(b);
    root->getSlot(0)->setSlot(1, eNewEmptyString());
    EXPECT_FALSE(a->isLinked());
    // An unlinked string is a ring of one: its next member is itself, not null.
    EXPECT_EQ(a->nextInRing(), a);
}

TEST(LinkedStrings, ReplacementsStayInTheRing) {
    auto aOwned = plain(word("a"));
    auto* a = aOwned.get();
    auto bOwned = plain(word("b"));
    auto* b = bOwned.get();
    const ExprPtr root(plain(oMake<eFraction>(std::move(aOwned), std::move(bOwned))));
    a->joinRing(b);
    // Inserting a slot replaces the string, so the ring must now lead to the returned one in both
    // directions.
    eString* grown = a->replaceRange(1, 1, 1);
    grown->setSlot(1, word("x"));
    EXPECT_EQ(grown->nextInRing(), b);
    EXPECT_EQ(b->nextInRing(), grown);
    // A paragraph made from a model joins the model's ring; its extract does not.
    auto modelOwned = oMake<eDxString>(1, nullptr);
    auto* model = modelOwned.get();
    model->setSlot(0, word("p"));
    const ExprPtr holder(plain(oMake<eBox>(std::move(modelOwned))));
    const ExprPtr follower(oMake<eDxString>(0, model));
    EXPECT_EQ(model->nextInRing(), follower.get());
    const ExprPtr extracted(model->extract({model, 0, 1, 0, 0}));
    EXPECT_FALSE(static_cast<eString*>(extracted.get())->isLinked());
}

} // namespace
} // namespace qv
