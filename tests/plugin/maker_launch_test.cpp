#include "plugin/maker_launch.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/scripted_answers.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace qv {
namespace {

// For the object's lifetime the search path is one folder, and ZOVEVIZ_LOG a file in it.
class MakerPath {
public:
    MakerPath() {
        const char* path = std::getenv("PATH");
        savedPath = path != nullptr ? path : "";
        setenv("PATH", folder.path().c_str(), 1);
        setenv("ZOVEVIZ_LOG", log().c_str(), 1);
    }
    ~MakerPath() {
        setenv("PATH", savedPath.c_str(), 1);
        unsetenv("ZOVEVIZ_LOG");
    }
    MakerPath(const MakerPath&) = delete;
    MakerPath& operator=(const MakerPath&) = delete;
    MakerPath(MakerPath&&) = delete;
    MakerPath& operator=(MakerPath&&) = delete;

    void addStandIn() const {
        std::filesystem::copy_file(qv::test::SourceFolder() + "/tests/tools/zoveviz",
                                   folder.path() + "/zoveviz");
    }
    void addBroken() const {
        folder.writeFile("zoveviz", "not a program\n");
        chmod((folder.path() + "/zoveviz").c_str(), 0644);
    }
    [[nodiscard]] std::string log() const { return folder.path() + "/zoveviz.log"; }
    // What the stand-in logged, once it has run (it runs on its own; a hang guard only).
    [[nodiscard]] std::string logged() const {
        for (int i = 0; i < 20000; ++i) {
            const test::FileText text = test::readWholeFile(log());
            if (text.ok && !text.text.empty() && text.text.back() == '\n') {
                return text.text;
            }
            usleep(1000);
        }
        return {};
    }

private:
    test::TempFolder folder{"qv-maker"};
    std::string savedPath;
};

TEST(MakerLaunch, TheStandInRunsWithThePath) {
    MakerPath path;
    path.addStandIn();
    EXPECT_TRUE(xnLaunchWithExecCheck(XN_MAKER_PROGRAM, "/tmp/demo dir/demo.pld"));
    EXPECT_EQ(path.logged(), "/tmp/demo dir/demo.pld\n");
    // The middle process was reaped and the stand-in belongs to init: no child is left.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

TEST(MakerLaunch, AMissingOrBrokenProgramIsReported) {
    {
        MakerPath path;
        EXPECT_FALSE(xnLaunchWithExecCheck(XN_MAKER_PROGRAM, "/tmp/demo.pld"));
    }
    {
        MakerPath path;
        path.addBroken();
        EXPECT_FALSE(xnLaunchWithExecCheck(XN_MAKER_PROGRAM, "/tmp/demo.pld"));
    }
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

TEST(MakerLaunch, TheMarkerIsItsFourBytesInMachineOrder) {
    const int32_t marker = XN_EXEC_FAILED_MARKER;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&marker);
    EXPECT_EQ(bytes[0], 0x34);
    EXPECT_EQ(bytes[1], 0xEB);
    EXPECT_EQ(bytes[2], 0x12);
    EXPECT_EQ(bytes[3], 0x00);
}

TEST(MakerLaunch, NoFrontViewMeansNoLaunch) {
    EXPECT_FALSE(xnLaunchMaker());
}

// When the program cannot be started the command offers the page telling where to get it.
TEST(MakerLaunch, OpenInMakerOffersTheGetMakerPageWhenNothingStarted) {
    test::ScriptedAnswers answers;
    answers.expect("RunWebSurfDialog", 0);
    OpenInMaker();
    EXPECT_EQ(answers.calls().size(), 1U);
}

} // namespace
} // namespace qv
