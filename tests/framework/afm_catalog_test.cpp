// The system's font folders come from fontconfig, asked once when the AFM path is built.

#include "framework/afm_catalog.h"

#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "support/command_output.h"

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
    // fontconfig's current configuration, once loaded, lives to the end of the process and
    // holds blocks the leak checker finds unreferenced: the folder list must not load it.
    const test::OwnCasesRun run =
        test::RunOwnCases("ASAN_OPTIONS=detect_leaks=1:exitcode=23", "FontconfigFoldersChild.*");
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("LeakSanitizer"), std::string::npos) << run.output;
}

} // namespace
} // namespace qv
