// The lesson pages as the interface description makes them: every page's dialog, labels,
// buttons, user items and pictures present with their types, the go-on and stop buttons'
// results, and the picture items drawing their own pictures from their own slots.

#include "lessons/lesson_pages.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "framework/graph_port.h"
#include "gen/lesson_pages_gen.h"
#include "gen/lesson_rids.h"
#include "gen/rids.h"
#include "menus/callback_table.h"
#include "x11/dialog.h"
#include "x11/dialog_item.h"
#include "x11/resources.h"

namespace qv {
namespace {

// Looks a page up by name. An unknown name is reported as a failure and answered with an empty
// page, which is static so that the returned reference stays valid after the call.
const LessonPage& Page(std::string_view name) {
    const LessonPage* page = xLessonPage(name);
    EXPECT_NE(page, nullptr) << name;
    static const LessonPage none{};
    return page != nullptr ? *page : none;
}

// A missing record or a record without a name gives an empty string, so a comparison fails with a
// readable message where building a string from null would be undefined.
std::string ResName(int32_t rid) {
    const ResRecord* record = xResTableEntry(rid);
    return record != nullptr && record->name != nullptr ? record->name : "";
}

// The type sits in bits 16 to 23 of a rid: 0x110037 shifted right by 16 gives 0x11, and the low 16
// bits drop out.
int32_t ResType(int32_t rid) {
    return (rid >> 16) & 0xFF;
}

// The item's number in its page's item list, read from its name ("A22dlgItem_5_..." -> 5).
int32_t ItemNumber(const std::string& name) {
    // The 8 added below is the length of "dlgItem_". std::stoi stops at the first character that
    // is no digit, so "A22dlgItem_3_5022acf4" gives 3; a name without the marker, such as
    // "A22okbutton", gives -1.
    const size_t at = name.find("dlgItem_");
    return at == std::string::npos ? -1 : std::stoi(name.substr(at + 8));
}

// Pins the totals, so adding or removing a page or slot means changing these numbers. With 145
// pages and 141 stop buttons, four pages have none: R21, R31, R41 and R51, as the R41 test checks.
TEST(LessonPages, TheCatalogueHasItsPagesItemsAndStopButtons) {
    int32_t pictures = 0;
    int32_t expressions = 0;
    int32_t stops = 0;
    for (const LessonPage& page : xLessonPages()) {
        stops += page.stopRid != 0 ? 1 : 0;
        // Any slot that is not a picture is counted as an expression.
        for (const LessonSlot& slot : page.slots) {
            (slot.kind == LessonItemKind::PICTURE ? pictures : expressions) += 1;
        }
    }
    EXPECT_EQ(xLessonPages().size(), 145U);
    EXPECT_EQ(pictures, 566);
    EXPECT_EQ(expressions, 14);
    EXPECT_EQ(stops, 141);
}

// The fixed rids anchor the sequence, and the loop below checks the steps between them. From A11
// at 0x110037 to H101 at 0x1100c6 there are 144 consecutive rids; Z71 makes the 145th page.
TEST(LessonPages, DialogsHaveTheirRidsInLessonOrder) {
    const struct {
        const char* page;
        int32_t rid;
    } cases[] = {{"A11", 0x110037}, {"A21", 0x11003d}, {"B11", 0x110055},  {"E11", 0x110083},
                 {"G51", 0x1100bd}, {"R11", 0x1100c1}, {"H101", 0x1100c6}, {"Z71", 0x1100d4}};
    for (const auto& c : cases) {
        EXPECT_EQ(Page(c.page).dialogRid, c.rid) << c.page;
        EXPECT_EQ(ResName(c.rid), std::string(c.page) + "Dialog");
    }
    // Each block starts where the one before ends; only Z71 stands apart.
    const auto pages = xLessonPages();
    // The loop starts at the second page, which has a predecessor, and leaves out the last one,
    // Z71. Writing i + 1 < size avoids the unsigned wrap that size - 1 would give for an empty
    // list.
    for (size_t i = 1; i + 1 < pages.size(); ++i) {
        EXPECT_EQ(pages[i].dialogRid, pages[i - 1].dialogRid + 1) << pages[i].name;
    }
}

TEST(LessonPages, A22HasItsLabelsStopButtonAndSlots) {
    const LessonPage& page = Page("A22");
    ASSERT_EQ(page.labels.size(), 2U);
    EXPECT_EQ(ItemNumber(ResName(page.labels[0])), 1);
    EXPECT_EQ(ItemNumber(ResName(page.labels[1])), 4);
    EXPECT_EQ(ResName(page.stopRid), "A22dlgItem_3_5022acf4");
    EXPECT_EQ(ResName(page.okRid), "A22okbutton");
    const char* const pictures[] = {"A222PictOEImage",   "A221PictOEImage",  "TheKeyboardOEImage",
                                    "KeyboardS9OEImage", "KeyboardNOEImage", "KeyboardSOEImage",
                                    "KeyboardIOEImage"};
    // Must hold before the loop, which uses the slot index to read the seven expected names.
    ASSERT_EQ(page.slots.size(), 7U);
    for (size_t i = 0; i < page.slots.size(); ++i) {
        // Items 1, 3 and 4 are labels and the stop button, so slot 0 is item 5 and slot 6 is item
        // 11.
        EXPECT_EQ(ItemNumber(ResName(page.slots[i].itemRid)), static_cast<int32_t>(i) + 5);
        EXPECT_STREQ(page.slots[i].picture, pictures[i]);
    }
}

TEST(LessonPages, R41HasFortyFiveSlotsAndNoStopButton) {
    const LessonPage& page = Page("R41");
    EXPECT_EQ(page.slots.size(), 45U);
    EXPECT_EQ(page.stopRid, 0);
    // One picture may fill several slots of a page: four of the 45 here show the same one. The
    // names are C strings, so strcmp compares their text and not their addresses.
    EXPECT_EQ(std::count_if(page.slots.begin(), page.slots.end(),
                            [](const LessonSlot& s) {
                                return std::strcmp(s.picture, "KeyboardTOEImage") == 0;
                            }),
              4);
    // The R pages' items carry no tag.
    EXPECT_EQ(ResName(page.slots[0].itemRid), "R41dlgItem_4");
    for (const char* name : {"R21", "R31", "R51"}) {
        EXPECT_EQ(Page(name).stopRid, 0) << name;
    }
}

// Expression items share the slot list with the pictures, so their index matters: in G32 the
// expression is slot 5, after five others. They are named after the page plus "myExpr" and carry
// no item number.
TEST(LessonPages, ExpressionItemsTakeTheirPlaceInSlotOrder) {
    const struct {
        const char* page;
        size_t slot;
    } cases[] = {{"G32", 5}, {"G33", 0}, {"G43", 1}, {"G52", 2}, {"C21", 0}};
    for (const auto& c : cases) {
        const LessonPage& page = Page(c.page);
        ASSERT_LT(c.slot, page.slots.size()) << c.page;
        EXPECT_EQ(page.slots[c.slot].kind, LessonItemKind::EXPRESSION) << c.page;
        EXPECT_EQ(ResName(page.slots[c.slot].itemRid), std::string(c.page) + "myExpr");
    }
    EXPECT_EQ(ResName(Page("D34").slots[0].itemRid), "D34image");
}

// Every dialog, item and callback the catalogue names is present with its type.
TEST(LessonPages, EveryPageItemAndCallbackIsPresentWithItsType) {
    // The names are gathered once, so each button's callback can be looked up without scanning the
    // table again.
    std::set<std::string> callbacks;
    for (const UidCallbackEntry& entry : xUidCallbackTable()) {
        callbacks.insert(entry.name);
    }
    for (const LessonPage& page : xLessonPages()) {
        SCOPED_TRACE(page.name);
        EXPECT_EQ(ResType(page.dialogRid), RT_Dialog);
        for (const int32_t label : page.labels) {
            EXPECT_EQ(ResType(label), RT_Label);
            // Searching backwards from position 0 can match only at the start, so this tests that
            // the label's name begins with the page's name.
            EXPECT_EQ(ResName(label).rfind(page.name, 0), 0U);
        }
        EXPECT_EQ(ResType(page.okRid), RT_Button);
        // A button's callback is found by name alone: "A22okbutton" needs an entry
        // "A22okbuttonCB". Renaming one without the other breaks the pair.
        EXPECT_TRUE(callbacks.contains(ResName(page.okRid) + "CB"));
        // A stopRid of 0 means that the page has no stop button.
        if (page.stopRid != 0) {
            EXPECT_EQ(ResType(page.stopRid), RT_Button);
            EXPECT_TRUE(callbacks.contains(ResName(page.stopRid) + "CB"));
        }
        for (const LessonSlot& slot : page.slots) {
            // The type is settled first, because a user item keeps a handler in extra where a
            // picture keeps an image.
            ASSERT_EQ(ResType(slot.itemRid), RT_UserItem);
            const ResRecord* item = xResTableEntry(slot.itemRid);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->extra.handler, slot.kind == LessonItemKind::PICTURE
                                               ? &LessonPictureHandler
                                               : &LessonExprItemHandler);
            // Expression slots may have no picture to check. A picture slot left at 0 is passed
            // over here too, and is caught by the next test.
            if (slot.pictureRid == 0) {
                continue;
            }
            EXPECT_EQ(ResName(slot.pictureRid), slot.picture);
            const ResRecord* picture = xResTableEntry(slot.pictureRid);
            ASSERT_NE(picture, nullptr);
            ASSERT_NE(picture->extra.image, nullptr) << slot.picture;
            EXPECT_GT(picture->extra.image->width, 0);
            // Only the three graph-control icons are monochrome.
            const bool mono = std::string_view(slot.picture).ends_with("16OEImage");
            EXPECT_EQ(ResType(slot.pictureRid), mono ? RT_MImage : RT_CImage) << slot.picture;
        }
    }
}

// Every picture a page shows is one of the image table's.
TEST(LessonPages, EveryPictureIsInTheImageTable) {
    // Sets fold repeats together: the 566 picture slots use 163 different names.
    std::set<std::string> shown;
    std::set<std::string> missing;
    for (const LessonPage& page : xLessonPages()) {
        for (const LessonSlot& slot : page.slots) {
            if (slot.kind == LessonItemKind::PICTURE) {
                shown.insert(slot.picture);
                if (slot.pictureRid == 0) {
                    missing.insert(slot.picture);
                }
            }
        }
    }
    EXPECT_EQ(shown.size(), 163U);
    // Comparing with an empty set, rather than checking for emptiness, makes a failure print the
    // missing names.
    EXPECT_EQ(missing, std::set<std::string>{});
}

// Go on sets 1 and stop 0, on every page, as the callbacks of the interface file.
TEST(LessonPages, GoOnButtonsSetOneAndStopButtonsZero) {
    // Finds a callback by name and casts it to the three-argument form it is called with. An
    // unknown name is recorded as a failure and gives null, so the caller skips that button and
    // goes on with the other pages.
    const auto callback = [](const std::string& name) {
        for (const UidCallbackEntry& entry : xUidCallbackTable()) {
            if (name == entry.name) {
                return reinterpret_cast<void (*)(_WidgetRec*, void*, void*)>(entry.procedure);
            }
        }
        ADD_FAILURE() << name;
        // The cast gives both return statements the same type, which the lambda's deduced return
        // type requires.
        return static_cast<void (*)(_WidgetRec*, void*, void*)>(nullptr);
    };
    for (const LessonPage& page : xLessonPages()) {
        SCOPED_TRACE(page.name);
        // Reset for each page, so that the 1 expected below must come from this page's button. The
        // stop button needs no reset, since it has to turn that 1 into 0.
        _dialogResult = DIALOG_RUNNING;
        if (auto* go = callback(ResName(page.okRid) + "CB")) {
            go(nullptr, nullptr, nullptr);
            EXPECT_EQ(_dialogResult, 1);
        }
        if (page.stopRid != 0) {
            if (auto* stop = callback(ResName(page.stopRid) + "CB")) {
                stop(nullptr, nullptr, nullptr);
                EXPECT_EQ(_dialogResult, 0);
            }
        }
    }
    // The result is a global, so the last button's value is not left behind for later tests.
    _dialogResult = DIALOG_RUNNING;
}

// A picture item's port that keeps the pictures drawn into it.
class PictureSink final : public oDlgWidget {
public:
    // Only the rid is kept; the zone, colours and mode are not checked by these tests.
    void drawImage(int32_t rid, const oZone& /*zone*/, const oColor* /*fore*/,
                   const oColor* /*back*/, TransferMode /*mode*/) override {
        drawn.push_back(rid);
    }
    std::vector<int32_t> drawn;
};

// R41 draws one picture from each of its 45 slots, the repeated ones each in its own item.
TEST(LessonPages, EachPictureItemDrawsItsPictureIntoItsOwnSlot) {
    const LessonPage& page = Page("R41");
    // Sized once and never grown, so the addresses stored in the record stay valid.
    std::vector<PictureSink> sinks(page.slots.size());
    LessonPageRecord record;
    for (size_t i = 0; i < sinks.size(); ++i) {
        record.slots.at(i) = &sinks[i];
    }
    // The handlers are given only an item rid and a message, so they reach the record and its
    // ports through the dialog data set here.
    const DialogDataScope scope(&record, page.dialogRid);
    for (const LessonSlot& slot : page.slots) {
        // The hit comes first and must draw nothing: a handler that drew on both messages would
        // leave two entries in its sink.
        xCallItemHandler(slot.itemRid, ItemHit);
        xCallItemHandler(slot.itemRid, ItemDraw);
    }
    for (size_t i = 0; i < sinks.size(); ++i) {
        ASSERT_NE(page.slots[i].pictureRid, 0) << page.slots[i].picture;
        // The whole list is compared, so the picture must be the right one and drawn exactly once.
        // Separate sinks tell apart the slots that share a picture.
        EXPECT_EQ(sinks[i].drawn, std::vector<int32_t>{page.slots[i].pictureRid}) << i;
    }
}

// A page's items draw only while that page's record is the running one.
TEST(LessonPages, AnItemOfAnotherPageDrawsNothing) {
    const LessonPage& page = Page("H101");
    PictureSink sink;
    LessonPageRecord record;
    // The port is in place for both halves of the test, so the first draw is held back by the page
    // and not by an empty slot.
    record.slots.at(1) = &sink;
    {
        // The record is bound to A11 while the item belongs to H101. The inner block ends this
        // binding before the page's own is made.
        const DialogDataScope other(&record, Page("A11").dialogRid);
        xCallItemHandler(page.slots[1].itemRid, ItemDraw);
    }
    EXPECT_TRUE(sink.drawn.empty());
    // The same item and record now draw, which shows that the empty sink above was no accident of
    // the setup.
    const DialogDataScope own(&record, page.dialogRid);
    xCallItemHandler(page.slots[1].itemRid, ItemDraw);
    EXPECT_EQ(sink.drawn, std::vector<int32_t>{rid_TheKeyboardOEImage});
}

} // namespace
} // namespace qv
