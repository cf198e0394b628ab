#include "x11/language.h"

#include <array>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_stack.h"
#include "base/program_folder.h"
#include "support/assertion_expectations.h"
#include "support/scripted_answers.h"
#include "x11/alert.h"
#include "x11/language_dialog.h"

namespace qv {
namespace {

// A program folder of its own with langs/listing, restored to the build folder afterwards.
// Alerts with the file each one named beside its message (the name goes with the alert).
class ParamAlerts final : public AlertProvider {
public:
    struct Shown {
        std::string text;
        std::string param;
    };
    int32_t showAlert(AlertKind /*kind*/, const char* text) override {
        const char* param = xGetErrorParam();
        shown.push_back({text != nullptr ? text : "", param != nullptr ? param : ""});
        return 1;
    }
    std::vector<Shown> shown;

private:
    ScopedSeam<AlertProvider> installed{*this};
};

class LanguageFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::array<char, 32> pattern{"/tmp/qv-langs-XXXXXX"};
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern.data();
        std::filesystem::create_directory(folder + "/langs");
        previous = xProgramFolder();
        xSetProgramFolder(folder);
        xLanguageList() = LanguageList{};
    }
    void TearDown() override {
        xSetProgramFolder(previous);
        xLanguageList() = LanguageList{};
        std::filesystem::remove_all(folder);
    }

    void writeListing(const std::string& text) const {
        std::ofstream(folder + "/langs/listing") << text;
    }
    // The interface files the listing names, as an install holds them.
    void installInterfaceFiles(std::initializer_list<const char*> codes) const {
        for (const char* code : codes) {
            std::ofstream(folder + "/langs/" + code + ".uid") << "uid";
        }
    }
    void linkTo(const std::string& target) const {
        std::filesystem::remove(folder + "/curlang.uid");
        std::filesystem::create_symlink(target, folder + "/curlang.uid");
    }
    [[nodiscard]] std::string linkTarget() const {
        return std::filesystem::read_symlink(folder + "/curlang.uid").string();
    }

    std::string folder;
    std::string previous;
};

constexpr const char* TWO_LANGUAGES = "en = en.uid = English\nde = de.uid = Deutsch\n";

TEST_F(LanguageFolder, ListsEachLanguageAndSelectsTheLinkedOne) {
    writeListing(TWO_LANGUAGES);
    linkTo("langs/de.uid");
    xRefreshLanguageList();
    const LanguageList& list = xLanguageList();
    ASSERT_EQ(list.entries.size(), 2U);
    EXPECT_EQ(list.entries[0].text, "English (en)");
    EXPECT_EQ(list.entries[1].text, "Deutsch (de)");
    EXPECT_EQ(list.entries[1].file, "de.uid");
    EXPECT_EQ(list.selected, 1);
}

TEST_F(LanguageFolder, ReadsCodesLongerThanTwoCharacters) {
    writeListing("en = en.uid = English\npt_BR = pt_BR.uid = Portugues\n");
    linkTo("langs/pt_BR.uid");
    EXPECT_EQ(xCurrentLanguageCode(), "pt_BR");
    xRefreshLanguageList();
    EXPECT_EQ(xLanguageList().selected, 1);
}

TEST_F(LanguageFolder, KeepsTheSelectionWhenTheLinkMatchesNoLine) {
    writeListing(TWO_LANGUAGES);
    linkTo("langs/en.uid");
    xRefreshLanguageList();
    linkTo("langs/fr.uid");
    xRefreshLanguageList();
    EXPECT_EQ(xLanguageList().selected, 0);
}

TEST_F(LanguageFolder, KeepsTheListWhenTheListingCannotBeRead) {
    writeListing(TWO_LANGUAGES);
    xRefreshLanguageList();
    std::filesystem::remove(folder + "/langs/listing");
    xRefreshLanguageList();
    EXPECT_EQ(xLanguageList().entries.size(), 2U);
    EXPECT_EQ(xLanguageList().selected, -1);
}

