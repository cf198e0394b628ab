/*
 * Exercises editor items without a display: building templates from codes, replacing and splicing
 * slots, copying, dissolving, expanding, and appending text through the build globals. Trees are
 * compared through the text that dump gives. Tests often keep a raw pointer to a part before
 * moving its owner into a tree, then follow the pointer an edit returns, since editing a contained
 * item may put another object in its place. Selections, the last insertion, the build string and
 * the fence cycle are shared state outside the tree, so the tests set or check them next to the
 * calls that use them.
 */
#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "editor/build.h"
#include "editor/expr.h"
#include "editor/fence_kind.h"
#include "editor_fixture.h"
#include "support/assertion_expectations.h"
#include "support/bell_count.h"
#include "support/escape_held.h"
#include "support/thrown_code.h"

namespace qv {
namespace {

using test::dump;
using test::EditScope;
using test::ExprPtr;
using test::plain;
using test::word;

// A code reads as hex digits: family, two digits of option, slot count. 0x2023 is family 2, option
// 2, three slots. A code whose slot count does not suit its family gives null, as 0x2022 does.
TEST(TemplateFactory, BuildsTheTemplateOfEachCode) {
    struct Case {
        const char* name;
        int32_t code;
        const char* dump; // "null" when the code names no template
        // Compared just when a template is built, so the 0 in the null rows has no effect.
        int32_t option;
    };
    // The option in the code is not always the option of the item: 0x9011 is family 1 with the
    // vertical bit, which arrives as 0x101, while the root 0x0032 and the overstrike 0x0042 end
    // with option 0 and still dump under their own codes.
    constexpr Case CASES[] = {
        {"fence", 0x1011, "T1011(null)", 1},
        {"vertical fence", 0x9011, "T9011(null)", 0x101},
        {"long division needs four slots", 0x0082, "null", 0},
        {"family 8", 0x8011, "null", 0},
        {"stacked fraction", 0x0012, "T0012(null null)", 1},
        {"slanted fraction", 0x0022, "T0022(null null)", 2},
        {"fraction style 3 is a root", 0x0032, "T0032(null null)", 0},
        {"overstrike", 0x0042, "T0042(null null)", 0},
        {"fraction style 7", 0x0072, "T0072(null null)", 7},
        {"long division", 0x0084, "T0084(null null null null)", 0},
        {"family 0 option 0", 0x0002, "null", 0},
        {"family 0 option 9", 0x0092, "null", 0},
        {"fraction of three slots", 0x0013, "null", 0},
        {"integral", 0x2023, "T2023(null null null)", 2},
        {"integral of two slots", 0x2022, "null", 0},
        {"tree", 0x3003, "T3003(null null null)", 0},
        {"tree of one slot", 0x3001, "null", 0},
        {"mark", 0x4041, "T4041(null)", 4},
        {"script", 0x5003, "T5003(null null null)", 0},
        {"script of no slots", 0x5000, "null", 0},
        {"tensor", 0x6063, "T6063(null null null)", 6},
        {"box", 0x7051, "T7051(null)", 5},
        {"box of two slots", 0x7052, "null", 0},
        {"above the families", 0xA011, "null", 0},
        {"negative", -1, "null", 0},
        {"header code", 0, "null", 0},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const ExprPtr t(eNewTemplateFromCode(c.code));
        EXPECT_EQ(dump(t.get()), c.dump);
        if (t != nullptr) {
            EXPECT_EQ(static_cast<eTemplate*>(t.get())->option, c.option);
        }
    }
}

TEST(TemplateCodes, MaskTheOptionToWhatTheCodeCarries) {
    eTensor tensor(nullptr, 10);
    // The code has room for eight option bits, so 0x3FF goes out as 0xFF; with family 6 and ten
    // slots that makes 0x6FFA.
    tensor.option = 0x3FF; // flags of slots 8 and 9 cannot travel
    EXPECT_EQ(tensor.getTemplateCode(), 0x6FFA);
    eTemplate* bare = nullptr;
    eHeader header(nullptr, nullptr);
    bare = &header;
    EXPECT_EQ(bare->getTemplateCode(), 0);
}

TEST(ItemModel, ChildSizeSteps) {
    eRoot root(nullptr, nullptr);
    EXPECT_EQ(root.childSizeStep(0), 0);
    EXPECT_EQ(root.childSizeStep(1), -4);
    eFraction fraction(nullptr, nullptr);
    EXPECT_EQ(fraction.childSizeStep(1), 0);
    // The step follows the current option and is not fixed at construction: the same fraction gave
    // 0 for slot 1 while it was not slanted.
    fraction.option = FRACTION_SLANTED;
    EXPECT_EQ(fraction.childSizeStep(0), -3);
    eSSScript script(nullptr, nullptr, nullptr, 3);
    EXPECT_EQ(script.childSizeStep(1), -3);
    // With an operand in slot 0 the other slots move up by one. Slot 1 is then the base, at +2
    // instead of -3, and the first script sits in slot 2 with the -3.
    script.option = SCRIPT_OPERAND;
    EXPECT_EQ(script.childSizeStep(1), 2);
    EXPECT_EQ(script.childSizeStep(2), -3);
    eIntegral integral(3, nullptr, nullptr, nullptr);
    EXPECT_EQ(integral.childSizeStep(2), -2);
}

// A copy must not join the ring of its source. The numerator and denominator are linked first,
// then the copied numerator has to be a different, unlinked string whose parent is the copied
// fraction, while the source's link survives.
TEST(ItemModel, CopyIsDeepAndDetached) {
    auto numeratorOwned = plain(word("ab"));
    auto* numerator = numeratorOwned.get();
    auto denominatorOwned = plain(word("c"));
    auto* denominator = denominatorOwned.get();
    const ExprPtr root(
        plain(oMake<eFraction>(std::move(numeratorOwned), std::move(denominatorOwned))));
    numerator->linkBefore(denominator);
    const ExprPtr copied(root->copy());
    EXPECT_EQ(dump(copied.get()), dump(root.get()));
    EXPECT_EQ(copied->parent, nullptr);
    const auto* copiedNumerator = static_cast<eString*>(copied->getSlot(0)->getSlot(0));
    EXPECT_NE(copiedNumerator, numerator);
    EXPECT_FALSE(copiedNumerator->isLinked());
    EXPECT_EQ(copiedNumerator->parent, copied->getSlot(0));
    EXPECT_TRUE(numerator->isLinked());
}

// Replacing items 0 to 3 by no slots leaves an empty string in the fence, not a null slot. The
// caller goes on with the returned string, which is the one the fence now holds.
TEST(ItemModel, ReplaceRangeToEmptyKeepsTheSlot) {
    auto contentOwned = plain(word("a"), word("b"), word("c"));
    auto* content = contentOwned.get();
    const ExprPtr root(plain(oMake<eFence>(std::move(contentOwned), FENCE_PARENTHESES)));
    eString* result = content->replaceRange(0, 3, 0);
    EXPECT_EQ(root->getSlot(0)->getSlot(0), result);
    EXPECT_EQ(result->parent, root->getSlot(0));
    EXPECT_EQ(dump(root.get()), "S(T1111(S()))");
}

TEST(ItemModel, ReplaceRangeMovesItemsAroundNewSlots) {
    auto sOwned = plain(word("a"), word("b"), word("c"), word("d"));
    auto* s = sOwned.get();
    const ExprPtr keep(plain(oMake<eBox>(std::move(sOwned))));
    // The range is half open: items 1 and 2 go, one null slot comes in, and 'd' moves from 3 to 2.
    // Its index and parent must follow the move, which the checks after setSlot confirm.
    eString* result = s->replaceRange(1, 3, 1);
    EXPECT_EQ(dump(result), "S(W'a' null W'd')");
    result->setSlot(1, word("x"));
    EXPECT_EQ(result->getSlot(2)->index, 2);
    EXPECT_EQ(result->getSlot(2)->parent, result);
}

// An item no container holds is held by its owner's handle, so replacing it changes it in
// place and the handle stays good.
TEST(ItemModel, ReplacingADetachedItemKeepsItsHandle) {
    const ExprPtr s(plain(word("a"), word("b"), word("c")));
    EXPECT_EQ(static_cast<eString*>(s.get())->replaceRange(0, 2, 1), s.get());
    EXPECT_EQ(dump(s.get()), "S(null W'c')");

    const ExprPtr m(oMake<eSimpMatrix>(2, 2));
    EXPECT_EQ(static_cast<eMatrix*>(m.get())->replaceRows(0, 1, 0), m.get());
    EXPECT_EQ(dump(m.get()), "M1x2(null null)");

    auto tensor = oMake<eTensor>(plain(word("T")), 2);
    // Bit n of the option flags slot n. One slot inserted at 1 pushes the flagged slot 1 up to 2,
    // so 0b10 becomes 0b100.
    tensor->option = 2;
    eTensor* t = tensor.get();
    EXPECT_EQ(t->replaceSlots(1, 1, 1), t);
    EXPECT_EQ(t->slotCount(), 3);
    EXPECT_EQ(t->option, 0b100);

    const ExprPtr plainRoot(plain(word("a")));
    auto paragraph = oMake<eDxString>(1, nullptr);
    paragraph->setSlot(0, word("x"));
    // Without a container the plain string cannot be exchanged for a display string, so it takes
    // the item and stays plain: the dump begins with S, where the contained target of the next
    // test turns into D.
    eString* spliced =
        eStringSplice(static_cast<eString*>(plainRoot.get()), 1, 1, std::move(paragraph));
    EXPECT_EQ(spliced, plainRoot.get());
    EXPECT_EQ(dump(plainRoot.get()), "S(W'a' W'x')");
}

TEST(ItemModel, SpliceOfADisplayStringMakesADisplayString) {
    auto targetOwned = plain(word("a"), word("b"));
    auto* target = targetOwned.get();
    const ExprPtr root(plain(oMake<eBox>(std::move(targetOwned))));
    auto insertedOwned = oMake<eDxString>(1, nullptr);
    auto* inserted = insertedOwned.get();
    inserted->setSlot(0, word("x"));
    // An arbitrary width that shows whether the result takes its paragraph settings from the
    // inserted string.
    inserted->width = 123;
    eString* result = eStringSplice(target, 1, 1, std::move(insertedOwned));
    EXPECT_TRUE(result->isDxString());
    EXPECT_EQ(static_cast<eDxString*>(result)->width, 123);
    EXPECT_EQ(root->getSlot(0)->getSlot(0), result);
    EXPECT_EQ(dump(result), "D(W'a' W'x' W'b')");

    // The other way round, a plain insertion into a display string must neither make it plain nor
    // reset its width.
    auto plainInsertOwned = plain(word("y"));
    eString* stays = eStringSplice(result, 0, 0, std::move(plainInsertOwned));
    EXPECT_TRUE(stays->isDxString());
    EXPECT_EQ(static_cast<eDxString*>(stays)->width, 123);
    EXPECT_EQ(dump(stays), "D(W'y' W'a' W'x' W'b')");
}

// Here the splice has to swap the numerator for a display string. The new string takes its place
// in the ring, so the links are checked in both directions; one left on the old numerator would
// point to a string no longer in the tree.
TEST(ItemModel, SpliceOfADisplayStringKeepsTheRingOfThePlainString) {
    auto numeratorOwned = plain(word("a"));
    auto* numerator = numeratorOwned.get();
    auto denominatorOwned = plain(word("b"));
    auto* denominator = denominatorOwned.get();
    const ExprPtr root(
        plain(oMake<eFraction>(std::move(numeratorOwned), std::move(denominatorOwned))));
    numerator->linkBefore(denominator);
    auto insertedOwned = oMake<eDxString>(1, nullptr);
    auto* inserted = insertedOwned.get();
    inserted->setSlot(0, word("x"));
    eString* result = eStringSplice(numerator, 1, 1, std::move(insertedOwned));
    ASSERT_TRUE(result->isDxString());
    EXPECT_EQ(result->nextInRing(), denominator);
    EXPECT_EQ(denominator->nextInRing(), result);
}

TEST(ItemModel, PlaceInStringRecordsTheInsertion) {
    const ExprPtr owned(plain(word("a"), word("b")));
    auto* s = static_cast<eString*>(owned.get());
    // The result depends on what is placed. A single item at 1 gives 2, the index after it,
    // whereas the string placed over item 0 further down gives 0, the index where its contents
    // begin. The recorded range covers the new items in both cases.
    EXPECT_EQ(eExpr::placeInString(oMake<eFraction>(plain(word("1")), plain(word("2"))),
                                   {s, 1, 1, 0, 0}, s),
              2);
    EXPECT_EQ(_lastInsertion.owner, s);
    EXPECT_EQ(_lastInsertion.start, 1);
    EXPECT_EQ(_lastInsertion.end, 2);
    EXPECT_EQ(dump(owned.get()), "S(W'a' T0012(S(W'1') S(W'2')) W'b')");

    // A root no container holds is changed in place: its owner's handle stays good.
    EXPECT_EQ(eExpr::placeInString(plain(word("x"), word("y")), {s, 0, 1, 0, 0}, s), 0);
    EXPECT_EQ(_lastInsertion.owner, s);
    EXPECT_EQ(dump(owned.get()), "S(W'x' W'y' T0012(S(W'1') S(W'2')) W'b')");
    EXPECT_EQ(_lastInsertion.start, 0);
    EXPECT_EQ(_lastInsertion.end, 2);
}

// Positions beyond the last item are clamped to the slot count before the insertion, so 5 in a
// string of two items means 2, and the range 7 to 9 in a string of three replaces nothing.
TEST(ItemModel, InsertionsPastTheEndGoAtTheEnd) {
    const ExprPtr root(oMake<eHeader>(plain(word("a"), word("b")), nullptr));
    auto* line = static_cast<eString*>(root->getSlot(0));
    line = eStringSplice(line, 5, 5, word("x"));
    EXPECT_EQ(dump(line), "S(W'a' W'b' W'x')");
    line = eStringSplice(line, 7, 9, plain(word("y"), word("z")));
    EXPECT_EQ(dump(line), "S(W'a' W'b' W'x' W'y' W'z')");

    // Position 8 is clamped to 5. The word lands there, the result is 6 and the recorded range is
    // 5 to 6, so the record holds clamped positions and not the requested ones.
    EXPECT_EQ(eExpr::placeInString(word("p"), {line, 8, 8, 0, 0}, line), 6);
    EXPECT_EQ(_lastInsertion, (eSelection{root->getSlot(0), 5, 6, 0, 0}));
    // The string is fetched again from its header, because placing an item in a contained string
    // may have put a new string there.
    line = static_cast<eString*>(root->getSlot(0));
    EXPECT_EQ(eExpr::placeInString(plain(word("q")), {line, 9, 9, 0, 0}, line), 6);
    EXPECT_EQ(_lastInsertion, (eSelection{root->getSlot(0), 6, 7, 0, 0}));
    EXPECT_EQ(dump(root->getSlot(0)), "S(W'a' W'b' W'x' W'y' W'z' W'p' W'q')");
}

// Leaves have no slots and a bare template has no code, so these calls trip assertions that are
// announced beforehand. Each call must still return with a harmless result: null from takeSlot, an
// untouched record, and code 0.
TEST(ItemModel, SlotOperationsOnLeavesAreChecked) {
    test::expectAssertion("ExS");
    test::expectAssertion("ExT");
    test::expectAssertion("ExgES");
    test::expectAssertion("TmgTC");
    eWord w("a", 0, tsUnchangedStyle(), 0);
    w.setSlot(0, nullptr);
    EXPECT_EQ(w.takeSlot(0), nullptr);
    ePseudo p(PSEUDO_SPACE, nullptr, 0);
    // The 7 is a marker: it must still be there after the call, which shows that the record was
    // not written.
    eSelection record{nullptr, 7, 7, 0, 0};
    p.getEndSelection(record);
    EXPECT_EQ(record.start, 7);
    // Supplies just cloneEmpty, so getTemplateCode runs in the base class.
    struct Bare final : eTemplate {
        Bare()
            : eTemplate(1, 0) {}
        [[nodiscard]] OwnedItem cloneEmpty() const override { return nullptr; }
    } bare;
    EXPECT_EQ(bare.getTemplateCode(), 0);
}

TEST(ItemModel, DissolveOfAFractionBetweenWords) {
    auto fractionOwned = oMake<eFraction>(plain(word("1"), word("2")), plain(word("3")));
    auto* fraction = fractionOwned.get();
    const ExprPtr header(
        oMake<eHeader>(plain(word("a"), std::move(fractionOwned), word("b")), nullptr));
    EditScope scope(header.get());
    eAddSelection(fraction->getSlot(1), 0, 0, 0, 0);
    {
        // The dissolve works on the selection records while they are taken out of the context,
        // with _curSelection pointing at the one in use. The pointer is cleared inside the block,
        // before the records it points into go away with taken.
        SelectionTaken taken;
        _curSelection = &taken.records()[0];
        fraction->dissolve(1);
        _curSelection = nullptr;
    }
    const eExpr* line = header->getSlot(0);
    EXPECT_EQ(dump(line), "S(W'a' W'1' W'2' W'3' W'b')");
    // The caret stands between the spliced contents: after "12", before "3".
    ASSERT_EQ(scope.context.records().size(), 1U);
    EXPECT_EQ(scope.context.records()[0], (eSelection{const_cast<eExpr*>(line), 3, 3, 0, 0}));
    // The three digit words become one at index 1. The caret was item position 3 of the line, with
    // '1' and '2' before it, so it becomes character offset 2 inside '123'.
    eMergeAdjacentWords();
    EXPECT_EQ(dump(header->getSlot(0)), "S(W'a' W'123' W'b')");
    ASSERT_EQ(scope.context.records().size(), 1U);
    EXPECT_EQ(scope.context.records()[0], (eSelection{header->getSlot(0)->getSlot(1), 2, 2, 0, 0}));
}

// Backspace at the start of a template is a two-step deletion when there is something to lose: a
// filled fraction is first selected as items 1 to 2 of its line, and an empty one goes at once.
TEST(ItemModel, BackspaceAtTheStartOfAFraction) {
    struct Case {
        const char* name;
        bool withContent;
        const char* after;
    };
    constexpr Case CASES[] = {
        {"empty fraction is deleted", false, "S(W'a')"},
        {"fraction with content is selected", true, "S(W'a' T0012(S(W'x') S()))"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        auto numeratorOwned = c.withContent ? plain(word("x")) : eNewEmptyString();
        auto* numerator = numeratorOwned.get();
        auto fractionOwned = oMake<eFraction>(std::move(numeratorOwned), eNewEmptyString());
        auto rootOwned = plain(word("a"), std::move(fractionOwned));
        const ExprPtr owner(oMake<eHeader>(std::move(rootOwned), nullptr));
        EditScope scope(owner.get());
        eAddSelection(numerator, 0, 0, 0, 0);
        scope.backspace();
        EXPECT_EQ(dump(owner->getSlot(0)), c.after);
        ASSERT_EQ(scope.context.records().size(), 1U);
        if (c.withContent) {
            EXPECT_EQ(scope.context.records()[0], (eSelection{owner->getSlot(0), 1, 2, 0, 0}));
        }
    }
}

TEST(ItemModel, ExpandableSlotReplacementKeepsFlags) {
    auto tensorOwned = oMake<eTensor>(plain(word("T")), 3);
    auto* tensor = tensorOwned.get();
    tensor->option = 6;
    tensor->setSlot(1, plain(word("i")));
    tensor->setSlot(2, plain(word("j")));
    const ExprPtr root(plain(std::move(tensorOwned)));
    // Option 6 flags slots 1 and 2. The slot inserted at 2 starts without a flag and pushes the
    // flag of 'j' to 3, giving 0b1010, which is the 0a in the dumped code 60a4.
    eExpandable* grown = tensor->replaceSlots(2, 2, 1);
    EXPECT_EQ(grown->slotCount(), 4);
    EXPECT_EQ(grown->option, 0b1010);
    EXPECT_EQ(root->getSlot(0), grown);
    grown->setSlot(2, plain(word("k")));
    EXPECT_EQ(dump(root.get()), "S(T60a4(S(W'T') S(W'i') S(W'k') S(W'j')))");
}

// The option is one byte wherever it is stored, so an expandable keeps flags for eight
// slots: growing past eight rings the bell and changes nothing, and a flag asked for a later
// slot (a file may hold fifteen) is not kept.
TEST(ItemModel, ExpandablesStopAtEightFlaggedSlots) {
    test::BellCount bell;
    auto tensorOwned = oMake<eTensor>(plain(word("T")), 8);
    auto* tensor = tensorOwned.get();
    const ExprPtr root(plain(std::move(tensorOwned)));
    // Flags slots 1 and 7. After slot 2 is removed below, bit 1 stays and bit 7 becomes bit 6,
    // hence 0x42.
    tensor->option = 0x82;
    EXPECT_EQ(tensor->replaceSlots(8, 8, 1), tensor);
    EXPECT_EQ(bell.rings, 1);
    EXPECT_EQ(tensor->slotCount(), 8);
    EXPECT_EQ(root->getSlot(0), tensor);
    // Shrinking stays possible, and the last flag moves down with its slot.
    eExpandable* smaller = tensor->replaceSlots(2, 3, 0);
    EXPECT_EQ(smaller->slotCount(), 7);
    EXPECT_EQ(smaller->option, 0x42);
    EXPECT_EQ(bell.rings, 1);

    // An expandable may be built with more than eight slots; the limit applies to its flags and to
    // growing it further. The refused growth returns the same object, so wide can still be used
    // afterwards.
    auto longOwned = oMake<eTensor>(plain(word("L")), 12);
    auto* wide = longOwned.get();
    const ExprPtr longRoot(plain(std::move(longOwned)));
    wide->option = 0;
    wide->expandAt(true, 10);
    EXPECT_EQ(wide->option, 0);
    wide->expandAt(true, 7);
    EXPECT_EQ(wide->option, 0x80);
    EXPECT_EQ(wide->replaceSlots(1, 1, 3), wide);
    EXPECT_EQ(bell.rings, 2);
    EXPECT_EQ(wide->option, 0x80);
    // Taking out slots 1 to 5 leaves 12 - 4 = 8 slots, and the flag of slot 7 moves down four
    // places to bit 3, which is 0x08.
    eExpandable* fewer = wide->replaceSlots(1, 5, 0);
    EXPECT_EQ(fewer->slotCount(), 8);
    EXPECT_EQ(fewer->option, 0x08);
    EXPECT_EQ(fewer->getTemplateCode(), eTemplateCode(FAMILY_TENSOR, 0x08, 8));
}

// The request climbs from the item through its parents until an expandable takes it. The slot it
// climbed out of decides which flag changes, not the index passed to the word.
TEST(ItemModel, ExpandingReachesTheNearestExpandableOrRingsTheBell) {
    test::BellCount bell;
    auto tensorOwned = oMake<eTensor>(plain(word("T")), 3);
    auto* tensor = tensorOwned.get();
    tensor->option = 0;
    auto innerOwned = word("i");
    eWord* inner = innerOwned.get();
    tensor->setSlot(1, plain(std::move(innerOwned)));
    tensor->setSlot(2, plain(word("j")));
    const ExprPtr root(plain(std::move(tensorOwned)));
    // The word's string sits in slot 1, so slot 1's bit changes.
    inner->expandAt(true, 0);
    EXPECT_EQ(tensor->option, 0b10);
    inner->expandAt(false, 0);
    EXPECT_EQ(tensor->option, 0);
    EXPECT_EQ(bell.rings, 0);
    // Slot 0 passes the request on, and nothing above the tensor expands.
    tensor->getSlot(0)->expandAt(true, 0);
    EXPECT_EQ(tensor->option, 0);
    EXPECT_EQ(bell.rings, 1);
}

TEST(ItemModel, EscapeInterruptsALargeCopyAndLeavesTheSourceWhole) {
    // The copy must be long enough to reach a second poll for the escape key, since the first one
    // reports nothing; three poll periods leave room for that.
    auto wordsOwned = oMake<eSimpString>(3 * ABORT_POLL_PERIOD);
    auto* words = wordsOwned.get();
    for (int32_t i = 0; i < words->slotCount(); ++i) {
        words->setSlot(i, word("a"));
    }
    const ExprPtr source(std::move(wordsOwned));
    const std::string before = dump(source.get());
    {
        test::EscapeAfterOnePoll keys;
        // The key source is installed for this block alone, so the copy made after it runs to its
        // end.
        ScopedSeam<KeyEventSource> installed(keys);
        EXPECT_EQ(test::ThrownCode([&] { const ExprPtr copy(source->copy()); }),
                  oUserInterruptError);
        // One poll without escape and one with it: the copy stops at the second and asks no more.
        EXPECT_EQ(keys.polls, 2);
    }
    EXPECT_EQ(dump(source.get()), before);
    const ExprPtr copy(source->copy());
    EXPECT_EQ(dump(copy.get()), before);
}

// Backspace at the start of slot 2 joins its contents to slot 1 instead of deleting the node. The
// words 'a' and 'b' merge into 'ab', and the slot count in the code drops from 3 to 2.
TEST(ItemModel, ExpandableDissolveJoinsSlots) {
    auto treeOwned = oMake<eTreeNode>(plain(word("r")), 3);
    auto* tree = treeOwned.get();
    tree->setSlot(1, plain(word("a")));
    tree->setSlot(2, plain(word("b")));
    const ExprPtr owner(oMake<eHeader>(plain(std::move(treeOwned)), nullptr));
    EditScope scope(owner.get());
    eAddSelection(tree->getSlot(2), 0, 0, 0, 0);
    scope.backspace();
    EXPECT_EQ(dump(owner->getSlot(0)), "S(T3002(S(W'r') S(W'ab')))");
}

TEST(BuildInterface, AppendsTextInRunsAndFencesInCycles) {
    const ExprPtr built(eNewEmptyString());
    // A plain pointer: built keeps the ownership, and the append functions add to whatever string
    // this names.
    _buildString = static_cast<eSimpString*>(built.get());
    _buildColour = 3;
    _fenceCycle = 0;
    // Letters, digits and other characters break into separate words, a space and a tab become
    // items of their own, and the long run of y is split into two words.
    eAppendText("ab12+ x\tyyyyyyyyyyyyy");
    eAppendSymbolWord("p");
    EXPECT_EQ(dump(built.get()), "S(W'ab' W'12' W'+' Ps W'x' PT W'yyyyyyyyyyy' W'yy' W'p')");
    EXPECT_EQ(built->getSlot(0)->colour, 3);
    EXPECT_EQ(static_cast<eChar*>(built->getSlot(8))->textStyle().name(), "Symbol");

    // The converter steps the cycle up before each fenced content and the append steps it
    // down: nested fences take parentheses, square brackets, braces and parentheses again from
    // the outside in.
    std::vector<int32_t> kinds;
    _fenceCycle = 0;
    // Builds depth + 1 nested fences and hands back the outermost. The kinds are recorded as the
    // calls return, so the innermost comes first. From depth 3 the cycle rises 1, 2, 0, 1; the
    // appends then step it down to 0, 2, 1, 0, giving parentheses, braces, square brackets,
    // parentheses.
    std::function<OwnedItem(int)> nest = [&](int depth) -> OwnedItem {
        _fenceCycle = (_fenceCycle + 1) % 3;
        eSimpString* saved = _buildString;
        Owned<eSimpString> content = eNewEmptyString();
        _buildString = content.get();
        if (depth > 0) {
            eAppendToBuild(nest(depth - 1));
        }
        // The outer string must be current again before the append, because the fence goes into
        // the build string; otherwise the content would be fenced into itself.
        _buildString = saved;
        eAppendFenced(std::move(content));
        // The fence just appended is the last slot. It is taken out again so that the caller, one
        // level up, can append it to its own content.
        OwnedItem fence = _buildString->takeSlot(_buildString->slotCount() - 1);
        kinds.push_back(static_cast<eTemplate*>(fence.get())->option);
        return fence;
    };
    const ExprPtr nested(eNewEmptyString());
    _buildString = static_cast<eSimpString*>(nested.get());
    eAppendToBuild(nest(3));
    EXPECT_EQ(kinds, (std::vector<int32_t>{FENCE_PARENTHESES, FenceOptionWord(FenceKind::BRACES),
                                           FenceOptionWord(FenceKind::SQUARE_BRACKETS),
                                           FENCE_PARENTHESES}));
    // The global still points into nested, which is destroyed when the test ends, so it is cleared
    // for whatever runs next.
    _buildString = nullptr;
}

} // namespace
} // namespace qv
