/*
 * Runs the application's modal dialogs and its file dialog on a real display and plays the user's
 * part. A test queues actions, then calls a dialog's runner, which blocks in the modal loop; the
 * loop calls actOnTurn through a hook, and that runs the queued actions one at a time until one of
 * them ends the dialog. The test then checks the runner's result and the record it filled. The
 * file dialog's loop does not call the hook, so Xt timers armed beforehand drive it instead.
 * Several tests also count drawn pixels and save pictures of the windows.
 */
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <Xm/FileSB.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include "app/start_up.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "commands/table_dialogs.h"
#include "dialogs/big_expand_dialog.h"
#include "dialogs/insert_ij_dialog.h"
#include "dialogs/name_callbacks.h"
#include "dialogs/name_dialogs.h"
#include "dialogs/transform_dialog.h"
#include "editor/insert_template.h"
#include "framework/png_codec.h"
#include "gen/rids.h"
#include "graph/graph_dialogs.h"
#include "graph/graph_vars.h"
#include "graph/plot_kinds.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/statement.h"
#include "math/symbol_codes.h"
#include "math/theory.h"
#include "notebook/notebook.h"
#include "support/alert_log.h"
#include "support/app_display.h"
#include "support/default_notebook.h"
#include "support/expr_text.h"
#include "support/test_paths.h"
#include "support/window_stacking.h"
#include "x11/alert_dialogs.h"
#include "x11/app_context.h"
#include "x11/app_dialogs.h"
#include "x11/dialog.h"
#include "x11/dialog_item.h"
#include "x11/file_dialog.h"
#include "x11/graphics.h"
#include "x11/input.h"
#include "x11/language.h"
#include "x11/language_dialog.h"
#include "x11/list_box.h"
#include "x11/port_base.h"
#include "x11/resources.h"
#include "x11/window_port.h"

namespace qv {
namespace {

// What the user does while a dialog runs: each action runs on a turn of the modal loop once
// the running dialog is on the screen, in order.
std::deque<std::function<void()>>& actions() {
    static std::deque<std::function<void()>> queue;
    return queue;
}

// Counts the hook's turns since the last action. SetUp also clears it, so a test does not start
// with part of the wait already used up.
int turnsWaited = 0;

// Keeps the modal loop turning while nothing else happens: it waits for X events only.
void wakeUp() {
    // The dialog widget is a child of its shell, and the shell owns the window that events are
    // sent to. Before the shell has a window there is nothing to send to, and the call does
    // nothing.
    Widget shell = xoCurrentDialog != nullptr ? XtParent(xoCurrentDialog) : nullptr;
    if (shell == nullptr || XtWindow(shell) == 0) {
        return;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = XtWindow(shell);
    event.xclient.message_type = XInternAtom(xgGraph.xoDisplay, "QV_TEST_TURN", False);
    event.xclient.format = 32;
    // With an empty event mask the X server delivers the event to the client that created the
    // window, which is this program, so its own loop wakes up. The flush is needed because Xlib
    // otherwise keeps the request in its buffer.
    XSendEvent(xgGraph.xoDisplay, XtWindow(shell), False, NoEventMask, &event);
    XFlush(xgGraph.xoDisplay);
}

void actOnTurn() {
    // With an empty queue the hook sends no wake-up, so the loop goes back to waiting for real
    // events. A dialog that outlives its actions therefore stays up until something else closes
    // it.
    if (actions().empty() || xoCurrentDialog == nullptr || !XtIsRealized(xoCurrentDialog)) {
        return;
    }
    // Let the dialog map and draw before acting.
    constexpr int SETTLE_TURNS = 10;
    // Nine turns only synchronise and ask for another turn; the tenth resets the counter and acts.
    // The count starts again after each action, so every queued step gets the same time to settle.
    if (++turnsWaited < SETTLE_TURNS) {
        XSync(xgGraph.xoDisplay, False);
        wakeUp();
        return;
    }
    turnsWaited = 0;
    // The action leaves the queue before it runs, because it may open another dialog whose loop
    // calls this hook again. If it were still at the front, that inner loop would start the same
    // action a second time.
    std::function<void()> action = std::move(actions().front());
    actions().pop_front();
    action();
    // The loop looks at the result only after its next event.
    wakeUp();
}

// Finds the widget through the resource table, whose record keeps it as an untyped pointer. An id
// with no record gives null, and so does a record that holds no widget yet.
Widget widgetOf(int32_t rid) {
    ResRecord* record = xResTableEntry(rid);
    return record != nullptr ? static_cast<Widget>(record->internal) : nullptr;
}

// Returns an action instead of pressing at once: the widget is looked up when the action runs, as
// the dialog may not have been built when the action is queued. The press calls the activate
// callbacks directly and sends no pointer events.
std::function<void()> press(int32_t buttonRid) {
    return [buttonRid] {
        Widget button = widgetOf(buttonRid);
        ASSERT_NE(button, nullptr);
        XtCallCallbacks(button, XmNactivateCallback, nullptr);
    };
}

class ModalDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::openAppDisplay()) << "no X display";
        actions().clear();
        turnsWaited = 0;
        xSetModalTurnHook(&actOnTurn);
    }
    void TearDown() override {
        xSetModalTurnHook(nullptr);
        // Leftover actions mean that a dialog ended sooner than the test planned. They are
        // reported and then dropped, so they cannot act on the dialogs of the next test.
        EXPECT_TRUE(actions().empty()) << "actions left over";
        actions().clear();
    }
};

// This and the wrappers below give the runners one signature without arguments, so that a table of
// cases can hold them as plain function pointers. Each call starts from a new default record or
// passes null.
int32_t runError() {
    AlertRecord record;
    return RunxErrorDialog(&record);
}
int32_t runInfo() {
    AlertRecord record;
    return RunxInfoDialog(&record);
}
int32_t runReplace() {
    QuestionRecord record;
    return RunxReplaceFileDialog(&record);
}
int32_t runWebSurf() {
    return RunWebSurfDialog(nullptr);
}
int32_t runWebSurfError() {
    WebSurfErrorRecord record;
    return RunWebSurfErrorDialog(&record);
}
int32_t runLoadIntTables() {
    return RunLoadIntTablesDialog(nullptr);
}
int32_t runBigExpand() {
    BigExpandRecord record;
    // The numerical answer is on offer only with this flag set, and the table in
    // EachButtonGivesItsResult presses that button too.
    record.numericAllowed = true;
    return RunBigExpandDialog(record);
}
int32_t runAbout() {
    AboutRecord record;
    return RunAboutDialog(&record);
}
int32_t runAck() {
    PicturePageRecord record;
    return RunAckDialog(&record);
}
int32_t runContextHelp() {
    return RunxoContextHelpDialog(nullptr);
}

