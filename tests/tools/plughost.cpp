// Stand-in for the browser's plug-in host, for tests only (never installed). It makes the
// browser's drawing windows itself, starts the program in plug-in mode with a pipe and
// speaks the pipe protocol to it, encoding the messages on its own so that the program's
// decoder is checked against an independent writer.
//
//   plughost --dump                      the golden messages, one a line, in hex
//   plughost --program P --raw FILE      the file's bytes, verbatim, then end of pipe
//   plughost --program P [--notebook FILE | --expr CODE]... [--bgcolor C] [--noheaderbar]
//            [--noscrollbars]
//            [--stream-first] [--shot PREFIX] [--settle-ms N] [--then COMMAND]...
//
// Each --then command runs through the shell once the views are drawn (after the shots),
// with QV_HOST_WINDOW_<i> holding the id of host window i: tests click into the views with
// it. The program is given --settle-ms again after each.
//
// The host windows select only Exposure and StructureNotify, never ButtonPress: the
// program must be able to take the clicks. Exit status: the program's, or 124 when it did not
// end within the time limit (it is then killed), 125 on a usage or setup error.

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "host_protocol.h"

namespace {

using qv::host::Attribute;
using qv::host::attributes;
using qv::host::Bytes;
using qv::host::makeHostWindow;
using qv::host::message;
using qv::host::startProgram;
using qv::host::text;
using qv::host::WINDOW_HEIGHT;
using qv::host::WINDOW_WIDTH;
using qv::host::windowInfo;
using qv::host::writeAll;

// Apart from every status the program itself ends with (0, 1, 2, 3), as `timeout` numbers them.
constexpr int EXIT_TIMEOUT = 124;
constexpr int EXIT_SETUP = 125;
constexpr int EXIT_WAIT_SECONDS = 20;

void printHex(char letter, const Bytes& bytes) {
    std::printf("%c", letter);
    for (const unsigned char byte : bytes) {
        std::printf(" %02x", byte);
    }
    std::printf("\n");
}

int dump() {
    printHex('i',
             message('i', 1, attributes({{"SRC", "http://h/x/demo.pld"}, {"bgcolor", "#FFFFFF"}})));
    printHex('w', message('w', 1, windowInfo(0x400007, WINDOW_WIDTH, WINDOW_HEIGHT)));
    printHex('n', message('n', 1, text("/tmp/demo.pld")));
    printHex('c', message('c', 1, {}));
    printHex('q', message('q', 0, {}));
    return 0;
}

struct Options {
    std::string program;
    std::string raw;
    std::vector<Attribute> perInstance; // "notebook" or "expr" with its value
    std::string bgcolor;
    bool noHeaderBar = false;
    bool noScrollBars = false;
    bool streamFirst = false;
    std::string shot;
    int settleMs = 1000;
    std::vector<std::string> then;
};

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--noheaderbar") {
            options.noHeaderBar = true;
        } else if (arg == "--noscrollbars") {
            options.noScrollBars = true;
        } else if (arg == "--stream-first") {
            options.streamFirst = true;
        } else if (!hasValue) {
            return false;
        } else if (arg == "--program") {
            options.program = argv[++i];
        } else if (arg == "--raw") {
            options.raw = argv[++i];
        } else if (arg == "--notebook") {
            options.perInstance.push_back({"notebook", argv[++i]});
        } else if (arg == "--expr") {
            options.perInstance.push_back({"expr", argv[++i]});
        } else if (arg == "--bgcolor") {
            options.bgcolor = argv[++i];
        } else if (arg == "--shot") {
            options.shot = argv[++i];
        } else if (arg == "--then") {
            options.then.emplace_back(argv[++i]);
        } else if (arg == "--settle-ms") {
            options.settleMs = std::atoi(argv[++i]);
        } else {
            return false;
        }
    }
    return !options.program.empty();
}

// The program's exit status, or EXIT_TIMEOUT after killing it.
int awaitExit(pid_t child) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(EXIT_WAIT_SECONDS);
    while (std::chrono::steady_clock::now() < limit) {
        int status = 0;
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            if (WIFEXITED(status)) {
                std::printf("exit %d\n", WEXITSTATUS(status));
                return WEXITSTATUS(status);
            }
            std::printf("signal %d\n", WIFSIGNALED(status) ? WTERMSIG(status) : 0);
            return EXIT_TIMEOUT;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(child, SIGKILL);
    (void)waitpid(child, nullptr, 0);
    std::printf("timeout\n");
    return EXIT_TIMEOUT;
}

