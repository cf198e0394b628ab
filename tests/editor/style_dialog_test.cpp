// The style of a selection and the font, size and style dialog: gathered styles with their
// mixed fields, named stored styles kept as changes, the dialog's clamps with their bells,
// and the dialog command applying its answer, all with scripted dialog answers.

#include "editor/style_dialog.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "commands/pref_dialogs.h"
#include "editor/edit_commands.h"
#include "editor/edit_undo.h"
#include "editor/style_apply.h"
#include "editor/style_gather.h"
#include "editor_fixture.h"
#include "support/bell_count.h"
#include "support/scripted_answers.h"

namespace qv::test {
namespace {

TextStyle bold() {
    TextStyle s = tsUnchangedStyle();
    s.fields[FIELD_BOLD] = FIELD_ON;
    return s;
}

TextStyle relative(int32_t steps) {
    TextStyle s = tsUnchangedStyle();
    s.size = SIZE_UNCHANGED + steps;
    return s;
}

struct Styled {
    explicit Styled(Owned<eSimpString> content)
        : header(oMake<eHeader>(std::move(content), nullptr))
        , scope(header.get()) {
        eForgetUndo();
    }
    ~Styled() { eForgetUndo(); }
    Styled(const Styled&) = delete;
    Styled& operator=(const Styled&) = delete;
    Styled(Styled&&) = delete;
    Styled& operator=(Styled&&) = delete;

