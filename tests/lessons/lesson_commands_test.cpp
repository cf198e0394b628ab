// The one-page lessons and the help topics of the Help menu: each lesson runs its own page
// with its overrides set only while it runs, pauses after the quick tour only when the user
// went on, and each help item opens its topic in the browser.

#include "lessons/lesson_commands.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/app_resources.h"
#include "math/simplify.h"
#include "menus/callback_table.h"
#include "notebook/edit_modes.h"
#include "support/descendants.h"
#include "support/notebook_fixture.h"
#include "support/stub_browser.h"
#include "support/temp_folder.h"
#include "x11/help.h"
#include "x11/process_services.h"
#include "x11/runner_seam.h"

namespace qv {
namespace {

// Answers every page with `answer` and notes what held while it was up.
class PageAnswers final : public DialogRunnerProvider {
public:
    explicit PageAnswers(int32_t answer)
        : answer(answer) {}
    // The real runner is ignored, so no dialog opens. The lesson simply receives the chosen answer
    // as the result of its page.
    int32_t run(std::string_view runner, void* /*record*/, RealRunner /*real*/) override {
        runners.emplace_back(runner);
        // These settings are copied during the call because the lesson is expected to put them
        // back before it returns. Read afterwards, they would show only the restored values.
        fortranish = _fortranish;
        reSimplify = _autoReSimplify;
        recalc = _curSettings->immediateRecalc;
        return answer;
    }
    int32_t answer;
    std::vector<std::string> runners;
    // These starting values equal those of a lesson without overrides, so they alone cannot show
    // that a page ran; the test compares runners for that.
    bool fortranish = false;
    bool reSimplify = true;
    uint8_t recalc = 0;

private:
    // Declared last, so the members that run() writes to are built before this object is installed
    // and outlive the installation.
    ScopedSeam<DialogRunnerProvider> installed{*this};
};

// A key is always queued, so a pause ends at its first look; counts the looks.
class KeyQueued final : public KeyEventSource {
public:
    // Returns an optional that holds false, not an empty one: there is a key, but it is not
    // Escape.
    std::optional<bool> takeEscape() override {
        ++looks;
        return false;
    }
    bool pressPending() override { return true; }
    int32_t looks = 0;

private:
    ScopedSeam<KeyEventSource> installed{*this};
};

class OnePageLessons : public test::NotebookFixture {
protected:
    // Each setting starts at the opposite of its override, so both a missing override and a
    // missing restoration change a checked value.
    void SetUp() override {
        notebook->settings.immediateRecalc = 0;
        _fortranish = false;
        _autoReSimplify = true;
    }
};

TEST_F(OnePageLessons, EachRunsItsPageWithItsOverridesAndPausesOnlyWhereItShould) {
    const struct {
        int32_t (*lesson)();
        const char* runner;
        // One flag covers three settings: true expects _fortranish on, _autoReSimplify off and
        // immediateRecalc at 1 while the page is up.
        bool overrides;
        bool pauses;
    } cases[] = {
        {&LessonR11, "RunR11Dialog", true, false},  {&LessonR21, "RunR21Dialog", true, false},
        {&LessonR31, "RunR31Dialog", true, false},  {&LessonR41, "RunR41Dialog", true, false},
        {&LessonR51, "RunR51Dialog", true, false},  {&LessonH101, "RunH101Dialog", false, true},
        {&LessonZ71, "RunZ71Dialog", false, false},
    };
    for (const auto& c : cases) {
        for (const int32_t answer : {1, 0}) {
            SCOPED_TRACE(std::string(c.runner) + (answer == 1 ? " go on" : " stop"));
            PageAnswers pages(answer);
            KeyQueued keys;
            EXPECT_EQ(c.lesson(), answer);
            // The whole list is compared, so a second page or a repeated one fails as well as a
            // wrong one.
            EXPECT_EQ(pages.runners, std::vector<std::string>{c.runner});
            EXPECT_EQ(pages.fortranish, c.overrides);
            EXPECT_EQ(pages.reSimplify, !c.overrides);
            EXPECT_EQ(pages.recalc, c.overrides ? 1 : 0);
            // A stopped page runs no later step.
            EXPECT_EQ(keys.looks > 0, c.pauses && answer == 1);
            // The settings must be back after either answer, including when the page was stopped.
            EXPECT_FALSE(_fortranish);
            EXPECT_TRUE(_autoReSimplify);
            EXPECT_EQ(notebook->settings.immediateRecalc, 0);
        }
    }
}

TEST(HelpItems, EachOpensItsTopicInTheBrowser) {
    const struct {
        const char* callback;
        const char* topic;
    } cases[] = {
        {"Help__i1CB", "userslib"}, {"Help__i3CB", "checkupdate"}, {"Help__i4CB", "purchaseinfo"},
        {"Web1__i1CB", "support"},  {"Web1__i2CB", "userslib"},    {"Web1__i3CB", "training"},
        {"Web1__i4CB", "faq"},      {"Web2__i1CB", "teacher"},     {"Web2__i2CB", "students"},
        {"Web2__i3CB", "gallery"},  {"Web2__i4CB", "quicktour"},   {"Web2__i6CB", "download"},
    };
    test::TempFolder prefs{"qv-prefs"};
    const std::string saved = xAppResources().preferencesDirectory;
    xAppResources().preferencesDirectory = prefs.path();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.callback);
        UidProcedure procedure = nullptr;
        // The procedure is looked up by its name in the callback table, so a wrong or absent
        // binding fails here too. The scan does not stop at a match; a later entry of the same
        // name would win.
        for (const UidCallbackEntry& entry : xUidCallbackTable()) {
            if (std::string_view(entry.name) == c.callback) {
                procedure = entry.procedure;
            }
        }
        ASSERT_NE(procedure, nullptr);
        // Made inside the loop, so the recorded start belongs to this item and not to an earlier
        // one.
        test::DescendantReaper reaper;
        test::StubBrowsers browsers({"x-www-browser"});
        reinterpret_cast<void (*)(_WidgetRec*, void*, void*)>(procedure)(nullptr, nullptr, nullptr);
        // The browser runs as a process of its own, so its recorded arguments are read only after
        // the descendants have ended.
        ASSERT_TRUE(reaper.waitForAll().allEnded);
        const auto start = browsers.startOf("x-www-browser");
        ASSERT_TRUE(start.has_value());
        // The closing ampersand makes the whole value count: "type=faq&" is not found in an
        // address holding "type=faqs&".
        EXPECT_NE(start->firstArgument.find(std::string("type=") + c.topic + "&"),
                  std::string::npos)
            << start->firstArgument;
    }
    xAppResources().preferencesDirectory = saved;
}

} // namespace
} // namespace qv
