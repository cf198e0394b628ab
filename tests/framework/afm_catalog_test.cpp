// The system's font folders come from fontconfig, asked once when the AFM path is built.

#include "framework/afm_catalog.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace qv {
namespace {

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Run by the case below in a process of its own, whose leak check at exit sees what this
// case left behind.
TEST(FontconfigFoldersChild, DISABLED_ListTheFolders) {
    const std::optional<std::vector<std::string>> folders =
        SeamDefault<FontFolderSource>::instance().fontFolders();
    if (!folders) {
        GTEST_SKIP() << "fontconfig is not installed";
    }
    // Loading the fonts lists the folders under the configured ones, not the configured alone.
    ASSERT_FALSE(folders->empty());
    bool anyFolder = false;
    for (const std::string& folder : *folders) {
        anyFolder = anyFolder || isFolder(folder);
    }
    EXPECT_TRUE(anyFolder);
}

TEST(FontconfigFolders, ListedFromAConfigurationThatLeavesNothingBehind) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the leak check needs the sanitizers";
#endif
    std::string exe(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    ASSERT_GT(length, 0);
    exe.resize(static_cast<size_t>(length));
    // fontconfig's current configuration, once loaded, lives to the end of the process and
    // holds blocks the leak checker finds unreferenced: the folder list must not load it.
    const std::string command = "ASAN_OPTIONS=detect_leaks=1:exitcode=23 '" + exe +
                                "' --gtest_also_run_disabled_tests "
                                "--gtest_filter=FontconfigFoldersChild.* 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 512> piece{};
    while (std::fgets(piece.data(), static_cast<int>(piece.size()), pipe) != nullptr) {
        output += piece.data();
    }
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_EQ(output.find("LeakSanitizer"), std::string::npos) << output;
}

} // namespace
} // namespace qv
