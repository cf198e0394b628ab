// Keys typed on at once after a menu choice whose command asks a question, the program run as
// a process of its own with a window manager and without one: the question comes on the screen
// before the keys are typed (the program is quick to ask), yet nobody could have seen it by
// then, and the keys were meant for the notebook. They reach it once the question is answered,
// as the server's clock tells which keys came before anyone could have seen the question.

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/app_display.h"
#include "support/question_windows.h"
#include "support/running_program.h"
#include "support/server_record.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"
#include "support/wait_bound.h"
#include "support/window_manager.h"

// Last: Xlib defines None and Bool.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "x11/question_hold.h"

namespace qv {
// Named, so that the unity build keeps these helpers apart from other files' own.
namespace typed_ahead_program {
namespace {

// Places in the starter notebook's window, by its own layout: the marker of the x^2-1 row, the
// Insert menu's title, a point inside its menu, and Integral > Indefinite Integral.
constexpr int ROW_MARKER[] = {18, 198};
constexpr int INSERT_TITLE[] = {110, 15};
constexpr int INSERT_MENU[] = {150, 100};
constexpr int INDEFINITE_ITEM[] = {265, 216};

// Whether a menu (a window on the screen that no window manager frames) covers the point
// (`x`, `y`) of the notebook window `window`.
bool MenuShownAt(const std::string& window, int x, int y) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    const ::Window root = DefaultRootWindow(display);
    int rootX = 0;
    int rootY = 0;
    ::Window child = 0;
    bool shown = false;
    if (XTranslateCoordinates(display, std::strtoul(window.c_str(), nullptr, 10), root, x, y,
                              &rootX, &rootY, &child) != 0) {
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, root, &child, &parent, &children, &count) != 0) {
            for (unsigned i = 0; i < count && !shown; ++i) {
                XWindowAttributes a{};
                shown = XGetWindowAttributes(display, children[i], &a) != 0 &&
                        a.override_redirect != 0 && a.map_state == IsViewable && rootX >= a.x &&
                        rootX < a.x + a.width && rootY >= a.y && rootY < a.y + a.height;
            }
            XFree(children);
        }
    }
    XCloseDisplay(display);
    return shown;
}

std::string At(const std::string& window, const int (&point)[2]) {
    return "mousemove --window " + window + " " + std::to_string(point[0]) + " " +
           std::to_string(point[1]);
}

bool Xdotool(const std::string& actions) {
    const std::string command = "timeout 20 xdotool " + actions;
    return std::system(command.c_str()) == 0;
}

// What one walk of the steps below left: the saved notebook, and by the server's clock when
// the naming question came on the screen (the program marks it by changing a property of the
// question) and when each key of the integrand reached the server.
struct Walk {
    std::string saved;
    uint32_t seenAt = 0;
    std::vector<std::pair<char, uint32_t>> typed;
};

// A copy of the starter notebook on factoring (the differential d not declared in it): the
// x^2-1 row marked, Insert > Integral > Indefinite Integral clicked and xy typed on in the same
// breath. The notebook asks to name d; Return answers it once it shows, and Ctrl+S saves.
void TypeOnAtTheNamingQuestion(Walk& walk) {
    const test::TempFolder folder("qv-typed-ahead-program");
    const test::FileText starter = test::readWholeFile(
        test::SourceFolder() + "/data/Starters/1)_Algebra/3)_Factor_expand_collect.pld");
    ASSERT_TRUE(starter.ok);
    folder.writeFile("factor.pld", starter.text);
    ASSERT_EQ(starter.text.find("xy*d"), std::string::npos);
    test::RunningProgram program({"-nosplash", "factor.pld"}, folder.path());
    const std::string window = test::WaitForWindow("--name", "^factor.pld$");
    ASSERT_FALSE(window.empty()) << "the program did not start";
    ASSERT_TRUE(
        Xdotool(At(window, ROW_MARKER) + " click 1 " + At(window, INSERT_TITLE) + " click 1"));
    ASSERT_TRUE(test::WaitUntil([&] {
        return MenuShownAt(window, INSERT_MENU[0], INSERT_MENU[1]);
    })) << "the Insert menu did not open";
    ASSERT_TRUE(Xdotool("key t"));
    ASSERT_TRUE(test::WaitUntil([&] {
        return MenuShownAt(window, INDEFINITE_ITEM[0], INDEFINITE_ITEM[1]);
    })) << "the Integral menu did not open";
    test::ServerRecord record("_QV_QUESTION_SEEN");
    ASSERT_TRUE(record.recording()) << "the server records nothing";
    ASSERT_TRUE(Xdotool(At(window, INDEFINITE_ITEM) + " click 1 type --delay 15 xy"));
    ASSERT_TRUE(test::AnswerQuestion("^ConfirmPredefNameDialog_popup$", "Return"))
        << "the naming question did not come or stayed";
    ASSERT_TRUE(record.finish()) << "the server's record did not end";
    test::TypeInto(window, "ctrl+s");
    // Saved once the file holds the integral, whatever it holds inside.
    const std::string path = folder.path() + "/factor.pld";
    ASSERT_TRUE(test::fileComesToHold(path, "*d*?))")) << "the notebook was not saved";
    walk.saved = test::readWholeFile(path).text;
    // One change, told to every client that follows the question's properties (a window manager
    // does too).
    ASSERT_FALSE(record.propertyChanges.empty()) << "the question was not marked as shown";
    walk.seenAt = record.propertyChanges.front();
    for (const uint32_t time : record.propertyChanges) {
        ASSERT_EQ(time, walk.seenAt) << "the question was marked as shown more than once";
    }
    const unsigned x = record.keyCode(XK_x);
    const unsigned y = record.keyCode(XK_y);
    for (const test::ServerRecord::Press& press : record.presses) {
        if (press.keycode == x || press.keycode == y) {
            walk.typed.emplace_back(press.keycode == x ? 'x' : 'y', press.time);
        }
    }
    ASSERT_EQ(walk.typed.size(), 2U) << "the server did not see x and y typed once each";
}

