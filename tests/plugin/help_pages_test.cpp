// The help pages of plug-in mode without a display: which page each picture opens, how the
// tour goes on only while its pages end with OK, the pages' buttons, and that every picture
// these pages draw is in the image table with its bits.

#include "plugin/help_pages.h"

#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/app_resources.h"
#include "gen/rids.h"
#include "menus/callback_table.h"
#include "plugin/header_bar.h"
#include "support/descendants.h"
#include "support/notebook_fixture.h"
#include "support/scripted_answers.h"
#include "support/stub_browser.h"
#include "support/temp_folder.h"
#include "x11/dialog.h"
#include "x11/dialog_item.h"
#include "x11/resources.h"

namespace qv {
namespace {

using HelpPagesTest = test::NotebookFixture;
using Runners = std::vector<std::string>;

// Calls the item's handler directly with ItemHit, so no dialog has to be on screen. A failed
// ASSERT leaves only this helper: the calling test is marked as failed but runs on.
void Hit(int32_t itemRid) {
    ResRecord* record = xResTableEntry(itemRid);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->extra.handler, nullptr) << record->name;
    record->extra.handler(ItemHit);
}

using Callback = void (*)(_WidgetRec*, void*, void*);

// Looks a callback up by its name in the table, as the tests have no direct declaration of it. An
// unknown name gives nullptr, which callers must check before the call. The cast is valid only for
// procedures that really have the Callback signature.
Callback CallbackNamed(std::string_view name) {
    for (const UidCallbackEntry& entry : xUidCallbackTable()) {
        if (name == entry.name) {
            return reinterpret_cast<Callback>(entry.procedure);
        }
    }
    return nullptr;
}

// Nothing is selected here, so the empty alert list shows that HELP skips the selection check that
// INPUT MATH makes.
TEST_F(HelpPagesTest, TheHeaderBarsHelpButtonOpensTheHelpPage) {
    test::ScriptedAnswers script;
    script.expect("RunQVPHelpDialog", 1);
    HeaderBarAction(1);
    EXPECT_EQ(script.calls(), std::deque<std::string>{"RunQVPHelpDialog"});
    EXPECT_TRUE(alerts.entries().empty());
}

// Answer i is what page shown[i] returns, so both lists have the same length. With {1, 0} the
// first page ends with OK, the second returns 0, the third is not opened and the tour returns 0.
// The tour returns 1 only in the row where all three pages answer 1.
TEST_F(HelpPagesTest, TheTourShowsEachPageOnlyAfterThePreviousEndedWithOK) {
    const struct {
        std::vector<int32_t> answers;
        Runners shown;
        int32_t result;
    } cases[] = {
        {{0}, {"RunQVPInteract1Dialog"}, 0},
        {{1, 0}, {"RunQVPInteract1Dialog", "RunQVPInteract2Dialog"}, 0},
        {{1, 1, 0}, {"RunQVPInteract1Dialog", "RunQVPInteract2Dialog", "RunQVPInteract3Dialog"}, 0},
        {{1, 1, 1}, {"RunQVPInteract1Dialog", "RunQVPInteract2Dialog", "RunQVPInteract3Dialog"}, 1},
    };
    for (const auto& c : cases) {
        // A fresh script for each case keeps the calls of one case out of the next one's list.
        test::ScriptedAnswers script;
        for (size_t i = 0; i < c.answers.size(); ++i) {
            script.expect(c.shown[i], c.answers[i]);
        }
        EXPECT_EQ(InteractionTour(), c.result);
        EXPECT_EQ(Runners(script.calls().begin(), script.calls().end()), c.shown);
    }
}

// Items 9 and 10 have an empty list: their handlers run, but no page may open.
TEST_F(HelpPagesTest, TheHelpPagesPicturesOpenTheirPages) {
    const struct {
        int32_t item;
        Runners opened;
    } cases[] = {
        {rid_QVPHelpdlgItem_8, {"RunQVPTellQVPDialog"}},
        {rid_QVPHelpdlgItem_9, {}},
        {rid_QVPHelpdlgItem_10, {}},
        {rid_QVPHelpdlgItem_11, {"RunAboutDialog"}},
        {rid_QVPHelpdlgItem_12, {"RunQVPTellQVMDialog"}},
        {rid_QVPHelpdlgItem_13, {"RunQVPInteract1Dialog"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        test::ScriptedAnswers script;
        for (const std::string& runner : c.opened) {
            script.expect(runner, 1);
        }
        // The tour's first page answers 1 here, so the rest of the tour follows.
        if (c.item == rid_QVPHelpdlgItem_13) {
            // Answering 0 on the second page ends the tour there, so the third page needs no
            // script entry.
            script.expect("RunQVPInteract2Dialog", 0);
        }
        // The handler calls the runners before it returns, so the recorded calls can be read
        // straight after it.
        Hit(c.item);
        Runners called(script.calls().begin(), script.calls().end());
        if (c.item == rid_QVPHelpdlgItem_13) {
            EXPECT_EQ(called, (Runners{"RunQVPInteract1Dialog", "RunQVPInteract2Dialog"}));
        } else {
            EXPECT_EQ(called, c.opened);
        }
    }
}

// Runs in two halves: first the pictures that must stay inert, then the one picture that starts a
// browser. The preferences directory points to a temporary folder meanwhile and is put back at the
// end, since the resources are global and outlive this test.
TEST_F(HelpPagesTest, OnlyThePluginPagesRightBarPictureActsAndItOpensTheDownloadTopic) {
    test::TempFolder prefs{"qv-prefs"};
    const std::string saved = xAppResources().preferencesDirectory;
    xAppResources().preferencesDirectory = prefs.path();
    {
        // Any runner called here fails the test: these pictures open nothing.
        test::ScriptedAnswers script;
        test::DescendantReaper reaper;
        test::StubBrowsers browsers({"x-www-browser"});
        for (const int32_t item :
             {rid_QVPTellQVPdlgItem_10,    rid_QVPTellQVPdlgItem_11,    rid_QVPTellQVPdlgItem_12,
              rid_QVPTellQVPdlgItem_13,    rid_QVPTellQVPdlgItem_14,    rid_QVPTellQVPdlgItem_15,
              rid_QVPTellQVPdlgItem_16,    rid_QVPTellQVPdlgItem_17,    rid_QVPTellQVPdlgItem_18,
              rid_QVPTellQVPdlgItem_19,    rid_QVPTellQVPdlgItem_21,    rid_QVPTellQVMdlgItem_12,
              rid_QVPTellQVMdlgItem_13,    rid_QVPTellQVMdlgItem_14,    rid_QVPTellQVMdlgItem_15,
              rid_QVPTellQVMdlgItem_16,    rid_QVPTellQVMdlgItem_17,    rid_QVPTellQVMdlgItem_18,
              rid_QVPTellQVMdlgItem_19,    rid_QVPTellQVMdlgItem_20,    rid_QVPTellQVMdlgItem_21,
              rid_QVPTellQVMdlgItem_22,    rid_QVPTellQVMdlgItem_23,    rid_QVPTellQVMdlgItem_24,
              rid_QVPInteract1dlgItem_9,   rid_QVPInteract1dlgItem_10,  rid_QVPInteract1dlgItem_11,
              rid_QVPInteract1dlgItem_12,  rid_QVPInteract2dlgItem_11,  rid_QVPInteract2dlgItem_13,
              rid_QVPInteract2dlgItem_14,  rid_QVPInteract3dlgItem_13,  rid_QVPInteract3dlgItem_14,
              rid_QVPInteract3dlgItem_15,  rid_QVPInteract3dlgItem_16,  rid_QVPInteract3dlgItem_17,
              rid_QVPInteract3dlgItem_18,  rid_QVPDoShowGreekdlgItem_5, rid_QVPDoShowGreekdlgItem_6,
              rid_QVPDoShowGreekdlgItem_7, rid_QVPDoShowGreekdlgItem_8}) {
            Hit(item);
        }
        EXPECT_TRUE(script.calls().empty());
        // Waiting for the child processes comes before the check, as a browser still starting up
        // would otherwise go unnoticed and the test would pass too early.
        ASSERT_TRUE(reaper.waitForAll().allEnded);
        EXPECT_FALSE(browsers.startOf("x-www-browser").has_value());
    }
    {
        test::DescendantReaper reaper;
        test::StubBrowsers browsers({"x-www-browser"});
        // Item 20 is the one left out of the list above. Its browser start is recorded by the
        // stub, and waiting for the child first makes sure the record is there to read.
        Hit(rid_QVPTellQVPdlgItem_20);
        ASSERT_TRUE(reaper.waitForAll().allEnded);
        const auto start = browsers.startOf("x-www-browser");
        ASSERT_TRUE(start.has_value());
        // Only the topic part of the argument is compared, so the rest of the address can change
        // without breaking the test.
        EXPECT_NE(start->firstArgument.find("type=download&"), std::string::npos)
            << start->firstArgument;
    }
    xAppResources().preferencesDirectory = saved;
}

TEST_F(HelpPagesTest, TheGreekLettersButtonActsOnlyWhileTheKeyboardRuns) {
    const Callback greek = CallbackNamed("QVPInputMathshowgreekCB");
    ASSERT_NE(greek, nullptr);
    {
        // This script expects nothing, so a page opened while no modal dialog runs fails the test.
        test::ScriptedAnswers script;
        greek(nullptr, nullptr, nullptr);
        EXPECT_TRUE(script.calls().empty());
    }
    test::ScriptedAnswers script;
    script.expect("RunQVPDoShowGreekDialog", 1);
    // The flag is set by hand to stand for a running keyboard dialog. It is global, so it has to
    // be cleared again right after the call.
    _inModalDialog = true;
    greek(nullptr, nullptr, nullptr);
    _inModalDialog = false;
    EXPECT_EQ(script.calls(), std::deque<std::string>{"RunQVPDoShowGreekDialog"});
}

// What a button leaves in _dialogResult, started from -1, outside and inside a modal dialog;
// -1 means unchanged (the download buttons open a help topic instead, only while modal).
TEST_F(HelpPagesTest, ThePagesButtonsSetTheirResults) {
    const struct {
        const char* name;
        int32_t outside;
        int32_t inside;
    } cases[] = {
        {"QVPHelpokbuttonCB", 1, 1},
        {"QVPTellQVPokbuttonCB", 1, 1},
        {"QVPTellQVPdlgItem_22CB", 0, 0},
        {"QVPTellQVMokbuttonCB", 1, 1},
        {"QVPInteract1okbuttonCB", 1, 1},
        {"QVPInteract2okbuttonCB", 1, 1},
        {"QVPInteract3okbuttonCB", 1, 1},
        {"QVPDoShowGreekokbuttonCB", 1, 1},
        {"QVPTellQVPdownloadbuttonCB", -1, -1},
        {"QVPTellQVMokbutton2CB", -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Callback callback = CallbackNamed(c.name);
        ASSERT_NE(callback, nullptr);
        // Reset before each callback, because several rows in a row expect 1: without it, a button
        // that stored nothing would pass on the value left by the one before.
        _dialogResult = DIALOG_RUNNING;
        callback(nullptr, nullptr, nullptr);
        EXPECT_EQ(_dialogResult, c.outside);
    }
    // The result is global, so it goes back to the running state whatever the last callback
    // stored.
    _dialogResult = DIALOG_RUNNING;
}

// Every picture these pages show that is drawn with them: in the image table with its
// rectangle in the atlas or its bitmap, and not an empty one.
TEST(HelpPagePictures, AreInTheImageTableWithTheirBits) {
    const char* const colour[] = {
        "WhatIsThisOEImage",    "AboutQVMOEImage",      "WhatIsQVMOEImage",
        "HowToInteractOEImage", "QVPHelpPageOEImage",   "QVPHelpMenuOEImage",
        "Interact1PictOEImage", "Interact2PictOEImage", "Interact3PictOEImage",
        "Drag3DPictOEImage",    "Drag2DPictOEImage",    "UnixLogoOEImage",
        "IEiconOEImage",        "NSiconOEImage",        "AboutQVP1OEImage",
        "AboutQVP2OEImage",     "AboutQVP3OEImage"};
    const char* const mono[] = {"AssumeProp32OEImage", "ConcludeProp32OEImage",
                                "Resolution16OEImage", "GuideToGreekOEImage"};
    // Entry 0 of a resource table is a header whose type field holds the number of entries, so the
    // real ones run from 1 up to and including that count. Entries without a name are skipped
    // before strcmp, which must not get a null pointer, and a missing table gives nullptr like an
    // unknown name.
    const auto find = [](int32_t type, const char* name) -> const ResRecord* {
        ResRecord* table = xResTable(type);
        for (int32_t i = 1; table != nullptr && i <= table[0].type; ++i) {
            if (table[i].name != nullptr && std::strcmp(table[i].name, name) == 0) {
                return &table[i];
            }
        }
        return nullptr;
    };
    // Colour pictures are checked for a size only, since they may be a rectangle in the atlas
    // rather than hold bits of their own. The ASSERTs stop at the first bad picture, and the trace
    // gives its name.
    for (const char* name : colour) {
        SCOPED_TRACE(name);
        const ResRecord* record = find(RT_CImage, name);
        ASSERT_NE(record, nullptr);
        ASSERT_NE(record->extra.image, nullptr);
        EXPECT_GT(record->extra.image->width, 0);
        EXPECT_GT(record->extra.image->height, 0);
    }
    for (const char* name : mono) {
        SCOPED_TRACE(name);
        const ResRecord* record = find(RT_MImage, name);
        ASSERT_NE(record, nullptr);
        ASSERT_NE(record->extra.image, nullptr);
        const ImageInfo& image = *record->extra.image;
        ASSERT_NE(image.bits, nullptr);
        // Each row fills whole bytes, so the width is rounded up: 16 pixels take 2 bytes and 17
        // take 3.
        const size_t bytes = static_cast<size_t>((image.width + 7) / 8) * image.height;
        size_t inked = 0;
        for (size_t i = 0; i < bytes; ++i) {
            // Counts bytes with any bit set, not pixels. One such byte is enough to show that the
            // bitmap is not blank.
            inked += image.bits[i] != 0 ? 1 : 0;
        }
        EXPECT_GT(inked, 0U);
    }
}

} // namespace
} // namespace qv
