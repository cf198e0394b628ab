/*
 * Checks how messages to the plugin become instances and views, and how they are taken down again.
 * A test sends a code, an instance id and an encoded payload to the dispatcher, which keeps
 * instances in one map by id and in a second by window. A stub provider stands in for the real
 * views and records what it is asked to make, which happens once the window and the content are
 * both known. The maps are global, so a test that makes instances holds a StubViews, whose
 * destructor empties them.
 */
#include "plugin/event_dispatch.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "framework/owned.h"
#include "plugin/instance.h"
#include "plugin/pipe_protocol.h"
#include "support/assertion_expectations.h"
#include "support/thrown_code.h"
#include "x11/window.h"

namespace qv {
namespace {

using Bytes = std::vector<unsigned char>;

// A view window without an X half: it records what the instance does with it.
class StubWindow final : public oWindow {
public:
    // The argument is the answer closeQuery will give, so a test can have a window that refuses to
    // close.
    explicit StubWindow(bool agrees)
        : agrees(agrees) {}
    // Without an X half the window's own destructor logs "iwp".
    ~StubWindow() override { test::expectAssertion("iwp"); }
    StubWindow(const StubWindow&) = delete;
    StubWindow& operator=(const StubWindow&) = delete;
    StubWindow(StubWindow&&) = delete;
    StubWindow& operator=(StubWindow&&) = delete;
    bool closeQuery() override { return agrees; }
    void activate() override { ++activations(); }
    void deactivate() override {}
    static int& activations() {
        static int count = 0;
        return count;
    }

private:
    bool agrees = true;
};

class StubViews final : public xnViewProvider {
public:
    // The provider is registered for the life of this object, so it has to exist before the first
    // window message. Only one may be alive at a time, since the destructor of any of them
    // unregisters whichever is set.
    StubViews() { xnSetViewProvider(this); }
    ~StubViews() override {
        xnSetViewProvider(nullptr);
        // The program keeps its instances for its whole life; each test starts afresh.
        xnWinInstanceMap().clear();
        // Emptied after the window map, whose entries point at the instances held here.
        xnInstanceMap().clear();
    }
    StubViews(const StubViews&) = delete;
    StubViews& operator=(const StubViews&) = delete;
    StubViews(StubViews&&) = delete;
    StubViews& operator=(StubViews&&) = delete;

    oWindow* newExprView(const xnWindowInfo& /*window*/,
                         std::unique_ptr<xnEmbedOptions>& options) override {
        made.push_back("expr " + options->exprcode.value_or(""));
        return makeWindow();
    }
    oWindow* newNotebookView(const xnWindowInfo& /*window*/, const std::string& path,
                             std::unique_ptr<xnEmbedOptions>& /*options*/) override {
        made.push_back("notebook " + path);
        return makeWindow();
    }

