// Keys typed on at once after a menu choice whose command asks a question, the program run as
// a process of its own with a window manager and without one: the question comes on the screen
// before the keys are typed (the program is quick to ask), yet nobody could have seen it by
// then, and the keys were meant for the notebook. They reach it once the question is answered.

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/app_display.h"
#include "support/question_windows.h"
#include "support/running_program.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"
#include "support/wait_bound.h"
#include "support/window_manager.h"

// Last: Xlib defines None and Bool.
#include <X11/Xlib.h>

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

// A copy of the starter notebook on factoring (the differential d not declared in it): the
// x^2-1 row marked, Insert > Integral > Indefinite Integral clicked and xy typed on in the same
// breath. The notebook asks to name d; Return answers it once it shows. The integral then holds
// xy, as the saved notebook tells.
TEST(TypedAheadProgram, AnIntegrandTypedOnAtOnceFillsTheIntegralAfterTheNamingQuestion) {
    for (const bool managed : {false, true}) {
        SCOPED_TRACE(managed ? "under a window manager" : "without a window manager");
        std::optional<test::WindowManager> manager;
        if (managed) {
            // The manager is started and stopped through this process's own connection.
            ASSERT_TRUE(test::openAppDisplay());
            manager.emplace();
            ASSERT_TRUE(manager->running());
        }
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
        ASSERT_TRUE(Xdotool(At(window, INDEFINITE_ITEM) + " click 1 type --delay 15 xy"));
        ASSERT_TRUE(test::AnswerQuestion("^ConfirmPredefNameDialog_popup$", "Return"))
            << "the naming question did not come or stayed";
        test::TypeInto(window, "ctrl+s");
        // Saved once the file holds the integral, whatever it holds inside.
        const std::string path = folder.path() + "/factor.pld";
        ASSERT_TRUE(test::fileComesToHold(path, "*d*?))")) << "the notebook was not saved";
        const std::string saved = test::readWholeFile(path).text;
        EXPECT_NE(saved.find("xy*d*?"), std::string::npos) << saved;
    }
}

} // namespace
} // namespace typed_ahead_program
} // namespace qv
