// Nudging: arrow commands step about one point and stop at half the item's size, resets
// clear an item or everything inside it, a partly selected word splits, a drag moves by
// whole steps, and an item never laid out still steps without dividing by zero.

#include "editor/nudge.h"

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "editor/edit_commands.h"
#include "editor/edit_undo.h"
#include "editor_fixture.h"
#include "support/bell_count.h"

namespace qv::test {
namespace {

constexpr int32_t NUDGE_LEFT = 0x6501;
constexpr int32_t NUDGE_RIGHT = 0x6502;
constexpr int32_t NUDGE_UP = 0x6503;
constexpr int32_t NUDGE_DOWN = 0x6504;
constexpr int32_t RESET = 0x6511;
constexpr int32_t RESET_DEEP = 0x6512;

struct NudgeEdited {
    explicit NudgeEdited(Owned<eSimpString> content)
        : header(oMake<eHeader>(std::move(content), nullptr))
        , scope(header.get()) {
        eForgetUndo();
    }
    ~NudgeEdited() { eForgetUndo(); }
    NudgeEdited(const NudgeEdited&) = delete;
    NudgeEdited& operator=(const NudgeEdited&) = delete;
    NudgeEdited(NudgeEdited&&) = delete;
    NudgeEdited& operator=(NudgeEdited&&) = delete;

