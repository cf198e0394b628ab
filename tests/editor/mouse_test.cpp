// Hit testing, the highlight and mouse tracking in the edited tree, on fixed metrics with a
// recording pane.

#include "editor/mouse.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "editor/highlight.h"
#include "editor/layout.h"
#include "editor/nudge.h"
#include "editor/where_char.h"
#include "editor_fixture.h"
#include "support/fixed_metrics.h"
#include "support/recording_port.h"
#include "x11/input.h"
#include "x11/key_codes.h"

namespace qv::test {
namespace {

// Gives each test a laid-out tree, an edit context and a pane that records drawing. A test calls
// edit(), takes item boxes from boxOf(), sends mouse events at points inside them, and then reads
// the selection records or the recorded lines.
class Mouse : public ::testing::Test {
protected:
    // The mouse code works through globals, so they are set to a known state here. The caret
    // starts out shown, which the blink test relies on.
    void SetUp() override {
        tsResetStoredStyles();
        eSetDrawOptions(0, 0, 0, 0);
        _editorPane = &pane;
        _editOrigin = oPoint{0, 0};
        _caretShown = true;
        _doubleClick = 0;
        _shiftKeyDown = 0;
        _controlKeyDown = 0;
    }
    void TearDown() override {
        // The pane is a member of the fixture, so the global must not keep pointing at it after
        // the test. The key flags are cleared for whichever test runs next, including
        // _optionKeyDown, which SetUp does not touch.
        _editorPane = nullptr;
        _doubleClick = 0;
        _shiftKeyDown = 0;
        _controlKeyDown = 0;
        _optionKeyDown = 0;
        _caretShown = false;
        eSetDrawOptions(0, 0, 0, 0);
    }

    // A header over `content`, laid out, with its edit context current.
    void edit(OwnedItem content) {
        // The old scope was built on the old header, so it has to go before the header is
        // replaced. This matters when a test calls edit() twice.
        scope.reset();
        header = oMake<eHeader>(std::move(content), nullptr);
        // Sizes are measured on the fixed port, not on the pane. Layout has to come before the
        // tests ask for boxes.
        eLayoutIn(*header, *fixed.port, 0, 0, 0, 0);
        scope = std::make_unique<EditScope>(header.get());
    }
    [[nodiscard]] eExpr* line() const { return header->getSlot(0); }
    // The item's box in the pane.
    static eDrawBox boxOf(eExpr& item) {
        // The result arrives in the global _drawRect. Returning it by value lets a test keep
        // several boxes at once.
        eComputeScreenBox(item);
        return _drawRect;
    }
    void click(oPoint p) {
        eMouseDown(p);
        eMouseUp();
    }
    [[nodiscard]] const std::vector<eSelection>& records() const {
        return scope->context.records();
    }
    [[nodiscard]] int inversions() const {
        // An inversion is a recorded line that mentions both words, so the count depends on the
        // wording of the recording port.
        return static_cast<int>(
            std::count_if(pane.lines().begin(), pane.lines().end(), [](const std::string& l) {
                return l.find("paintPolygon") != std::string::npos &&
                       l.find("invert") != std::string::npos;
            }));
    }

    // The frames of a nudge drag drawn so far, each by inversion.
    [[nodiscard]] std::vector<std::string> frames() const {
        std::vector<std::string> out;
        for (const std::string& l : pane.lines()) {
            if (l.find("frameZone") != std::string::npos) {
                out.push_back(l);
            }
        }
        return out;
    }
    // Every frame drawn an even number of times: the pane is as it was.
    [[nodiscard]] bool framesErased() const {
        // Inverting the same frame twice restores the pixels. Sorting puts equal frames side by
        // side, and upper_bound finds the end of the run starting at k. For A A B the runs are 2
        // and 1, and the odd one means a frame is still visible. With no frames at all the answer
        // is true.
        std::vector<std::string> all = frames();
        std::sort(all.begin(), all.end());
        for (size_t k = 0; k < all.size();) {
            const size_t same =
                static_cast<size_t>(std::upper_bound(all.begin(), all.end(), all[k]) -
                                    all.begin()) -
                k;
            if (same % 2 != 0) {
                return false;
            }
            k += same;
        }
        return true;
    }

