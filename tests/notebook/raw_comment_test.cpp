// Comments in the older raw form: text and text-edit style runs, fonts named through the
// file's "m" record, rebuilt as editor trees and saved as expression code.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/styled_text.h"
#include "editor/editor_fixture.h"
#include "editor/expr_code.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/comment_rows.h"
#include "support/notebook_files.h"

namespace qv::test {
namespace {

// The high byte goes first and only the low 16 bits are kept, so a wider value has to be split by
// the caller; 16 becomes the bytes 00 10.
void put16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
    out.push_back(static_cast<char>(v & 0xFF));
}

struct RunSpec {
    uint32_t start;
    int32_t font;
    uint8_t face;
    uint32_t red;
};

// The record is a 16-bit count followed by 20 bytes for each run, so the two runs of RUNS make 2 +
// 2 * 20 = 42 bytes. The start takes four of the 20, written as two halves with the high one
// first.
std::string styleRuns(const std::vector<RunSpec>& runs) {
    std::string out;
    put16(out, static_cast<uint32_t>(runs.size()));
    for (const RunSpec& r : runs) {
        put16(out, r.start >> 16);
        put16(out, r.start & 0xFFFF);
        put16(out, 16);                            // line height
        put16(out, 12);                            // ascent
        put16(out, static_cast<uint32_t>(r.font)); // font number
        out.push_back(static_cast<char>(r.face));
        out.push_back('\0');
        put16(out, 12); // size
        put16(out, r.red);
        put16(out, 0);
        put16(out, 0);
    }
    return out;
}

// "Bold red" in bold red Helvetica (font 3 of the m record), then a plain second line.
const std::string TEXT = "Bold red\nplain";
// The second run starts at 8, the index of the newline, since "Bold red" has eight characters. Its
// font 0 is given no name in these tests.
const std::vector<RunSpec> RUNS = {{0, 3, 0x01, 0xFFFF}, {8, 0, 0x00, 0}};

std::string codeOf(const eExpr& tree) {
    return etExprCodeText(static_cast<const eString&>(tree), "\n  ", ExprBackground{}, false,
                          false);
}

TEST(RawComment, TwoLinesBecomeAOneColumnTable) {
    // The font names are state that outlives a call, so they are emptied before and after. The
    // second emptying comes before the style is looked at, so the word has to know "Helvetica"
    // without the list.
    FreeFontNameList();
    AddFontName(3, "Helvetica");
    Owned<eDxString> comment = StyledTextToComment(TEXT, TEXT.size(), styleRuns(RUNS), 300);
    FreeFontNameList();
    EXPECT_EQ(dump(comment.get()), "D(M2x1(D(W'Bold' Ps W'red') D(W'plain')))");
    const auto* table = static_cast<const eMatrix*>(comment->getSlot(0));
    const auto* first = static_cast<const eWord*>(table->getCell(0, 0)->getSlot(0));
    EXPECT_EQ(first->colour, 0xE0);
    EXPECT_EQ(first->textStyle().fields[FIELD_BOLD], FIELD_ON);
    EXPECT_EQ(first->textStyle().name(), "Helvetica");
    const auto* plainWord = static_cast<const eWord*>(table->getCell(1, 0)->getSlot(0));
    EXPECT_EQ(plainWord->colour, 0);
    EXPECT_EQ(plainWord->textStyle().fields[FIELD_BOLD], FIELD_OFF);
    // Written and read again, the tree is the same.
    const std::string code = codeOf(*comment);
    const OwnedItem again = etReadExprCodeBuffer(code.data(), code.size());
    EXPECT_EQ(dump(again.get()), dump(comment.get()));
    // The dump shows neither colour nor font, so the code text is compared as well.
    EXPECT_EQ(codeOf(*again), code);
}

TEST(RawComment, BadRunsLeaveTheTextPlain) {
    // A count beyond the bytes, runs past the end and out of order: nothing is lost.
    std::string runs = styleRuns({{40, 9, 0x01, 0}, {2, 9, 0x02, 0}});
    runs[1] = '\x7F';
    Owned<eDxString> comment = StyledTextToComment("abc def", 7, runs, 300);
    EXPECT_EQ(dump(comment.get()), "D(W'abc' Ps W'def')");
    // The length argument decides how much is read, so 2 takes "ab" out of "abc".
    Owned<eDxString> none = StyledTextToComment("abc", 2, "", 300);
    EXPECT_EQ(dump(none.get()), "D(W'ab')");
}

class RawCommentFile : public NotebookFileTest {};

TEST_F(RawCommentFile, ReadsWithItsFontsAndSavesAsExpressionCode) {
    const std::string runs = styleRuns(RUNS);
    // Both byte counts stand before the raw bytes, here 14 for the text and 42 for the runs,
    // because the text holds a newline and the runs hold zero bytes, so neither could mark an end.
    // The m record comes ahead of the comment that uses font 3.
    const std::string body = "~v356 200\n~w143 5 289 549 0 0 0 0 ~m3 Helvetica -1 \n~Q0 300 " +
                             std::to_string(TEXT.size()) + " " + std::to_string(runs.size()) + " " +
                             TEXT + runs + "~p0\n0 ~e\n";
    const auto notebook = ReadNotebookText(body);
    MathObj root = notebook->root;
    ASSERT_EQ(SubObjCount(root) - FirstProp(root), 1);
    MathObj row = GetSubObj(root, FirstProp(root));
    ASSERT_EQ(ObjType(row), OBJ_COMMENT);
    const eExpr* content = CommentContent(row);
    EXPECT_EQ(dump(content), "D(M2x1(D(W'Bold' Ps W'red') D(W'plain')))");
    const auto* table = static_cast<const eMatrix*>(content->getSlot(0));
    EXPECT_EQ(static_cast<const eWord*>(table->getCell(0, 0)->getSlot(0))->textStyle().name(),
              "Helvetica");
    const std::string written = WriteNotebookText(*notebook);
    // The font name has to survive in the expression code itself, since the saved text has no m
    // record to look a number up in.
    EXPECT_EQ(written.find("~m"), std::string::npos);
    EXPECT_NE(written.find("]|Expr|["), std::string::npos);
    // Read again from what was written: the same comment.
    const auto again = ReadNotebookText(written);
    EXPECT_EQ(dump(CommentContent(GetSubObj(again->root, FirstProp(again->root)))), dump(content));
}

TEST_F(RawCommentFile, TruncatedTextIsMalformed) {
    // The header promises 50 characters of text and only three follow.
    EXPECT_ANY_THROW((void)ReadNotebookText("~v356 200\n~w143 5 289 549 0 0 0 0 ~Q0 300 50 0 abc"));
}

} // namespace
} // namespace qv::test