    [[nodiscard]] eExpr* line() const { return header->getSlot(0); }
    [[nodiscard]] eExpr* item(int32_t i) const { return line()->getSlot(i); }
    [[nodiscard]] const std::vector<eSelection>& records() const { return scope.context.records(); }
    ExprPtr header;
    EditScope scope;
};

// A word of the given size, as layout would have sized it.
Owned<eWord> sized(std::string_view text, int32_t size) {
    auto w = word(text, timesStyle(size));
    w->size = size;
    return w;
}

TEST(Nudge, StepIsAboutOnePointAndNeverDividesByZero) {
    struct Case {
        int32_t size;
        int32_t resolution;
        int32_t step;
    };
    const Case cases[] = {
        {12, 16, 5},  // (6 + 64) / 12
        {24, 16, 3},  // (12 + 64) / 24
        {48, 32, 3},  // (24 + 128) / 48
        {200, 16, 1}, // (100 + 64) / 200 = 0, at least one unit
        {0, 16, 64},  // never laid out: divided by max(s, 1)
        {-5, 16, 64}, // a garbage size is no divisor either
    };
    for (const Case& c : cases) {
        EXPECT_EQ(eNudgeStep(c.size, c.resolution), c.step) << c.size << " " << c.resolution;
    }
}

TEST(Nudge, ArrowsStepAndStopAtHalfTheSize) {
    NudgeEdited e(plain(sized("x", 12)));
    eAddSelection(e.item(0), 0, 1, 0, 0);
    kEditCommand(NUDGE_RIGHT, UNDO_COMMAND);
    EXPECT_EQ(e.item(0)->nudgeX, 5);
    ASSERT_EQ(e.records().size(), 1U) << "the nudged item stays selected";
    for (int32_t k = 1; k < 40; ++k) {
        kEditCommand(NUDGE_RIGHT, UNDO_COMMAND);
    }
    EXPECT_EQ(e.item(0)->nudgeX, NUDGE_LIMIT);
    kEditCommand(NUDGE_UP, UNDO_COMMAND);
    kEditCommand(NUDGE_UP, UNDO_COMMAND);
    kEditCommand(NUDGE_DOWN, UNDO_COMMAND);
    EXPECT_EQ(e.item(0)->nudgeY, -5);
    for (int32_t k = 0; k < 40; ++k) {
        kEditCommand(NUDGE_LEFT, UNDO_COMMAND);
    }
    EXPECT_EQ(e.item(0)->nudgeX, -NUDGE_LIMIT);
    EXPECT_EQ(e.item(0)->nudgeY, -5);
}

TEST(Nudge, AnItemNeverLaidOutStepsWithoutDividingByZero) {
    // The word's size is 0: the step is 64 units, clamped to half the size.
    NudgeEdited e(plain(word("x")));
    ASSERT_EQ(e.item(0)->size, 0);
    eAddSelection(e.item(0), 0, 1, 0, 0);
    kEditCommand(NUDGE_LEFT, UNDO_COMMAND);
    EXPECT_EQ(e.item(0)->nudgeX, -NUDGE_LIMIT);
}

TEST(Nudge, PartOfAWordSplitsAndOnlyTheSelectedCharactersMove) {
    NudgeEdited e(plain(sized("abc", 12)));
    eAddSelection(e.item(0), 1, 2, 0, 0);
    kEditCommand(NUDGE_DOWN, UNDO_COMMAND);
    ASSERT_EQ(dump(e.line()), "S(W'a' W'b' W'c')");
    EXPECT_EQ(e.item(0)->nudgeY, 0);
    EXPECT_EQ(e.item(1)->nudgeY, 5);
    EXPECT_EQ(e.item(2)->nudgeY, 0);
    // The moved part stays selected (as a range of the line), so the next step moves it
    // again once the line has a size.
    ASSERT_EQ(e.records().size(), 1U);
    EXPECT_EQ(e.records()[0].owner, e.line());
    e.line()->size = 12;
    kEditCommand(NUDGE_DOWN, UNDO_COMMAND);
    EXPECT_EQ(e.item(1)->nudgeY, 10);
    EXPECT_EQ(e.item(0)->nudgeY + e.item(2)->nudgeY, 0);
}

TEST(Nudge, ACaretMovesNothing) {
    NudgeEdited e(plain(sized("ab", 12)));
    eAddSelection(e.item(0), 1, 1, 0, 0);
    kEditCommand(NUDGE_RIGHT, UNDO_COMMAND);
    EXPECT_EQ(dump(e.line()), "S(W'ab')");
    EXPECT_EQ(e.item(0)->nudgeX, 0);
    EXPECT_EQ(e.records().size(), 1U);
}

TEST(Nudge, ResetClearsTheItemAndDeepResetClearsInsideIt) {
    Owned<eTemplate> fraction = eNewTemplateFromCode(eTemplateCode(0, FRACTION_STACKED, 2));
    fraction->setSlot(0, plain(sized("a", 12)));
    fraction->setSlot(1, plain(sized("b", 12)));
    eExpr* numerator = fraction->getSlot(0)->getSlot(0);
    NudgeEdited e(plain(std::move(fraction), sized("c", 12)));
    eExpr* f = e.item(0);
    f->size = 12;
    f->nudgeX = 7;
    f->nudgeY = -3;
    numerator->nudgeX = 9;

    eAddSelection(e.line(), 0, 1, 0, 0);
    kEditCommand(RESET, UNDO_COMMAND);
    EXPECT_EQ(f->nudgeX, 0);
    EXPECT_EQ(f->nudgeY, 0);
    EXPECT_EQ(numerator->nudgeX, 9) << "a plain reset leaves the items inside";

    f->nudgeX = 7;
    kEditCommand(RESET_DEEP, UNDO_COMMAND);
    EXPECT_EQ(f->nudgeX, 0);
    EXPECT_EQ(numerator->nudgeX, 0);
}

TEST(Nudge, UndoPutsTheNudgeBack) {
    NudgeEdited e(plain(sized("x", 12)));
    eAddSelection(e.item(0), 0, 1, 0, 0);
    kEditCommand(NUDGE_RIGHT, UNDO_COMMAND);
    ASSERT_EQ(e.item(0)->nudgeX, 5);
    kEditCommand(CMD_UNDO, UNDO_COMMAND);
    EXPECT_EQ(e.item(0)->nudgeX, 0);
}

TEST(Nudge, CodesBetweenTheNudgesStillRing) {
    NudgeEdited e(plain(sized("x", 12)));
    eAddSelection(e.item(0), 0, 1, 0, 0);
    BellCount bells;
    kEditCommand(0x6505, UNDO_COMMAND);
    EXPECT_EQ(bells.rings, 1);
    kEditCommand(NUDGE_RIGHT, UNDO_COMMAND);
    EXPECT_EQ(bells.rings, 1);
}

TEST(Nudge, DragMovesByWholeSteps) {
    // Under one resolution unit nothing happens; two units are two steps of about a point.
    EXPECT_EQ(eNudgeDragSteps(15, 16), 0);
    EXPECT_EQ(eNudgeDragSteps(-15, 16), 0);
    EXPECT_EQ(eNudgeDragSteps(32, 16), 2);
    EXPECT_EQ(eNudgeDragSteps(-33, 16), -2);
    EXPECT_EQ(eNudgeDragSteps(40, 0), 40) << "a port without resolution divides by 1";

    NudgeEdited e(plain(sized("x", 12), eNewSpace(), sized("y", 24)));
    eAddSelection(e.item(0), 0, 1, 0, 0);
    eAddSelection(e.item(2), 0, 1, 0, 0);
    kNudgeSelectionBySteps(0, 0);
    EXPECT_EQ(e.item(0)->nudgeX, 0);
    kNudgeSelectionBySteps(2, -1);
    // 16 x steps x 4 / s: s 12 → 10 and -5; s 24 → 5 and -2.
    EXPECT_EQ(e.item(0)->nudgeX, 10);
    EXPECT_EQ(e.item(0)->nudgeY, -5);
    EXPECT_EQ(e.item(2)->nudgeX, 5);
    EXPECT_EQ(e.item(2)->nudgeY, -2);
    EXPECT_EQ(e.records().size(), 2U) << "the drag keeps the selection";
    kResetSelectionNudges(false);
    EXPECT_EQ(e.item(0)->nudgeX, 0);
    EXPECT_EQ(e.item(2)->nudgeY, 0);
}

} // namespace
} // namespace qv::test