    FixedMeasurePort fixed;
    RecordingPort pane{600, 400};
    ExprPtr header;
    // Declared last so that it is destroyed before the header it refers to.
    std::unique_ptr<EditScope> scope;
};

TEST_F(Mouse, AClickOnAnElementPlacesTheCaretOrSelectsIt) {
    TextStyle s = tsUnchangedStyle();
    edit(plain(word("ab"), oMake<ePseudo>(PSEUDO_ELLIPSIS, &s, 0), word("cd")));
    const eDrawBox box = boxOf(*line()->getSlot(1));
    const int32_t w = box.right - box.left;
    // With a width of at least 8, every eighth falls on a different x coordinate.
    ASSERT_GE(w, 8);
    const int32_t y = (box.top + box.bottom) / 2;
    struct Case {
        int32_t eighths;
        eSelection expected;
    };
    // Up to 2/8 of the width the caret goes before the element, at 4/8 and 5/8 the element is
    // selected as slots 1 to 2, and from 6/8 the caret goes after it.
    const Case cases[] = {
        {1, {line(), 1, 1, 0, 0}}, {2, {line(), 1, 1, 0, 0}}, {4, {line(), 1, 2, 0, 0}},
        {5, {line(), 1, 2, 0, 0}}, {6, {line(), 2, 2, 0, 0}}, {7, {line(), 2, 2, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eighths);
        click({box.left + c.eighths * w / 8, y});
        // A click without Shift replaces the record of the previous pass, so the count stays at
        // one.
        ASSERT_EQ(records().size(), 1U);
        EXPECT_EQ(records()[0], c.expected);
    }
}

TEST_F(Mouse, ADoubleClickSelectsTheWordTheElementOrTheString) {
    TextStyle s = tsUnchangedStyle();
    edit(plain(word("abc"), oMake<ePseudo>(PSEUDO_ELLIPSIS, &s, 0)));
    _doubleClick = 1;
    const eDrawBox wordBox = boxOf(*line()->getSlot(0));
    click({wordBox.left + 1, (wordBox.top + wordBox.bottom) / 2});
    ASSERT_EQ(records().size(), 1U);
    // In a word the record belongs to the word and counts characters, 0 to 3. For the ellipsis
    // below it belongs to the line and counts slots, 1 to 2.
    EXPECT_EQ(records()[0], (eSelection{line()->getSlot(0), 0, 3, 0, 0}));
    const eDrawBox element = boxOf(*line()->getSlot(1));
    click({element.left + 1, (element.top + element.bottom) / 2});
    ASSERT_EQ(records().size(), 1U);
    EXPECT_EQ(records()[0], (eSelection{line(), 1, 2, 0, 0}));
}

TEST_F(Mouse, AClickInAWordCountsTheCharactersBeforeIt) {
    edit(plain(word("abcd")));
    const eDrawBox box = boxOf(*line()->getSlot(0));
    const int32_t charWidth = fixed.metrics.charWidth(0);
    // One pixel into the third character, so two characters lie before the point and the caret
    // lands at offset 2.
    click({box.left + 2 * charWidth + 1, box.top + 1});
    ASSERT_EQ(records().size(), 1U);
    EXPECT_EQ(records()[0], (eSelection{line()->getSlot(0), 2, 2, 0, 0}));
}

TEST_F(Mouse, TheLeftQuarterOfAFractionPutsTheCaretBeforeIt) {
    edit(plain(word("a"), oMake<eFraction>(plain(word("1")), plain(word("2")))));
    eExpr* fraction = line()->getSlot(1);
    const eDrawBox box = boxOf(*fraction);
    const eDrawBox numerator = boxOf(*fraction->getSlot(0));
    const eDrawBox denominator = boxOf(*fraction->getSlot(1));
    // The clicks need a height between the two slots; this proves there is a gap below the
    // numerator.
    ASSERT_LT(numerator.bottom, denominator.top);
    // On the bar: in the fraction, in neither slot.
    const int32_t y = numerator.bottom;
    click({box.left, y});
    EXPECT_EQ(records()[0], (eSelection{line(), 1, 1, 0, 1}));
    click({(box.left + box.right) / 2, y});
    EXPECT_EQ(records()[0], (eSelection{line(), 1, 2, 0, 1}));
    click({box.right - 1, y});
    EXPECT_EQ(records()[0], (eSelection{line(), 2, 2, 0, 1}));
}

TEST_F(Mouse, ShiftClickAddsARecordAndRemovesAnExistingOne) {
    edit(plain(word("ab"), eNewSpace(), word("cd")));
    const eDrawBox first = boxOf(*line()->getSlot(0));
    const eDrawBox second = boxOf(*line()->getSlot(2));
    click({first.left + 1, first.top + 1});
    // Shift stays down for both of the next clicks. The first adds a caret in "cd"; the second
    // hits the same spot, matches that record and removes it, leaving the one in "ab".
    _shiftKeyDown = 1;
    click({second.left + 1, second.top + 1});
    EXPECT_EQ(records().size(), 2U);
    click({second.left + 1, second.top + 1});
    ASSERT_EQ(records().size(), 1U);
    EXPECT_EQ(records()[0].owner, line()->getSlot(0));
}

TEST_F(Mouse, ADragFollowsThePointerAndOutsideTheBoxReachesTheEnds) {
    edit(plain(word("ab"), eNewSpace(), word("cd")));
    const eDrawBox first = boxOf(*line()->getSlot(0));
    const eDrawBox last = boxOf(*line()->getSlot(2));
    eMouseDown({first.left + 1, first.top + 1});
    eMouseDrag({last.right - 1, last.top + 1});
    // The drag begins in one word and ends in another, so the selection moves up to the line and
    // covers whole slots 0 to 3 instead of characters.
    EXPECT_EQ(_dragSelection, (eSelection{line(), 0, 3, 0, 1}));
    // Above the tree: the drag reaches back to the start; below it, to the end.
    eMouseDrag({last.right - 1, -50});
    EXPECT_EQ(_dragSelection.start, 0);
    // The x coordinate is back on the first word, yet the selection reaches the end: below the
    // tree the vertical position decides.
    eMouseDrag({first.left + 1, 1000});
    EXPECT_EQ(_dragSelection, (eSelection{line(), 0, 3, 0, 1}));
    eMouseUp();
    EXPECT_EQ(records().size(), 1U);
}

TEST_F(Mouse, HighlightTogglesRestoreAndThreeLinesAreThreeRectangles) {
    auto p = oMake<eDxString>(0, nullptr);
    p->width = 10;
    for (int32_t i = 0; i < 3; ++i) {
        // An empty range at the end inserts one slot there, which is then filled through the
        // string that replaceRange returns.
        eString* s = p->replaceRange(p->slotCount(), p->slotCount(), 1);
        s->setSlot(s->slotCount() - 1, word("abcd"));
    }
    edit(std::move(p));
    eAddSelection(line(), 0, 3, 0, 1);
    // Drops whatever was recorded before, so that the count covers the toggle alone.
    pane.clear();
    eToggleHilite();
    EXPECT_EQ(inversions(), 3);
    // Toggling again inverts the same rectangles: the pane is as before.
    const std::vector<std::string> once = pane.lines();
    eToggleHilite();
    // Also keeps the comparison below from reading past the end of the recorded lines.
    ASSERT_EQ(pane.lines().size(), 2 * once.size());
    EXPECT_TRUE(std::equal(once.begin(), once.end(), pane.lines().begin() + once.size()));
}

TEST_F(Mouse, TheBlinkFlipsOnlyTheCarets) {
    edit(plain(word("ab"), eNewSpace(), word("cd")));
    // A caret in "ab" and a range over "cd": the blink must invert the first and leave the second
    // alone.
    eAddSelection(line()->getSlot(0), 1, 1, 0, 0);
    eAddSelection(line()->getSlot(2), 0, 2, 0, 0);
    pane.clear();
    eShowCaretBlink();
    EXPECT_EQ(inversions(), 1);
    EXPECT_FALSE(_caretShown);
    pane.clear();
    eToggleHilite();
    // With the caret hidden, only the range is inverted.
    EXPECT_EQ(inversions(), 1);
}

TEST_F(Mouse, WhereACharacterStands) {
    TextStyle s = tsUnchangedStyle();
    edit(plain(word("a+b"), word("=c"), oMake<ePseudo>(PSEUDO_SPACE, &s, 0)));
    eExpr* second = line()->getSlot(1);
    // The "=" opens the second word, so its position is that word's own left edge.
    EXPECT_EQ(eWhereChar(*line(), '='), second->boxLeft);
    EXPECT_GT(second->boxLeft, 0);
    EXPECT_EQ(eWhereChar(*line(), '*'), WHERE_CHAR_ABSENT);
    // The space element answers for the space character, at its own left.
    EXPECT_EQ(eWhereChar(*line()->getSlot(2), ' '), 0);
    EXPECT_EQ(eWhereChar(*line()->getSlot(2), 'x'), WHERE_CHAR_ABSENT);
    // Inside a template the answer counts from the template's left.
    edit(plain(oMake<eFraction>(plain(word("x=1")), plain(word("y")))));
    eExpr* fraction = line()->getSlot(0);
    eExpr* numerator = fraction->getSlot(0);
    // The "=" is the second character of "x=1", one character width past the numerator's left
    // edge.
    EXPECT_EQ(eWhereChar(*fraction, '='), numerator->boxLeft + fixed.metrics.charWidth(0));
}

TEST_F(Mouse, AControlDragNudgesTheSelectionInWholeSteps) {
    edit(plain(word("x", timesStyle(12)), eNewSpace(), word("y", timesStyle(12))));
    eExpr* x = line()->getSlot(0);
    // The expected nudges below divide by this size.
    ASSERT_GT(x->size, 0);
    eAddSelection(x, 0, 1, 0, 0);
    _controlKeyDown = 1;
    const int32_t r = pane.resolution;

    // Less than one resolution unit: the frames never move and nothing is nudged.
    eMouseDown({10, 10});
    // The press draws five frames. Ten after the release leaves room for just one erasing pass, so
    // the move drew nothing.
    EXPECT_EQ(frames().size(), 5U);
    kMouseNudgeMove({10 + r - 1, 10 + r - 1});
    kMouseNudgeEnd();
    EXPECT_EQ(x->nudgeX, 0);
    EXPECT_EQ(x->nudgeY, 0);
    EXPECT_EQ(frames().size(), 10U);
    EXPECT_TRUE(framesErased());

    // Two units right and one up: the frames follow, and each step is about a point.
    eMouseDown({10, 10});
    kMouseNudgeMove({10 + 2 * r, 10 - r});
    kMouseNudgeEnd();
    // Integer division drops the remainder. With r = 20 and a size of 30, the nudge is 160 / 30 =
    // 5 to the right and -(80 / 30) = -2, where negative means up.
    EXPECT_EQ(x->nudgeX, r * 2 * 4 / x->size);
    EXPECT_EQ(x->nudgeY, -(r * 4 / x->size));
    EXPECT_EQ(line()->getSlot(2)->nudgeX, 0) << "only the selection moves";
    EXPECT_TRUE(framesErased());
    ASSERT_EQ(records().size(), 1U);
}

TEST_F(Mouse, AControlShiftClickResetsAndWithAltResetsInside) {
    Owned<eTemplate> fraction = eNewTemplateFromCode(eTemplateCode(0, FRACTION_STACKED, 2));
    fraction->setSlot(0, plain(word("a", timesStyle(12))));
    fraction->setSlot(1, plain(word("b", timesStyle(12))));
    edit(plain(std::move(fraction), word("c", timesStyle(12))));
    eExpr* f = line()->getSlot(0);
    eExpr* a = f->getSlot(0)->getSlot(0);
    // Both nudges start away from zero so that a reset can be told from no change. The item "a"
    // sits inside the fraction, while the selection covers the fraction itself.
    f->nudgeX = 4;
    a->nudgeY = 6;
    eAddSelection(line(), 0, 1, 0, 0);
    _controlKeyDown = 1;
    _shiftKeyDown = 1;

    eMouseDown({10, 10});
    // With Shift held, the 190 units of movement do not count: the fraction ends at 0 rather than
    // displaced.
    kMouseNudgeMove({200, 200});
    kMouseNudgeEnd();
    EXPECT_EQ(f->nudgeX, 0);
    EXPECT_EQ(a->nudgeY, 6) << "without Alt the items inside keep theirs";
    EXPECT_TRUE(framesErased());

    // Control and Shift are still down, so this adds Alt to them. The reset needs no pointer
    // movement between press and release.
    _optionKeyDown = 1;
    eMouseDown({10, 10});
    kMouseNudgeEnd();
    EXPECT_EQ(a->nudgeY, 0);
}

} // namespace
} // namespace qv::test
