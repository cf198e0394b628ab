// The starter notebook command without windows: how rows show their entries, the folder
// lists, the story page on every third run, and a missing Starters folder.

#include "commands/starters.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/program_folder.h"
#include "base/seam.h"
#include "support/alert_log.h"
#include "support/notebook_fixture.h"
#include "support/temp_folder.h"
#include "x11/runner_seam.h"

namespace qv {
namespace {

// Answers the story page and the starter dialog by script and counts them.
class StarterAnswers final : public DialogRunnerProvider {
public:
    // Every runner name is recorded and the real runner is left uncalled, so no window opens. The
    // story gets the scripted answer and any other dialog gets 0.
    int32_t run(std::string_view runner, void* /*record*/, RealRunner /*real*/) override {
        shown.emplace_back(runner);
        return runner == "RunTellQVStoryDialog" ? story : 0;
    }
    [[nodiscard]] int count(std::string_view runner) const {
        int n = 0;
        for (const std::string& s : shown) {
            n += s == runner ? 1 : 0;
        }
        return n;
    }
    int32_t story = 1;
    std::vector<std::string> shown;

private:
    // Installs this object as the provider for its own lifetime. Being the last member, it is
    // destroyed first, while the list of shown names still exists.
    ScopedSeam<DialogRunnerProvider> installed{*this};
};

// Points the program folder at a temporary folder for one test and restores the old one
// afterwards.
class StartersTest : public ::testing::Test {
protected:
    StartersTest() {
        saved = xProgramFolder();
        xSetProgramFolder(folder.path() + "/");
        // The run count and the last choices are global, so each test starts from a fresh state
        // and leaves one behind.
        _starters = StarterState{};
    }
    ~StartersTest() override {
        xSetProgramFolder(saved);
        _starters = StarterState{};
    }
    StartersTest(const StartersTest&) = delete;
    StartersTest& operator=(const StartersTest&) = delete;
    StartersTest(StartersTest&&) = delete;
    StartersTest& operator=(StartersTest&&) = delete;

