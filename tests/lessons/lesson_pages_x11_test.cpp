// The lesson pages from the interface file, run on the screen: every page opens, its go-on
// button ends it with 1 and its stop button with 0, its user items get their ports and are
// drawn, and a page shown again keeps its ports. Screenshots go to test-output/.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>

#include "dispatch/dispatch.h"
#include "dispatch/file_commands.h"
#include "gen/lesson_pages_gen.h"
#include "gen/rids.h"
#include "lessons/lesson_pages.h"
#include "support/dialog_steps.h"
#include "support/window_fixture.h"
#include "x11/dialog.h"
#include "x11/dialog_item.h"
#include "x11/resources.h"

namespace qv {
namespace {

using test::Screenshot;
using test::Settle;

// ItemDraw messages per user item, counted around the pages' own handlers.
std::map<int32_t, int32_t>& Draws() {
    static std::map<int32_t, int32_t> draws;
    return draws;
}
void CountingPictureHandler(int32_t message) {
    Draws()[xHandledItemRid()] += message == ItemDraw ? 1 : 0;
    LessonPictureHandler(message);
}
void CountingExprHandler(int32_t message) {
    Draws()[xHandledItemRid()] += message == ItemDraw ? 1 : 0;
    LessonExprItemHandler(message);
}

// Puts the counting handlers in the user items' records for the test's length.
class CountDraws {
public:
    CountDraws() {
        Draws().clear();
        for (const LessonPage& page : xLessonPages()) {
            for (const LessonSlot& slot : page.slots) {
                ResRecord* record = xResTableEntry(slot.itemRid);
                saved.emplace_back(record, record->extra.handler);
                record->extra.handler = slot.kind == LessonItemKind::PICTURE
                                            ? &CountingPictureHandler
                                            : &CountingExprHandler;
            }
        }
    }
    ~CountDraws() {
        for (auto& [record, handler] : saved) {
            record->extra.handler = handler;
        }
    }
    CountDraws(const CountDraws&) = delete;
    CountDraws& operator=(const CountDraws&) = delete;
    CountDraws(CountDraws&&) = delete;
    CountDraws& operator=(CountDraws&&) = delete;

private:
    std::vector<std::pair<ResRecord*, ItemHandler>> saved;
};

class LessonPagesX11 : public test::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        DoCommand(CMD_FILE_NEW);
        Settle();
    }
    void TearDown() override {
        (void)test::EndSteps();
        WindowFixture::TearDown();
    }
};

// The page shown and answered by pressing `button`; the page's result.
int32_t ShowAndPress(const LessonPage& page, int32_t button, LessonPageRecord& record,
                     const std::string& screenshot = "") {
    test::WhenShown(
        page.dialogRid,
        [button, screenshot](_WidgetRec* /*dialog*/) {
            if (!screenshot.empty()) {
                Screenshot(screenshot);
            }
            test::PressButton(button);
        },
        screenshot.empty() ? 250 : 500);
    void* const outer = _dialogData;
    const int32_t result = ShowLessonPage(page, record);
    EXPECT_TRUE(test::EndSteps()) << page.name;
    // The page's record is the running one only while the page is up.
    EXPECT_EQ(_dialogData, outer) << page.name;
    return result;
}

TEST_F(LessonPagesX11, EveryPageEndsByItsButtonsAndDrawsEveryUserItem) {
    const CountDraws counting;
    const std::map<std::string, std::string> shots = {
        {"A22", "lesson-A22.png"},
        {"B12", "lesson-B12.png"},
        {"G32", "lesson-G32.png"},
        {"R41", "lesson-R41.png"},
        {"H101", "lesson-H101.png"},
        {"Z71", "lesson-Z71.png"},
        // Pages that show a step as its states side by side, to be read left to right.
        {"A11", "lesson-A11.png"},
        {"A12", "lesson-A12.png"},
        {"D12", "lesson-D12.png"},
        {"D14", "lesson-D14.png"},
        {"D23", "lesson-D23.png"},
        {"D33", "lesson-D33.png"},
        {"D35", "lesson-D35.png"}};
    for (const LessonPage& page : xLessonPages()) {
        SCOPED_TRACE(page.name);
        LessonPageRecord first;
        if (page.stopRid != 0) {
            EXPECT_EQ(ShowAndPress(page, page.stopRid, first), 0);
        }
        LessonPageRecord again;
        const auto shot = shots.find(page.name);
        EXPECT_EQ(ShowAndPress(page, page.okRid, again, shot != shots.end() ? shot->second : ""),
                  1);
        for (size_t i = 0; i < LESSON_SLOTS_MAX; ++i) {
            if (i >= page.slots.size()) {
                EXPECT_EQ(again.slots.at(i), nullptr) << "slot " << i;
                continue;
            }
            EXPECT_NE(again.slots.at(i), nullptr) << "slot " << i;
            if (page.stopRid != 0) {
                EXPECT_EQ(again.slots.at(i), first.slots.at(i)) << "slot " << i;
            }
        }
    }
    int32_t drawn = 0;
    for (const LessonPage& page : xLessonPages()) {
        for (const LessonSlot& slot : page.slots) {
            EXPECT_GE(Draws()[slot.itemRid], 1) << page.name << " " << slot.itemRid;
            drawn += Draws()[slot.itemRid] >= 1 ? 1 : 0;
        }
    }
    EXPECT_EQ(drawn, 566 + 14);
}

// The named runner goes through the runner seam and runs its own page.
TEST_F(LessonPagesX11, NamedRunnersRunTheirPages) {
    const LessonPage* page = xLessonPage("A11");
    ASSERT_NE(page, nullptr);
    test::WhenShown(page->dialogRid, [page](_WidgetRec*) { test::PressButton(page->okRid); });
    LessonPageRecord record;
    EXPECT_EQ(RunA11Dialog(record), 1);
    ASSERT_TRUE(test::EndSteps());
    EXPECT_NE(record.slots.at(0), nullptr);

    // Closed by other means than its buttons, a page answers 0.
    const LessonPage* r51 = xLessonPage("R51");
    ASSERT_NE(r51, nullptr);
    test::WhenShown(r51->dialogRid, [](_WidgetRec*) {
        if (_WidgetRec* other = xOpenDialog(rid_AboutDialog)) {
            XtUnmanageChild(other);
        }
    });
    LessonPageRecord none;
    EXPECT_EQ(RunR51Dialog(none), 0);
    (void)test::EndSteps();
    EXPECT_EQ(none.slots.at(0), nullptr);
}

} // namespace
} // namespace qv
