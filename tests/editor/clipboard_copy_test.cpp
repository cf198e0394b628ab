/*
 * Copies a two-word string with kCopySelection and checks what reaches a stub clipboard. The
 * fixture builds the root, initialises an edit context over it and installs that context in the
 * global _editContext. Each test adds a selection before it copies, then reads the stub's text,
 * expression code or write count.
 */
#include "editor/clipboard_copy.h"

#include <string>

#include <gtest/gtest.h>

#include "editor/expr.h"
#include "editor/expr_code.h"
#include "editor/selection.h"
#include "editor/text_items.h"
#include "editor/text_style.h"
#include "framework/scoped_value.h"
#include "support/stub_clipboard.h"

namespace qv {
namespace {

class ClipboardCopy : public ::testing::Test {
protected:
    ClipboardCopy() {
        for (const char* w : {"ab", "c"}) {
            const int32_t n = root->slotCount();
            eString* grown = root->replaceRange(n, n, 1);
            grown->setSlot(n, oMake<eWord>(w, 0, tsUnchangedStyle(), 0));
        }
        context.init(root.get());
    }

    Owned<eSimpString> root = eNewEmptyString();
    eEditContext context;
    // Declared after context, so it is destroyed first and the global stops pointing at the
    // context before that goes away.
    ScopedValue<eEditContext*> installed{_editContext, &context};
    test::StubClipboard clipboard;
};

TEST_F(ClipboardCopy, CopyStoresExpressionCodeAndTextCutOnlyText) {
    (void)context.addSelection(eSelection{root.get(), 0, 2, 0, 0});
    kCopySelection(/*forCut=*/false, /*asPicture=*/false, /*withCode=*/true);
    ASSERT_TRUE(clipboard.exprCode.has_value());
    EXPECT_EQ(clipboard.exprCode->rfind("]|Expr|[", 0), 0U);
    // The default catalog writes the characters, then the expression code.
    EXPECT_EQ(clipboard.text, "abc" + *clipboard.exprCode);
    kCopySelection(/*forCut=*/true, /*asPicture=*/false, /*withCode=*/false);
    EXPECT_FALSE(clipboard.exprCode.has_value());
    EXPECT_TRUE(clipboard.text.has_value());
}

TEST_F(ClipboardCopy, CaretsAloneStoreNothing) {
    (void)context.addSelection(eSelection{root.get(), 1, 1, 0, 0});
    kCopySelection(false, false, true);
    EXPECT_EQ(clipboard.writes, 0);
    // With no edit context installed the copy has to return quietly, so the write count stays at
    // zero.
    const ScopedValue<eEditContext*> none(_editContext, nullptr);
    kCopySelection(false, false, true);
    EXPECT_EQ(clipboard.writes, 0);
}

} // namespace
} // namespace qv
