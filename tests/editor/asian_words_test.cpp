// Typing 16-bit characters: they make multibyte words from any selection, join a word of
// the same style and colour while it has room, split it otherwise, fill matrix blocks, and
// keep every caret and range of a multibyte word on character boundaries.

#include <string>

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "editor/edit_commands.h"
#include "editor/edit_undo.h"
#include "editor_fixture.h"

namespace qv::test {
namespace {

// Characters whose two bytes print: 0x3041 is stored "A0".
constexpr uint16_t A0 = 0x3041;
constexpr uint16_t B0 = 0x3042;
constexpr uint16_t C0 = 0x3043;
constexpr int32_t LEFT = 0x6310;
constexpr int32_t RIGHT = 0x6311;

struct AsianEdited {
    explicit AsianEdited(Owned<eSimpString> content)
        : header(oMake<eHeader>(std::move(content), nullptr))
        , scope(header.get()) {
        eForgetUndo();
    }
    ~AsianEdited() { eForgetUndo(); }
    AsianEdited(const AsianEdited&) = delete;
    AsianEdited& operator=(const AsianEdited&) = delete;
    AsianEdited(AsianEdited&&) = delete;
    AsianEdited& operator=(AsianEdited&&) = delete;

    [[nodiscard]] eExpr* line() const { return header->getSlot(0); }
    [[nodiscard]] eExpr* item(int32_t i) const { return line()->getSlot(i); }
    [[nodiscard]] std::string text() const { return dump(line()); }
    [[nodiscard]] const std::vector<eSelection>& records() const { return scope.context.records(); }
    [[nodiscard]] eSelection caret() const {
        return records().size() == 1 ? records()[0] : eSelection{};
    }
    void caretIn(eExpr* owner, int32_t at) {
        scope.context.clearSelections();
        eAddSelection(owner, at, at, 0, 0);
    }
    ExprPtr header;
    EditScope scope;
};

Owned<eAsian> asian(std::string_view bytes, uint8_t colour = 0) {
    return oMake<eAsian>(bytes, 0, tsUnchangedStyle(), colour);
}

TEST(Multibyte, ThreeCharactersMakeOneWordWithTheCaretAfterThem) {
    AsianEdited e(plain());
    eAsianKeystroke(A0);
    eAsianKeystroke(B0);
    eAsianKeystroke(C0);
    ASSERT_EQ(e.text(), "S(A'A0B0C0')");
    const eSelection c = e.caret();
    const bool atEnd = (c.owner == e.item(0) && c.start == 6 && c.end == 6) ||
                       (c.owner == e.line() && c.start == 1 && c.end == 1);
    EXPECT_TRUE(atEnd) << "caret " << c.start << ".." << c.end;
    // Typed inside the word, the caret is an offset of the word.
    e.caretIn(e.item(0), 6);
    eAsianKeystroke(A0);
    EXPECT_EQ(e.text(), "S(A'A0B0C0A0')");
    EXPECT_EQ(e.caret(), (eSelection{e.item(0), 8, 8, 0, 0}));
    // A run of typing is one undo step.
    kEditCommand(CMD_UNDO, UNDO_COMMAND);
    EXPECT_EQ(e.text(), "S()");
}

TEST(Multibyte, AFullWordStartsANewOne) {
    // 250 bytes still take a character in place; 252 do not.
    AsianEdited e(plain(asian(std::string(250, 'x'))));
    e.caretIn(e.item(0), 250);
    eAsianKeystroke(A0);
    ASSERT_EQ(e.line()->slotCount(), 1);
    EXPECT_EQ(static_cast<eWord*>(e.item(0))->length(), 252);
    EXPECT_EQ(e.caret(), (eSelection{e.item(0), 252, 252, 0, 0}));
    eAsianKeystroke(B0);
    ASSERT_EQ(e.line()->slotCount(), 2);
    EXPECT_EQ(static_cast<eWord*>(e.item(0))->length(), 252);
    EXPECT_EQ(dump(e.item(1)), "A'B0'");
}

TEST(Multibyte, TypingInsideAWordOfAnotherColourSplitsIt) {
    AsianEdited e(plain(asian("A0B0", 5)));
    e.caretIn(e.item(0), 2);
    // New text takes colour 0 here, not the word's.
    e.scope.context.insertionColour = 0;
    eAsianKeystroke(C0);
    EXPECT_EQ(e.text(), "S(A'A0' A'C0' A'B0')");
    EXPECT_EQ(e.item(1)->colour, 0);
    EXPECT_EQ(e.item(2)->colour, 5) << "the tail keeps the word's colour";
}

TEST(Multibyte, AnOrdinaryLetterIsItsOwnItem) {
    AsianEdited e(plain(asian("A0B0")));
    e.caretIn(e.item(0), 2);
    kEditCommand(0x0F00 + 'q', UNDO_COMMAND);
    EXPECT_EQ(e.text(), "S(A'A0' W'q' A'B0')");
}

TEST(Multibyte, MovesAndBackspaceStepWholeCharacters) {
    AsianEdited e(plain(asian("A0B0C0")));
    e.caretIn(e.item(0), 4);
    kEditCommand(LEFT, UNDO_COMMAND);
    EXPECT_EQ(e.caret(), (eSelection{e.item(0), 2, 2, 0, 0}));
    kEditCommand(RIGHT, UNDO_COMMAND);
    kEditCommand(RIGHT, UNDO_COMMAND);
    EXPECT_EQ(e.caret(), (eSelection{e.item(0), 6, 6, 0, 0}));
    e.caretIn(e.item(0), 4);
    kEditCommand(CMD_DELETE_BACKWARD, UNDO_COMMAND);
    EXPECT_EQ(e.text(), "S(A'A0C0')");
    EXPECT_EQ(e.caret(), (eSelection{e.item(0), 2, 2, 0, 0}));
    // A caret that came in odd (a damaged record) still removes a whole character.
    e.caretIn(e.item(0), 3);
    kEditCommand(CMD_DELETE_BACKWARD, UNDO_COMMAND);
    EXPECT_EQ(e.text(), "S(A'A0')");
    for (const eSelection& r : e.records()) {
        EXPECT_EQ(r.start % 2, 0);
        EXPECT_EQ(r.end % 2, 0);
    }
}

TEST(Multibyte, ExtractCutsToWholeCharacters) {
    const ExprPtr w(asian("A0B0C0"));
    const ExprPtr part(w->extract({w.get(), 2, 5, 0, 0}));
    EXPECT_EQ(dump(part.get()), "A'B0'");
    EXPECT_EQ(w->extract({w.get(), 2, 2, 0, 0}), nullptr);
}

TEST(Multibyte, EveryCellOfABlockTakesTheCharacter) {
    Owned<eSimpMatrix> m = eNewPlaceholderMatrix(2, 2);
    AsianEdited e(plain(std::move(m)));
    eAddSelection(e.item(0), 0, 2, 0, 1);
    eAsianKeystroke(A0);
    EXPECT_EQ(e.text(), "S(M2x2(S(A'A0') S(A'A0') S(W'?') S(W'?')))");
    EXPECT_EQ(e.records().size(), 2U);
    // Over the whole matrix, the character replaces it.
    e.scope.context.clearSelections();
    eAddSelection(e.item(0), 0, 2, 0, 2);
    eAsianKeystroke(B0);
    EXPECT_EQ(e.text(), "S(A'B0')");
}

} // namespace
} // namespace qv::test
