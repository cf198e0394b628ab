// The program in plug-in mode, driven by the stand-in host over a real pipe under the test
// display: it takes the messages, keeps running through bad ones, and ends with status 0 on
// 'q' without leaving a child behind.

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
#include "support/temp_folder.h"

namespace qv {
namespace {

const std::string PROGRAM = std::string(QV_TEST_PROGRAM_DIR) + "/quorvane";
const std::string HOST = std::string(QV_TEST_PROGRAM_DIR) + "/tests/tools/plughost";
const std::string SHOTS = std::string(QV_TEST_PROGRAM_DIR) + "/test-output";
const std::string DEMO = std::string(QV_TEST_SOURCE_DIR) + "/tests/fixtures/notebooks/demo.pld";

struct HostRun {
    int status = -1;
    std::string output;
};

// Runs the host with `arguments` after "--program <the program>".
HostRun runHost(const std::string& arguments) {
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 '" + HOST + "' --program '" + PROGRAM +
                                "' " + arguments + " 2>&1";
    HostRun run;
    FILE* pipe = popen(command.c_str(), "r");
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

// The mean brightness of a picture, 0 (black) to 1 (white); -1 when it cannot be read.
double meanBrightness(const std::string& path) {
    const std::string command =
        "convert '" + path + "' -colorspace Gray -format '%[fx:mean]' info: 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    char buffer[64] = {};
    const bool read = std::fgets(buffer, sizeof buffer, pipe) != nullptr;
    pclose(pipe);
    return read ? std::atof(buffer) : -1;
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
