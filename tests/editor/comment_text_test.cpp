// Comments made from plain text: words of at most seventeen characters and a space item
// for each blank, in a paragraph of the given width.

#include <gtest/gtest.h>

#include "display/comment_rows.h"
#include "editor_fixture.h"
#include "math/comment_rows.h"
#include "math/store.h"

namespace qv::test {
namespace {

TEST(CommentText, LongWordsSplitAndNoBackground) {
    MathObj row = NewTextComment("abcdefghijklmnopqr st", 200, ORDINARY_COMMENT);
    EXPECT_EQ(CommentFields(row).background, NO_COMMENT_BACKGROUND);
    const eExpr* content = CommentContent(row);
    ASSERT_TRUE(content->isDxString());
    EXPECT_EQ(static_cast<const eDxString*>(content)->width, 200);
    EXPECT_EQ(dump(content), "D(W'abcdefghijklmnopq' W'r' Ps W'st')");
    DisposeObj(row);
}

} // namespace
} // namespace qv::test
