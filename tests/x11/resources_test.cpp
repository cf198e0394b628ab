/*
 * Checks the program's resource tables against fixed counts, numbers, names and values. A rid
 * holds the type in its high 16 bits and the index in the low ones; several types share one table,
 * whose slot 0 is a header carrying the record count. Most tests loop over a list of expectations,
 * look each rid up and compare the record or the data bound to it. The last ones read the compiled
 * English texts and the lookups that return them.
 */
#include "x11/resources.h"

#include <climits>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "base/error_stack.h"
#include "gen/rids.h"
#include "support/assertion_expectations.h"
#include "support/compiled_texts.h"
#include "support/recording_port.h"
#include "x11/alert_dialogs.h"

namespace qv {
namespace {

struct TableCount {
    const char* name;
    int32_t type;
    int32_t count;
};

// Types that share a table report the size of the whole table: RT_MImage and RT_CImage both give
// 717, although neither type has that many records of its own.
constexpr TableCount TABLE_COUNTS[] = {
    {"strings", RT_String, 866}, {"items", RT_Label, 2515},         {"items by type 7", 7, 2515},
    {"images", RT_MImage, 717},  {"colour images", RT_CImage, 717}, {"popups", RT_Popup, 456},
    {"menus", RT_MenuItem, 635}, {"dialogs", RT_Dialog, 229},
};

TEST(ResourceTables, HoldTheirCounts) {
    for (const TableCount& c : TABLE_COUNTS) {
        SCOPED_TRACE(c.name);
        ResRecord* table = xResTable(c.type);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table[0].type, c.count);
    }
}

struct TypeCount {
    const char* name;
    int32_t type;
    int32_t count;
};

// Counts of single types, which must add up to their shared table above: 116 mono and 601 colour
// images make 717, and 49 popup menus and 407 entries make 456. Adding a record therefore means
// changing a row in both lists.
constexpr TypeCount TYPE_COUNTS[] = {
    {"labels", RT_Label, 744},
    {"edit texts", RT_EText, 37},
    {"buttons", RT_Button, 449},
    {"check boxes", RT_CheckB, 34},
    {"radio buttons", RT_RadioB, 20},
    {"user items", RT_UserItem, 1089},
    {"lists", RT_List, 33},
    {"option menus", RT_OptionMenu, 18},
    {"option items", RT_OptionItem, 91},
    {"mono images", RT_MImage, 116},
    {"colour images", RT_CImage, 601},
    {"popup menus", RT_Popup, 49},
    {"popup entries", RT_PopupItem, 407},
    {"menu bars", RT_MenuBar, 3},
    {"pulldowns", RT_Pulldown, 85},
    {"cascades", RT_Cascade, 85},
    {"menu items", RT_MenuItem, 462},
    {"dialogs", RT_Dialog, 229},
};

// Tells the types in a shared table apart by the type stored in each record, not by the one used
// to fetch the table.
TEST(ResourceTables, HoldTheRecordsOfEachType) {
    for (const TypeCount& c : TYPE_COUNTS) {
        SCOPED_TRACE(c.name);
        ResRecord* table = xResTable(c.type);
        int32_t count = 0;
        // Records run from 1 up to and including the count, because slot 0 is the header.
        for (int32_t i = 1; i <= table[0].type; ++i) {
            count += table[i].type == c.type ? 1 : 0;
        }
        EXPECT_EQ(count, c.count);
    }
}

// The index counts through the whole shared table, not within a type: IndependenceMenu is 0xB0022
// and its first entry 0xC0023, the next slot under another type. Inserting a record would shift
// the rids after it. Decimal rids split the same way: 66069 is 0x10215, string 533.
struct Pinned {
    const char* name;
    int32_t rid;
    int32_t type;
};

// Rids the program quotes as numbers; each must reach the record of that name and type.
constexpr Pinned PINNED[] = {
    {"xStandByString", 0x10001, RT_String},
    {"xBrowserStartingString", 0x10002, RT_String},
    {"LanguageCodeString", 66069, RT_String},
    {"VersionString", 66105, RT_String},
    {"WanaBuyString", 66107, RT_String},
    {"oUserInterruptError", 66117, RT_String},
    {"PasswordNotOKError", 66387, RT_String},
    {"xReplaceFileFilename", 0x20005, RT_Label},
    {"xErrorMessage", 0x20010, RT_Label},
    {"xInfoMessage", 0x20013, RT_Label},
    {"WebSurfMessage", 0x2002D, RT_Label},
    {"AboutVersion", 0x209A1, RT_Label},
    {"xErrorGraphic", 0x9000F, RT_UserItem},
    {"xInfoGraphic", 0x90012, RT_UserItem},
    {"ClassMenu", 0xB0012, RT_Popup},
    {"IndependenceMenu", 0xB0022, RT_Popup},
    {"IndependenceEachOther", 0xC0023, RT_PopupItem},
    {"IndependenceAllVariables", 0xC0024, RT_PopupItem},
    {"BehaviorMenu", 0xB00E6, RT_Popup},
    {"BehaviorNormal", 0xC00E7, RT_PopupItem},
    {"CtxTextEdit3Menu", 0xB0158, RT_Popup},
    {"CtxCommentMenu", 0xB01A2, RT_Popup},
    {"WindowsMenu_pd", 983141, RT_Pulldown},
    {"QuorvaneCtxMenu", 0x100246, RT_MenuBar},
    {"WendrakeCtxMenu", 0x100251, RT_MenuBar},
    {"xReplaceFileDialog", 0x110001, RT_Dialog},
    {"xErrorDialog", 0x110003, RT_Dialog},
    {"xInfoDialog", 0x110004, RT_Dialog},
    {"TaylorDialog", 0x110015, RT_Dialog},
    {"GraphVar6Dialog", 0x110036, RT_Dialog},
    {"A11Dialog", 0x110037, RT_Dialog},
    {"ChangeLanguageDialog", 0x1100e5, RT_Dialog},
    {"SplashOEImage", 0x150001, RT_CImage},
    {"HeaderBarLeft2OEImage", 0x15003E, RT_CImage},
    {"HeaderBarRight2OEImage", 0x150244, RT_CImage},
};

TEST(ResourceTables, KeepQuotedRids) {
    for (const Pinned& c : PINNED) {
        SCOPED_TRACE(c.name);
        ResRecord* record = xResTableEntry(c.rid);
        // Stops the test here, since the checks below read through the pointer.
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->type, c.type);
        ASSERT_NE(record->name, nullptr);
        EXPECT_STREQ(record->name, c.name);
    }
}

