// The help pages of plug-in mode as real dialogs: the help page with its pictures, the pages
// its pictures open (each takes the help page down, so its run ends with 0), the three pages
// of the tour one after the other, and the Greek-letter page that takes the input-math
// keyboard's place. Screenshots of every page go to test-output/.

#include <string>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>

#include "gen/rids.h"
#include "plugin/help_pages.h"
#include "plugin/input_math_dialog.h"
#include "support/dialog_steps.h"
#include "support/window_fixture.h"
#include "x11/dialog.h"

namespace qv {
namespace {

using test::ItemWidget;

class HelpPagesX11 : public test::WindowFixture {
protected:
    void TearDown() override {
        (void)test::EndSteps();
        WindowFixture::TearDown();
    }
};

// Shows the page, keeps its picture and presses its OK.
void ShotThenOK(int32_t dialog, int32_t okButton, const std::string& picture) {
    test::WhenShown(dialog, [okButton, picture](Widget /*shown*/) {
        test::Screenshot(picture);
        test::PressButton(okButton);
    });
    test::CloseIfStillShown(dialog, okButton);
}

// A click on a picture item of the running page, as the user makes it.
void ClickItemWhenShown(int32_t dialog, int32_t item) {
    test::WhenShown(
        dialog, [item](Widget /*shown*/) { test::ClickAt(test::WidgetCentre(ItemWidget(item))); });
}

TEST_F(HelpPagesX11, TheHelpPageShowsItsPicturesAndOKEndsIt) {
    ShotThenOK(rid_QVPHelpDialog, rid_QVPHelpokbutton, "plugin-help-page.png");
    HelpPageRecord record;
    EXPECT_EQ(RunQVPHelpDialog(&record), 1);
    EXPECT_TRUE(test::EndSteps());
    for (size_t slot = 0; slot < 6; ++slot) {
        EXPECT_NE(record.slots[slot], nullptr) << slot;
    }
}

TEST_F(HelpPagesX11, ThePluginPictureOpensThePluginPageInTheHelpPagesPlace) {
    ClickItemWhenShown(rid_QVPHelpDialog, rid_QVPHelpdlgItem_8);
    bool helpGone = false;
    test::WhenShown(rid_QVPTellQVPDialog, [&helpGone](Widget /*shown*/) {
        helpGone = !test::Showing(ItemWidget(rid_QVPHelpDialog));
        test::Screenshot("plugin-about-plugin-page.png");
        test::PressButton(rid_QVPTellQVPokbutton);
    });
    test::CloseIfStillShown(rid_QVPTellQVPDialog, rid_QVPTellQVPokbutton);
    EXPECT_EQ(RunQVPHelpDialog(nullptr), 0);
    EXPECT_TRUE(test::EndSteps());
    EXPECT_TRUE(helpGone);
}

TEST_F(HelpPagesX11, TheAuthoringProgramPictureOpensItsPage) {
    ClickItemWhenShown(rid_QVPHelpDialog, rid_QVPHelpdlgItem_12);
    ShotThenOK(rid_QVPTellQVMDialog, rid_QVPTellQVMokbutton, "plugin-authoring-page.png");
    EXPECT_EQ(RunQVPHelpDialog(nullptr), 0);
    EXPECT_TRUE(test::EndSteps());
}

TEST_F(HelpPagesX11, TheTourShowsItsThreePagesInTurn) {
    ClickItemWhenShown(rid_QVPHelpDialog, rid_QVPHelpdlgItem_13);
    ShotThenOK(rid_QVPInteract1Dialog, rid_QVPInteract1okbutton, "plugin-tour-1.png");
    ShotThenOK(rid_QVPInteract2Dialog, rid_QVPInteract2okbutton, "plugin-tour-2.png");
    ShotThenOK(rid_QVPInteract3Dialog, rid_QVPInteract3okbutton, "plugin-tour-3.png");
    EXPECT_EQ(RunQVPHelpDialog(nullptr), 0);
    EXPECT_TRUE(test::EndSteps());
}

TEST_F(HelpPagesX11, GreekLettersTakesTheKeyboardsPlace) {
    test::WhenShown(rid_QVPInputMathDialog, [](Widget /*shown*/) {
        test::ClickAt(test::WidgetCentre(ItemWidget(rid_QVPInputMathshowgreek)));
    });
    ShotThenOK(rid_QVPDoShowGreekDialog, rid_QVPDoShowGreekokbutton, "plugin-greek-page.png");
    InputMathRecord keys;
    EXPECT_EQ(RunQVPInputMathDialog(&keys), 0);
    EXPECT_TRUE(test::EndSteps());
}

} // namespace
} // namespace qv
