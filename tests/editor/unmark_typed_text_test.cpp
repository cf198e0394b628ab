// Unmarking and typed text on an edit context: the structure around each selection goes and
// its content stays in place; typed bytes become characters in one undo step, Latin-1 bytes
// one character each in a Roman interface.

#include <string>

#include <gtest/gtest.h>

#include "editor/edit_commands.h"
#include "editor/edit_undo.h"
#include "editor/typed_text.h"
#include "editor/unmark.h"
#include "editor_fixture.h"
#include "x11/key_table.h"

namespace qv::test {
namespace {

// Puts the content under a header and keeps an edit scope open on it for the length of a test. The
// scope is built from the header's pointer, so header must stay declared before scope: members are
// built in that order and destroyed in reverse. Undo state lives outside this object, so it is
// dropped before the test starts and again at its end.
struct Edited {
    explicit Edited(Owned<eSimpString> content)
        : header(oMake<eHeader>(std::move(content), nullptr))
        , scope(header.get()) {
        eForgetUndo();
        (void)xInitKeyTable();
    }
    ~Edited() { eForgetUndo(); }
    Edited(const Edited&) = delete;
    Edited& operator=(const Edited&) = delete;
    Edited(Edited&&) = delete;
    Edited& operator=(Edited&&) = delete;

    [[nodiscard]] eExpr* line() const { return header->getSlot(0); }
    [[nodiscard]] std::string text() const { return dump(line()); }
    [[nodiscard]] const std::vector<eSelection>& records() const { return scope.context.records(); }
    ExprPtr header;
    EditScope scope;
};

Owned<eFraction> Fraction(std::string_view top, std::string_view bottom) {
    return oMake<eFraction>(plain(word(top)), plain(word(bottom)));
}

TEST(Unmark, TheWholeNumeratorReplacesTheFraction) {
    Edited e(plain(word("a"), Fraction("xy", "z"), word("b")));
    // Slot 1 of the line is the fraction and its slot 0 the numerator; positions 0 to 1 cover the
    // numerator's single word. The unselected 'z' is dropped, and 'xy' joins the words on both
    // sides into 'axyb'.
    eExpr* top = e.line()->getSlot(1)->getSlot(0);
    eAddSelection(top, 0, 1, 0, 0);
    DoUnmark();
    EXPECT_EQ(e.text(), "S(W'axyb')");
    // Undo gives the fraction back.
    kEditCommand(0x6111, UNDO_COMMAND);
    EXPECT_EQ(e.text(), "S(W'a' T0012(S(W'xy') S(W'z')) W'b')");
}

TEST(Unmark, BothSlotsGiveBothContentsInSlotOrder) {
    Edited e(plain(word("a"), eNewSpace(), Fraction("x", "y")));
    eExpr* fraction = e.line()->getSlot(2);
    // The denominator is selected first: the numerator still comes first.
    eAddSelection(fraction->getSlot(1), 0, 1, 0, 0);
    eAddSelection(fraction->getSlot(0), 0, 1, 0, 0);
    kEditCommand(0x6611, UNDO_COMMAND);
    EXPECT_EQ(e.text(), "S(W'a' Ps W'xy')");
    // The unmarked contents are selected.
    EXPECT_EQ(e.records().size(), 1U);
}

TEST(Unmark, ACaretInsideRemovesTheStructureAndInsertsNothing) {
    Edited e(plain(word("a"), Fraction("x", "y"), word("b")));
    // Start and end are both 1, a caret after the 'x' with nothing selected. The contents of both
    // slots therefore go with the fraction, and 'a' and 'b', now neighbours, become one word.
    eAddSelection(e.line()->getSlot(1)->getSlot(0)->getSlot(0), 1, 1, 0, 0);
    DoUnmark();
    EXPECT_EQ(e.text(), "S(W'ab')");
}

TEST(Unmark, NestedSelectionsUnmarkTheOutermostStructure) {
    Owned<eFraction> inner = Fraction("p", "q");
    Edited e(plain(word("a"), oMake<eFraction>(plain(std::move(inner)), plain(word("z")))));
    eExpr* outer = e.line()->getSlot(1);
    // Three steps down: the outer numerator, the inner fraction in it, then that fraction's
    // numerator holding 'p'. The outer fraction encloses both selections, so 'p' and 'z' stay
    // while the unselected 'q' goes.
    eExpr* innerTop = outer->getSlot(0)->getSlot(0)->getSlot(0);
    eAddSelection(innerTop, 0, 1, 0, 0);
    eAddSelection(outer->getSlot(1), 0, 1, 0, 0);
    DoUnmark();
    EXPECT_EQ(e.text(), "S(W'apz')");
}

TEST(Unmark, AtTheTopLevelNothingChanges) {
    Edited e(plain(word("ab")));
    // The caret's word sits directly in the line, with no structure around it to remove; the
    // selection record must survive the command.
    eAddSelection(e.line()->getSlot(0), 1, 1, 0, 0);
    DoUnmark();
    EXPECT_EQ(e.text(), "S(W'ab')");
    EXPECT_EQ(e.records().size(), 1U);
}

TEST(TypedText, ControlBytesTypeNothingAndOneUndoRemovesTheRun) {
    Edited e(plain(word("x")));
    kTypeText(std::string_view("a\r\nb\tc", 6), /*multibyte=*/false);
    EXPECT_EQ(e.text(), "S(W'xabc')");
    kEditCommand(0x6111, UNDO_COMMAND);
    EXPECT_EQ(e.text(), "S(W'x')");
}

TEST(TypedText, ALatin1ByteIsOneCharacterInARomanInterface) {
    Edited e(plain());
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // the '1' would become part of the escape.
    kTypeText("\xE9"
              "1",
              /*multibyte=*/false);
    // "é" and "1" are of different classes: two words.
    EXPECT_EQ(e.text(), "S(W'\xE9' W'1')");
}

TEST(TypedText, MultibyteTextPairsItsBytesAndALoneLeadByteAtTheEndTypesNothing) {
    Edited e(plain());
    kTypeText("\xA4\xA2"
              "\xB0",
              /*multibyte=*/true);
    const std::string text = e.text();
    EXPECT_EQ(text.rfind("S(A'", 0), 0U) << text;
    EXPECT_EQ(text.find('\xB0'), std::string::npos) << text;
}

} // namespace
} // namespace qv::test
