// Editing commands on an edit context: scripted command codes give the expected trees, with
// undo, batches of records, the act-before-caret flag, templates by code and numbering.

#include "editor/edit_commands.h"

#include <string>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "editor/edit_undo.h"
#include "editor/insert_template.h"
#include "editor_fixture.h"
#include "support/bell_count.h"
#include "support/escape_held.h"
#include "support/thrown_code.h"

namespace qv::test {
namespace {

// A comment-like root: a header over one plain line, edited through kEditCommand.
struct Edited {
    // The undo state outlives a single tree, so it is dropped here and again in the destructor; a
    // step recorded in one case then cannot be applied to the next one's tree. The content moves
    // into header, and scope takes its raw pointer.
    explicit Edited(Owned<eSimpString> content)
        : header(oMake<eHeader>(std::move(content), nullptr))
        , scope(header.get()) {
        eForgetUndo();
    }
    ~Edited() { eForgetUndo(); }
    Edited(const Edited&) = delete;
    Edited& operator=(const Edited&) = delete;
    Edited(Edited&&) = delete;
    Edited& operator=(Edited&&) = delete;

    [[nodiscard]] eExpr* line() const { return header->getSlot(0); }
    [[nodiscard]] std::string text() const { return dump(line()); }
    // Sends one command per character, coded as 0x0F00 plus the byte: 'a' goes out as 0x0F61. The
    // cast to uint8_t keeps bytes from 0x80 up from turning negative and lowering the code.
    void type(std::string_view keys) const {
        for (const char c : keys) {
            kEditCommand(0x0F00 + static_cast<uint8_t>(c), UNDO_COMMAND);
        }
    }
    [[nodiscard]] const std::vector<eSelection>& records() const { return scope.context.records(); }
    // Declared before scope because scope is initialised from header.get(). Destruction runs the
    // other way, so _editContext is restored while the tree still exists.
    ExprPtr header;
    EditScope scope;
};

// Typing abc, one Backspace and d leaves abd. The first undo takes back just the d, since the
// Backspace closed the earlier run of typing, and the second undo reverses the first instead of
// going further back.
TEST(EditCommands, UndoStepsFollowTheKindOfEdit) {
    Edited e(plain());
    e.type("abc");
    kEditCommand(0x6602, UNDO_COMMAND);
    e.type("d");
    EXPECT_EQ(e.text(), "S(W'abd')");
    kEditCommand(0x6111, UNDO_COMMAND);
    EXPECT_EQ(e.text(), "S(W'ab')");
    kEditCommand(0x6111, UNDO_COMMAND);
    EXPECT_EQ(e.text(), "S(W'abd')");
}

// With no selection record, the character goes after the last item. That is a space here, so x
// becomes a word of its own instead of joining ab.
TEST(EditCommands, AnEmptyTableActsAtTheEndOfTheText) {
    Edited e(plain(word("ab"), eNewSpace()));
    ASSERT_TRUE(e.records().empty());
    e.type("x");
    EXPECT_EQ(e.text(), "S(W'ab' Ps W'x')");
}

// The nine slots alternate words and spaces, so the even ones, 0 to 8, hold the five words. Each
// gets a caret after its letter, and the edit must neither lose nor merge records.
TEST(EditCommands, EveryCaretTakesTheCharacter) {
    Edited e(plain(word("a"), eNewSpace(), word("b"), eNewSpace(), word("c"), eNewSpace(),
                   word("d"), eNewSpace(), word("e")));
    for (int32_t i = 0; i < 9; i += 2) {
        eAddSelection(e.line()->getSlot(i), 1, 1, 0, 0);
    }
    ASSERT_EQ(e.records().size(), 5U);
    e.type("x");
    EXPECT_EQ(e.text(), "S(W'ax' Ps W'bx' Ps W'cx' Ps W'dx' Ps W'ex')");
    EXPECT_EQ(e.records().size(), 5U);
}

TEST(EditCommands, ActingBeforeTheCaretTakesTheWholeNumber) {
    struct Case {
        const char* word;
        const char* expected;
    };
    constexpr Case CASES[] = {
        {"3.14", "S(T0012(S(W'3.14') S(W'?')))"},
        // A word that is no single-letter name counts as an undeclared name: taken whole.
        {"x3", "S(T0012(S(W'x3') S(W'?')))"},
        {"ab", "S(T0012(S(W'ab') S(W'?')))"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.word);
        Edited e(plain(word(c.word)));
        eAddSelection(e.line()->getSlot(0), static_cast<int32_t>(std::string(c.word).size()),
                      static_cast<int32_t>(std::string(c.word).size()), 0, 0);
        // The flag is ORed into the template code. The caret stands at the end of the word with
        // nothing selected, yet the whole word moves into the first slot: 3.14 goes in complete,
        // not just its last digit.
        kEditCommand(CODE_ACT_BEFORE_CARET | 0x4301, UNDO_COMMAND);
        EXPECT_EQ(e.text(), c.expected);
    }
}

// Three records select a, b and c. The unknown code is tried on each of them, hence three rings,
// and the records must survive so that the user can carry on with the same selection.
TEST(EditCommands, AnUnknownCodeRingsOncePerRecordAndChangesNothing) {
    Edited e(plain(word("a"), eNewSpace(), word("b"), eNewSpace(), word("c")));
    for (int32_t i = 0; i < 5; i += 2) {
        eAddSelection(e.line()->getSlot(i), 0, 1, 0, 0);
    }
    BellCount bells;
    kEditCommand(0x6999, UNDO_COMMAND);
    EXPECT_EQ(bells.rings, 3);
    EXPECT_EQ(e.text(), "S(W'a' Ps W'b' Ps W'c')");
    EXPECT_EQ(e.records().size(), 3U);
}

TEST(EditCommands, AnAbortAtAnyPollGivesTheTakenSelectionBack) {
    // Escape at the n-th poll of one command, for every n until the command finishes: the
    // taken copy is always given back and the edits made before the abort stay.
    bool partial = false;
    bool finished = false;
    // The bound of 200 stops the loop if the command never gets through; finished then stays false
    // and the test fails. A fresh tree is built for each n, so an earlier abort leaves nothing
    // behind.
    for (int32_t n = 1; n < 200 && !finished; ++n) {
        SCOPED_TRACE(n);
        Edited e(plain(word("a"), eNewSpace(), word("b"), eNewSpace(), word("c")));
        for (int32_t i = 0; i < 5; i += 2) {
            eAddSelection(e.line()->getSlot(i), 1, 1, 0, 0);
        }
        EscapeOnPoll keys;
        const ScopedSeam<KeyEventSource> installed(keys);
        keys.armAtPoll(n);
        const int32_t code = ThrownCode([&e] { e.type("x"); });
        EXPECT_EQ(_takenSelection, nullptr);
        if (code == 0) {
            finished = true;
            EXPECT_EQ(e.text(), "S(W'ax' Ps W'bx' Ps W'cx')");
            continue;
        }
        EXPECT_EQ(code, oUserInterruptError);
        // Some poll must fall after the second record was edited and before the third. Without
        // seeing that state, the loop would prove nothing about edits that stay after an abort.
        partial = partial || e.text() == "S(W'ax' Ps W'bx' Ps W'c')";
    }
    EXPECT_TRUE(finished);
    EXPECT_TRUE(partial);
}

TEST(Templates, BuildAndFillPlaceholders) {
    {
        Edited e(plain(word("x")));
        eAddSelection(e.line()->getSlot(0), 0, 1, 0, 0);
        kEditCommand(0x4301, UNDO_COMMAND);
        EXPECT_EQ(e.text(), "S(T0012(S(W'x') S(W'?')))");
        ASSERT_EQ(e.records().size(), 1U);
        const eSelection& r = e.records()[0];
        // The selected x went into the first slot, and the new selection covers the placeholder
        // word of the second, ready to be typed over.
        EXPECT_EQ(r.owner, e.line()->getSlot(0)->getSlot(1)->getSlot(0));
        EXPECT_EQ(r.start, 0);
        EXPECT_EQ(r.end, 1);
    }
    {
        Edited e(plain());
        eAddSelection(e.line(), 0, 0, 0, 1);
        kEditCommand(0x472B, UNDO_COMMAND);
        EXPECT_EQ(e.text(), "S(W'?' Ps W'+' Ps W'?')");
        ASSERT_EQ(e.records().size(), 1U);
        EXPECT_EQ(e.records()[0].owner, e.line()->getSlot(0));
    }
    {
        Edited e(plain());
        kEditCommand(0x5223, UNDO_COMMAND);
        EXPECT_EQ(e.text(), "S(M2x3(S(W'?') S(W'?') S(W'?') S(W'?') S(W'?') S(W'?')))");
    }
    // The slots' contents do not matter here. The dump prints the template code ahead of the
    // slots, so comparing the prefix checks the code alone.
    const std::vector<std::pair<int32_t, std::string>> fences = {
        {0x4011, "S(T9201"}, {0x4012, "S(T9021"}, {0x4001, "S(T1111"}};
    for (const auto& [code, prefix] : fences) {
        Edited e(plain());
        kEditCommand(code, UNDO_COMMAND);
        EXPECT_EQ(e.text().substr(0, prefix.size()), prefix) << std::hex << code;
    }
}

class ScriptedNumbering final : public NumberingDialog {
public:
    // Returning 0 before the three references are written leaves the caller's values as they were,
    // as when a dialog is cancelled.
    int32_t run(int32_t& mode, int32_t& depth, std::string& startText) override {
        ++runs;
        if (!accept) {
            return 0;
        }
        mode = answerMode;
        depth = answerDepth;
        startText = answerStart;
        return 1;
    }
    bool accept = true;
    int32_t answerMode = 3;
    int32_t answerDepth = 0;
    std::string answerStart = "1";
    int runs = 0;
};

// Taking the cells row by row in two columns, the four results equal the starting index plus row
// minus column. Cell 2 is row 1, column 0, so 1 + 1 - 0 gives 2; cell 1 is row 0, column 1 and
// gives 0.
TEST(Numbering, ModeThreeCountsDownTheColumns) {
    const NumberingState saved = _numbering;
    _numbering.startingIndex = 1;
    kSetNumberingMode(3);
    EXPECT_EQ(kCellNumber(0, 2), 1);
    EXPECT_EQ(kCellNumber(1, 2), 0);
    EXPECT_EQ(kCellNumber(2, 2), 2);
    EXPECT_EQ(kCellNumber(3, 2), 1);
    _numbering = saved;
}

// The caret is in slot 2 of a two by two matrix, which mode 3 starting at 1 numbers 2. Refusing
// the dialog leaves the cell alone. Outside a matrix the command throws, and the taken selection
// must still be given back. The numbering state is global, so it is saved and restored around the
// test.
TEST(Numbering, NumbersTheCellOfTheCaretOrRefuses) {
    const NumberingState saved = _numbering;
    ScriptedNumbering dialog;
    const ScopedSeam<NumberingDialog> installed(dialog);
    {
        Edited e(plain(eNewPlaceholderMatrix(2, 2)));
        eExpr* cell = e.line()->getSlot(0)->getSlot(2);
        eAddSelection(cell, 0, 1, 0, 1);
        kEditCommand(NUMBERING_CODE, UNDO_COMMAND);
        EXPECT_EQ(e.text(), "S(M2x2(S(W'?') S(W'?') S(W'2') S(W'?')))");
        dialog.accept = false;
        kEditCommand(NUMBERING_CODE, UNDO_COMMAND);
        EXPECT_EQ(e.text(), "S(M2x2(S(W'?') S(W'?') S(W'2') S(W'?')))");
        dialog.accept = true;
    }
    {
        Edited e(plain(word("x")));
        EXPECT_EQ(ThrownCode([] { kEditCommand(NUMBERING_CODE, UNDO_COMMAND); }),
                  CantDoInsertIJError);
        EXPECT_EQ(_takenSelection, nullptr);
        EXPECT_EQ(e.text(), "S(W'x')");
    }
    _numbering = saved;
}

// Characters 1 to 4 of abcde are bcd, so the word splits in three and only the middle part carries
// the colour, the low byte of 0x67E0.
TEST(Colours, AColourCodeRecoloursTheSelectedCharactersOnly) {
    Edited e(plain(word("abcde")));
    eAddSelection(e.line()->getSlot(0), 1, 4, 0, 0);
    kEditCommand(0x67E0, UNDO_COMMAND);
    EXPECT_EQ(e.text(), "S(W'a' W'bcd' W'e')");
    EXPECT_EQ(e.line()->getSlot(1)->colour, 0xE0);
    EXPECT_EQ(e.line()->getSlot(0)->colour, 0);
    // Undo takes the colour away, a second undo brings it back.
    kEditCommand(0x6111, UNDO_COMMAND);
    EXPECT_EQ(e.text(), "S(W'abcde')");
    kEditCommand(0x6111, UNDO_COMMAND);
    EXPECT_EQ(e.line()->getSlot(1)->colour, 0xE0);
}

} // namespace
} // namespace qv::test