// A listing that is a folder, a FIFO with no writer, an endless device or a file too large
// to be one is no listing: it neither hangs nor changes the list.
TEST_F(LanguageFolder, KeepsTheListWhenTheListingIsNoFile) {
    const std::string listing = folder + "/langs/listing";
    const std::vector<std::function<void()>> replacements = {
        [&] { std::filesystem::create_directory(listing); },
        [&] { ASSERT_EQ(::mkfifo(listing.c_str(), 0600), 0); },
        [&] { std::filesystem::create_symlink("/dev/zero", listing); },
        // A regular file far beyond any listing: one language, then 80 KB of blank lines.
        [&] { writeListing("fr = fr.uid = Francais\n" + std::string(80 * 1024, '\n')); },
    };
    for (size_t i = 0; i < replacements.size(); ++i) {
        SCOPED_TRACE(i);
        writeListing(TWO_LANGUAGES);
        xRefreshLanguageList();
        ASSERT_EQ(xLanguageList().entries.size(), 2U);
        std::filesystem::remove_all(listing);
        replacements[i]();
        // A FIFO opened for reading or an endless device read to its end would never return;
        // the test's own time-out is the guard against that hang, not a limit here.
        xRefreshLanguageList();
        EXPECT_EQ(xLanguageList().entries.size(), 2U);
        std::filesystem::remove_all(listing);
    }
}

TEST_F(LanguageFolder, StopsAtALineWithFewerThanThreeFields) {
    writeListing("en = en.uid = English\nde = de.uid\nfr = fr.uid = Francais\n");
    xRefreshLanguageList();
    EXPECT_EQ(xLanguageList().entries.size(), 1U);
}