TEST_F(ModalDialogs, EachButtonGivesItsResult) {
    struct Case {
        const char* name = nullptr;
        int32_t (*run)() = nullptr;
        int32_t button = 0;
        int32_t expected = 0;
    };
    const Case cases[] = {
        {"error OK", &runError, rid_xErrordlgItem_1_5a9f547b, 1},
        {"info OK", &runInfo, rid_xInfodlgItem_1_5a9f547b, 1},
        {"replace", &runReplace, rid_xReplaceFiledlgItem_1_5a968, 1},
        {"keep", &runReplace, rid_xReplaceFiledlgItem_2_50290, 0},
        {"help page go on", &runWebSurf, rid_WebSurfdlgItem_1_f98, 1},
        {"help page not now", &runWebSurf, rid_WebSurfdlgItem_2_2e1a, 0},
        {"no browser OK", &runWebSurfError, rid_WebSurfErrordlgItem_4_ac5, 1},
        {"integral table yes", &runLoadIntTables, rid_LoadIntTablesYesGoAhead, 1},
        {"integral table no", &runLoadIntTables, rid_LoadIntTablesNoNotThisTime, 0},
        {"large result go ahead", &runBigExpand, rid_BigExpandYesGoAhead, 1},
        {"large result numerically", &runBigExpand, rid_BigExpandDoItNumerically, 2},
        {"large result leave it", &runBigExpand, rid_BigExpandNoNotThisTime, 0},
        {"about OK", &runAbout, rid_Aboutbut3, 1},
        {"about acknowledgements", &runAbout, rid_Aboutbut2, 2},
        {"acknowledgements OK", &runAck, rid_AckdlgItem_1, 1},
        {"context help OK", &runContextHelp, rid_xoContextHelpdlgItem_1_5aA1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The press must be queued before the runner is called, since the runner does not return
        // until the dialog has been answered.
        actions().push_back(press(c.button));
        EXPECT_EQ(c.run(), c.expected);
        EXPECT_FALSE(xInModalDialog());
        // The dialog is still the current one after its run but is no longer managed: closing
        // hides the widget and does not destroy it.
        Widget dialog = xoCurrentDialog;
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(XtIsManaged(dialog));
    }
}

TEST_F(ModalDialogs, TheLargeResultQuestionOffersNumbersOnlyWhenAskedAndKeepsTheCheckBox) {
    // The numerical button must follow the record in both directions. The dialog is built once and
    // shown again, so the second pass also shows that the button's state is set for each run and
    // not left from the one before.
    for (const bool numeric : {false, true}) {
        SCOPED_TRACE(numeric);
        BigExpandRecord record;
        record.numericAllowed = numeric;
        actions().push_back([numeric] {
            Widget button = XtNameToWidget(xoCurrentDialog, "*BigExpandDoItNumerically");
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(XtIsSensitive(button) != False, numeric);
            xSetCheckBox(rid_BigExpandDontAsk, true);
        });
        actions().push_back(press(rid_BigExpandYesGoAhead));
        EXPECT_EQ(RunBigExpandDialog(record), 1);
        EXPECT_EQ(record.dontAsk, 1);
    }
}

// The window's pixels as PNG in test-output/, for a person to look at.
void SaveWindowShot(Window window, const char* fileName) {
    XWindowAttributes attributes{};
    // A failed assertion returns from this function only; the calling action goes on, so it can
    // still close its dialog.
    ASSERT_NE(XGetWindowAttributes(xgGraph.xoDisplay, window, &attributes), 0);
    const auto w = static_cast<unsigned>(attributes.width);
    const auto h = static_cast<unsigned>(attributes.height);
    // The X server refuses this request for a window that is not on the screen, so the picture has
    // to be taken while the dialog is up.
    XImage* image = XGetImage(xgGraph.xoDisplay, window, 0, 0, w, h, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    const Visual* visual = attributes.visual;
    // Brings a channel down to bit 0 with its mask and stretches it to 0..255. For mask 0xF800 and
    // pixel 0x8000 the mask becomes 31 and the pixel 16, giving 16 * 255 / 31 = 131.
    const auto channel = [](unsigned long pixel, unsigned long mask) {
        // A zero mask has no lowest set bit, so the shifting loop below would never end.
        if (mask == 0) {
            return uint8_t{0};
        }
        while ((mask & 1U) == 0) {
            mask >>= 1U;
            pixel >>= 1U;
        }
        return static_cast<uint8_t>((pixel & mask) * 255U / mask);
    };
    std::vector<uint8_t> rows(static_cast<size_t>(w) * h * 3U);
    size_t at = 0;
    for (unsigned y = 0; y < h; ++y) {
        for (unsigned x = 0; x < w; ++x) {
            const unsigned long pixel = XGetPixel(image, static_cast<int>(x), static_cast<int>(y));
            rows[at++] = channel(pixel, visual->red_mask);
            rows[at++] = channel(pixel, visual->green_mask);
            rows[at++] = channel(pixel, visual->blue_mask);
        }
    }
    XDestroyImage(image);
    const std::vector<uint8_t> png =
        oPNGEncode(rows.data(), static_cast<int32_t>(w), static_cast<int32_t>(h),
                   static_cast<size_t>(w) * 3U, fileName, PngAlpha::RGB);
    const std::filesystem::path folder =
        std::filesystem::path(qv::test::ProgramFolder()) / "test-output";
    // An existing folder is not an error here, so each picture can call this without checking
    // first.
    std::filesystem::create_directories(folder);
    std::ofstream file(folder / fileName, std::ios::binary);
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    EXPECT_TRUE(file.good());
}

// The pixels of item `itemRid` that are not the white of its background, and the mean
// column of them (-1 when there are none).
struct Ink {
    int count = 0;
    int meanColumn = -1;
};

Ink itemInk(int32_t itemRid) {
    Ink ink;
    oDlgWidget* port = xGetDlgWidget(itemRid);
    auto* half = port != nullptr ? dynamic_cast<InternalWidgetPort*>(port->nativePort) : nullptr;
    if (half == nullptr) {
        // The fatal assertion macros can only be used in functions that return nothing, so the
        // failure is added by hand and the empty Ink, with count 0 and column -1, is returned.
        ADD_FAILURE() << "no port for the item";
        return ink;
    }
    const auto w = static_cast<unsigned>(port->width);
    const auto h = static_cast<unsigned>(port->height);
    XImage* image =
        XGetImage(xgGraph.xoDisplay, XtWindow(half->drawArea()), 0, 0, w, h, AllPlanes, ZPixmap);
    long columns = 0;
    for (unsigned y = 0; y < h; ++y) {
        for (unsigned x = 0; x < w; ++x) {
            // Any pixel other than white counts, so grey or coloured edges of a glyph are ink as
            // well; darkPixels below is stricter and takes black alone.
            if (XGetPixel(image, static_cast<int>(x), static_cast<int>(y)) !=
                WhitePixel(xgGraph.xoDisplay, 0)) {
                ++ink.count;
                columns += static_cast<long>(x);
            }
        }
    }
    XDestroyImage(image);
    // Without ink there is nothing to divide by, and the column keeps its -1.
    if (ink.count > 0) {
        ink.meanColumn = static_cast<int>(columns / ink.count);
    }
    return ink;
}

// A click on a user item: the pointer moved over its middle, then the item's press.
void clickItem(int32_t itemRid) {
    oDlgWidget* port = xGetDlgWidget(itemRid);
    auto* half = port != nullptr ? dynamic_cast<InternalWidgetPort*>(port->nativePort) : nullptr;
    ASSERT_NE(half, nullptr);
    XWarpPointer(xgGraph.xoDisplay, None, XtWindow(half->drawArea()), 0, 0, 0, 0, port->width / 2,
                 port->height / 2);
    // The server must have moved the pointer before the handler is called, or the handler could
    // still find it at its old place.
    XSync(xgGraph.xoDisplay, False);
    xCallItemHandler(itemRid, ItemHit);
}

// The question shows the expression it asks about, centred in its item.
TEST_F(ModalDialogs, TheLargeResultQuestionDrawsItsExpression) {
    const test::CurrentDefaultNotebook current;
    struct Case {
        const char* name = nullptr;
        const char* expr = nullptr;
        const char* shot = nullptr;
    };
    const Case cases[] = {
        {"power of a sum", "(x+y+z)^9", "big-expand-dialog.png"},
        {"no expression, nothing drawn", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record only borrows the expression. Its owner lives in the loop body, outside the
        // action, so it lasts until the runner has returned.
        const test::ObjPtr expr = c.expr != nullptr ? test::ReadOwned(c.expr) : test::ObjPtr{};
        BigExpandRecord record;
        record.expr = expr.get();
        Ink ink;
        // Capturing by reference works because the action runs inside RunBigExpandDialog, while
        // these locals are still alive.
        actions().push_back([&] {
            // The dialog's exposes are handled before its pixels are read.
            test::pumpEvents(150);
            ink = itemInk(rid_BigExpandmyExpr);
            if (c.shot != nullptr) {
                SaveWindowShot(XtWindow(XtParent(xoCurrentDialog)), c.shot);
            }
            press(rid_BigExpandNoNotThisTime)();
        });
        EXPECT_EQ(RunBigExpandDialog(record), 0);
        if (c.expr == nullptr) {
            EXPECT_EQ(ink.count, 0);
            // The position check must be left out here: with no ink the mean column is -1, which
            // is not near 190.
            continue;
        }
        // Nine glyphs and two parentheses leave far more than a few stray pixels.
        EXPECT_GT(ink.count, 150);
        // Centred in the 380-pixel item: the ink's mean column is near its middle.
        EXPECT_NEAR(ink.meanColumn, 190, 20);
    }
}

// The rule question draws the results of its page centred, one per item, pages only where
// there is more to see, and answers the item clicked.
TEST_F(ModalDialogs, TheRuleQuestionShowsItsPageAndAnswersTheItemClicked) {
    const test::CurrentDefaultNotebook current;
    std::vector<test::ObjPtr> owned;
    TransformAmbiguityRecord record;
    owned.push_back(test::ReadOwned("(x+1)*x"));
    record.original = owned.back().get();
    // Five results against four items on a page: scroll 0 fills the page and leaves one for later,
    // and scroll 4 shows the fifth alone. This is why the first case can only page forward and the
    // second only backward.
    for (const char* text : {"x+1", "x^2", "sin(x)", "2*x", "x/3"}) {
        owned.push_back(test::ReadOwned(text));
        record.results.push_back(owned.back().get());
    }
    struct Case {
        const char* name = nullptr;
        int32_t scroll = 0;
        bool forward = false;
        bool backward = false;
        int32_t itemsDrawn = 0;
        std::function<void()> answer;
        int32_t expected = 0;
        const char* shot = nullptr;
    };
    const Case cases[] = {
        {"first page pages on", 0, true, false, 4, press(rid_TransformAmbiguityForward),
         TRANSFORM_FORWARD, "transform-ambiguity-dialog.png"},
        {"last page pages back", 4, false, true, 1, press(rid_TransformAmbiguityBackward),
         TRANSFORM_BACKWARD, nullptr},
        {"an item clicked is chosen", 0, true, false, 4,
         [] { clickItem(rid_TransformAmbiguityBox3); }, 3, nullptr},
        {"an empty item chooses nothing", 4, false, true, 1,
         [] {
             // The second item is blank on the last page. Its click must leave the dialog up, as
             // the Cancel press that follows is what gives the expected answer; a click that chose
             // something would end with another result.
             clickItem(rid_TransformAmbiguityBox2);
             press(rid_TransformAmbiguityCancel)();
         },
         TRANSFORM_CANCEL, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        record.scroll = c.scroll;
        actions().push_back([&] {
            test::pumpEvents(150);
            Widget forward = XtNameToWidget(xoCurrentDialog, "*TransformAmbiguityForward");
            Widget backward = XtNameToWidget(xoCurrentDialog, "*TransformAmbiguityBackward");
            ASSERT_NE(forward, nullptr);
            ASSERT_NE(backward, nullptr);
            EXPECT_EQ(XtIsSensitive(forward) != False, c.forward);
            EXPECT_EQ(XtIsSensitive(backward) != False, c.backward);
            int32_t drawn = 0;
            for (const int32_t rid : {rid_TransformAmbiguityBox1, rid_TransformAmbiguityBox2,
                                      rid_TransformAmbiguityBox3, rid_TransformAmbiguityBox4}) {
                const Ink ink = itemInk(rid);
                // A threshold above zero keeps a few stray pixels from counting as a drawn result.
                if (ink.count > 20) {
                    ++drawn;
                    // Centred in the 380-pixel item.
                    EXPECT_NEAR(ink.meanColumn, 190, 30);
                }
            }
            EXPECT_EQ(drawn, c.itemsDrawn);
            // The expression the rules apply to stays on every page.
            EXPECT_GT(itemInk(rid_TransformAmbiguityOriginal).count, 20);
            if (c.shot != nullptr) {
                SaveWindowShot(XtWindow(XtParent(xoCurrentDialog)), c.shot);
            }
            c.answer();
        });
        EXPECT_EQ(RunTransformAmbiguityDialog(record), c.expected);
        EXPECT_FALSE(xInModalDialog());
    }
}

TEST_F(ModalDialogs, WindowManagerCloseGivesZero) {
    actions().push_back([] {
        // The request goes to the shell, as that is the window a window manager knows.
        Widget shell = XtParent(xoCurrentDialog);
        test::SendManagerClose(shell);
    });
    WebSurfErrorRecord record;
    std::strcpy(record.url, "http://example.org/x");
    EXPECT_EQ(RunWebSurfErrorDialog(&record), 0);
    // The values are read back all the same.
    EXPECT_STREQ(record.url, "http://example.org/x");
}

TEST_F(ModalDialogs, InnerDialogEndsTheOuterWithZero) {
    // Starts at a value that neither answer gives, so a run in which the inner dialog never opened
    // would be noticed.
    int32_t inner = -1;
    // This action stays inside runInfo until the inner dialog is answered. The next action in the
    // queue is therefore taken by the inner loop, not the outer one.
    actions().push_back([&inner] { inner = runInfo(); });
    actions().push_back(press(rid_xInfodlgItem_1_5a9f547b));
    // No button of the outer dialog is pressed. Once the inner dialog has closed, the outer loop
    // ends as well and gives 0, the same as declining.
    EXPECT_EQ(runLoadIntTables(), 0);
    EXPECT_EQ(inner, 1);
}

TEST_F(ModalDialogs, EditedAddressComesBack) {
    actions().push_back([] {
        (void)xSetItemText(rid_WebSurfErrorURL, "http://example.org/edited");
        press(rid_WebSurfErrordlgItem_4_ac5)();
    });
    WebSurfErrorRecord record;
    std::strcpy(record.url, "http://example.org/first");
    EXPECT_EQ(RunWebSurfErrorDialog(&record), 1);
    EXPECT_STREQ(record.url, "http://example.org/edited");
}

TEST_F(ModalDialogs, ResetLabelsShowTheirTextsFromTheInterfaceFile) {
    std::string shown;
    actions().push_back([&shown] {
        // A changed label is put back by the next run.
        (void)xSetItemText(rid_LoadIntTablestext3, "changed");
        press(rid_LoadIntTablesNoNotThisTime)();
    });
    // Belongs to the second run below. Both actions are queued at once, and each run uses up one,
    // because each action closes its dialog.
    actions().push_back([&shown] {
        shown = xGetItemText(rid_LoadIntTablestext3);
        press(rid_LoadIntTablesNoNotThisTime)();
    });
    EXPECT_EQ(runLoadIntTables(), 0);
    EXPECT_EQ(runLoadIntTables(), 0);
    EXPECT_EQ(shown, "Build the table now?");
}

TEST_F(ModalDialogs, LanguageDialogKeepsTheSelectedRowWhateverTheResult) {
    actions().push_back([] {
        // Fetches the record the running dialog works on by the dialog's id. Its list is filled in
        // by the runner and can be looked at only from inside the loop.
        auto* record = static_cast<ChangeLanguageRecord*>(xDialogDataOf(rid_ChangeLanguageDialog));
        ASSERT_NE(record->list, nullptr);
        EXPECT_EQ(record->list->rowCount, static_cast<int32_t>(xLanguageList().entries.size()));
        press(rid_ChangeLanguageCancel)();
    });
    // Fills the language list before the dialog is run; row 0 can only be chosen if the list has
    // at least one entry.
    xRefreshLanguageList();
    ASSERT_FALSE(xLanguageList().entries.empty());
    ChangeLanguageRecord record;
    record.chosenRow = 0;
    EXPECT_EQ(RunChangeLanguageDialog(&record), 0);
    EXPECT_EQ(record.chosenRow, 0);
}

TEST_F(ModalDialogs, UnopenableDialogAndNoDialog) {
    constexpr int32_t UNNAMED_DIALOG = 0x11000A;
    EXPECT_EQ(xOpenDialog(UNNAMED_DIALOG), nullptr);
    // A dialog that could not be opened may be passed straight on: the modal call takes null and
    // returns at once with DIALOG_NONE, without entering its loop.
    EXPECT_EQ(xModalDialog(nullptr), DIALOG_NONE);
}

// Dark pixels in the item's drawing area.
int darkPixels(int32_t itemRid) {
    oDlgWidget* port = xGetDlgWidget(itemRid);
    auto* half = dynamic_cast<InternalWidgetPort*>(port->nativePort);
    Widget area = half->drawArea();
    const auto w = static_cast<unsigned>(port->width);
    const auto h = static_cast<unsigned>(port->height);
    XImage* image = XGetImage(xgGraph.xoDisplay, XtWindow(area), 0, 0, w, h, AllPlanes, ZPixmap);
    int dark = 0;
    for (unsigned y = 0; y < h; ++y) {
        for (unsigned x = 0; x < w; ++x) {
            // Counts exact black only, so softened edges are left out. The caller needs no more
            // than some against none.
            if (XGetPixel(image, static_cast<int>(x), static_cast<int>(y)) ==
                BlackPixel(xgGraph.xoDisplay, 0)) {
                ++dark;
            }
        }
    }
    XDestroyImage(image);
    return dark;
}

TEST_F(ModalDialogs, ErrorAlertShowsItsTextAndTheParameter) {
    struct Case {
        const char* name = nullptr;
        const char* parameter = nullptr;
        bool inked = false;
    };
    const Case cases[] = {
        {"parameter drawn", "/nope.pld", true},
        {"nothing armed, nothing drawn", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int dark = -1;
        std::string message;
        actions().push_back([&] {
            // The dialog's exposes are handled before its pixels are read.
            test::pumpEvents(150);
            dark = darkPixels(rid_xErrorGraphic);
            message = xGetItemText(rid_xErrorMessage);
            press(rid_xErrordlgItem_1_5a9f547b)();
        });
        // The parameter and the text are set before the run, as the dialog shows what is set when
        // it opens. Passing null arms no parameter, and the drawing area must then stay empty.
        xSetErrorParam(c.parameter);
        xSetAlertText("The file could not be found.");
        EXPECT_EQ(runError(), 1);
        EXPECT_EQ(dark > 0, c.inked) << dark << " dark pixels";
        // The label wraps; its text reads back without the breaks.
        EXPECT_NE(message.find("could not"), std::string::npos) << message;
    }
    // Leaves no parameter behind that a later alert could pick up.
    xSetErrorParam(nullptr);
}

// The file dialog's own loop runs no modal turn hook: its steps come from timers.
struct FileDialogStep {
    const char* chosenText = nullptr; // the name typed and confirmed; null cancels
    int32_t afterMs = 0;
};

Widget runningFileDialog() {
    // The star lets the name match at any depth below the parent shell, and the lookup gives null
    // when no such widget exists.
    return XtNameToWidget(xDialogParentShell(), "*fileselection");
}

void fileDialogStepCB(XtPointer client, XtIntervalId* /*id*/) {
    // The timer passes back a bare pointer to the step, so the step must still exist when the
    // timer fires. The caller keeps its array alive until the dialog has returned.
    const auto* step = static_cast<const FileDialogStep*>(client);
    Widget dialog = runningFileDialog();
    ASSERT_NE(dialog, nullptr) << "no file dialog up";
    XmFileSelectionBoxCallbackStruct data{};
    if (step->chosenText == nullptr) {
        data.reason = XmCR_CANCEL;
        XtCallCallbacks(dialog, XmNcancelCallback, &data);
        return;
    }
    data.reason = XmCR_OK;
    // The value is a Motif string made for this call and freed once the callbacks have returned.
    // The file dialog has to take its own copy of the name while they run.
    data.value = XmStringCreateLocalized(const_cast<char*>(step->chosenText));
    XtCallCallbacks(dialog, XmNokCallback, &data);
    XmStringFree(data.value);
}

// A name longer than a path may be must not come back cut short, naming another file: it is
// refused with the file error and the dialog stays up for another choice.
TEST(FileDialog, OverlongNameIsRefusedAndTheDialogStaysUp) {
    ASSERT_TRUE(test::openAppDisplay()) << "no X display";
    // PATH_MAX letters alone already reach the limit, so the folder and the ending put the name
    // well beyond it.
    const std::string overlong = "/tmp/" + std::string(PATH_MAX, 'n') + ".pld";
    test::AlertLog alerts;
    const FileDialogStep steps[] = {{overlong.c_str(), 300}, {nullptr, 600}};
    for (const FileDialogStep& step : steps) {
        // Both timers are armed before the dialog opens, at 300 and 600 milliseconds. The second
        // step finds a dialog to cancel only if the first one left it up; otherwise its assertion
        // fails.
        XtAppAddTimeOut(xAppContext(), static_cast<unsigned long>(step.afterMs), &fileDialogStepCB,
                        const_cast<FileDialogStep*>(&step));
    }
    std::string chosen;
    // The false answer comes from the cancelling second step, and the refused name must not have
    // reached the result by then.
    EXPECT_FALSE(xAskSaveFile("Save", chosen));
    EXPECT_TRUE(chosen.empty());
    ASSERT_EQ(alerts.entries().size(), 1U);
    EXPECT_EQ(alerts.entries()[0].text, xErrorMessageText(ENAMETOOLONG));
    constexpr size_t SHOWN = 20;
    // The alert named the file as it was shown; once shown, its object is cleared so that no
    // later alert names it again.
    EXPECT_EQ(alerts.entries()[0].param.substr(0, SHOWN), overlong.substr(0, SHOWN));
    EXPECT_EQ(xGetErrorParam(), nullptr);
}

// Types `text` in the running file dialog's name field and presses its OK button.
void typeAndConfirm(XtPointer client, XtIntervalId* /*id*/) {
    Widget dialog = runningFileDialog();
    ASSERT_NE(dialog, nullptr) << "no file dialog up";
    // Unlike fileDialogStepCB, which hands a finished name to the dialog's OK callbacks, this goes
    // through the text field and the button. Motif then builds the name itself, as it does for a
    // user, and the joining with the folder is exercised.
    XmTextSetString(XmFileSelectionBoxGetChild(dialog, XmDIALOG_TEXT), static_cast<char*>(client));
    XmAnyCallbackStruct data{};
    data.reason = XmCR_ACTIVATE;
    XtCallCallbacks(XmFileSelectionBoxGetChild(dialog, XmDIALOG_OK_BUTTON), XmNactivateCallback,
                    &data);
}

// A name typed without a folder names a file of the folder the dialog shows, not one of the
// program's working folder; a leading "~" is the home folder.
TEST(FileDialog, TypedNamesAreFilesOfTheShownFolder) {
    ASSERT_TRUE(test::openAppDisplay()) << "no X display";
    struct Case {
        const char* name;
        const char* typed;
        std::string expected;
    };
    std::array<char, 32> pattern{"/tmp/qv-shown-XXXXXX"};
    // mkdtemp writes the final name over the six X's, so the pattern has to be a writable array
    // and not a string literal.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string shown = std::string(pattern.data()) + "/";
    // This folder is never created: only the name is checked, and nothing is written to it.
    const std::string home = "/tmp/qv-home-folder";
    const Case cases[] = {
        {"bare name", "notes.pld", shown + "notes.pld"},
        {"name under a subfolder", "sub/notes.pld", shown + "sub/notes.pld"},
        {"home folder", "~/notes.pld", home + "/notes.pld"},
        {"full path kept", "/tmp/elsewhere.pld", "/tmp/elsewhere.pld"},
    };
    const char* savedHome = std::getenv("HOME");
    // The value is copied because the setenv below may invalidate the pointer that getenv
    // returned.
    const std::string kept = savedHome != nullptr ? savedHome : "";
    setenv("HOME", home.c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before each case, so that a folder left by the case before cannot change what a bare
        // name means.
        xSetFileDialogFolder(shown);
        XtAppAddTimeOut(xAppContext(), 300, &typeAndConfirm, const_cast<char*>(c.typed));
        std::string chosen;
        EXPECT_TRUE(xAskSaveFile("Save", chosen));
        EXPECT_EQ(chosen, c.expected);
    }
    // A variable that was not set must be removed again; setting it to an empty string would leave
    // a different environment for later tests.
    if (savedHome != nullptr) {
        setenv("HOME", kept.c_str(), 1);
    } else {
        unsetenv("HOME");
    }
    // rmdir removes empty folders only, which is enough here because the dialog chooses names and
    // the test creates no file.
    rmdir(pattern.data());
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// Sends the window manager's close to the running dialog.
void CloseFromOutside() {
    Widget shell = XtParent(xoCurrentDialog);
    test::SendManagerClose(shell);
}

// The declaration questions show the name, label each built-in meaning, open with the class
// proposed, answer the button pressed with the class chosen, and keep the class proposed
// when closed without a button.
TEST_F(ModalDialogs, TheDeclarationQuestionsOfferTheMeaningsAndKeepTheProposalWhenClosed) {
    const test::CurrentDefaultNotebook current;
    test::ObjPtr name = test::ReadOwned("sin");
    struct Case {
        const char* name = nullptr;
        // Codes not given stay 0, so the dialogs with one meaning and with none leave the rest of
        // the array unset.
        std::array<int32_t, 3> codes{};
        int32_t proposed = 2;
        int32_t (*run)(DeclareDialogRecord&) = nullptr;
        int32_t varClass = 0;
        std::vector<std::pair<int32_t, const char*>> labels;
        std::function<void()> answer;
        int32_t expected = 0;
        int32_t kind = 0;
        const char* shot = nullptr;
    };
    const Case cases[] = {
        {"one meaning, built-in",
         {SIN_CODE},
         5,
         &RunDeclareSpecialDialog,
         rid_DeclareSpecialvarClass,
         {{rid_DeclareSpecialLongName, "the built-in sin"}},
         press(rid_DeclareSpecialpreDef),
         DECLARE_FIRST_SYMBOL,
         5,
         "declare-special-dialog.png"},
        {"three meanings, the third",
         {E_CODE, IMAGINARY_UNIT_CODE, PI_CODE},
         2,
         &RunDeclareSpecial3Dialog,
         rid_DeclareSpecial3varClass,
         {{rid_DeclareSpecial3LongName, "the built-in e"},
          {rid_DeclareSpecial3LongName2, "the built-in imaginary unit i"},
          {rid_DeclareSpecial3LongName3, "the built-in pi"}},
         press(rid_DeclareSpecial3preDef3),
         DECLARE_THIRD_SYMBOL,
         2,
         "declare-special3-dialog.png"},
        {"no meaning, a constant chosen",
         {},
         2,
         &RunDeclareNormalDialog,
         rid_DeclareNormalvarClass,
         {},
         [] {
             // Setting the option by program does not stand for a user's choice by itself, so its
             // callback is called afterwards, as it would be from the menu.
             ASSERT_TRUE(xSetOptionValue(rid_DeclareNormalvarClass, 1));
             DeclareNormalvarClassCB(nullptr, nullptr, nullptr);
             press(rid_DeclareNormaluDef)();
         },
         2,
         1,
         "declare-normal-dialog.png"},
        {"closed after choosing a function",
         {},
         2,
         &RunDeclareNormalDialog,
         rid_DeclareNormalvarClass,
         {},
         [] {
             // The class is changed to 5 and its callback has run, yet the record must still hold
             // 2 at the end: the choice counts only when a button confirms it.
             ASSERT_TRUE(xSetOptionValue(rid_DeclareNormalvarClass, 5));
             DeclareNormalvarClassCB(nullptr, nullptr, nullptr);
             CloseFromOutside();
         },
         0,
         2,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeclareDialogRecord record;
        // The kind goes both ways: it carries the proposal in and the chosen class out.
        record.kind = c.proposed;
        record.name = name.get();
        record.codes = c.codes;
        actions().push_back([&] {
            test::pumpEvents(150);
            EXPECT_EQ(xGetOptionValue(c.varClass), c.proposed);
            for (const auto& [rid, text] : c.labels) {
                EXPECT_EQ(xGetItemText(rid), text);
            }
            if (c.shot != nullptr) {
                SaveWindowShot(XtWindow(XtParent(xoCurrentDialog)), c.shot);
            }
            c.answer();
        });
        EXPECT_EQ(c.run(record), c.expected);
        EXPECT_EQ(record.kind, c.kind);
        EXPECT_FALSE(xInModalDialog());
    }
}

// The proposed name is drawn in its item and a press on it accepts it; the typed name comes
// back from the second question, cut to the field.
TEST_F(ModalDialogs, TheNamingQuestionsDrawTheProposalAndReturnTheTypedName) {
    const test::CurrentDefaultNotebook current;
    // One record serves both questions in turn. The first must leave the proposal 'p in it,
    // because the second is expected to open with that text in its field.
    PredefNameRecord record;
    record.code = PI_CODE;
    std::strcpy(record.editText.data(), "'p");
    actions().push_back([] {
        test::pumpEvents(150);
        EXPECT_GT(itemInk(rid_ConfirmPredefNameShortName).count, 20);
        EXPECT_EQ(xGetItemText(rid_ConfirmPredefNameLongName),
                  "The notebook needs a name for the built-in pi. It proposes:");
        SaveWindowShot(XtWindow(XtParent(xoCurrentDialog)), "confirm-predef-name-dialog.png");
        // This item is a drawing and not a button, so it is pressed with the pointer over it
        // instead of through activate callbacks.
        clickItem(rid_ConfirmPredefNameShortName);
    });
    EXPECT_EQ(RunConfirmPredefNameDialog(record), PREDEF_ACCEPT);
    actions().push_back([] {
        test::pumpEvents(150);
        EXPECT_EQ(xGetItemText(rid_ChoosePredefNameShortName), "'p");
        SaveWindowShot(XtWindow(XtParent(xoCurrentDialog)), "choose-predef-name-dialog.png");
        (void)xSetItemText(rid_ChoosePredefNameShortName, "'pp");
        press(rid_ChoosePredefNamedlgItem_1)();
    });
    EXPECT_EQ(RunChoosePredefNameDialog(record), PREDEF_ACCEPT);
    EXPECT_STREQ(record.editText.data(), "'pp");
}

// Declarations of plain variables for the variable lists, owned by the test.
struct TestVars {
    explicit TestVars(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            // The two vectors grow together: the first owns each declaration and the second lists
            // the same pointers for the dialog. Row i of a list is therefore the i-th name, and
            // the list is valid for as long as this object lives.
            owned.emplace_back(NewDeclObj(NewNameObj(name), CLASS_VARIABLE));
            list.push_back(owned.back().get());
        }
    }
    std::vector<test::ObjPtr> owned;
    DialogVarList list;
};

// Types text into a field: the field's callback runs as it does for the user's typing.
void SetField(int32_t rid, const char* text, void (*callback)(_WidgetRec*, void*, void*)) {
    (void)xSetItemText(rid, text);
    // The callback gets null for the widget and both data pointers, so this suits callbacks that
    // find their field by its id.
    callback(nullptr, nullptr, nullptr);
}

// The range fields keep each other consistent while the dialog runs; Cancel still copies the
// edited fields back, and the chosen variable and complex values are read from the items.
TEST_F(ModalDialogs, TheNewTableDialogKeepsItsRangeConsistent) {
    const test::CurrentDefaultNotebook current;
    test::ObjPtr function = test::ReadOwned("x^2+t");
    const TestVars vars({"t", "x"});
    NewTableRecord record;
    record.function = function.get();
    record.vars = &vars.list;
    record.selectedRow = 1;
    // The starting values agree with each other: 64 points from 0 to 6.3 make 63 steps of 0.1.
    std::strcpy(record.start.data(), "0");
    std::strcpy(record.end.data(), "6.3");
    std::strcpy(record.numPoints.data(), "64");
    std::strcpy(record.separation.data(), "0.1");
    record.recursive = 1;
    actions().push_back([] {
        test::pumpEvents(150);
        EXPECT_GT(itemInk(rid_NewTableExpression).count, 20);
        // The recursion box shows the record's setting and gives back the one left in it.
        EXPECT_TRUE(xGetCheckBox(rid_NewTableRecursive));
        xSetCheckBox(rid_NewTableRecursive, false);
        EXPECT_EQ(xGetItemText(rid_NewTableNumPoints), "64");
        SaveWindowShot(XtWindow(XtParent(xoCurrentDialog)), "new-table-dialog.png");
        SetField(rid_NewTableEndVal, "2", &NewTableEndValCB);
        // 21 points from 0 to 2 make 20 steps, so the separation must come out as 2 / 20 = 0.1.
        SetField(rid_NewTableNumPoints, "21", &NewTableNumPointsCB);
        EXPECT_EQ(xGetItemText(rid_NewTableSeparation), "0.1");
        // A new separation moves the end.
        SetField(rid_NewTableSeparation, "0.5", &NewTableSeparationCB);
        EXPECT_EQ(xGetItemText(rid_NewTableEndVal), "10");
        // One point: the separation is not written.
        SetField(rid_NewTableNumPoints, "1", &NewTableNumPointsCB);
        EXPECT_EQ(xGetItemText(rid_NewTableSeparation), "0.5");
        // A count that is not whole is rounded in its field.
        SetField(rid_NewTableNumPoints, "4.6", &NewTableNumPointsCB);
        EXPECT_EQ(xGetItemText(rid_NewTableNumPoints), "5");
        // The radio index goes into the record's complex member, and index 1 is read back below as
        // 1.
        EXPECT_TRUE(xSetRadioIndex(rid_NewTableReal, 1));
        press(rid_NewTabledlgItem_2)();
    });
    // The dialog is cancelled, yet the fields are expected in the record. A caller that wants the
    // old values after 0 has to keep them itself.
    EXPECT_EQ(RunNewTableDialog(record), 0);
    EXPECT_STREQ(record.numPoints.data(), "5");
    EXPECT_STREQ(record.end.data(), "10");
    EXPECT_EQ(record.complex, 1);
    EXPECT_EQ(record.recursive, 0);
    EXPECT_EQ(record.selectedRow, 1);
    // A double click on a variable accepts the dialog with it.
    actions().push_back([&record] {
        test::pumpEvents(150);
        oListBox* list = record.list;
        ASSERT_NE(list, nullptr);
        list->select(0);
        // The handler learns of a double click from this global flag and not from an argument. The
        // flag is cleared straight after the call, or later single clicks would count as double
        // ones.
        _doubleClick = 1;
        xCallItemHandler(rid_NewTableFVariable, ItemHit);
        _doubleClick = 0;
    });
    // This run starts from the record as the cancelled one left it; only the row moves, from 1 to
    // 0, and the double click answers 1 without any button.
    EXPECT_EQ(RunNewTableDialog(record), 1);
    EXPECT_EQ(record.selectedRow, 0);
}

TEST_F(ModalDialogs, TheODEDialogsRecomputeTheirRangeAndKeepTheMethod) {
    const test::CurrentDefaultNotebook current;
    test::ObjPtr equation = test::ReadOwned("DOverDx(x)*y=z");
    ODEIndepRecord indep;
    indep.equation = equation.get();
    indep.algorithm = 1;
    std::strcpy(indep.start.data(), "0");
    std::strcpy(indep.end.data(), "1");
    std::strcpy(indep.numPoints.data(), "11");
    std::strcpy(indep.separation.data(), "0.1");
    actions().push_back([] {
        test::pumpEvents(150);
        EXPECT_EQ(xGetOptionValue(rid_ODEIndepAlgorithm), 1);
        EXPECT_GT(itemInk(rid_ODEIndepEquation).count, 20);
        SaveWindowShot(XtWindow(XtParent(xoCurrentDialog)), "ode-indep-dialog.png");
        // The point count follows start, end and separation; the separation the count.
        SetField(rid_ODEIndepNumPoints, "5", &ODEIndepNumPointsCB);
        EXPECT_EQ(xGetItemText(rid_ODEIndepSeparation), "0.25");
        // Here a new end changes the count and leaves the separation alone: 2 / 0.25 is 8 steps,
        // hence 9 points.
        SetField(rid_ODEIndepEndVal, "2", &ODEIndepEndValCB);
        EXPECT_EQ(xGetItemText(rid_ODEIndepNumPoints), "9");
        ASSERT_TRUE(xSetOptionValue(rid_ODEIndepAlgorithm, 0));
        // The algorithm menu is set by program, so its callback is called by hand before OK, as
        // for the other option menus.
        ODEIndepAlgorithmCB(nullptr, nullptr, nullptr);
        press(rid_ODEIndepdlgItem_1)();
    });
    EXPECT_EQ(RunODEIndepDialog(indep), 1);
    EXPECT_EQ(indep.algorithm, 0);
    EXPECT_STREQ(indep.numPoints.data(), "9");
    EXPECT_STREQ(indep.separation.data(), "0.25");
    test::ObjPtr variable = test::ReadOwned("y");
    ODEDepRecord dep;
    dep.variable = variable.get();
    std::strcpy(dep.startValue.data(), "1");
    actions().push_back([] {
        test::pumpEvents(150);
        EXPECT_GT(itemInk(rid_ODEDepVarDisplay).count, 5);
        SaveWindowShot(XtWindow(XtParent(xoCurrentDialog)), "ode-dep-dialog.png");
        (void)xSetItemText(rid_ODEDepStartVal, "2.5");
        press(rid_ODEDepdlgItem_2)();
    });
    // The second button answers 0, and the edited start value still comes back, as it does from
    // the table dialog.
    EXPECT_EQ(RunODEDepDialog(dep), 0);
    EXPECT_STREQ(dep.startValue.data(), "2.5");
}

TEST_F(ModalDialogs, TheTaylorDialogClampsItsTermsAndChoosesThePointThroughItsList) {
    const test::CurrentDefaultNotebook current;
    test::ObjPtr expression = test::ReadOwned("sin(x)");
    const TestVars vars({"x", "a"});
    TaylorRecord record;
    record.expression = expression.get();
    record.vars = &vars.list;
    record.varRow = 0;
    std::strcpy(record.maxTerm.data(), "3");
    actions().push_back([&record] {
        test::pumpEvents(150);
        // The number of terms is one more than the highest term, as the term of order zero counts
        // too: 3 gives 4.
        EXPECT_EQ(xGetItemText(rid_TaylorNumTerms), "4");
        EXPECT_EQ(xGetRadioIndex(rid_TaylorZero), 0);
        EXPECT_GT(itemInk(rid_TaylorExpression).count, 20);
        SaveWindowShot(XtWindow(XtParent(xoCurrentDialog)), "taylor-dialog.png");
        struct Clamp {
            const char* typed;
            const char* field;
            const char* terms;
        };
        // The highest term is held between 1 and 99. Typing 0 gives 1 and so 2 terms, 150 gives 99
        // and 100, and 7 is within the range and kept.
        for (const Clamp c :
             {Clamp{"0", "1", "2"}, Clamp{"150", "99", "100"}, Clamp{"7", "7", "8"}}) {
            SetField(rid_TaylorMaxTerm, c.typed, &TaylorMaxTermCB);
            EXPECT_EQ(xGetItemText(rid_TaylorMaxTerm), c.field) << c.typed;
            EXPECT_EQ(xGetItemText(rid_TaylorNumTerms), c.terms) << c.typed;
        }
        // Picking a point in its list expands about it.
        oListBox* list = record.evalAtList;
        ASSERT_NE(list, nullptr);
        // Selecting a row does not run the item's handler, which is what moves the radio button
        // from zero to the chosen point, so the handler is called next.
        list->select(1);
        xCallItemHandler(rid_TaylorEvalAtVar, ItemHit);
        EXPECT_EQ(xGetRadioIndex(rid_TaylorZero), 1);
        press(rid_TaylordlgItem_19)();
    });
    EXPECT_EQ(RunTaylorDialog(record), 1);
    EXPECT_STREQ(record.maxTerm.data(), "7");
    EXPECT_EQ(record.aboutValue, 1);
    EXPECT_EQ(record.evalAtRow, 1);
    EXPECT_EQ(record.varRow, 0);
}

// The numbering dialog shows the record, and gives back what the user chose on OK and, as
// every runner does, on Cancel; the numbering command keeps its old values on Cancel.
TEST_F(ModalDialogs, TheNumberingDialogGivesBackTheModeTheLevelAndTheStart) {
    InsertIJRecord record;
    record.mode = 2;
    record.depth = 1;
    std::strcpy(record.startingIndex.data(), "7");
    actions().push_back([] {
        test::pumpEvents(150);
        EXPECT_EQ(xGetRadioIndex(rid_InsertIJRowCol), 2);
        EXPECT_EQ(xGetOptionValue(rid_InsertIJDepth), 1);
        EXPECT_EQ(xGetItemText(rid_InsertIJStartingIndex), "7");
        SaveWindowShot(XtWindow(XtParent(xoCurrentDialog)), "numbering-dialog.png");
        (void)xSetRadioIndex(rid_InsertIJRowCol, 4);
        (void)xSetOptionValue(rid_InsertIJDepth, 2);
        (void)xSetItemText(rid_InsertIJStartingIndex, "0");
        press(rid_InsertIJdlgItem_1_5a9f547b)();
    });
    EXPECT_EQ(RunInsertIJDialog(record), 1);
    EXPECT_EQ(record.mode, 4);
    EXPECT_EQ(record.depth, 2);
    EXPECT_STREQ(record.startingIndex.data(), "0");

    // From here on the command is run instead of the bare dialog. It opens with these globals and
    // writes back to them only on OK.
    _numbering.mode = 1;
    _numbering.depth = 0;
    _numbering.startingIndex = 3;
    actions().push_back([] {
        test::pumpEvents(150);
        EXPECT_EQ(xGetRadioIndex(rid_InsertIJRowCol), 1);
        EXPECT_EQ(xGetItemText(rid_InsertIJStartingIndex), "3");
        (void)xSetRadioIndex(rid_InsertIJRowCol, 3);
        // The dialog hands mode 3 back even on Cancel, so the unchanged 1 below shows that the
        // command looks at the result before it stores anything.
        press(rid_InsertIJdlgItem_2_5022acf4)();
    });
    EXPECT_EQ(kNumberingDialog(), 0);
    EXPECT_EQ(_numbering.mode, 1);
    EXPECT_EQ(_numbering.startingIndex, 3);

    actions().push_back([] {
        test::pumpEvents(150);
        (void)xSetRadioIndex(rid_InsertIJRowCol, 3);
        (void)xSetItemText(rid_InsertIJStartingIndex, "10");
        press(rid_InsertIJdlgItem_1_5a9f547b)();
    });
    EXPECT_EQ(kNumberingDialog(), 1);
    EXPECT_EQ(_numbering.mode, 3);
    EXPECT_EQ(_numbering.startingIndex, 10);
    // Row minus column: the cell in row 1, column 2 of a 3-column matrix gets 10 + 1 - 2.
    EXPECT_EQ(kCellNumber(5, 3), 9);
}

} // namespace

// The interface file binds these check boxes' callbacks.
void GraphVar2Dep0CB(Widget, XtPointer, XtPointer);
// These stand between two unnamed namespaces on purpose: declared inside one, they would name
// functions private to this source and would not link to the program's own callbacks.
void GraphVar2Dep1CB(Widget, XtPointer, XtPointer);

namespace {

// One variable dialog and what it is asked for. The first rows are the axes and the remaining
// ones, rows minus axes, are extra variables; the last four members are the ids of the first
// label, the first two check boxes and the OK button.
struct GraphVarCase {
    int32_t kind;
    int32_t axes;
    int32_t independents;
    int32_t dependents;
    int32_t rows;
    int32_t label0;
    int32_t check0;
    int32_t check1;
    int32_t ok;
};

// Each variable dialog shows its expression, its row labels and its lists; with one
// dependent wanted, marking a row clears the other mark, and OK gives back the rows.
TEST_F(ModalDialogs, TheGraphVariableDialogsShowTheirRowsAndKeepOneDependentMarked) {
    // The notebook is declared first, so it is destroyed last, after the statement read in it.
    test::CurrentDefaultNotebook current;
    Notebook& notebook = current.notebook;
    for (const char* name : {"x", "y", "z", "t"}) {
        (void)DeclareVar(name, CLASS_VARIABLE, notebook.root);
    }
    // Rows left at "Arbitrary variable" get generated names of this stem.
    (void)DeclareVar("k", CLASS_CONSTANT, notebook.root);
    RebuildKnowledge(notebook.root);
    test::ObjPtr statement(NewStatementObj(test::ReadExpr("y=x^2")));
    const GraphVarCase cases[] = {
        {KIND_LINEAR, 2, 1, 1, 2, rid_GraphVar2Label0, rid_GraphVar2Dep0, rid_GraphVar2Dep1,
         rid_GraphVar2dlgItem_1},
        {KIND_CONTOUR_2D, 2, 2, 1, 3, rid_GraphVar3Label0, rid_GraphVar3Dep0, rid_GraphVar3Dep1,
         rid_GraphVar3dlgItem_1},
        {KIND_COMPLEX_3D, 3, 2, 2, 4, rid_GraphVar4Label0, rid_GraphVar4Dep0, rid_GraphVar4Dep1,
         rid_GraphVar4dlgItem_1},
        {KIND_SPACE_CURVE, 3, 1, 3, 5, rid_GraphVar5Label0, rid_GraphVar5Dep0, rid_GraphVar5Dep1,
         rid_GraphVar5dlgItem_1},
        {KIND_PARAM_SURF, 3, 2, 3, 6, rid_GraphVar6Label0, rid_GraphVar6Dep0, rid_GraphVar6Dep1,
         rid_GraphVar6dlgItem_1},
    };
    for (const GraphVarCase& c : cases) {
        SCOPED_TRACE(c.rows);
        SetTheoryImmature(notebook.root);
        SetWantedRoles(c.kind, c.axes, c.independents, c.dependents);
        // Extras fill the rows that the axes leave: none for the linear plot, 3 - 2 = 1 for the
        // contour and 6 - 3 = 3 for the parametric surface.
        _graphRoles.extras.wanted = c.rows - c.axes;
        // The roles are global and the loop uses them again for each dialog. Variables and counts
        // are emptied together, so no count refers to a variable of the case before.
        _graphRoles.vars.clear();
        for (RoleList* list : {&_graphRoles.dependents, &_graphRoles.independents,
                               &_graphRoles.axes, &_graphRoles.extras}) {
            list->count = 0;
        }
        const std::string shot = "graph-var-" + std::to_string(c.rows) + "-dialog.png";
        constexpr std::array<int32_t, 5> PICTURES{rid_GraphVar2dlgItem_5, rid_GraphVar3dlgItem_5,
                                                  rid_GraphVar4dlgItem_3, rid_GraphVar5dlgItem_3,
                                                  rid_GraphVar6dlgItem_3};
        // The smallest dialog has two rows, so the row count less 2 runs from 0 to 4 and picks
        // that dialog's picture.
        const int32_t picture = PICTURES[static_cast<size_t>(c.rows - 2)];
        actions().push_back([c, shot, picture] {
            test::pumpEvents(150);
            EXPECT_GT(itemInk(c.label0).count, 10);
            EXPECT_GT(itemInk(picture).count, 40);
            SaveWindowShot(XtWindow(XtParent(xoCurrentDialog)), shot.c_str());
            if (c.kind == KIND_LINEAR) {
                // y on the second row is the dependent; marking x moves the mark to x.
                EXPECT_FALSE(xGetCheckBox(c.check0));
                EXPECT_TRUE(xGetCheckBox(c.check1));
                // The box is ticked by program first and its callback called second. Clearing the
                // other mark is the callback's work, so without the call both boxes would stay
                // ticked.
                xSetCheckBox(c.check0, true);
                GraphVar2Dep0CB(nullptr, nullptr, nullptr);
                EXPECT_TRUE(xGetCheckBox(c.check0));
                EXPECT_FALSE(xGetCheckBox(c.check1));
                xSetCheckBox(c.check1, true);
                GraphVar2Dep1CB(nullptr, nullptr, nullptr);
                EXPECT_FALSE(xGetCheckBox(c.check0));
                EXPECT_TRUE(xGetCheckBox(c.check1));
            }
            press(c.ok)();
        });
        {
            // These names live only in this block and are released before the dialog runs. In the
            // linear case the roles must still give back x and y afterwards.
            OwnedObj x(NewNameObj("x"));
            OwnedObj y(NewNameObj("y"));
            (void)BindName(x.get());
            (void)BindName(y.get());
            (void)AddRoleVariable(_graphRoles.axes, x.get());
            (void)AddRoleVariable(_graphRoles.independents, x.get());
            (void)AddRoleVariable(_graphRoles.axes, y.get());
            (void)AddRoleVariable(_graphRoles.dependents, y.get());
        }
        EXPECT_TRUE(RunGraphVarDialog(statement.get(), c.kind));
        ClearCurrentTheory();
        // The roles are compared for this kind only, where the marks were moved away and back
        // again; the other kinds are run for their drawing and for the answer to OK.
        if (c.kind == KIND_LINEAR) {
            ASSERT_EQ(_graphRoles.axes.count, 2);
            EXPECT_EQ(test::WriteExpr(RoleVar(_graphRoles.axes, 0)), "x");
            EXPECT_EQ(test::WriteExpr(RoleVar(_graphRoles.dependents, 0)), "y");
            EXPECT_EQ(test::WriteExpr(RoleVar(_graphRoles.independents, 0)), "x");
        }
    }
    // Called while the notebook is still alive, as it goes away only when the test function
    // returns.
    ForgetGraphVariables();
}

// The picture that marks each question is drawn in its item: a blank item has no ink.
TEST_F(ModalDialogs, EveryQuestionPictureDrawsInItsItem) {
    const test::CurrentDefaultNotebook current;
    test::ObjPtr name = test::ReadOwned("sin");
    test::ObjPtr function = test::ReadOwned("x^2+t");
    const TestVars vars({"t", "x"});
    test::ObjPtr equation = test::ReadOwned("DOverDx(x)*y=z");
    test::ObjPtr original = test::ReadOwned("(x+1)*x");
    test::ObjPtr result = test::ReadOwned("x+1");
    // Makes a runner without arguments for the table. The function and the codes are copied into
    // the closure, while the name is captured by reference and must outlive the table, as it does
    // here.
    const auto declare = [&name](int32_t (*run)(DeclareDialogRecord&),
                                 std::array<int32_t, 3> codes) {
        return [&name, run, codes] {
            DeclareDialogRecord record;
            record.name = name.get();
            record.codes = codes;
            return run(record);
        };
    };
    struct Case {
        const char* shot = nullptr;
        int32_t picture = 0;
        // The least ink that shows a picture was drawn. Larger pictures ask for more, up to 20000
        // pixels for the acknowledgements, so that a partly drawn one does not pass.
        int minInk = 0;
        std::function<int32_t()> run;
    };
    const Case cases[] = {
        {"declare-normal-picture.png", rid_DeclareNormaldlgItem_8, 40,
         declare(&RunDeclareNormalDialog, {})},
        {"declare-special-picture.png", rid_DeclareSpecialdlgItem_10, 40,
         declare(&RunDeclareSpecialDialog, {SIN_CODE})},
        {"declare-special2-picture.png", rid_DeclareSpecial2dlgItem_12, 40,
         declare(&RunDeclareSpecial2Dialog, {E_CODE, PI_CODE})},
        {"declare-special3-picture.png", rid_DeclareSpecial3dlgItem_14, 40,
         declare(&RunDeclareSpecial3Dialog, {E_CODE, IMAGINARY_UNIT_CODE, PI_CODE})},
        {"choose-predef-name-picture.png", rid_ChoosePredefNamedlgItem_5, 1000,
         [] {
             PredefNameRecord record;
             record.code = PI_CODE;
             std::strcpy(record.editText.data(), "'p");
             return RunChoosePredefNameDialog(record);
         }},
        {"transform-picture.png", rid_TransformAmbiguitydlgItem_2, 40,
         [&original, &result] {
             TransformAmbiguityRecord record;
             record.original = original.get();
             record.results = {result.get()};
             return RunTransformAmbiguityDialog(record);
         }},
        {"tag-text-picture.png", rid_TagTextdlgItem_6, 40,
         [] {
             TagTextRecord record;
             return RunTagTextDialog(record);
         }},
        {"ode-indep-picture.png", rid_ODEIndepdlgItem_3, 40,
         [&equation] {
             ODEIndepRecord record;
             record.equation = equation.get();
             return RunODEIndepDialog(record);
         }},
        {"new-table-picture.png", rid_NewTabledlgItem_3, 40,
         [&function, &vars] {
             NewTableRecord record;
             record.function = function.get();
             record.vars = &vars.list;
             return RunNewTableDialog(record);
         }},
        {"replace-file-picture.png", rid_xReplaceFiledlgItem_3_1cc68, 40, &runReplace},
        {"acknowledgements-dialog.png", rid_AckdlgItem_2, 20000, &runAck},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        actions().push_back([&c] {
            test::pumpEvents(150);
            EXPECT_GT(itemInk(c.picture).count, c.minInk);
            SaveWindowShot(XtWindow(XtParent(xoCurrentDialog)), c.shot);
            // Closing from outside works alike for dialogs with quite different buttons and gives
            // 0, so one check of the result fits the whole table.
            CloseFromOutside();
        });
        EXPECT_EQ(c.run(), 0);
        EXPECT_FALSE(xInModalDialog());
    }
}

// The title dialog shows the proposed text, and gives back what was typed; Cancel answers 0.
TEST_F(ModalDialogs, TheTitleDialogGivesBackTheTypedTitle) {
    TagTextRecord record;
    std::strcpy(record.text.data(), "abcd");
    actions().push_back([] {
        test::pumpEvents(150);
        EXPECT_EQ(xGetItemText(rid_TagTextText), "abcd");
        SaveWindowShot(XtWindow(XtParent(xoCurrentDialog)), "tag-text-dialog.png");
        (void)xSetItemText(rid_TagTextText, "Parabola");
        press(rid_TagTextdlgItem_1)();
    });
    EXPECT_EQ(RunTagTextDialog(record), 1);
    EXPECT_STREQ(record.text.data(), "Parabola");
    // The cancelled run reuses the record, which by now holds the typed title; only the answer 0
    // is checked.
    actions().push_back(press(rid_TagTextdlgItem_2));
    EXPECT_EQ(RunTagTextDialog(record), 0);
}

} // namespace

} // namespace qv
