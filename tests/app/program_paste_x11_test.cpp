// A paste from another program that is slow to answer, or that goes away before it answers:
// the program itself, started with a notebook, and another client of the clipboard. The
// screenshots of the wait and of the alerts go to test-output/.

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "support/clipboard_peer.h"
#include "support/running_program.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace qv {
// Named, so that the unity build keeps these helpers apart from other files' own.
namespace program_paste {
namespace {

using namespace std::chrono_literals;
using test::Peer;
using test::RunningProgram;

// A notebook without names, so that nothing pasted into it asks for a declaration.
const std::string NOTEBOOK = "~v356 200\n~w40 40 400 300 0 0 0 0 ~A(1+1)~p0\n0 ~e\n";
// Far above any ink of a background, below the text's.
constexpr int DARK_CHANNEL_SUM = 200;

void typeInto(const std::string& window, const std::string& keys) {
    const std::string command = "xdotool windowfocus --sync " + window + " key " + keys;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

void screenshot(const std::string& window, const std::string& name) {
    const std::string folder = test::ProgramFolder() + "/test-output";
    mkdir(folder.c_str(), 0755);
    const std::string command =
        "import -window " + window + " '" + folder + "/" + name + ".png' 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// A connection of the test's own to the display the program uses.
class Connection {
public:
    Connection()
        : display(XOpenDisplay(nullptr)) {}
    ~Connection() {
        if (display != nullptr) {
            XCloseDisplay(display);
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Connection(Connection&&) = delete;
    Connection& operator=(Connection&&) = delete;

    // The pixels of a zone of a window, as 0xRRGGBB; empty when they cannot be read.
    [[nodiscard]] std::vector<unsigned long> pixels(Window window, int x, int y, unsigned width,
                                                    unsigned height) const {
        std::vector<unsigned long> out;
        XImage* image = XGetImage(display, window, x, y, width, height, AllPlanes, ZPixmap);
        if (image == nullptr) {
            return out;
        }
        for (unsigned row = 0; row < height; ++row) {
            for (unsigned col = 0; col < width; ++col) {
                out.push_back(XGetPixel(image, static_cast<int>(col), static_cast<int>(row)) &
                              0xFFFFFFUL);
            }
        }
        XDestroyImage(image);
        return out;
    }

    // How many pixels of the whole window are dark: the ink of its texts and lines.
    [[nodiscard]] int darkPixels(Window window) const {
        XWindowAttributes at{};
        if (XGetWindowAttributes(display, window, &at) == 0) {
            return -1;
        }
        int dark = 0;
        for (const unsigned long p : pixels(window, 0, 0, static_cast<unsigned>(at.width),
                                            static_cast<unsigned>(at.height))) {
            const unsigned long sum = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
            dark += sum < DARK_CHANNEL_SUM ? 1 : 0;
        }
        return dark;
    }

    // Whether the window shows something drawn within 20 s: the program has read its file and
    // come to its event loop, where a key typed at it is read.
    [[nodiscard]] bool drawn(Window window) const {
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (darkPixels(window) <= 0) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            std::this_thread::sleep_for(100ms);
        }
        return true;
    }

    // Covers the window with another for a moment: once uncovered, it is exposed.
    void coverAndUncover(Window window) const {
        XWindowAttributes at{};
        ASSERT_NE(XGetWindowAttributes(display, window, &at), 0);
        int x = 0;
        int y = 0;
        Window child = 0;
        XTranslateCoordinates(display, window, at.root, 0, 0, &x, &y, &child);
        XSetWindowAttributes cover{};
        cover.override_redirect = True;
        cover.background_pixel = BlackPixel(display, DefaultScreen(display));
        const Window over =
            XCreateWindow(display, at.root, x, y, static_cast<unsigned>(at.width),
                          static_cast<unsigned>(at.height), 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWOverrideRedirect | CWBackPixel, &cover);
        XMapRaised(display, over);
        XSync(display, False);
        std::this_thread::sleep_for(300ms);
        XDestroyWindow(display, over);
        XSync(display, False);
    }

    Display* display = nullptr;
};

Window idOf(const std::string& window) {
    return static_cast<Window>(std::stoul(window));
}

// An owner that answers each request only after 7 s (a large text to prepare, a loaded
// machine) is pasted within the paste's bound of 20 s, where three requests of 7 s each ran
// past it. Meanwhile the window is drawn again when uncovered, and a key typed at it rings the
// bell and runs nothing: the saved notebook holds the pasted row and no typed one.
TEST(ProgramPaste, ASlowOwnerIsPastedWithinTheBoundWhileTheWindowDraws) {
    const Connection x;
    ASSERT_NE(x.display, nullptr);
    const test::TempFolder folder("qv-paste-slow");
    folder.writeFile("slow.pld", NOTEBOOK);
    const std::string path = folder.path() + "/slow.pld";
    RunningProgram program({"-nosplash", path});
    const std::string window = test::WaitForWindow("--name", "^slow.pld$");
    ASSERT_FALSE(window.empty()) << "the program did not start";
    Peer owner({"serve-late", "2+3", "7000"});
    ASSERT_TRUE(owner.waitFor("owned"));
    std::this_thread::sleep_for(1s);
    const int drawn = x.darkPixels(idOf(window));
    ASSERT_GT(drawn, 0) << "nothing drawn before the paste";
    typeInto(window, "ctrl+v");
    ASSERT_TRUE(owner.waitFor("asked TARGETS")) << "the paste did not begin";
    std::this_thread::sleep_for(2s);
    x.coverAndUncover(idOf(window));
    std::this_thread::sleep_for(1s);
    screenshot(window, "paste-wait-uncovered");
    EXPECT_GT(x.darkPixels(idOf(window)), drawn / 2) << "the window was not drawn again";
    typeInto(window, "z");
    ASSERT_TRUE(owner.waitFor("answered STRING")) << "the text was not asked for";
    // Asked three times, 7 s each, the paste would outrun its 20 s and say so: the text saved
    // below shows it was asked for within the bound.
    std::this_thread::sleep_for(1s);
    typeInto(window, "ctrl+s");
    EXPECT_TRUE(test::fileComesToHold(path, "~A(2+3)")) << test::readWholeFile(path).text;
    const std::string saved = test::readWholeFile(path).text;
    EXPECT_EQ(saved.substr(saved.find("~A(")), "~A(1+1)~p0\n0 ~A(2+3)~p0\n0 ~e\n") << saved;
}

// The pixels of the message of the error alert the program shows, once it shows.
std::vector<unsigned long> AlertMessage(const Connection& x, const std::string& name) {
    // A search ends early when a window it looks at goes meanwhile (the windows of the
    // program of the case before): it is made again.
    std::string alert;
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (alert.empty() && std::chrono::steady_clock::now() < until) {
        alert = test::WaitForWindow("--classname", "^xErrorDialog_popup$");
    }
    if (alert.empty()) {
        ADD_FAILURE() << "no alert";
        return {};
    }
    std::this_thread::sleep_for(500ms);
    screenshot(alert, name);
    // The message's label, at the top of the alert.
    return x.pixels(idOf(alert), 12, 12, 380, 64);
}

// An owner that goes away 5 s into the wait, and one replaced by another program's copy, are
// said each with its own message, where both were said not to have answered within 20 s.
TEST(ProgramPaste, AnOwnerGoneOrReplacedIsSaidWithItsOwnMessage) {
    const Connection x;
    ASSERT_NE(x.display, nullptr);
    struct Case {
        const char* name;
        std::vector<std::string> owner;
        std::vector<std::string> later; // a second client, started with the paste
    };
    const Case cases[] = {
        {"gone", {"silent-leave", "5000"}, {}},
        {"replaced", {"silent"}, {"take-later", "1500", "new"}},
    };
    std::vector<std::vector<unsigned long>> messages;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case's notebook has a name of its own: the window of the case before, still
        // closing with its program, would otherwise be found and typed into.
        const std::string file = std::string("paste-") + c.name + ".pld";
        const test::TempFolder folder("qv-paste-gone");
        folder.writeFile(file, NOTEBOOK);
        RunningProgram program({"-nosplash", folder.path() + "/" + file});
        const std::string window = test::WaitForWindow("--name", "^" + file + "$");
        ASSERT_FALSE(window.empty()) << "the program did not start";
        ASSERT_TRUE(x.drawn(idOf(window))) << "the notebook was not drawn";
        Peer owner(c.owner);
        ASSERT_TRUE(owner.waitFor("owned"));
        typeInto(window, "ctrl+v");
        ASSERT_TRUE(owner.waitFor("asked TARGETS")) << "the paste did not begin";
        std::optional<Peer> next;
        if (!c.later.empty()) {
            next.emplace(c.later);
        }
        messages.push_back(AlertMessage(x, std::string("paste-owner-") + c.name));
        ASSERT_FALSE(messages.back().empty());
    }
    EXPECT_TRUE(messages[0] != messages[1]) << "the two alerts say the same";
}

} // namespace
} // namespace program_paste
} // namespace qv
