// The program in plug-in mode, driven by the stand-in host over a real pipe under the test
// display: it takes the messages, keeps running through bad ones, and ends with status 0 on
// 'q' without leaving a child behind.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/pipe_protocol.h"
#include "support/command_output.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace qv {
namespace {

const std::string PROGRAM = qv::test::ProgramFolder() + "/quorvane";
const std::string HOST = qv::test::ProgramFolder() + "/tests/tools/plughost";
const std::string SHOTS = qv::test::ProgramFolder() + "/test-output";
const std::string DEMO = qv::test::SourceFolder() + "/tests/fixtures/notebooks/demo.pld";

struct HostRun {
    int status = -1;
    std::string output;
};

// The shell command that runs the host with `arguments` after "--program <the program>".
std::string hostCommand(const std::string& arguments) {
    return "ASAN_OPTIONS=detect_leaks=0 '" + HOST + "' --program '" + PROGRAM + "' " + arguments;
}

// Runs the host with `arguments`, collecting what it prints.
HostRun runHost(const std::string& arguments) {
    HostRun run;
    FILE* pipe = popen((hostCommand(arguments) + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[256] = {};
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        run.output += buffer;
    }
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The number a command prints first; -1 when it prints nothing.
double firstNumber(const std::string& command) {
    const std::string line = test::CommandFirstLine(command);
    return line.empty() ? -1 : std::atof(line.c_str());
}

// The mean brightness of a picture, 0 (black) to 1 (white); -1 when it cannot be read.
double meanBrightness(const std::string& path) {
    return firstNumber("convert '" + path +
                       "' -colorspace Gray -format '%[fx:mean]' info: 2>/dev/null");
}

// How many pixels of row `y` of a picture have the colour `hex` ("#RRGGBB").
int pixelsInRow(const std::string& path, int y, const std::string& hex) {
    return static_cast<int>(firstNumber("convert '" + path + "' -crop 10000x1+0+" +
                                        std::to_string(y) +
                                        " +repage txt:- 2>/dev/null | grep -c '" + hex + "'"));
}

// How many pixels of a region ("WxH+X+Y") differ between two pictures; -1 when unknown.
int differentPixels(const std::string& a, const std::string& b, const std::string& region) {
    const std::string cropA = SHOTS + "/compared-a.png";
    const std::string cropB = SHOTS + "/compared-b.png";
    return static_cast<int>(firstNumber("convert '" + a + "' -crop " + region + " +repage '" +
                                        cropA + "' && convert '" + b + "' -crop " + region +
                                        " +repage '" + cropB + "' && compare -metric AE '" + cropA +
                                        "' '" + cropB + "' null: 2>&1"));
}

// The expression code of the demo notebook's comment, as a page would carry it.
std::string demoExpressionCode() {
    const test::FileText demo = test::readWholeFile(DEMO);
    const size_t start = demo.text.find("]|Expr|[");
    const size_t end = demo.text.find("]|[", start);
    if (start == std::string::npos || end == std::string::npos) {
        return {};
    }
    return demo.text.substr(start, end + 3 - start);
}

// The text in single quotes for the shell, a quote inside written as '\''.
std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

TEST(PluginHost, NotebookInstancesInBothOrdersThenQuit) {
    mkdir(SHOTS.c_str(), 0755);
    for (const std::string order : {"", "--stream-first"}) {
        SCOPED_TRACE(order);
        const std::string prefix = SHOTS + "/plughost" + (order.empty() ? "" : "-stream-first");
        // The demo notebook, a download that is not there (the error notebook), and an
        // expression on a background of its own.
        const HostRun run = runHost(
            order + " --notebook '" + DEMO + "' --notebook /nonexistent/x.pld --expr " +
            shellQuoted(demoExpressionCode()) + " --bgcolor '#FFE0C0' --shot '" + prefix + "'");
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("exit 0"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("no window came"), std::string::npos) << run.output;
        // Every view was drawn into its host window: no picture is all white or all black.
        for (const char* index : {"-0.png", "-1.png", "-2.png"}) {
            const double mean = meanBrightness(prefix + index);
            EXPECT_GT(mean, 0.5) << prefix + index;
            EXPECT_LT(mean, 0.999) << prefix + index;
        }
    }
}

// The four buttons of the header bar in their colours across the top of a notebook view,
// and none with "noheaderbar".
TEST(PluginHost, NotebookViewsCarryTheHeaderBarUnlessTheTagSaysNo) {
    mkdir(SHOTS.c_str(), 0755);
    const std::string with = SHOTS + "/plughost-headerbar";
    const std::string without = SHOTS + "/plughost-noheaderbar";
    ASSERT_EQ(runHost("--notebook '" + DEMO + "' --shot '" + with + "'").status, 0);
    ASSERT_EQ(runHost("--noheaderbar --notebook '" + DEMO + "' --shot '" + without + "'").status,
              0);
    for (const char* colour : {"#7C2F1A", "#647683", "#ABAD6F", "#BFBFBF"}) {
        SCOPED_TRACE(colour);
        EXPECT_GT(pixelsInRow(with + "-0.png", 3, colour), 20);
        EXPECT_EQ(pixelsInRow(without + "-0.png", 3, colour), 0);
    }
}

// The mean brightness of a region ("WxH+X+Y") of a picture; -1 when it cannot be read.
double regionBrightness(const std::string& path, const std::string& region) {
    return firstNumber("convert '" + path + "' -crop " + region +
                       " +repage -colorspace Gray -format '%[fx:mean]' info: 2>/dev/null");
}

// The scroll bars along the right and bottom edges, and none with "noscrollbars": the
// notebook's white page reaches the window's edges.
TEST(PluginHost, NotebookViewsShowScrollBarsUnlessTheTagSaysNo) {
    mkdir(SHOTS.c_str(), 0755);
    const std::string with = SHOTS + "/plughost-scrollbars";
    const std::string without = SHOTS + "/plughost-noscrollbars";
    ASSERT_EQ(runHost("--notebook '" + DEMO + "' --shot '" + with + "'").status, 0);
    ASSERT_EQ(runHost("--noscrollbars --notebook '" + DEMO + "' --shot '" + without + "'").status,
              0);
    // A strip along the right edge, below the header bar, and one along the bottom.
    for (const char* strip : {"8x300+590+40", "400x8+100+390"}) {
        SCOPED_TRACE(strip);
        EXPECT_LT(regionBrightness(with + "-0.png", strip), 0.95);
        EXPECT_GT(regionBrightness(without + "-0.png", strip), 0.98);
    }
}

// Runs the host with `arguments` and the authoring program stand-in first on PATH, logging
// to a file of the folder; answers the host's exit status, -1 when it did not exit.
int runHostWithMaker(const test::TempFolder& folder, const std::string& arguments) {
    const std::string stub = folder.path() + "/zoveviz";
    {
        const test::FileText script =
            test::readWholeFile(qv::test::SourceFolder() + "/tests/tools/zoveviz");
        std::ofstream(stub) << script.text;
    }
    EXPECT_EQ(chmod(stub.c_str(), 0755), 0);
    const std::string command = "PATH='" + folder.path() + "':\"$PATH\" ZOVEVIZ_LOG='" +
                                folder.path() + "/log' " + hostCommand(arguments) +
                                " > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The host's steps that click a window (a shell expression for it) at a point of it, and that
// save a picture of it in the test output.
std::string clickIn(const std::string& window, int x, int y) {
    return " --then 'xdotool mousemove --window " + window + " " + std::to_string(x) + " " +
           std::to_string(y) + " click 1'";
}
std::string shotOf(const std::string& window, const std::string& picture) {
    return " --then 'import -window " + window + " " + SHOTS + "/" + picture + "'";
}
// The first shown window titled `title`.
std::string windowTitled(const std::string& title) {
    return "$(xdotool search --onlyvisible --name \"^" + title + "$\" | head -1)";
}

// A step that lists the visible windows titled `title` into `file`, waiting up to 10 s for
// one to show: a page opened by a click is mapped some time after it.
std::string listWindowsTitled(const std::string& title, const std::string& file) {
    return " --then 'timeout 10 xdotool search --sync --onlyvisible --name \"^" + title + "$\" > " +
           file + "'";
}

// Runs the host with the authoring program stand-in: the steps must hand it the download.
void expectDemoHandedToMaker(const char* folderName, const std::string& arguments) {
    const test::TempFolder folder(folderName);
    EXPECT_EQ(runHostWithMaker(folder, arguments), 0);
    EXPECT_EQ(test::readWholeFile(folder.path() + "/log").text, DEMO + "\n");
}

// A right click on the empty part of the view opens its context menu; its mnemonic "o"
// chooses Open in Notebook Program, which starts the authoring program on the download. One
// quick synthetic click: its release may come before or after the menu's grab, and the menu
// stays up either way.
TEST(PluginHost, OpenInTheAuthoringProgramFromTheContextMenu) {
    expectDemoHandedToMaker("qv-plughost-maker",
                            "--notebook '" + DEMO +
                                "' --then 'xdotool mousemove --window $QV_HOST_WINDOW_0 300 350"
                                " sleep 0.3 click 3 sleep 1 key o; for t in $(seq 12); do"
                                " test -s \"$ZOVEVIZ_LOG\" && exit 0; sleep 0.5; done'");
}

// The FILE button opens the file page; its first picture hands the download to the authoring
// program, and OK ends the page.
TEST(PluginHost, OpenInTheAuthoringProgramFromTheFilePage) {
    mkdir(SHOTS.c_str(), 0755);
    // The FILE button near x 313 of the bar; on the page the picture at (78, 86), OK at
    // (344, 247).
    const std::string page = windowTitled("File");
    expectDemoHandedToMaker("qv-plughost-file", "--settle-ms 700 --notebook '" + DEMO + "'" +
                                                    clickIn("$QV_HOST_WINDOW_0", 313, 5) +
                                                    shotOf(page, "plughost-file-page.png") +
                                                    clickIn(page, 78, 86) +
                                                    clickIn(page, 344, 247));
}

// INPUT MATH with x of "x = 2" selected opens the keyboard page; its 7 key types into the
// selection in the notebook behind the page, and OK ends the page. The changed notebook asks
// to be saved when the host closes its page; the answer Save keeps the change in its file.
TEST(PluginHost, InputMathTypesIntoTheNotebook) {
    mkdir(SHOTS.c_str(), 0755);
    const test::TempFolder folder("qv-plughost-input");
    const std::string notebook = folder.path() + "/demo.pld";
    std::ofstream(notebook) << test::readWholeFile(DEMO).text;
    const std::string before = SHOTS + "/plughost-input-math";
    const std::string after = SHOTS + "/plughost-input-math-after.png";
    const std::string page = "$(xdotool search --onlyvisible --name \"^Input Math$\" | head -1)";
    const std::string answerSave =
        "(for i in $(seq 80); do w=$(xdotool search --onlyvisible --name \"^Save Changes$\" |"
        " head -1); if [ -n \"$w\" ]; then sleep 0.3; xdotool windowfocus $w; sleep 0.2;"
        " xdotool key Return; exit 0; fi; sleep 0.25; done) > /dev/null 2>&1 &";
    // x of "x = 2" at (38, 55) of the view; INPUT MATH near x 200 of the bar; on the page the
    // 7 key at (270, 304) and OK at (484, 379).
    const HostRun run =
        runHost("--settle-ms 700 --notebook '" + notebook + "' --shot '" + before +
                "' --then 'xdotool mousemove --window $QV_HOST_WINDOW_0 38 55 click 1'"
                " --then 'xdotool mousemove --window $QV_HOST_WINDOW_0 200 5 click 1'"
                " --then 'import -window " +
                page + " " + SHOTS +
                "/plughost-input-math-page.png'"
                " --then 'xdotool mousemove --window " +
                page +
                " 270 304 click 1'"
                " --then 'xdotool mousemove --window " +
                page +
                " 484 379 click 1'"
                " --then 'import -window $QV_HOST_WINDOW_0 " +
                after + "; " + answerSave + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("then command failed"), std::string::npos) << run.output;
    // The row changed: 7 stands where x was, so the row's line of pixels differs.
    EXPECT_GT(differentPixels(before + "-0.png", after, "600x20+0+45"), 50);
    EXPECT_NE(test::readWholeFile(notebook).text.find("~A(7=2)"), std::string::npos);
}

// INPUT MATH with nothing selected says so in an error alert; its OK ends it, and the
// program then takes the host's close and quit messages.
TEST(PluginHost, InputMathWithoutASelectionShowsTheAlert) {
    const test::TempFolder folder("qv-plughost-alert");
    const std::string found = folder.path() + "/alerts";
    // The button lies near x 200 of the 600-pixel bar (the four buttons centred between the
    // pictures); the alert's OK button at (344, 141) of its dialog.
    const HostRun run =
        runHost("--settle-ms 700 --notebook '" + DEMO +
                "' --then 'xdotool mousemove --window $QV_HOST_WINDOW_0 200 5 click 1'"
                " --then 'xdotool search --onlyvisible --name \"^Error$\" > " +
                found +
                "'"
                " --then 'xdotool mousemove --window "
                "$(xdotool search --onlyvisible --name \"^Error$\" | head -1) 344 141 click 1'");
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string windows = test::readWholeFile(found).text;
    EXPECT_EQ(std::count(windows.begin(), windows.end(), '\n'), 1) << windows;
}

// HELP (near x 266 of the bar) opens the help page over the notebook; its OK at (424, 415)
// of the page ends it, and the host then closes its page and quits as usual.
TEST(PluginHost, HelpOpensTheHelpPage) {
    mkdir(SHOTS.c_str(), 0755);
    const test::TempFolder folder("qv-plughost-help");
    const std::string found = folder.path() + "/pages";
    const std::string page = windowTitled("Help");
    const HostRun run =
        runHost("--settle-ms 700 --notebook '" + DEMO + "'" + clickIn("$QV_HOST_WINDOW_0", 266, 5) +
                listWindowsTitled("Help", found) + shotOf(page, "plughost-help-page.png") +
                clickIn(page, 424, 415));
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string windows = test::readWholeFile(found).text;
    EXPECT_EQ(std::count(windows.begin(), windows.end(), '\n'), 1) << windows;
}

TEST(PluginHost, BadMessagesAreDroppedAndTheProgramGoesOn) {
    const test::TempFolder folder("qv-plughost");
    std::vector<unsigned char> bytes;
    auto add = [&bytes](const std::vector<unsigned char>& part) {
        bytes.insert(bytes.end(), part.begin(), part.end());
    };
    const std::vector<unsigned char> window = xnEncodeWindowInfo({1, 0, 0, 10, 10});
    add(xnEncodeMessage(XN_NEW_INSTANCE, 1, std::vector<unsigned char>{0xFF, 0xFF}));
    add(xnEncodeMessage(XN_NEW_INSTANCE, 2, xnEncodeAttributes({{"src", "a.pld"}})));
    add(xnEncodeMessage(XN_SET_WINDOW, 2,
                        std::vector<unsigned char>(window.begin(), window.end() - 1)));
    add(xnEncodeMessage(XN_NEW_STREAM, 2, std::vector<unsigned char>{'/', 'x'}));
    add(xnEncodeMessage('x', 0, {}));
    add(xnEncodeMessage(XN_QUIT, 0, {}));
    const std::string path = folder.path() + "/bad.bin";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    const HostRun run = runHost("--raw '" + path + "'");
    EXPECT_EQ(run.status, 0) << run.output;
}

// A host that goes away without 'q' (the pipe ends, or its framing is lost) ends the program
// with status 3 instead of leaving it running for nobody.
TEST(PluginHost, AHostThatGoesAwayEndsTheProgramWithStatus3) {
    const test::TempFolder folder("qv-plughost");
    const std::vector<unsigned char> instance =
        xnEncodeMessage(XN_NEW_INSTANCE, 1, xnEncodeAttributes({{"src", "a.pld"}}));
    struct Case {
        const char* name;
        std::vector<unsigned char> tail;
    };
    const std::vector<Case> cases{
        {"end of pipe", {}},
        {"truncated header", {0x6e, 0x00, 0x01}},
        {"impossible size", {0x6e, 0x00, 0x01, 0x00, 0xff, 0xff, 0xff, 0x7f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> bytes = instance;
        bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
        const std::string path = folder.path() + "/gone.bin";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        const HostRun run = runHost("--raw '" + path + "'");
        EXPECT_EQ(run.status, 3) << run.output;
        EXPECT_NE(run.output.find("exit 3"), std::string::npos) << run.output;
    }
}

TEST(PluginHost, APipeThatIsNotANumberEndsAtOnceWithStatus2) {
    for (const char* arguments :
         {"-plugin", "-plugin -pipe", "-plugin -pipe 3x", "-plugin -pipe ''"}) {
        SCOPED_TRACE(arguments);
        const std::string command = "ASAN_OPTIONS=detect_leaks=0 timeout 20 '" + PROGRAM + "' " +
                                    arguments + " -nosplash > /dev/null 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
    }
}

} // namespace
} // namespace qv