// An error code is also the rid of its message string, so the two separately declared sets of
// constants have to stay equal.
TEST(ResourceTables, ErrorCodesNameTheirStrings) {
    EXPECT_EQ(rid_oFileNotFoundError, oFileNotFoundError);
    EXPECT_EQ(rid_oBadEncodingError, oBadEncodingError);
    EXPECT_EQ(rid_BadBGColorAttributeError, BadBGColorAttributeError);
    EXPECT_EQ(rid_NeedToSelectFirstError, NeedToSelectFirstError);
}

struct BadRid {
    const char* name;
    int32_t rid;
};

// The string table has 866 records, so 0x10363, index 867, is the first one past its end. Index 0
// would hit the header, which is no record.
constexpr BadRid BAD_RIDS[] = {
    {"index 0", 0x10000},
    {"index past the strings", 0x10363},
    {"type 20 has no table", 0x140001},
    {"type 22", 0x160001},
};

TEST(ResourceTables, ReportBadRidsAndYieldNoRecord) {
    for (const BadRid& c : BAD_RIDS) {
        SCOPED_TRACE(c.name);
        // Has to be set before the lookup, which logs an assertion as well as returning null.
        test::expectAssertion("0");
        EXPECT_EQ(xResTableEntry(c.rid), nullptr);
        EXPECT_FALSE(xIsValidRid(c.rid));
    }
}

