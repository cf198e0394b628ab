/*
 * Checks how a crash page is put together, from the helpers that collect its texts up to the
 * finished HTML file. The first tests call those helpers directly, with real shell commands and
 * real files. The CrashPage tests then fill a context, mostly with a template written into a
 * folder of their own, run xWriteCrashReport and compare the page it leaves. The path of that page
 * is the state they share: the call sets context.reportPath, the test reads the page from it, and
 * TearDown removes the file it names.
 */
#include "app/crash_report.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace qv {
namespace {

TEST(CrashReport, ReadCommandOutput) {
    struct Case {
        const char* name;
        const char* command;
        NewlineMode mode;
        std::string expected;
    };
    // The doubled backslashes leave a \n for the shell's printf to turn into a newline. The long
    // line is 1201 characters with echo's newline, so it comes as 510, 510 and 181; dropping the
    // last character of each piece would leave 1198 instead of 1200. The last command ends with
    // status 3, which adds nothing to the text.
    const Case cases[] = {
        {"lines joined when stripped", "printf 'ab\\ncd\\n'", NewlineMode::STRIP, "pre:abcd"},
        {"lines kept", "printf 'ab\\ncd\\n'", NewlineMode::KEEP, "pre:ab\ncd\n"},
        {"no final newline", "printf 'ab\\ncd'", NewlineMode::STRIP, "pre:abcd"},
        // Read in pieces of 510: only the newline that ends the line goes.
        {"long line", "head -c 1200 /dev/zero | tr '\\0' x; echo", NewlineMode::STRIP,
         "pre:" + std::string(1200, 'x')},
        {"nothing written", "exit 3", NewlineMode::STRIP, "pre:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The text is not empty at the start, so that replacing it instead of appending to it
        // would show.
        std::string text = "pre:";
        xReadCommandOutput(text, c.command, c.mode);
        EXPECT_EQ(text, c.expected);
    }
}

TEST(CrashReport, PlatformInfoHoldsTheThreeSections) {
    std::string info;
    xGatherPlatformInfo(info);
    EXPECT_TRUE(info.starts_with("{uname:Linux ")) << info;
    // Looking for the closing brace together with the next opening one also shows that the
    // sections follow each other without a gap.
    const size_t release = info.find("}{Release file:");
    const size_t kernel = info.find("}{/proc/version :Linux version ");
    EXPECT_NE(release, std::string::npos) << info;
    EXPECT_NE(kernel, std::string::npos) << info;
    // npos is the largest size_t, so this comparison alone would pass with the kernel section
    // missing; the two checks above are what rule that out.
    EXPECT_LT(release, kernel);
    EXPECT_TRUE(info.ends_with("}")) << info;
    EXPECT_EQ(info.find('\n'), std::string::npos) << info;
}

TEST(CrashReport, MakeTempNameCreatesTheNamedFileOnly) {
    test::TempFolder folder;
    const std::optional<std::string> first = xMakeTempName("cr", "QVtest", folder.path().c_str());
    const std::optional<std::string> second = xMakeTempName("cr", "QVtest", folder.path().c_str());
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    for (const std::string& name : {*first, *second}) {
        SCOPED_TRACE(name);
        const std::string head = folder.path() + "/QVtest-";
        // After the head come six characters that tell the names apart, then the three of ".cr".
        ASSERT_EQ(name.size(), head.size() + 6 + 3);
        EXPECT_TRUE(name.starts_with(head));
        EXPECT_TRUE(name.ends_with(".cr"));
        EXPECT_TRUE(std::filesystem::is_regular_file(name));
        EXPECT_EQ(std::filesystem::file_size(name), 0U);
    }
    // No placeholder without the extension is left behind.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        ++entries;
    }
    // Two calls make two files; one leftover from each call would make four entries.
    EXPECT_EQ(entries, 2U);
}

TEST(CrashReport, MakeTempNameDefaultsToTmpAndFailsCleanly) {
    const std::optional<std::string> name = xMakeTempName("html", "QVtest", nullptr);
    ASSERT_TRUE(name);
    EXPECT_TRUE(name->starts_with("/tmp/QVtest-"));
    EXPECT_TRUE(name->ends_with(".html"));
    // The call has already created the file, here in the shared /tmp, so the test removes it
    // itself.
    std::remove(name->c_str());
    // A folder that does not exist gives an empty optional; there is no falling back to /tmp as
    // there is for a null folder.
    EXPECT_FALSE(xMakeTempName("cr", "QVtest", "/nonexistent-qv-folder"));
}

TEST(CrashReport, ReadTextFileAppendsTheWholeFile) {
    test::TempFolder folder;
    // A line longer than one piece, and a last line without a newline.
    const std::string content = std::string(300, 'a') + "\nsecond\n\nlast";
    folder.writeFile("text", content);
    std::string text = "pre:";
    EXPECT_EQ(xReadTextFile((folder.path() + "/text").c_str(), text), 1);
    EXPECT_EQ(text, "pre:" + content);
    // A file that cannot be opened gives -1 and leaves the text gathered so far as it was.
    EXPECT_EQ(xReadTextFile((folder.path() + "/missing").c_str(), text), -1);
    EXPECT_EQ(text, "pre:" + content);
}

// A program folder of its own with the template given, and the page written removed.
class CrashPage : public ::testing::Test {
protected:
    // Runs even when a failed ASSERT has ended the test body early. An empty path means that no
    // page was written or that the test has removed it already.
    void TearDown() override {
        if (!context.reportPath.empty()) {
            std::remove(context.reportPath.c_str());
        }
    }

