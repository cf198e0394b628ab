#include <clocale>
#include <string>

#include <gtest/gtest.h>

#include "x11/input_method.h"

// clang-format off
// Xlib comes after the test framework, whose own type None its macro None would replace.
#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <Xm/Xm.h>
#include <Xm/XmIm.h>

// clang-format on

#include "support/app_display.h"
#include "x11/window_port.h"

namespace qv {
namespace {

// Sets the character type for a test and puts the one before it back.
class CharacterType {
public:
    explicit CharacterType(const char* type) {
        const char* now = std::setlocale(LC_CTYPE, nullptr);
        before = now != nullptr ? now : "C";
        set = std::setlocale(LC_CTYPE, type) != nullptr;
    }
    ~CharacterType() { (void)std::setlocale(LC_CTYPE, before.c_str()); }
    CharacterType(const CharacterType&) = delete;
    CharacterType& operator=(const CharacterType&) = delete;
    CharacterType(CharacterType&&) = delete;
    CharacterType& operator=(CharacterType&&) = delete;

    bool set = false;

private:
    std::string before;
};

std::string LocaleOfShellsIM() {
    XIM im = XmImGetXIM(xTopShell);
    const char* locale = im != nullptr ? XLocaleOfIM(im) : nullptr;
    return locale != nullptr ? locale : "(none)";
}

// Start-up opens the input method with the short "C" compose table and leaves the user's
// character type in force; the user's input method replaces it afterwards, for every text
// field opened from then on.
TEST(InputMethod, StartUpOpensTheShortTableAndTheUsersFollows) {
    ASSERT_TRUE(test::openAppDisplay()) << "no X display";
    const CharacterType utf8("C.UTF-8");
    if (!utf8.set) {
        GTEST_SKIP() << "no C.UTF-8 character type here";
    }
    // The display's input method is opened afresh, as at start-up.
    XmImCloseXIM(xTopShell);
    xOpenStartUpInputMethod(xTopShell);
    EXPECT_EQ(LocaleOfShellsIM(), "C");
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C.UTF-8");
    xOpenUserInputMethod();
    EXPECT_EQ(LocaleOfShellsIM(), "C.UTF-8");
    // Only once: a second call leaves the user's input method open.
    xOpenUserInputMethod();
    EXPECT_EQ(LocaleOfShellsIM(), "C.UTF-8");
}

} // namespace
} // namespace qv
