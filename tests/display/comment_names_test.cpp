// The notebook's answer to whether a comment word names a declared variable: asked by the
// italic rule for declared names while a comment is laid out.

#include <gtest/gtest.h>

#include "display/comment_edit.h"
#include "display/comment_rows.h"
#include "display/layout.h"
#include "editor/paragraph.h"
#include "editor/text_items.h"
#include "framework/scoped_value.h"
#include "math/declarations.h"
#include "math/theory.h"
#include "math/types.h"
#include "notebook/comment_rows.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

class CommentNameTest : public test::NotebookFixture {};

// A single letter is declared when a declaration of it is visible from the comment's theory,
// from a nested theory too; a longer word never is, and neither is a letter with no theory.
TEST_F(CommentNameTest, OnlySingleLettersWithAVisibleDeclarationAreDeclared) {
    (void)DeclareVar("x", CLASS_VARIABLE, root());
    MathObj sub = AddSubTheory();
    (void)DeclareVar("xy", CLASS_VARIABLE, sub);
    MathObj comment = NewTextComment("x y xy x'", 0, ORDINARY_COMMENT);
    AppendRow(comment, sub);
    const eExpr* text = CommentContent(comment);
    auto undeclared = [text](int32_t i) {
        return static_cast<const eChar*>(text->getSlot(i))->isUndeclaredName();
    };
    {
        const ScopedValue parent(_editCommentParent, sub);
        EXPECT_FALSE(undeclared(0));
        EXPECT_TRUE(undeclared(2));
        EXPECT_TRUE(undeclared(4));
        // "x'" names another variable, which nothing declares.
        EXPECT_TRUE(undeclared(6));
        // A space is never a name.
        EXPECT_FALSE(undeclared(1));
    }
    EXPECT_TRUE(undeclared(0));
    // Sizing sets the comment's theory only while it lays the comment out.
    SizeObj(comment);
    EXPECT_EQ(_editCommentParent, nullptr);
}

} // namespace
} // namespace qv
