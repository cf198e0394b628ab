/*
 * Checks the path helpers: splitting and joining names, making paths absolute, expanding the home
 * folder, telling file types and listing folders. Helpers that work on text alone are tested with
 * tables of cases, the others on real files that TempFolder creates and removes. Several tests
 * change state the whole process shares, namely the working folder, HOME, the application
 * resources and the error parameter, and put it back or reset it at their end, since later tests
 * in the same process would see it. Failures are expected as a thrown QvError whose path is read
 * through xGetErrorParam.
 */
#include "x11/file_names.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "base/app_resources.h"
#include "base/error_stack.h"
#include "support/assertion_expectations.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// A fresh folder under /tmp, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "qvnames-XXXXXX").string();
        // mkdtemp writes the unique letters over the six X in place, so it needs the writable
        // buffer of pattern, and path takes a copy before that local string goes away.
        path = mkdtemp(pattern.data());
    }
    ~TempFolder() { test::RemoveTree(path); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    TempFolder(TempFolder&&) = delete;
    TempFolder& operator=(TempFolder&&) = delete;

    std::string touch(const std::string& relative) const {
        const fs::path file = fs::path(path) / relative;
        fs::create_directories(file.parent_path());
        // The unnamed stream closes at the end of this statement, so the file is complete before
        // its name is handed out.
        std::ofstream(file) << "x";
        return file.string();
    }

    std::string path;
};

TEST(FileNames, DirAndBaseNames) {
    struct Case {
        const char* name;
        const char* path;
        const char* dir;
        const char* base;
    };
    constexpr Case CASES[] = {
        {"bare", "notes.pld", "", "notes.pld"},
        {"nested", "/x/y/z", "/x/y", "z"},
        {"root", "/z", "", "z"},
        {"trailing slash", "/x/y/", "/x/y", ""},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(xDirName(c.path), c.dir);
        EXPECT_EQ(xBaseName(c.path), c.base);
    }
    // A file of the root and a bare name both have the empty string as their folder in the cases
    // above, so xDirName's result alone can't tell them apart. The subfolder keeps them distinct:
    // "/z.pld" gives "/Starters/" and "z.pld" gives "Starters/".
    EXPECT_EQ(xSubfolderPath("/x/y/z.pld", "Starters"), "/x/y/Starters/");
    EXPECT_EQ(xSubfolderPath("/z.pld", "Starters"), "/Starters/");
    // A name in the working folder has its subfolder there, not in the root.
    EXPECT_EQ(xSubfolderPath("z.pld", "Starters"), "Starters/");
}