    test::TempFolder folder{"qv-starters"};
    test::CodeTexts texts;
    test::AlertLog alerts;
    std::string saved;
};

// One character and a parenthesis at the start are dropped, so "x)y" shows "y" while "ab)c" stays
// whole. A space after the parenthesis goes too, but an underscore there turns into a leading
// space. One known extension is removed, whatever its case: "page.htm.rm" keeps ".htm", and the
// unknown ".tsa" stays.
TEST(StarterRows, NumberingExtensionsAndUnderscoresAreNotShown) {
    const struct {
        const char* path;
        const char* shown;
    } cases[] = {
        {"/s/1) a_b.pld", "a b"},      {"/s/2)Integrals.PLP", "Integrals"},
        {"/s/3)_Graphs", " Graphs"},   {"/s/notes.html", "notes"},
        {"/s/film.mov", "film"},       {"/s/clip.qt", "clip"},
        {"/s/clip.qtx", "clip"},       {"/s/page.htm.rm", "page.htm"},
        {"/s/plain.tsa", "plain.tsa"}, {"/s/x)y", "y"},
        {"/s/ab)c", "ab)c"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StarterRowText(c.path), c.shown) << c.path;
    }
}

// A group starts where a row has a prefix that differs from the row before. Row 0 has none before
// it, and "plain" has no prefix and so starts nothing, but "3)" after it does.
TEST(StarterRows, AChangedNumberingPrefixStartsAGroup) {
    const std::vector<std::string> entries = {"/s/1) a.pld", "/s/1) b.pld", "/s/2) c.pld",
                                              "/s/plain.pld", "/s/3) d.pld"};
    EXPECT_FALSE(StarterRowStartsGroup(entries, 0));
    EXPECT_FALSE(StarterRowStartsGroup(entries, 1));
    EXPECT_TRUE(StarterRowStartsGroup(entries, 2));
    EXPECT_FALSE(StarterRowStartsGroup(entries, 3));
    EXPECT_TRUE(StarterRowStartsGroup(entries, 4));
}

TEST_F(StartersTest, AFolderIsListedSortedWithoutRegardToCase) {
    folder.writeFile("Starters/b.pld", "");
    folder.writeFile("Starters/A.pld", "");
    folder.writeFile("Starters/.hidden.pld", "");
    folder.writeFile("Starters/c/x.pld", "");
    StarterListLoad(folder.path() + "/Starters", 0);
    const std::vector<std::string>& entries = _starters.levels[0].entries;
    // Three entries: the dot file is left out, and the folder c counts once, without the file
    // inside it.
    ASSERT_EQ(entries.size(), 3U);
    EXPECT_EQ(StarterRowText(entries[0]), "A");
    EXPECT_EQ(StarterRowText(entries[1]), "b");
    EXPECT_EQ(StarterRowText(entries[2]), "c");
    StarterListFree(0);
    EXPECT_TRUE(_starters.levels[0].entries.empty());
}

// The story appears when the number of counted runs is 0, 3 or 6, which makes it the first, fourth
// and seventh run.
TEST_F(StartersTest, TheStoryComesOnRunsOneFourAndSeven) {
    folder.writeFile("Starters/1)_Algebra/1)_x.pld", "");
    StarterAnswers answers;
    std::vector<int> storyRuns;
    for (int run = 1; run <= 7; ++run) {
        // The count before and after the command tells whether this run showed the story.
        const int before = answers.count("RunTellQVStoryDialog");
        EditStarters();
        if (answers.count("RunTellQVStoryDialog") > before) {
            storyRuns.push_back(run);
        }
    }
    EXPECT_EQ(storyRuns, (std::vector<int>{1, 4, 7}));
    EXPECT_EQ(answers.count("RunStarterNotebookDialog"), 7);
    EXPECT_TRUE(alerts.entries().empty());
}

TEST_F(StartersTest, AClosedStoryIsShownAgainAndNotCounted) {
    folder.writeFile("Starters/1)_x.pld", "");
    StarterAnswers answers;
    // An answer of 0 means the story was closed. The command then stops before the starter dialog
    // and leaves the run count at 0, so the next call shows the story again.
    answers.story = 0;
    EditStarters();
    EditStarters();
    EXPECT_EQ(answers.count("RunTellQVStoryDialog"), 2);
    EXPECT_EQ(answers.count("RunStarterNotebookDialog"), 0);
    EXPECT_EQ(_starters.runs, 0);
    answers.story = 1;
    EditStarters();
    EXPECT_EQ(_starters.runs, 1);
    EXPECT_EQ(answers.count("RunStarterNotebookDialog"), 1);
}

TEST_F(StartersTest, WithoutAStartersFolderTheCommandOnlyAlerts) {
    StarterAnswers answers;
    EditStarters();
    ASSERT_EQ(alerts.entries().size(), 1U);
    EXPECT_EQ(alerts.entries()[0].text, test::CodeText(NoStartersDirectoryError));
    // The missing folder is found before either dialog is asked for.
    EXPECT_TRUE(answers.shown.empty());
}

TEST_F(StartersTest, TheLastChoiceIsWhereTheDialogReopens) {
    folder.writeFile("Starters/2)_Calculus/2)_Integrals.pld", "");
    folder.writeFile("Starters/2)_Calculus/1)_Derivatives.pld", "");
    StarterAnswers answers;
    // Set as an earlier dialog would leave them: file names with prefix and extension, not the
    // text shown in the rows.
    _starters.levels[0].chosenName = "2)_Calculus";
    _starters.levels[1].chosenName = "2)_Integrals.pld";
    EditStarters();
    // The scripted dialog picks nothing, so this path is built from the remembered names alone,
    // one level after the other.
    EXPECT_EQ(_starters.path, folder.path() + "/Starters/2)_Calculus/2)_Integrals.pld");
}

} // namespace
} // namespace qv
