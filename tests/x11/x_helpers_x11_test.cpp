#include <chrono>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

// clang-format off
// Xlib comes after the test framework, whose own type None its macro None would replace.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

// clang-format on

#include "support/x_display.h"
#include "x11/focus_request.h"
#include "x11/graphics.h"
#include "x11/x_helpers.h"

namespace qv {
namespace {

class XHelpersOnServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::openTestDisplay());
        d = xgGraph.xoDisplay;
        window = XCreateSimpleWindow(d, xgGraph.rootWindow, 0, 0, 10, 10, 0, 0, 0);
        child = XCreateSimpleWindow(d, window, 0, 0, 5, 5, 0, 0, 0);
    }
    void TearDown() override {
        if (d != nullptr) {
            XDestroyWindow(d, window);
        }
    }
    Display* d = nullptr;
    Window window = 0;
    Window child = 0;
};

TEST_F(XHelpersOnServer, Format32PropertiesArriveAsThirtyTwoBitValues) {
    const Atom property = XInternAtom(d, "QV_TEST_PROPERTY", False);
    const long values[] = {1, 0x7FFFFFFF, static_cast<long>(0xFFFFFFFFu)};
    XChangeProperty(d, window, property, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values), 3);
    unsigned long type = 0;
    int32_t itemSize = 0;
    int32_t count = 0;
    std::vector<uint8_t> data;
    ASSERT_TRUE(xGetWindowPropertyData(window, property, type, itemSize, count, data,
                                       /*deleteProperty=*/true));
    EXPECT_EQ(type, XA_INTEGER);
    EXPECT_EQ(itemSize, 4);
    EXPECT_EQ(count, 3);
    ASSERT_EQ(data.size(), 12u);
    uint32_t read[3];
    std::memcpy(read, data.data(), sizeof read);
    EXPECT_EQ(read[0], 1u);
    EXPECT_EQ(read[1], 0x7FFFFFFFu);
    EXPECT_EQ(read[2], 0xFFFFFFFFu);
    // Deleted after reading: a second read finds nothing.
    EXPECT_FALSE(xGetWindowPropertyData(window, property, type, itemSize, count, data, false));
}

TEST_F(XHelpersOnServer, TopLevelWindowAndEventPolling) {
    EXPECT_EQ(xFindTopLevelWindow(child), window);
    EXPECT_EQ(xFindTopLevelWindow(window), window);
    XEvent event;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(xWaitForTypedEvent(window, ClientMessage, &event, 0));
    EXPECT_FALSE(xWaitForTypedEvent(window, ClientMessage, &event, 120));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(100));
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.format = 32;
    message.xclient.message_type = XInternAtom(d, "QV_TEST_MESSAGE", False);
    XSendEvent(d, window, False, 0, &message);
    EXPECT_TRUE(xWaitForTypedEvent(window, ClientMessage, &event, 500));
    EXPECT_EQ(event.xclient.window, window);
}

// A window that is not viewable when the server reads the request (minimized or closed since
// the program looked) cannot take the focus: the refusal leaves the focus where it was and
// the program running, where the default handler would have ended it.
TEST_F(XHelpersOnServer, FocusAskedForAWindowNoLongerViewableIsRefusedQuietly) {
    Window before = 0;
    int revert = 0;
    XGetInputFocus(d, &before, &revert);
    xGiveFocus(d, window);
    Window after = 0;
    XGetInputFocus(d, &after, &revert);
    EXPECT_EQ(after, before);
}

} // namespace
} // namespace qv
