/*
 * Checks what a window made through oNewWindowFor with the embedded flag does with its title, its
 * focus and key input. The windows are not opened, and each assertion text a call logs is expected
 * before that call.
 */
#include "x11/embedded_window.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "support/assertion_expectations.h"

namespace qv {
namespace {

// Not opened: without an X half the window's destructor logs "iwp".
std::unique_ptr<oWindow> unopened(uint8_t flags) {
    test::expectAssertion("iwp");
    return oNewWindowFor(flags);
}

TEST(EmbeddedWindow, IsMadeForTheEmbeddedFlagOnly) {
    // The temporary pointer keeps its window alive until this statement ends, so the cast looks at
    // a living object.
    EXPECT_NE(dynamic_cast<oEmbeddedWindow*>(unopened(oEmbeddedWin | 0x07).get()), nullptr);
    EXPECT_EQ(dynamic_cast<oEmbeddedWindow*>(unopened(0x07).get()), nullptr);
}

TEST(EmbeddedWindow, TitleAndFocusBelongToTheBrowser) {
    const std::unique_ptr<oWindow> window = unopened(oEmbeddedWin);
    for (const char* text :
         {"oEmbeddedWindow::setTitle", "oEmbeddedWindow::getTitle", "oEmbeddedWindow::focus"}) {
        test::expectAssertion(text);
    }
    window->setTitle("ignored");
    std::string title = "old";
    window->getTitle(title);
    // getTitle has to empty the string, as "old" left in place would pass for a title.
    EXPECT_EQ(title, "");
    window->focus();
}

TEST(EmbeddedWindow, KeysNeverTravelOnToTheBrowser) {
    const std::unique_ptr<oWindow> embedded = unopened(oEmbeddedWin);
    EXPECT_TRUE(embedded->keyDown(0x41));
    EXPECT_TRUE(embedded->textInput('a'));
    // An ordinary window without content leaves the key to others.
    const std::unique_ptr<oWindow> plain = unopened(0);
    EXPECT_FALSE(plain->keyDown(0x41));
}

} // namespace
} // namespace qv
