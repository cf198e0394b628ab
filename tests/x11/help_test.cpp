/*
 * Checks how a language code picks a one-letter script class, how a help address is built, and
 * that opening help starts a browser with that address. An address points either to the web or to
 * a local folder under the preferences directory. The fixture therefore points that shared setting
 * at a temporary folder, and a test turns local help on by making the help folder there. The
 * browser is a stub whose recorded first argument is read back once the started processes have
 * ended.
 */
#include "x11/help.h"

#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "base/app_resources.h"
#include "support/descendants.h"
#include "support/stub_browser.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

TEST(Help, ScriptClassComesFromTheFirstTwoLetters) {
    struct Case {
        const char* code = nullptr;
        char expected = 0;
    };
    constexpr Case CASES[] = {
        {"en", 'r'}, {"en_US", 'r'}, {"ms", 'r'}, {"de", 'w'}, {"qb", 'w'}, {"ja", 'j'},
        {"zh", 'a'}, {"ko", 'a'},    {"ru", 'x'}, {"sl", 'x'}, {"xx", 'w'}, {"", 'w'},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(xScriptClassOf(c.code), c.expected);
    }
    EXPECT_EQ(xScriptClassOf(nullptr), 'w');
}

// Preferences in a fresh folder, with or without a local help folder.
class HelpFolders : public ::testing::Test {
protected:
    // The setting is shared by the whole program, so the old value is kept for TearDown; otherwise
    // later tests would look in this test's folder.
    void SetUp() override {
        saved = xAppResources().preferencesDirectory;
        xAppResources().preferencesDirectory = prefs.path();
    }
    void TearDown() override { xAppResources().preferencesDirectory = saved; }

    test::TempFolder prefs{"qv-prefs"};
    std::string saved;
};

TEST_F(HelpFolders, WebAddressCarriesTopicLanguageAndVersion) {
    bool local = true;
    const std::string address = xHelpAddress("intro", "3.6 [b12]", "en_US", &local);
    EXPECT_FALSE(local);
    // The version is used twice: cut before the space for the path, 3.6/, and whole after ver=,
    // where the space and both brackets each become an underscore, giving 3.6__b12_. The language
    // en_US is cut to en.
    EXPECT_EQ(address, std::string(WEB_HELP_BASE) + "3.6/?type=intro&lang=en&ver=3.6__b12_");
}

TEST_F(HelpFolders, LocalFolderWinsEvenWithoutThePage) {
    ASSERT_EQ(mkdir((prefs.path() + "/" + LOCAL_HELP_FOLDER).c_str(), 0755), 0);
    bool local = false;
    const std::string address = xHelpAddress("intro", "3.6 [b12]", "en", &local);
    EXPECT_TRUE(local);
    EXPECT_EQ(address, prefs.path() + "/dorvelm/intro/index.html");
}

TEST_F(HelpFolders, HelpOpensInTheBrowser) {
    struct Case {
        const char* name = nullptr;
        bool localFolder = false;
        std::string expectedStart;
    };
    // The web case has to come first: the folder made for the local case stays until the test
    // ends.
    const Case cases[] = {
        {"web help", false, std::string(WEB_HELP_BASE)},
        {"local help", true, "file:" + prefs.path() + "/dorvelm/download/index.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.localFolder) {
            ASSERT_EQ(mkdir((prefs.path() + "/" + LOCAL_HELP_FOLDER).c_str(), 0755), 0);
        }
        test::DescendantReaper reaper;
        test::StubBrowsers browsers({"x-www-browser"});
        xOpenHelp("download");
        ASSERT_TRUE(reaper.waitForAll().allEnded);
        const auto start = browsers.startOf("x-www-browser");
        ASSERT_TRUE(start.has_value());
        EXPECT_EQ(start->firstArgument.rfind(c.expectedStart, 0), 0U) << start->firstArgument;
        EXPECT_NE(start->firstArgument.find("download"), std::string::npos);
    }
}

TEST(Help, SmallServices) {
    char text[] = "Helvetica-BOLD";
    xToLower(text);
    EXPECT_STREQ(text, "helvetica-bold");
    xToLower(nullptr);
    const std::string date = xDateText();
    // "Sat Dec 12 05:07:38 2026\n"
    ASSERT_EQ(date.size(), 25U);
    EXPECT_EQ(date.back(), '\n');
    // In the sample above, index 3 is the space after the day's name and index 13 the colon after
    // the hour.
    EXPECT_EQ(date[3], ' ');
    EXPECT_EQ(date[13], ':');
}

} // namespace
} // namespace qv