TEST(ResourceTables, AcceptTheLastRecordOfATable) {
    EXPECT_TRUE(xIsValidRid(0x10353));
    EXPECT_NE(xResTableEntry(0x10353), nullptr);
    // 0xe5 is 229, the number of dialogs, so this is the last valid index and 0xe6 the first
    // invalid one. No assertion is expected for asking about it.
    EXPECT_TRUE(xIsValidRid(0x1100e5));
    EXPECT_FALSE(xIsValidRid(0x1100e6));
}

// The value an entry stands for, read from its menu's value table as the popup fields do.
int32_t valueOf(int32_t menu, int32_t entry) {
    // The table starts with the number of pairs; pairs begin at slot 2, value first and entry rid
    // second. Pair 0 is in slots 2 and 3, pair 1 in slots 4 and 5. The menu must be a valid popup
    // rid, as the record is used unchecked.
    const int32_t* tab = xResTableEntry(menu)->extra.popupTab;
    for (int32_t i = 0; i < tab[0]; ++i) {
        if (tab[2 + 2 * i + 1] == entry) {
            return tab[2 + 2 * i];
        }
    }
    // Marks an entry that is not in this menu. It cannot be -1, which is a real value in the
    // colour menu.
    return INT32_MIN;
}

struct PopupValue {
    const char* name;
    int32_t menu;
    int32_t entry;
    int32_t value;
};

// Values are not positions in the menu: the last symbol stands for 53 while the natural logarithm
// stands for 307. The final row asks one menu for another's entry and so expects the not-found
// answer.
const PopupValue POPUP_VALUES[] = {
    {"independent of each other", rid_IndependenceMenu, rid_IndependenceEachOther, 1},
    {"independent of all", rid_IndependenceMenu, rid_IndependenceAllVariables, 2},
    {"normal name", rid_BehaviorMenu, rid_BehaviorNormal, 0},
    {"natural logarithm", rid_BehaviorMenu, rid_BehaviorLn, 307},
    {"Airy Bi, the last symbol", rid_BehaviorMenu, rid_BehaviorAiryBi, 53},
    {"blue", rid_ColorMenu, rid_ColorBlue, 0x0000FF},
    {"other colour asks", rid_ColorMenu, rid_ColorOther, -1},
    {"triangles", rid_MarkerTypeMenu, rid_MarkerTypeTriangles, 4},
    {"solid squares", rid_MarkerTypeMenu, rid_MarkerTypeSolidSquares, 21},
    {"function class", rid_ClassMenu, rid_ClassFunction, 5},
    {"transform rule", rid_RuleMenu, rid_RuleTransform, 3},
    {"largest field arrows", rid_FieldSizeMenu, rid_FieldSizeLargest, 5},
    {"centred tag", rid_TagAlignmentMenu, rid_TagAlignmentCenter, 22},
    {"an entry of another menu", rid_ColorMenu, rid_MarkerTypeSpots, INT32_MIN},
};

TEST(ResourceTables, PopupMenusCarryTheirValueTables) {
    for (const PopupValue& c : POPUP_VALUES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(valueOf(c.menu, c.entry), c.value);
    }
    // Slot 0 counts pairs, not array slots, so 72 pairs fill slots 2 to 145.
    EXPECT_EQ(xResTableEntry(rid_BehaviorMenu)->extra.popupTab[0], 72);
    EXPECT_EQ(xResTableEntry(rid_ColorMenu)->extra.popupTab[0], 17);
}

struct ImageSize {
    const char* name;
    int32_t rid;
    int32_t width;
    int32_t height;
};

constexpr ImageSize IMAGE_SIZES[] = {
    {"splash picture", 0x150001, 500, 258},
    {"program icon", 0x150177, 48, 48},
};