    [[nodiscard]] eExpr* line() const { return header->getSlot(0); }
    [[nodiscard]] TextStyle styleOf(int32_t slot) const {
        return static_cast<const eChar*>(line()->getSlot(slot))->textStyle();
    }
    void selectAll() const { eAddSelection(line(), 0, line()->slotCount(), 0, 0); }
    ExprPtr header;
    EditScope scope;
};

// A bold word and a plain one: the current style shows bold as mixed, and the dialog, which
// turns mixed into unchanged, shows it as "as it is".
TEST(StyleGather, BoldAndPlainGiveMixedBold) {
    Styled e(plain(word("ab", bold()), eNewSpace(), word("cd")));
    e.selectAll();
    tsComputeCurrentStyle();
    EXPECT_EQ(_currentStyle.fields[FIELD_BOLD], FIELD_MIXED);
    ScriptedAnswers answers;
    answers.expect("RunFSSDialog", PREF_CANCEL, [](void* data) {
        EXPECT_EQ(static_cast<FSSRecord*>(data)->boldChange, FIELD_UNCHANGED);
    });
    EXPECT_EQ(tsRunFSSDialog(), FSS_CANCELLED);
}

// A caret continues the style of the text before it; a bold word alone is bold.
TEST(StyleGather, ACaretTakesTheStyleBeforeIt) {
    Styled e(plain(word("ab", bold()), word("cd")));
    TextStyle s;
    tsGatherStyle(eSelection{e.line(), 1, 1, 0, 0}, s, /*first=*/true, /*compareNamed=*/false);
    EXPECT_EQ(s.fields[FIELD_BOLD], FIELD_ON);
    tsGatherStyle(eSelection{e.line()->getSlot(1), 1, 1, 0, 0}, s, true, false);
    EXPECT_EQ(s.fields[FIELD_BOLD], FIELD_UNCHANGED);
    tsGatherStyle(eSelection{e.line(), 0, 1, 0, 0}, s, true, false);
    EXPECT_EQ(s.fields[FIELD_BOLD], FIELD_ON);
}

// Text in a named stored style (bold italic) is described as the change from that style.
TEST(StyleGather, NamedStoredStylesAreKeptAsChanges) {
    TextStyle boldItalic = bold();
    boldItalic.setItalicMode(ITALIC_ON);
    Styled e(plain(word("ab", boldItalic)));
    TextStyle s;
    tsGatherStyle(eSelection{e.line(), 0, 1, 0, 0}, s, true, /*compareNamed=*/false);
    EXPECT_EQ(s.fields[FIELD_BOLD], FIELD_ON);
    tsGatherStyle(eSelection{e.line(), 0, 1, 0, 0}, s, true, /*compareNamed=*/true);
    EXPECT_EQ(s.fields[FIELD_BOLD], FIELD_UNCHANGED);
    EXPECT_EQ(s.italicMode(), FIELD_UNCHANGED);
}

TEST(StyleGather, TheShownStyleChangesOnlyWhenTheStyleDoes) {
    Styled e(plain(word("ab", bold()), word("cd")));
    eAddSelection(e.line(), 0, 1, 0, 0);
    tsComputeCurrentStyle();
    (void)tsStyleChanged(/*test=*/false);
    EXPECT_TRUE(tsStyleChanged(true));
    e.scope.context.clearSelections();
    eAddSelection(e.line(), 1, 2, 0, 0);
    tsComputeCurrentStyle();
    EXPECT_FALSE(tsStyleChanged(true));
    EXPECT_TRUE(tsStyleChanged(true));
}

struct SizeCase {
    const char* name = nullptr;
    TextStyle shown;
    int32_t mode = FSS_POINTS;
    const char* typed = "";
    int32_t size = 0;
    int32_t bells = 0;
};

// Relative sizes stay within 20 steps down and 50 up, point sizes at 6 or more; the dialog
// shows the total steps and keeps only their change.
TEST(StyleDialog, SizesAreClampedWithABell) {
    const SizeCase cases[] = {
        {"51 steps up is 50", tsUnchangedStyle(), FSS_LARGER, "51", -950, 1},
        {"50 steps up", tsUnchangedStyle(), FSS_LARGER, "50", -950, 0},
        {"21 steps down is 20", tsUnchangedStyle(), FSS_SMALLER, "21", -1020, 1},
        {"5 points is 6", tsUnchangedStyle(), FSS_POINTS, "5", 6, 1},
        {"12 points", tsUnchangedStyle(), FSS_POINTS, "12", 12, 0},
        {"relative size left as shown", relative(2), FSS_LARGER, "2", SIZE_UNCHANGED, 0},
        {"one more step than shown", relative(-2), FSS_SMALLER, "3", SIZE_UNCHANGED - 1, 0},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        BellCount bells;
        FSSRecord record;
        tsFillFSSRecord(c.shown, record);
        record.sizeMode = c.mode;
        std::strcpy(record.size.data(), c.typed);
        TextStyle s = c.shown;
        tsReadFSSRecord(record, c.shown, s);
        EXPECT_EQ(s.size, c.size);
        EXPECT_EQ(bells.rings, c.bells);
    }
}

TEST(StyleDialog, ARelativeSizeShowsItsStepsAndDirection) {
    FSSRecord record;
    tsFillFSSRecord(relative(-3), record);
    EXPECT_EQ(record.sizeMode, FSS_SMALLER);
    EXPECT_STREQ(record.size.data(), "3");
    tsFillFSSRecord(relative(4), record);
    EXPECT_EQ(record.sizeMode, FSS_LARGER);
    EXPECT_STREQ(record.size.data(), "4");
}

// Accepted: 33, the answer applied to the selection by the dialog command. Cancelled: 0,
// nothing changes. Answers of 2 or more ask again.
TEST(StyleDialog, TheCommandAppliesAnAcceptedAnswer) {
    Styled e(plain(word("ab")));
    e.selectAll();
    ScriptedAnswers answers;
    answers.expect("RunFSSDialog", PREF_CANCEL,
                   [](void* data) { static_cast<FSSRecord*>(data)->boldChange = FIELD_ON; });
    kEditCommand(0x6400, UNDO_COMMAND);
    EXPECT_EQ(e.styleOf(0).fields[FIELD_BOLD], FIELD_UNCHANGED);

    answers.expect("RunFSSDialog", 2);
    answers.expect("RunFSSDialog", PREF_OK, [](void* data) {
        auto& record = *static_cast<FSSRecord*>(data);
        record.boldChange = FIELD_ON;
        record.italicChange = ITALIC_LETTERS_DECLARED;
    });
    kEditCommand(0x6400, UNDO_COMMAND);
    EXPECT_EQ(answers.calls().size(), 3U);
    EXPECT_EQ(e.styleOf(0).fields[FIELD_BOLD], FIELD_ON);
    EXPECT_EQ(e.styleOf(0).italicMode(), ITALIC_LETTERS_DECLARED);
    EXPECT_EQ(_fssStyle.fields[FIELD_BOLD], FIELD_ON);
}

TEST(StyleDialog, AcceptAnswers33AndCancel0) {
    Styled e(plain(word("ab")));
    e.selectAll();
    ScriptedAnswers answers;
    answers.expect("RunFSSDialog", PREF_OK);
    EXPECT_EQ(tsRunFSSDialog(), FSS_ACCEPTED);
    answers.expect("RunFSSDialog", PREF_CANCEL);
    EXPECT_EQ(tsRunFSSDialog(), FSS_CANCELLED);
}

} // namespace
} // namespace qv::test