// Entries are read one after the other whatever the line breaks, as the listing's pattern of
// words and "=" reads them; an entry short of a field ends the list.
TEST_F(LanguageFolder, ReadsEntriesAcrossLineBreaks) {
    struct Case {
        const char* name;
        const char* listing;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"blank lines between and after",
         "en = en.uid = English\n\n\nde = de.uid = Deutsch\n\n",
         {"English (en)", "Deutsch (de)"}},
        {"an entry over two lines",
         "en = en.uid =\n  English\nde = de.uid = Deutsch",
         {"English (en)", "Deutsch (de)"}},
        {"equals against the next word", "en =en.uid =English\r\n", {"English (en)"}},
        {"equals against the word before ends the list", "en= en.uid = English\n", {}},
        {"short entry ends the list", "en = en.uid = English\nde = de.uid\n", {"English (en)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeListing(c.listing);
        xRefreshLanguageList();
        std::vector<std::string> texts;
        for (const LanguageEntry& entry : xLanguageList().entries) {
            texts.push_back(entry.text);
        }
        EXPECT_EQ(texts, c.texts);
    }
}

TEST_F(LanguageFolder, KeepsTheLimitsOfTheList) {
    std::string many;
    for (int i = 0; i < MAX_LANGUAGES + 1; ++i) {
        many += "l" + std::to_string(i) + " = l.uid = Name\n";
    }
    test::expectAssertion("too many languages");
    writeListing(many);
    xRefreshLanguageList();
    EXPECT_EQ(xLanguageList().entries.size(), static_cast<size_t>(MAX_LANGUAGES));
    EXPECT_EQ(xLanguageList().entries.back().code, "l63");

    test::expectAssertion("language name too long");
    writeListing("en = en.uid = " + std::string(200, 'E') + "\nde = de.uid = Deutsch\n");
    xRefreshLanguageList();
    ASSERT_EQ(xLanguageList().entries.size(), 2U);
    EXPECT_EQ(xLanguageList().entries[0].text, std::string(MAX_LANGUAGE_TEXT, 'E'));
    EXPECT_EQ(xLanguageList().entries[1].text, "Deutsch (de)");
}

TEST_F(LanguageFolder, ChoosingALanguageRepointsTheLink) {
    writeListing(TWO_LANGUAGES);
    installInterfaceFiles({"en", "de"});
    linkTo("langs/de.uid");
    test::ScriptedAnswers answers;
    answers.expect("RunChangeLanguageDialog", 1, [](void* record) {
        auto* language = static_cast<ChangeLanguageRecord*>(record);
        EXPECT_EQ(language->chosenRow, 1);
        language->chosenRow = 0;
    });
    xChangeLanguage();
    EXPECT_EQ(linkTarget(), "langs/en.uid");
    EXPECT_FALSE(std::filesystem::exists(folder + "/curlang.uid.new"));
}

TEST_F(LanguageFolder, CancellingKeepsTheLink) {
    writeListing(TWO_LANGUAGES);
    linkTo("langs/de.uid");
    test::ScriptedAnswers answers;
    answers.expect("RunChangeLanguageDialog", 0,
                   [](void* record) { static_cast<ChangeLanguageRecord*>(record)->chosenRow = 0; });
    xChangeLanguage();
    EXPECT_EQ(linkTarget(), "langs/de.uid");
}

TEST_F(LanguageFolder, AFailedNewLinkLeavesTheOldOneAndSaysSo) {
    writeListing(TWO_LANGUAGES);
    installInterfaceFiles({"en", "de"});
    linkTo("langs/de.uid");
    // The temporary name is taken by a folder that cannot be removed as a file.
    std::filesystem::create_directories(folder + "/curlang.uid.new/in-the-way");
    test::ScriptedAnswers answers;
    answers.expect("RunChangeLanguageDialog", 1,
                   [](void* record) { static_cast<ChangeLanguageRecord*>(record)->chosenRow = 0; });
    ParamAlerts alerts;
    xChangeLanguage();
    EXPECT_EQ(linkTarget(), "langs/de.uid");
    ASSERT_EQ(alerts.shown.size(), 1U);
    EXPECT_EQ(alerts.shown[0].text, xErrorMessageText(xFileNoAccessError));
    EXPECT_EQ(alerts.shown[0].param, folder + "/curlang.uid");
}

// The link is read at every start: pointing it at an interface file that is not installed
// would keep the program from starting at all, so such a choice is refused and said.
TEST_F(LanguageFolder, AChoiceWithoutItsInterfaceFileKeepsTheLink) {
    struct Case {
        const char* name;
        const char* listing;
        const char* missingFile;
        const char* assertion; // logged while the listing is read, or null
    };
    constexpr Case CASES[] = {
        {"interface file not installed", "en = en.uid = English\nfr = fr.uid = Francais\n",
         "/langs/fr.uid", nullptr},
        // Codes are kept to seven characters, so the link would name a shortened file.
        {"code longer than kept", "en = en.uid = English\nabcdefghij = abcdefghij.uid = Long\n",
         "/langs/abcdefg.uid", "language code too long"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        writeListing(c.listing);
        installInterfaceFiles({"en", "abcdefghij"});
        linkTo("langs/en.uid");
        test::ScriptedAnswers answers;
        answers.expect("RunChangeLanguageDialog", 1, [](void* record) {
            static_cast<ChangeLanguageRecord*>(record)->chosenRow = 1;
        });
        ParamAlerts alerts;
        if (c.assertion != nullptr) {
            test::expectAssertion(c.assertion);
        }
        xChangeLanguage();
        EXPECT_EQ(linkTarget(), "langs/en.uid");
        ASSERT_EQ(alerts.shown.size(), 1U);
        EXPECT_EQ(alerts.shown[0].text, xErrorMessageText(xFileNotFoundError));
        EXPECT_EQ(alerts.shown[0].param, folder + c.missingFile);
        EXPECT_FALSE(xSetLanguageLink("fr"));
        EXPECT_EQ(linkTarget(), "langs/en.uid");
    }
}

} // namespace
} // namespace qv