TEST(ResourceTables, ImagesKnowTheirSizes) {
    for (const ImageSize& c : IMAGE_SIZES) {
        SCOPED_TRACE(c.name);
        int32_t width = 0;
        int32_t height = 0;
        ASSERT_TRUE(xResImageSize(c.rid, width, height));
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
    // Starting from -1 shows whether a refused call wrote to its output, which a start from 0
    // might hide.
    int32_t width = -1;
    int32_t height = -1;
    test::expectAssertion("image size: bad res image type");
    EXPECT_FALSE(xResImageSize(rid_xErrorDialog, width, height));
    EXPECT_EQ(width, -1);
}

TEST(ResourceTables, AnImageIsDrawnOverThePortsBoundsInTheDefaultColours) {
    // Much smaller than the 500 by 258 picture, so the recorded zone 0,0,40,30 can only come from
    // the port's bounds and not from the image's size.
    test::RecordingPort port(40, 30);
    xDrawImageRes(port, rid_SplashOEImage);
    ASSERT_EQ(port.lines().size(), 1U);
    EXPECT_EQ(port.lines()[0], "drawImage(" + std::to_string(rid_SplashOEImage) +
                                   ", {0,0,40,30,0,0}, rgba(0,0,0,255), rgba(255,255,255,255), "
                                   "copy)");
}

TEST(ResourceTables, BindImageSizesAndHandlers) {
    // Which member of extra to read depends on the record's type: image for a picture, handler for
    // a user item, popupTab for a popup menu.
    const ResRecord* splash = xResTableEntry(rid_SplashOEImage);
    ASSERT_NE(splash->extra.image, nullptr);
    EXPECT_EQ(splash->extra.image->width, 500);
    EXPECT_EQ(splash->extra.image->height, 258);
    EXPECT_EQ(splash->extra.image->x, 0);
    EXPECT_EQ(splash->extra.image->y, 0);
    // The alert pictures draw through the alert support.
    EXPECT_EQ(xResTableEntry(rid_xErrorGraphic)->extra.handler, &xErrorGraphicHandler);
}

// What a message must not look like: a code, a leftover marker or the bare name.
bool looksLikePlaceholder(const test::CompiledText& text) {
    const std::string value = text.text;
    // The reserved marker counts only at the very start of the text, while the other two are
    // looked for anywhere. "Error 66" catches a bare code, as the error numbers begin with 66,
    // such as 66387.
    return value.empty() || value == text.name || value.find("TODO") != std::string::npos ||
           value.find("Error 66") != std::string::npos || value.find("(reserved)") == 0;
}

TEST(StringTexts, ErrorMessagesAreWrittenOut) {
    for (const test::CompiledText& text : test::xCompiledEnglishTexts()) {
        SCOPED_TRACE(text.name);
        // The length limit applies to every text, including those below the first error code. A
        // text of exactly the maximum length passes.
        EXPECT_LE(std::strlen(text.text), static_cast<size_t>(ERROR_PARAM_MAX));
        // Strings with lower ids are not messages and need not be sentences: the language code,
        // 66069, is just "en".
        if (text.id >= oUserInterruptError) {
            EXPECT_FALSE(looksLikePlaceholder(text)) << text.text;
            // A sentence, so it reads as a message in the alert.
            EXPECT_EQ(std::string(text.text).back(), '.') << text.text;
        }
    }
}

TEST(StringTexts, ReachTheErrorMessages) {
    EXPECT_NE(std::string(xErrorMessageText(oFileNotFoundError)).find("file"), std::string::npos);
    // 42 has no type in its high bits, so it names no string, and the general message is returned
    // in its place.
    EXPECT_STREQ(xErrorMessageText(42), "Internal Error.");
    EXPECT_STREQ(xGetResString(rid_LanguageCodeString), "en");
}

} // namespace
} // namespace qv
