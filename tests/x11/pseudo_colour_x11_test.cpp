// The colour manager on an 8-bit PseudoColor screen: the test starts its own X server with
// such a screen and runs the checks in a child process connected to it, so the test
// program's own display and globals stay untouched.

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

// clang-format off
// Xlib comes after the test framework, whose own type None its macro None would replace.
#include <X11/Xlib.h>

// clang-format on

#include "framework/pixel_format.h"
#include "framework/zone.h"
#include "support/x_display.h"
#include "x11/colour_manager.h"
#include "x11/graphics.h"
#include "x11/pixmap.h"

extern char** environ;

namespace qv {
namespace {

constexpr int FIRST_DISPLAY = 180;
constexpr int DISPLAY_TRIES = 60;

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

int freeDisplayNumber() {
    for (int i = 0; i < DISPLAY_TRIES; ++i) {
        const int n = FIRST_DISPLAY + (getpid() + i) % DISPLAY_TRIES;
        if (!exists("/tmp/.X" + std::to_string(n) + "-lock") &&
            !exists("/tmp/.X11-unix/X" + std::to_string(n))) {
            return n;
        }
    }
    return -1;
}

// An Xvfb with one 8-bit screen, ended when the object goes.
class EightBitServer {
public:
    explicit EightBitServer(int number)
        : name(":" + std::to_string(number)) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::string screen = "1024x768x8";
        char* argv[] = {const_cast<char*>("Xvfb"), name.data(),   const_cast<char*>("-screen"),
                        const_cast<char*>("0"),    screen.data(), const_cast<char*>("-nolisten"),
                        const_cast<char*>("tcp"),  nullptr};
        if (posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv, environ) != 0) {
            pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~EightBitServer() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
        }
    }
    EightBitServer(const EightBitServer&) = delete;
    EightBitServer& operator=(const EightBitServer&) = delete;
    EightBitServer(EightBitServer&&) = delete;
    EightBitServer& operator=(EightBitServer&&) = delete;

    // Waits until the server answers; false after 10 s.
    bool ready() const {
        for (int i = 0; pid > 0 && i < 200; ++i) {
            if (Display* d = XOpenDisplay(name.c_str()); d != nullptr) {
                XCloseDisplay(d);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    std::string name;
    pid_t pid = -1;
};

int failures = 0;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "pseudo colour check failed: %s\n", what);
        ++failures;
    }
}

unsigned long allocate(Display* d, unsigned short r, unsigned short g, unsigned short b) {
    XColor c{};
    c.red = r;
    c.green = g;
    c.blue = b;
    XAllocColor(d, DefaultColormap(d, DefaultScreen(d)), &c);
    return c.pixel;
}

bool sameRGB(const oColor& c, int r, int g, int b) {
    return c.red == r && c.green == g && c.blue == b;
}

// Runs in the child, connected to the 8-bit server; answers the number of failed checks.
int checkEightBitScreen(const std::string& name) {
    // The readiness probe has just left, so the server may be resetting.
    Display* d = test::connectDisplay(name.c_str());
    if (d == nullptr) {
        return 100;
    }
    const unsigned long red = allocate(d, 0xFFFF, 0, 0);
    const unsigned long blue = allocate(d, 0, 0, 0xFFFF);
    xgGraph.xoDisplay = d;
    check(xColourInit(), "colour manager starts");
    xInitGraphics();
    check(xColourMode() == ColourMode::MAPPED, "colormapped mode");
    check(xgGraph.displayPixelFormat == 0x800, "display format 0x800");
    check(xColourLevels() == 1, "one colour level");
    check(_rootDepth == 8, "root depth 8");
    check(xPixelForRGB(255, 0, 0) == red, "red maps to the allocated red");
    check(xPixelForRGB(240, 10, 10) == red, "a near red maps to red");
    check(xPixelForRGB(0, 0, 250) == blue, "a near blue maps to blue");
    int32_t r = 0;
    int32_t g = 0;
    int32_t b = 0;
    xRGBForPixel(static_cast<uint32_t>(red), &r, &g, &b);
    check(r == 255 && g == 0 && b == 0, "red pixel reads back as red");
    // Unallocated cells read as black too, so black may map to any of them.
    xRGBForPixel(xPixelForRGB(0, 0, 0), &r, &g, &b);
    check(r == 0 && g == 0 && b == 0, "black");
    xRGBForPixel(xPixelForRGB(255, 255, 255), &r, &g, &b);
    check(r == 255 && g == 255 && b == 255, "white");

    std::unique_ptr<oPixMap> p =
        xNewPixMap(oZone{0, 0, 8, 8, 0, 0}, _screenResolution, OCC_DISPLAY | OCC_COLOR);
    constexpr oColor WHITE{255, 255, 255, 255};
    constexpr oColor RED{255, 0, 0, 255};
    p->paintZone(p->bounds, &WHITE);
    p->paintZone(oZone{0, 0, 4, 4, 0, 0}, &RED);
    check(sameRGB(p->colourAt(1, 1), 255, 0, 0), "red fill reads back");
    check(sameRGB(p->colourAt(5, 5), 255, 255, 255), "white fill reads back");
    // Polygon fills are dithered with the 2x2 tile of the colour.
    constexpr oColor PURPLE{128, 0, 128, 255};
    const oPoint square[] = {{4, 4}, {8, 4}, {8, 8}, {4, 8}};
    p->paintPolygon(square, &PURPLE, TransferMode::TM_COPY, 0, 3);
    const auto tile = xDitherTilePixels(128, 0, 128);
    const oPoint cells[] = {{4, 4}, {5, 4}, {4, 5}, {5, 5}};
    for (size_t i = 0; i < 4; ++i) {
        int32_t tr = 0;
        int32_t tg = 0;
        int32_t tb = 0;
        xRGBForPixel(tile[i], &tr, &tg, &tb);
        check(sameRGB(p->colourAt(cells[i].x, cells[i].y), tr, tg, tb), "dither tile cell");
    }
    // A later plain fill is solid again.
    p->paintZone(oZone{4, 4, 8, 8, 0, 0}, &RED);
    check(sameRGB(p->colourAt(5, 4), 255, 0, 0), "solid after a dithered fill");
    return failures;
}

TEST(PseudoColour, EightBitScreenMapsThroughTheColormap) {
    const int number = freeDisplayNumber();
    ASSERT_GE(number, 0) << "no free display number";
    EightBitServer server(number);
    ASSERT_TRUE(server.ready()) << "Xvfb " << server.name << " did not start";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        _exit(checkEightBitScreen(server.name));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the checks crashed";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed checks (see the messages above)";
}

} // namespace
} // namespace qv