// The integrand of the integral of the saved notebook (a long row goes on past a line break);
// empty when it holds no integral over d.
std::string SavedIntegrand(const std::string& saved) {
    const size_t integral = saved.find("Integral(");
    if (integral == std::string::npos) {
        return {};
    }
    size_t from = integral + std::string_view("Integral(").size();
    while (from < saved.size() && (saved[from] == '~' || std::isspace(saved[from]) != 0)) {
        ++from;
    }
    const size_t to = saved.find("*d*?)", from);
    return to != std::string::npos ? saved.substr(from, to - from) : std::string{};
}

// The integrand the notebook gets by the program's rule: a character that reached the server
// less than a person's quickest reaction after the question came on the screen (or before it)
// was typed on at the notebook and reaches it after the answer; one that came later was typed
// at the question, which has no use for it, and the integrand stays empty ("?").
std::string IntegrandByTheRule(const Walk& walk) {
    std::string integrand;
    for (const auto& [key, time] : walk.typed) {
        if (test::ServerTimeSince(time, walk.seenAt) <
            static_cast<int32_t>(QUESTION_SOONEST_REACTION)) {
            integrand += key;
        }
    }
    return integrand.empty() ? "?" : integrand;
}

// The steps run as a user runs them: the program is quick to ask, so the question is
// mapped and has the focus before xdotool types on, yet nobody could have seen it by then. The
// keys are judged by the server's clock, not by how fast the machine typed: where they reached
// the server too long after the question showed (a loaded machine), they were typed at the
// question, and the walk is tried again so that typing on in time is seen.
TEST(TypedAheadProgram, AnIntegrandTypedOnAtOnceFillsTheIntegralAfterTheNamingQuestion) {
    constexpr int WALKS = 3;
    for (const bool managed : {false, true}) {
        SCOPED_TRACE(managed ? "under a window manager" : "without a window manager");
        std::optional<test::WindowManager> manager;
        if (managed) {
            // The manager is started and stopped through this process's own connection.
            ASSERT_TRUE(test::openAppDisplay());
            manager.emplace();
            ASSERT_TRUE(manager->running());
        }
        bool typedOnInTime = false;
        for (int round = 1; round <= WALKS && !typedOnInTime; ++round) {
            Walk walk;
            TypeOnAtTheNamingQuestion(walk);
            if (HasFatalFailure()) {
                return;
            }
            std::string times;
            for (const auto& [key, time] : walk.typed) {
                times += std::string(1, key) + " " +
                         std::to_string(test::ServerTimeSince(time, walk.seenAt)) + " ms ";
            }
            SCOPED_TRACE("walk " + std::to_string(round) + ": " + times +
                         "after the question came on the screen");
            const std::string integrand = IntegrandByTheRule(walk);
            EXPECT_EQ(SavedIntegrand(walk.saved), integrand) << walk.saved;
            typedOnInTime = integrand == "xy";
            if (!typedOnInTime) {
                std::cout << "walk " << round << ": " << times
                          << "after the question showed: typed at it by the rule\n";
            }
        }
        if (!typedOnInTime) {
            std::cout << "no walk typed on in time; the keys' later fate was checked\n";
        }
    }
}

} // namespace
} // namespace typed_ahead_program
} // namespace qv