int runRaw(const Options& options) {
    std::ifstream in(options.raw, std::ios::binary);
    if (!in) {
        return EXIT_SETUP;
    }
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int writeEnd = -1;
    const pid_t child = startProgram(options.program, writeEnd);
    if (child < 0) {
        return EXIT_SETUP;
    }
    (void)writeAll(writeEnd, bytes);
    close(writeEnd);
    return awaitExit(child);
}

// Whether a window of the program's came into `host` within the time limit.
bool awaitChild(Display* display, Window host) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(EXIT_WAIT_SECONDS);
    while (std::chrono::steady_clock::now() < limit) {
        if (qv::host::hasChild(display, host)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::vector<Attribute> tagOf(const Options& options, const Attribute& instance) {
    std::vector<Attribute> tag;
    if (instance.name == "expr") {
        tag.push_back({"exprcode", instance.value});
    } else {
        const size_t slash = instance.value.rfind('/');
        tag.push_back({"SRC", "http://h/x/" + (slash == std::string::npos
                                                   ? instance.value
                                                   : instance.value.substr(slash + 1))});
    }
    if (!options.bgcolor.empty()) {
        tag.push_back({"bgcolor", options.bgcolor});
    }
    if (options.noHeaderBar) {
        tag.push_back({"noheaderbar", ""});
    }
    if (options.noScrollBars) {
        tag.push_back({"noscrollbars", ""});
    }
    return tag;
}

void shoot(const Options& options, const std::vector<Window>& windows) {
    for (size_t i = 0; i < windows.size(); ++i) {
        const std::string command = "import -window " + std::to_string(windows[i]) + " '" +
                                    options.shot + "-" + std::to_string(i) + ".png'";
        if (std::system(command.c_str()) != 0) {
            std::printf("shot %zu failed\n", i);
        }
    }
}

int runScript(const Options& options) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return EXIT_SETUP;
    }
    std::vector<Window> windows;
    for (size_t i = 0; i < options.perInstance.size(); ++i) {
        windows.push_back(makeHostWindow(display, static_cast<int>(i)));
    }
    int writeEnd = -1;
    const pid_t child = startProgram(options.program, writeEnd);
    if (child < 0) {
        return EXIT_SETUP;
    }
    bool sent = true;
    for (size_t i = 0; i < options.perInstance.size(); ++i) {
        const int id = static_cast<int>(i) + 1;
        const Attribute& instance = options.perInstance[i];
        sent = sent && writeAll(writeEnd, message('i', id, attributes(tagOf(options, instance))));
        const Bytes window = message(
            'w', id, windowInfo(static_cast<uint32_t>(windows[i]), WINDOW_WIDTH, WINDOW_HEIGHT));
        const Bytes stream =
            instance.name == "notebook" ? message('n', id, text(instance.value)) : Bytes{};
        sent = sent && writeAll(writeEnd, options.streamFirst ? stream : window);
        sent = sent && writeAll(writeEnd, options.streamFirst ? window : stream);
    }
    // The program may still be starting: wait until each view's window is inside its host
    // window, then give it time to draw.
    for (size_t i = 0; i < options.perInstance.size(); ++i) {
        if (!awaitChild(display, windows[i])) {
            std::printf("no window came into host window %zu\n", i);
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(options.settleMs));
    if (!options.shot.empty()) {
        shoot(options, windows);
    }
    for (size_t i = 0; i < windows.size(); ++i) {
        (void)setenv(("QV_HOST_WINDOW_" + std::to_string(i)).c_str(),
                     std::to_string(windows[i]).c_str(), 1);
    }
    for (const std::string& command : options.then) {
        if (std::system(command.c_str()) != 0) {
            std::printf("then command failed: %s\n", command.c_str());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(options.settleMs));
    }
    for (size_t i = 0; i < options.perInstance.size(); ++i) {
        sent = sent && writeAll(writeEnd, message('c', static_cast<int>(i) + 1, {}));
    }
    sent = sent && writeAll(writeEnd, message('q', 0, {}));
    if (!sent) {
        std::printf("the pipe refused a message\n");
    }
    const int status = awaitExit(child);
    close(writeEnd);
    for (const Window window : windows) {
        XDestroyWindow(display, window);
    }
    XCloseDisplay(display);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--dump") {
        return dump();
    }
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: plughost --dump | --program P [--raw FILE | script]\n");
        return EXIT_SETUP;
    }
    // A program that ends early must not kill the host with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    return options.raw.empty() ? runScript(options) : runRaw(options);
}