    // Gets an entry for each request, before the window is made, so it counts requests even when
    // none makes them return null.
    std::vector<std::string> made;
    bool windowsAgree = true;
    bool none = false;

private:
    oWindow* makeWindow() {
        if (none) {
            return nullptr;
        }
        // Ownership is given up here: the caller gets a bare pointer, and the window lives until
        // its instance is destroyed.
        return oMake<StubWindow>(windowsAgree).release();
    }
};

// Copies the bytes into a malloc block that the returned payload owns. An empty list becomes a
// null pointer, so messages without content arrive as null with size 0.
xnPayload block(const Bytes& bytes) {
    if (bytes.empty()) {
        return nullptr;
    }
    xnPayload data(static_cast<unsigned char*>(std::malloc(bytes.size())));
    std::memcpy(data.get(), bytes.data(), bytes.size());
    return data;
}

void send(int16_t code, int16_t id, const Bytes& payload) {
    // The size in the header is taken from the payload itself, so the two agree even in the tests
    // of malformed messages; what is wrong there is the content.
    xnDispatchEvent({code, id, static_cast<int32_t>(payload.size())}, block(payload));
}

void sendInstance(int16_t id, const std::vector<xnAttribute>& attributes) {
    send(XN_NEW_INSTANCE, id, xnEncodeAttributes(attributes));
}

void sendWindow(int16_t id) {
    // The window id is the same on each call, so sending this twice for one instance repeats the
    // same window and does not name a new one.
    send(XN_SET_WINDOW, id, xnEncodeWindowInfo({0x400007, 0, 0, 600, 400}));
}

void sendStream(int16_t id, const std::string& path) {
    // The range runs one past the last character to take in the closing NUL, which the receiver
    // insists on.
    send(XN_NEW_STREAM, id, Bytes(path.c_str(), path.c_str() + path.size() + 1));
}

TEST(PluginDispatch, WindowAndStreamInEitherOrderMakeOneView) {
    for (const bool windowFirst : {true, false}) {
        SCOPED_TRACE(windowFirst);
        StubViews views;
        sendInstance(1, {{"SRC", "http://h/x/demo.pld"}});
        if (windowFirst) {
            sendWindow(1);
            // One half alone must make no view: a window without a path has nothing to show, and a
            // path without a window has no place to show it.
            EXPECT_TRUE(views.made.empty());
            sendStream(1, "/tmp/demo.pld");
        } else {
            sendStream(1, "/tmp/demo.pld");
            EXPECT_TRUE(views.made.empty());
            sendWindow(1);
        }
        EXPECT_EQ(views.made, std::vector<std::string>{"notebook /tmp/demo.pld"});
        ASSERT_EQ(xnInstanceMap().count(1), 1U);
        const xnInstance& instance = *xnInstanceMap().at(1);
        ASSERT_NE(instance.owin, nullptr);
        EXPECT_EQ(xnWinInstanceMap().at(instance.owin), &instance);
        // A second window message for the same window changes nothing.
        sendWindow(1);
        EXPECT_EQ(views.made.size(), 1U);
        // Both maps have to lose the instance. An entry left in the window map would point at
        // freed memory.
        send(XN_DESTROY, 1, {});
        EXPECT_TRUE(xnInstanceMap().empty());
        EXPECT_TRUE(xnWinInstanceMap().empty());
    }
}

TEST(PluginDispatch, AnExpressionIsShownOnTheWindowAlone) {
    StubViews views;
    // The expression comes before src and so replaces it. The view then needs no stream, and the
    // window message alone is enough to build it.
    sendInstance(2, {{"ExprCode", "xx~y~v"}, {"src", "ignored.pld"}});
    sendWindow(2);
    EXPECT_EQ(views.made, std::vector<std::string>{"expr xx~y~v"});
    // A stream that comes later builds no second view.
    sendStream(2, "/tmp/late.pld");
    EXPECT_EQ(views.made.size(), 1U);
    send(XN_DESTROY, 2, {});
}

TEST(PluginDispatch, ASecondStreamReplacesThePathAndBuildsNoSecondView) {
    StubViews views;
    // The second path is logged as unexpected but still stored. The view already made stays as it
    // is.
    test::expectAssertion("!This->streamData");
    sendInstance(3, {});
    sendStream(3, "/tmp/a.pld");
    sendWindow(3);
    sendStream(3, "/tmp/b.pld");
    EXPECT_EQ(views.made.size(), 1U);
    EXPECT_EQ(xnInstanceMap().at(3)->streamData, "/tmp/b.pld");
    send(XN_DESTROY, 3, {});
}

TEST(PluginDispatch, DestroyDeletesTheWindowEvenWhenItWouldStay) {
    StubViews views;
    // The window will answer no to closeQuery. The tag is gone from the page by then, so
    // destroying has to go through regardless.
    views.windowsAgree = false;
    sendInstance(4, {});
    sendStream(4, "/tmp/a.pld");
    sendWindow(4);
    send(XN_DESTROY, 4, {});
    EXPECT_TRUE(xnInstanceMap().empty());
    EXPECT_TRUE(xnWinInstanceMap().empty());
}

TEST(PluginDispatch, ADuplicateIdKeepsTheFirstInstance) {
    StubViews views;
    test::expectAssertion("_mapInstances.count(id) == 0");
    sendInstance(5, {{"src", "first.pld"}});
    sendInstance(5, {{"src", "second.pld"}});
    // The second message is logged and dropped whole, so the options are still those of the first.
    EXPECT_EQ(xnInstanceMap().at(5)->options->src, "first.pld");
}

TEST(PluginDispatch, MalformedPayloadsAreDroppedAndLogged) {
    StubViews views;
    sendInstance(6, {});
    struct Case {
        const char* name;
        int16_t code;
        Bytes payload;
        const char* logged;
    };
    // The encoded form has 20 bytes. The first two cases cut one off and add one, to show that the
    // size must match exactly.
    const Bytes window = xnEncodeWindowInfo({1, 0, 0, 10, 10});
    // An attribute list is a 16-bit count followed by texts, each after its own 16-bit length, low
    // byte first. For example 1, 0, 9, 0 announces one attribute whose name takes nine bytes,
    // while only two follow.
    const std::vector<Case> cases{
        {"19-byte window", XN_SET_WINDOW, Bytes(window.begin(), window.end() - 1),
         "szData == sizeof(xnWindowInfo)"},
        {"21-byte window", XN_SET_WINDOW,
         [&window] {
             Bytes longer = window;
             longer.push_back(0);
             return longer;
         }(),
         "szData == sizeof(xnWindowInfo)"},
        {"path without NUL",
         XN_NEW_STREAM,
         {'/', 't'},
         "stream path ends in a NUL within 257 bytes"},
        {"path of 257 characters", XN_NEW_STREAM, Bytes(258, 'a'),
         "stream path ends in a NUL within 257 bytes"},
        {"no path", XN_NEW_STREAM, {}, "stream path ends in a NUL within 257 bytes"},
        {"count -1", XN_NEW_INSTANCE, {0xFF, 0xFF}, "attribute list fits its payload"},
        {"name past the end",
         XN_NEW_INSTANCE,
         {1, 0, 9, 0, 'a', 0},
         "attribute list fits its payload"},
        {"length 0", XN_NEW_INSTANCE, {1, 0, 0, 0, 1, 0, 0}, "attribute list fits its payload"},
        {"no final NUL",
         XN_NEW_INSTANCE,
         {1, 0, 1, 0, 'a', 1, 0, 'b'},
         "attribute list fits its payload"},
        {"bytes after the list", XN_NEW_INSTANCE, {0, 0, 7}, "attribute list fits its payload"},
        {"unknown code", 'x', {}, "0"},
        {"window for an unknown id", XN_SET_WINDOW, window, "ps != _mapInstances.end()"},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        test::expectAssertion(one.logged);
        // The case is picked by its name: id 99 belongs to no instance. All others go to the live
        // instance 6, so there the lookup succeeds and the message fails for another reason.
        const int16_t id = std::string(one.name).find("unknown id") != std::string::npos ? 99 : 6;
        send(one.code, id, one.payload);
    }
    // Nothing of it reached an instance.
    EXPECT_TRUE(views.made.empty());
    EXPECT_EQ(xnInstanceMap().size(), 1U);
    // Still null, so neither of the window payloads with a wrong size was taken in part.
    EXPECT_EQ(xnInstanceMap().at(6)->nsWindow, nullptr);
}

TEST(PluginDispatch, UnknownIdsAreLoggedAndChangeNothing) {
    StubViews views;
    for (const int16_t code : {XN_NEW_STREAM, XN_DESTROY}) {
        test::expectAssertion("ps != _mapInstances.end()");
        // The path is well formed, so the unknown id is the only reason left for refusing the
        // message.
        send(code, 42, code == XN_NEW_STREAM ? Bytes{'/', 0} : Bytes{});
    }
    EXPECT_TRUE(xnInstanceMap().empty());
}

TEST(PluginDispatch, ABadColourKeepsTheInstanceWithWhatCameBefore) {
    StubViews views;
    xSetErrorParam(nullptr);
    const int32_t code = test::ThrownCode([] {
        // The attributes are taken in order. The header bar is switched off, then the bad colour
        // throws, and the scroll bar attribute behind it is never reached, so that option keeps
        // its default of 1.
        sendInstance(8, {{"noheaderbar", ""}, {"BGCOLOR", "#fff"}, {"noscrollbars", ""}});
    });
    EXPECT_EQ(code, BadBGColorAttributeError);
    EXPECT_STREQ(xGetErrorParam(), "bgcolor=#fff");
    // The instance has to be in the map although its message ended in an error, or the messages
    // that follow for this id would find nothing.
    ASSERT_EQ(xnInstanceMap().count(8), 1U);
    const xnEmbedOptions& options = *xnInstanceMap().at(8)->options;
    EXPECT_EQ(options.showHeaderBar, 0);
    EXPECT_EQ(options.showScrollbars, 1);
    xSetErrorParam(nullptr);
}

TEST(PluginDispatch, AnInstanceWithoutAViewLogsIt) {
    StubViews views;
    views.none = true;
    // Announced twice because the messages below log this line two times. The instance itself
    // stays usable without a window, and destroying it must cope with the null.
    test::expectAssertion("This->owin");
    test::expectAssertion("This->owin");
    sendInstance(9, {{"exprcode", "no code"}});
    sendWindow(9);
    send(XN_DESTROY, 9, {});
    EXPECT_TRUE(xnInstanceMap().empty());
}

TEST(PluginDispatchDeath, QuitClosesEveryWindowAndEnds) {
    // Quitting ends the process, so it runs in a child process of the test framework. Exit code 0
    // tells an orderly end from a crash. No instance has to exist for it; the id 0 names none.
    EXPECT_EXIT(send(XN_QUIT, 0, {}), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace qv