    // Leaves context.reportPath set, for the caller to check and TearDown to remove. A failure is
    // recorded with ADD_FAILURE because the ASSERT macros return without a value and do not
    // compile in a function that returns a string.
    std::string writePage(const test::TempFolder& programFolder, const std::string& page) {
        programFolder.writeFile(CRASH_TEMPLATE, page);
        context.programFolder = programFolder.path() + "/";
        if (xWriteCrashReport(context) != 1) {
            ADD_FAILURE() << "page not written";
            return {};
        }
        const test::FileText written = test::readWholeFile(context.reportPath);
        EXPECT_TRUE(written.ok);
        return written.text;
    }

    // GoogleTest builds a new fixture for each test, so no field carries over between tests;
    // within one test they do carry over from one page to the next.
    CrashReportContext context;
};

TEST_F(CrashPage, EscapesEachFilledText) {
    struct Case {
        const char* name;
        const char* logged;
        const char* expected;
    };
    constexpr Case CASES[] = {
        {"angle brackets", "<b>", "[&lt;b&gt;]"},
        {"ampersand kept", "a & b &amp;", "[a & b &amp;]"},
        {"double quote", "say \"hi\"", "[say &quot;hi&quot;]"},
        {"single quote kept", "it's", "[it's]"},
        // Text put into the page is not searched for placeholders again.
        {"placeholder inside a text", "$crashReport$ <!-- BASE -->",
         "[$crashReport$ &lt;!-- BASE --&gt;]"},
    };
    test::TempFolder folder;
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        context.crashReport = "report";
        context.loggedInfo = c.logged;
        EXPECT_EQ(writePage(folder, "[$loggedInfo$]"), c.expected);
        // TearDown knows just the last path, so each turn removes its own page. Clearing the path
        // then tells TearDown that nothing is left to remove.
        std::remove(context.reportPath.c_str());
        context.reportPath.clear();
    }
}