// A relative path is joined to the working folder once, its "." and ".." steps taken in the
// text, so that it still names its file when the working folder is gone; a ".." after a link
// the path names stays, as the system goes up from where the link leads. An absolute path
// stands.
TEST(FileNames, AbsolutePathJoinsTheWorkingFolderOnce) {
    const TempFolder folder;
    const std::string before = fs::current_path().string();
    fs::create_directories(folder.path + "/here/t/u");
    fs::create_directory_symlink("t/u", folder.path + "/here/l");
    fs::current_path(folder.path + "/here");
    // Read back from the system instead of built from folder.path, since the reported folder has
    // its links resolved and could differ when the temporary folder is reached through one.
    const std::string here = fs::current_path().string();
    const std::string above = fs::path(here).parent_path().string();
    struct Case {
        const char* path;
        std::string absolute;
    };
    // "l" leads to t/u, so the system takes "l/../x.pld" to here/t/x.pld, while cutting the step
    // out of the text would name here/x.pld; that ".." must stay. In "l/a/../x.pld" the step
    // undone is "a", which is no link, and the result is l/x.pld.
    const Case cases[] = {
        {"f/doc.pld", here + "/f/doc.pld"},
        {"doc.pld", here + "/doc.pld"},
        {"./f/doc.pld", here + "/f/doc.pld"},
        {".//doc.pld", here + "/doc.pld"},
        {".", here},
        {"../x.pld", above + "/x.pld"},
        {"f/./g/../../x.pld", here + "/x.pld"},
        {"t/../../x.pld", above + "/x.pld"},
        {"l/../x.pld", here + "/l/../x.pld"},
        {"l/../../x.pld", here + "/l/../../x.pld"},
        {"l/a/../x.pld", here + "/l/x.pld"},
        {"/a/b.pld", "/a/b.pld"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(xAbsolutePath(c.path), c.absolute);
        // Made absolute, it stays as it is.
        EXPECT_EQ(xAbsolutePath(xAbsolutePath(c.path)), c.absolute);
    }
    // As many ".." as there are folders, and more, lead to the root.
    std::string up;
    // Each "/" of the absolute path stands for one folder: /tmp/q/here has three, so up becomes
    // "../../../", and the check below, with one more step, goes past the root and has to stop
    // there.
    for (size_t depth = std::count(here.begin(), here.end(), '/'); depth > 0; --depth) {
        up += "../";
    }
    EXPECT_EQ(xAbsolutePath(up + "../x.pld"), "/x.pld");
    fs::current_path(before);
}

// A working folder so deep that a path in it is too long to open: the name given still opens
// from the working folder, so it is kept as it stands.
TEST(FileNames, AbsolutePathTooLongToOpenIsKeptRelative) {
    const TempFolder folder;
    const std::string before = fs::current_path().string();
    fs::current_path(folder.path);
    const std::string step(200, 'd');
    size_t length = folder.path.size();
    // Each round goes one folder deeper by a relative name, because a single path of the full
    // length would be refused by the system. With PATH_MAX at 4096 and a start of 19 characters,
    // 21 rounds of 201 reach 4240.
    while (length <= PATH_MAX) {
        ASSERT_EQ(mkdir(step.c_str(), 0700), 0);
        ASSERT_EQ(chdir(step.c_str()), 0);
        length += step.size() + 1;
    }
    EXPECT_EQ(xAbsolutePath("doc.pld"), "doc.pld");
    EXPECT_EQ(xAbsolutePath("f/../doc.pld"), "f/../doc.pld");
    fs::current_path(before);
}

TEST(FileNames, MakeFileNameKeepsTheFolderIntact) {
    struct Case {
        const char* name;
        const char* path;
        const char* file;
        const char* extension; // null: none
        const char* expected;
    };
    constexpr Case CASES[] = {
        // The first "." of the whole path used to cut into the folder name.
        {"dot in folder", "/home/u/a.b/old.pld", "new", ".eps", "/home/u/a.b/new.eps"},
        {"replaces own extension", "/home/u/a.b/old.pld", "old.pld", ".eps", "/home/u/a.b/old.eps"},
        {"no extension asked", "/home/u/old.pld", "graph.txt", nullptr, "/home/u/graph.txt"},
        {"no folder", "old.pld", "new.pld", ".ps", "new.ps"},
        // Beside a file of the root, not in the working folder.
        {"file in the root", "/old.pld", "new", ".eps", "/new.eps"},
        {"empty path", "", "new", ".eps", ""},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        // A string_view can't be built from a null pointer, so null in the table becomes an empty
        // optional, which leaves the name's own extension: "graph.txt" stays, whereas ".eps" turns
        // "old.pld" into "old.eps".
        std::optional<std::string_view> extension;
        if (c.extension != nullptr) {
            extension = c.extension;
        }
        EXPECT_EQ(xMakeFileName(c.path, c.file, extension), c.expected);
    }
}

TEST(FileNames, PrefsPathExpandsOnlyALeadingTilde) {
    const char* savedHome = std::getenv("HOME");
    // Copied to a string at once, as the setenv below can invalidate the pointer getenv returned.
    const std::string restoreHome = savedHome != nullptr ? savedHome : "";
    setenv("HOME", "/home/u", 1);
    const AppResources saved = xAppResources();
    EXPECT_EQ(xPrefsFilePath("help"), "/home/u/.quorvane/help");
    xAppResources().preferencesDirectory = "/opt/a~b";
    EXPECT_EQ(xPrefsFilePath("help"), "/opt/a~b/help");
    xAppResources() = saved;
    setenv("HOME", restoreHome.c_str(), 1);
}

TEST(FileNames, EmptyHomeIsLoggedAndTheTildeDropped) {
    test::expectAssertion("home_dir_len");
    const char* savedHome = std::getenv("HOME");
    const std::string restoreHome = savedHome != nullptr ? savedHome : "";
    setenv("HOME", "", 1);
    std::string path = "~/x";
    xExpandHome(path);
    EXPECT_EQ(path, "/x");
    setenv("HOME", restoreHome.c_str(), 1);
}

TEST(FileNames, FileTypesByExtension) {
    TempFolder folder;
    const std::string notebook = folder.touch("a.b/notes.pld");
    const std::string upper = folder.touch("notes.PLD");
    const std::string readme = folder.touch("README");
    const std::string starter = folder.touch("intro.tsa");
    EXPECT_EQ(xGetFileType(notebook), file_kind::NOTEBOOK);
    EXPECT_EQ(xGetFileType(upper), file_kind::OTHER);
    EXPECT_EQ(xGetFileType(readme), file_kind::OTHER);
    EXPECT_EQ(xGetFileType(starter), file_kind::STARTER);
    // Being missing or being a folder counts before the extension: missing.pld is not taken for a
    // notebook, and the dot in a.b plays no part.
    EXPECT_EQ(xGetFileType(folder.path + "/missing.pld"), file_kind::MISSING);
    EXPECT_EQ(xGetFileType(folder.path + "/a.b"), file_kind::FOLDER);
}

TEST(FileNames, PatternsOfferOnlyOfferedKinds) {
    EXPECT_EQ(xFileTypePattern("n"), "*.pld");
    EXPECT_EQ(xFileTypePattern("tn"), "*.pld");
    EXPECT_EQ(xFileTypePattern("t"), "*");
    EXPECT_EQ(xFileTypePattern(nullptr), "*");
}

TEST(FileNames, OpenAndDeleteRaiseFileErrorsWithThePath) {
    TempFolder folder;
    const std::string missing = folder.path + "/none.pld";
    // The ErrorFrame ends while the exception unwinds, before the handler runs, yet the parameter
    // can still be read there. The two calls report different codes, oFileNotFoundError for
    // opening and xFileNotFoundError for deleting, so a check for one doesn't cover the other.
    try {
        ErrorFrame frame;
        FILE* file = xOpenFile(missing, "r");
        std::fclose(file);
        ADD_FAILURE() << "opened a missing file";
    } catch (const QvError& e) {
        EXPECT_EQ(e.code, oFileNotFoundError);
        EXPECT_STREQ(xGetErrorParam(), missing.c_str());
    }
    try {
        ErrorFrame frame;
        xDeleteFile(missing);
        ADD_FAILURE() << "deleted a missing file";
    } catch (const QvError& e) {
        EXPECT_EQ(e.code, xFileNotFoundError);
        EXPECT_STREQ(xGetErrorParam(), missing.c_str());
    }
    const std::string present = folder.touch("there.txt");
    EXPECT_TRUE(xFileExists(present));
    EXPECT_TRUE(xDeleteFile(present));
    EXPECT_FALSE(xFileExists(present));
    xSetErrorParam(nullptr);
}

TEST(FileNames, ListFolderByKind) {
    TempFolder folder;
    folder.touch("a.pld");
    folder.touch("b.plp");
    folder.touch("c.txt");
    folder.touch("d.unknown");
    folder.touch(".hidden.pld");
    folder.touch("sub/e.pld");
    struct Case {
        const char* name;
        char kind;
        std::vector<std::string> expected;
    };
    // d.unknown and .hidden.pld appear in no case, and e.pld stays out because the listing doesn't
    // go down into sub.
    const Case cases[] = {
        {"notebooks by first extension", file_kind::NOTEBOOK, {"a.pld"}},
        {"folders", file_kind::FOLDER, {"sub"}},
        {"known kinds and folders", file_kind::ALL_KNOWN, {"a.pld", "b.plp", "c.txt", "sub"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> names;
        for (const std::string& full : xListFolder(folder.path + "/", c.kind)) {
            EXPECT_EQ(xDirName(full), folder.path);
            names.push_back(xBaseName(full));
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.expected);
    }
}

// The folder of a path is what comes before its last "/": for "/name" that is the root, and
// a name without any "/" lies in the working folder, its entries named as plainly.
TEST(FileNames, ListFolderOfRootAndWorkingFolder) {
    const std::vector<std::string> root = xListFolder("/", file_kind::FOLDER);
    EXPECT_NE(std::find(root.begin(), root.end(), "/tmp"), root.end());
    EXPECT_EQ(root, xListFolder("/anything.pld", file_kind::FOLDER));

    TempFolder folder;
    folder.touch("a.pld");
    std::array<char, PATH_MAX> previous{};
    ASSERT_NE(getcwd(previous.data(), previous.size()), nullptr);
    ASSERT_EQ(chdir(folder.path.c_str()), 0);
    const std::vector<std::string> here = xListFolder("notes.pld", file_kind::NOTEBOOK);
    // The working folder is put back before the result is compared and before TempFolder removes
    // the folder the process was in.
    ASSERT_EQ(chdir(previous.data()), 0);
    EXPECT_EQ(here, std::vector<std::string>{"a.pld"});
}

TEST(FileNames, ListingAMissingFolderRaisesNotFound) {
    try {
        ErrorFrame frame;
        (void)xListFolder("/nonexistent-qv-folder/", file_kind::NOTEBOOK);
        ADD_FAILURE() << "listed a missing folder";
    } catch (const QvError& e) {
        EXPECT_EQ(e.code, oFileNotFoundError);
        // The path in the error is the folder without the trailing "/" it was asked with.
        EXPECT_STREQ(xGetErrorParam(), "/nonexistent-qv-folder");
    }
    xSetErrorParam(nullptr);
}

} // namespace
} // namespace qv