TEST_F(CrashPage, FillsEveryPlaceholderAndTheBase) {
    test::TempFolder folder;
    context.productVersion = "Quorvane 3.5 \"beta\"";
    context.platformInfo = "{uname:<os>}";
    context.crashReport = "Signal Intercepted: 8\n";
    context.dumpfileInfo = "<i>raw</i>";
    context.loggedInfo = "Assertion failure (<b>) on (f:12)\n";
    // $loggedInfo$ stands twice to show that every occurrence is filled, and $other$ names no
    // field, so it has to stay as written. The dump file text goes in as markup, unlike the other
    // texts, whose brackets and double quotes are escaped.
    const std::string page = writePage(folder, "<html><!-- BASE -->\n"
                                               "v=$productVersion$ p=$platformInfo$\n"
                                               "c=$crashReport$ d=$dumpfileInfo$\n"
                                               "l1=$loggedInfo$ l2=$loggedInfo$ $other$\n");
    const std::string expected =
        "<html><base href=\"file://" + folder.path() + "/CrashPage//\"/>\n" +
        "v=Quorvane 3.5 &quot;beta&quot; p={uname:&lt;os&gt;}\n"
        "c=Signal Intercepted: 8\n d=<i>raw</i>\n"
        "l1=Assertion failure (&lt;b&gt;) on (f:12)\n l2=Assertion failure (&lt;b&gt;) on "
        "(f:12)\n $other$\n";
    EXPECT_EQ(page, expected);
    EXPECT_EQ(context.templatePath, folder.path() + "/CrashPage/crash.html");
    EXPECT_TRUE(context.reportPath.starts_with("/tmp/QVCrashReport-")) << context.reportPath;
    EXPECT_TRUE(context.reportPath.ends_with(".html")) << context.reportPath;
}

TEST_F(CrashPage, BaseWritesBackslashesAsSlashes) {
    test::TempFolder folder("qv\\crash");
    const std::string page = writePage(folder, "<!-- BASE -->");
    std::string forward = folder.path();
    // A backslash is an ordinary character in a Linux file name, so the folder really has one. If
    // it were missing, find would give npos and replace would throw, failing the test instead of
    // passing it for nothing.
    forward.replace(forward.find('\\'), 1, "/");
    EXPECT_EQ(page, "<base href=\"file://" + forward + "/CrashPage//\"/>");
}

TEST_F(CrashPage, ProgramFolderWithoutFinalSlash) {
    test::TempFolder folder;
    folder.writeFile(CRASH_TEMPLATE, "<!-- BASE -->");
    // Set by hand because writePage adds the final slash; the template must be found and the base
    // come out the same without it.
    context.programFolder = folder.path();
    ASSERT_EQ(xWriteCrashReport(context), 1);
    EXPECT_EQ(test::readWholeFile(context.reportPath).text,
              "<base href=\"file://" + folder.path() + "/CrashPage//\"/>");
}

TEST_F(CrashPage, ShippedTemplateHasEveryPlaceholder) {
    context.programFolder = qv::test::ProgramFolder() + "/";
    // The marks hold no character that escaping changes, so each can be searched for as it stands,
    // and they differ, so a placeholder dropped from the template is named by the failure.
    context.productVersion = "PRODUCT-MARK";
    context.platformInfo = "PLATFORM-MARK";
    context.crashReport = "REPORT-MARK";
    context.dumpfileInfo = "DUMP-MARK";
    context.loggedInfo = "LOGGED-MARK";
    ASSERT_EQ(xWriteCrashReport(context), 1);
    const std::string page = test::readWholeFile(context.reportPath).text;
    for (const char* mark :
         {"PRODUCT-MARK", "PLATFORM-MARK", "REPORT-MARK", "DUMP-MARK", "LOGGED-MARK"}) {
        EXPECT_NE(page.find(mark), std::string::npos) << mark;
    }
    EXPECT_NE(page.find("<base href=\"file://" + qv::test::ProgramFolder() + "/CrashPage//\"/>"),
              std::string::npos);
    EXPECT_EQ(page.find("<!-- BASE -->"), std::string::npos);
}

TEST_F(CrashPage, MissingTemplateWritesNothing) {
    test::TempFolder folder;
    context.programFolder = folder.path() + "/";
    EXPECT_EQ(xWriteCrashReport(context), -1);
    // With the path still empty, TearDown has nothing to remove.
    EXPECT_TRUE(context.reportPath.empty());
}

} // namespace
} // namespace qv
