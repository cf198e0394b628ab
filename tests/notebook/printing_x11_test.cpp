// Printing a notebook window through the real dialogs: the printer set-up (units, the
// to-file switch, Cancel), File > Print through the print command's stand-in, printing into
// a file, a failing command, and the question before a notebook wider than the paper.
// Screenshots and the rendered pages go to test-output/.

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>

#include "base/command_codes.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "base/string_resources.h"
#include "commands/print_notebook.h"
#include "dispatch/dispatch.h"
#include "dispatch/file_commands.h"
#include "display/comment_rows.h"
#include "display/draw.h"
#include "display/file_view.h"
#include "display/invalidate.h"
#include "display/page_breaks.h"
#include "framework/postscript_port.h"
#include "framework/scoped_value.h"
#include "gen/rids.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/types.h"
#include "notebook/comment_rows.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "notebook/undo.h"
#include "numeric/value_table.h"
#include "support/afm_folders.h"
#include "support/alert_log.h"
#include "support/app_display.h"
#include "support/dialog_steps.h"
#include "support/expr_text.h"
#include "support/math_dump.h"
#include "support/print_command.h"
#include "support/window_fixture.h"
#include "x11/dialog.h"
#include "x11/key_codes.h"
#include "x11/printing.h"

namespace qv {
namespace {

using test::ItemWidget;
using test::Screenshot;
using test::Settle;

// Xt calls a widget sensitive only if its ancestors are too, so a disabled container also makes
// this false.
bool Sensitive(int32_t rid) {
    return XtIsSensitive(ItemWidget(rid)) != 0;
}

// The events are run before returning because the dialog's callbacks, which rewrite texts and
// switch items on or off, take effect only once the click is dispatched.
void Click(int32_t rid) {
    test::ClickAt(test::WidgetCentre(ItemWidget(rid)));
    test::pumpEvents(300);
}

// The smallest distance between two lines of the comment's words ("word" and a digit) on
// one printed page, and the largest font size they are set in; each text is drawn as
// "x y /Font ... size Tz" and then "(text) tz".
struct CommentLines {
    // Stays at INT32_MAX unless some page holds two lines, so a large gap means nothing until the
    // line count has been checked.
    int32_t smallestGap = INT32_MAX;
    int32_t fontSize = 0;
    // Summed over the pages; a line is counted once however many words it holds.
    int32_t lines = 0;
};

// Position and size stand on the line before the text, so the loop carries the previous line along
// in placing. For "72 500 /F 12 Tz" followed by "(word3) tz" it reads y as 500 and the size as 12.
// Words count only in the form with one digit, and other texts are passed over.
CommentLines CommentLinesOf(const std::string& file) {
    CommentLines out;
    std::istringstream in(file);
    std::string line;
    std::string placing;
    // Words on one printed line share their y, so the set keeps one entry for them. Being sorted,
    // it also puts the closest lines next to each other.
    std::set<int32_t> tops;
    // Gaps are measured within a page, since heights on different pages cannot be compared. On an
    // empty set, as at the first header, it adds nothing.
    const auto endPage = [&out, &tops] {
        out.lines += static_cast<int32_t>(tops.size());
        int32_t previous = INT32_MIN;
        for (const int32_t y : tops) {
            if (previous != INT32_MIN) {
                out.smallestGap = std::min(out.smallestGap, y - previous);
            }
            previous = y;
        }
        tops.clear();
    };
    while (std::getline(in, line)) {
        // Each page is a document of its own, so a header closes the page before it.
        if (line.starts_with("%!PS-Adobe")) {
            endPage();
        } else if (line.starts_with("(word") && line.size() > 6 && std::isdigit(line[5]) != 0 &&
                   line[6] == ')' && placing.ends_with(" Tz")) {
            std::istringstream words(placing);
            int32_t x = 0;
            int32_t y = 0;
            std::vector<std::string> rest;
            words >> x >> y;
            for (std::string w; words >> w;) {
                rest.push_back(w);
            }
            // After the two coordinates at least the size and the operator must remain; the size
            // is then the last word but one.
            if (rest.size() >= 2) {
                tops.insert(y);
                out.fontSize = std::max(out.fontSize, std::atoi(rest[rest.size() - 2].c_str()));
            }
        }
        // Kept for each line, matched or not, because the next line may be a text that needs it.
        placing = line;
    }
    // No header follows the last page, so it has to be closed here or its lines would be lost.
    endPage();
    return out;
}

class PrintingX11 : public test::WindowFixture {
protected:
    // The order matters: the base class comes first, then the settings are loaded, and only then
    // does File > New create the window whose notebook the tests use. The assertion stops the
    // set-up before a null front view is followed.
    void SetUp() override {
        WindowFixture::SetUp();
        xLoadPrintSettings();
        DoCommand(CMD_FILE_NEW);
        Settle();
        ASSERT_NE(_frontFileView, nullptr);
        notebook = _frontFileView->notebook;
        // The undo record, page breaks and other globals belong to no window, so the notebook is
        // made current explicitly.
        notebook->makeCurrent();
    }
    void TearDown() override {
        (void)test::EndSteps();
        WindowFixture::TearDown();
        // Tests write to the global printer settings, such as the to-file switch; loading them
        // again keeps that from reaching the next test.
        xLoadPrintSettings();
    }

    MathObj Add(MathObj row) {
        AppendRow(row, notebook->root);
        return row;
    }
    // About three pages: statements, a long comment, a table, a framed graph and a page-break
    // row.
    void FillThreePages() {
        for (int i = 0; i < 40; ++i) {
            Add(NewStatementObj(
                test::ReadExpr(("x" + std::to_string(i) + "=" + std::to_string(i * i)).c_str())));
        }
        std::string text;
        for (int i = 0; i < 500; ++i) {
            // The remainder keeps each word to a single digit, the only form CommentLinesOf
            // counts. A word10 would be passed over.
            text += "word" + std::to_string(i % 10) + " ";
        }
        Add(NewTextComment(text, 0, ORDINARY_COMMENT));
        std::vector<double> values;
        // Twenty values whose arguments start at 0 and rise by 0.5, so the last argument is 19 *
        // 0.5 = 9.5, which the print test looks for in the output.
        for (int i = 0; i < 20; ++i) {
            values.push_back(i * 0.25 * i);
        }
        // Its lines shown, as printing shows them.
        MathObj table =
            Add(NewRealTable(0, 0.5, static_cast<int32_t>(values.size()), values.data()));
        TableFields(table).flags |= TABLE_HEADER_SHOWN;
        Add(NewBlankRowObj());
        MathObj graph = Add(NewGraphObj(test::ReadExpr("-3...3"), test::ReadExpr("0...9")));
        if (GraphFields* fields = GraphFieldsOf(graph)) {
            fields->flags |= GRAPH_DETAILS_SHOWN;
        }
        Add(NewStatementObj(test::ReadExpr("y=1")));
        // The rows were appended straight to the root, so the views have to be laid out and
        // redrawn by hand.
        RelayoutViews(nullptr, SEL_WHOLE, nullptr);
        InvalNotebook(notebook);
        // Cleared after the filling, so that a flag found set later comes from printing.
        notebook->changed = false;
        Settle();
    }
    // OK in the set-up dialog that Print opens first.
    static void AcceptSetup() {
        // The step is only registered here and runs once the dialog appears. It must therefore be
        // called before the command, which does not return while its dialog is open. The second
        // call is the way out if the dialog stays up: it presses Cancel, so a missed step cannot
        // hang the test.
        test::WhenShown(rid_xPrinterSetupDialog,
                        [](Widget) { test::PressButton(rid_xPrinterSetupdlgItem_3_5aA1); });
        test::CloseIfStillShown(rid_xPrinterSetupDialog, rid_xPrinterSetupdlgItem_20_264);
    }

    // Borrowed from the front window's view; the tests must not delete it.
    Notebook* notebook = nullptr;
};

TEST_F(PrintingX11, TheUnitsRewriteEveryMarginAndCancelKeepsTheSettings) {
    std::string top;
    std::string left;
    std::string topBack;
    // Both flags start as the opposite of what is expected, so the checks fail if the dialog step
    // never runs.
    bool fileOn = false;
    bool commandOn = true;
    // Runs while xPrinterSetup holds the dialog open. The texts and states are copied out here and
    // compared after it has closed.
    test::WhenShown(rid_xPrinterSetupDialog, [&](Widget) {
        Screenshot("printer-setup.png");
        Click(rid_xPrinterSetupUnitMM);
        top = xGetItemText(rid_xPrinterSetupMTop);
        left = xGetItemText(rid_xPrinterSetupMLeft);
        Click(rid_xPrinterSetupUnitINCH);
        topBack = xGetItemText(rid_xPrinterSetupMTop);
        // Printing to a file makes the file name editable and switches the command field off.
        Click(rid_xPrinterSetupCBPRTFile);
        fileOn = Sensitive(rid_xPrinterSetupPRTFile);
        commandOn = Sensitive(rid_xPrinterSetupPRTCommand);
        Screenshot("printer-setup-to-file.png");
        // A unit change left in the dialog when it is cancelled.
        Click(rid_xPrinterSetupUnitMM);
        test::PressButton(rid_xPrinterSetupdlgItem_20_264);
    });
    test::CloseIfStillShown(rid_xPrinterSetupDialog, rid_xPrinterSetupdlgItem_20_264);
    EXPECT_FALSE(xPrinterSetup());
    EXPECT_TRUE(test::EndSteps());
    // The margins of 1.00 and 0.50 inch times 25.4 give 25.4 and 12.7. Going back yields "1" and
    // not "1.00", as the text is computed anew from the number.
    EXPECT_EQ(top, "25.4");
    EXPECT_EQ(left, "12.7");
    EXPECT_EQ(topBack, "1");
    EXPECT_TRUE(fileOn);
    EXPECT_FALSE(commandOn);
    // Cancel drops the unit, the converted margins and the to-file switch together; the stored
    // texts keep their two decimals.
    EXPECT_EQ(_printerSettings.unit, MarginUnit::INCHES);
    EXPECT_EQ(_printerSettings.marginTop, "1.00");
    EXPECT_EQ(_printerSettings.marginLeft, "0.50");
    EXPECT_FALSE(_printerSettings.toFile);

    // The next opening starts from the settings' unit, not from the cancelled change.
    std::string again;
    test::WhenShown(rid_xPrinterSetupDialog, [&](Widget) {
        Click(rid_xPrinterSetupUnitMM);
        again = xGetItemText(rid_xPrinterSetupMTop);
        test::PressButton(rid_xPrinterSetupdlgItem_20_264);
    });
    test::CloseIfStillShown(rid_xPrinterSetupDialog, rid_xPrinterSetupdlgItem_20_264);
    EXPECT_FALSE(xPrinterSetup());
    EXPECT_TRUE(test::EndSteps());
    EXPECT_EQ(again, "25.4");
}

TEST_F(PrintingX11, OkKeepsMillimetresAndTheLetterPageStaysTheSame) {
    test::WhenShown(rid_xPrinterSetupDialog, [](Widget) {
        Click(rid_xPrinterSetupUnitMM);
        test::PressButton(rid_xPrinterSetupdlgItem_3_5aA1);
    });
    test::CloseIfStillShown(rid_xPrinterSetupDialog, rid_xPrinterSetupdlgItem_20_264);
    // Page Setup runs the dialog and takes the page metrics.
    _pageBreaks.stale = false;
    PageSetupCommand();
    EXPECT_TRUE(test::EndSteps());
    EXPECT_EQ(_printerSettings.unit, MarginUnit::MILLIMETRES);
    EXPECT_EQ(_printerSettings.marginTop, "25.4");
    oSize size;
    oZone margins;
    xGetPageGeometry(0, &size, nullptr, &margins, nullptr, nullptr, nullptr);
    // At 300 units to the inch, 12.7 and 25.4 mm come to 150 and 300. A letter page of 2550 by
    // 3300 less the margins on both sides leaves 2250 by 2700, the same as with inches.
    EXPECT_EQ(margins, (oZone{150, 300, 150, 300, 0, 0}));
    EXPECT_EQ(size, (oSize{2250, 2700}));
    EXPECT_EQ(_printMetrics.pageWidth, 2250);
    // Breaks computed for the old page size no longer hold, so taking new metrics must mark them
    // for recomputing.
    EXPECT_TRUE(_pageBreaks.stale);
}

TEST_F(PrintingX11, PrintRunsTheCommandOnceWithOneDocumentPerPage) {
    // Both objects work for as long as they live, so they are named locals that outlast the print
    // command.
    const test::AFMFolders fonts(test::URW_FONT_FOLDER);
    const test::PrintCommand command;
    FillThreePages();
    const std::string before = test::DumpObj(notebook->root);
    const int32_t undo = _undoCount;
    AcceptSetup();
    DoCommand(CMD_PRINT);
    EXPECT_TRUE(test::EndSteps());
    const std::string runs = command.runs();
    ASSERT_EQ(test::CountOf(runs, "\n"), 1U) << runs;
    const std::string file = command.kept(0);
    // Read after the command, since printing computes the breaks itself.
    const int32_t pages = _pageBreaks.pageCount;
    EXPECT_GE(pages, 3);
    EXPECT_EQ(test::CountOf(file, "%!PS-Adobe-2.0 EPSF-1.2\n"), static_cast<size_t>(pages));
    EXPECT_EQ(test::CountOf(file, "\nshowpage\n"), static_cast<size_t>(pages));
    // The comment's lines stand a printed line apart, never closer than their font's size.
    const CommentLines lines = CommentLinesOf(file);
    // These two checks come first because a page without any lines would leave the gap at
    // INT32_MAX and pass the comparison below.
    EXPECT_GE(lines.lines, 10);
    EXPECT_GT(lines.fontSize, 0);
    EXPECT_GE(lines.smallestGap, lines.fontSize);
    // The table prints its value lines: the last of its arguments, 9.5, is among the texts.
    EXPECT_NE(file.find("(9.5) tz"), std::string::npos);
    test::Shell("cp '" + command.keptPath(0) + "' " + test::OutputPath("printed.ps"));
    EXPECT_EQ(test::RenderPages(command.keptPath(0), test::OutputPath(""), "printed-page", 72),
              pages);
    // Printing changed nothing of the notebook.
    EXPECT_EQ(test::DumpObj(notebook->root), before);
    EXPECT_FALSE(notebook->changed);
    EXPECT_EQ(_undoCount, undo);
}

// A run that fails inside page 2 shows the error, hands nothing to the print command and
// leaves the notebook as it was.
TEST_F(PrintingX11, AFailureInsidePageTwoIsShownAndNothingIsPrinted) {
    const test::AFMFolders fonts(test::URW_FONT_FOLDER);
    const test::AlertLog alerts;
    const test::PrintCommand command;
    FillThreePages();
    const std::string before = test::DumpObj(notebook->root);
    const int32_t undo = _undoCount;
    // This test calls xPrintPages directly and so has to find the page count that it passes in.
    ComputePageBreaks();
    const int32_t pageCount = _pageBreaks.pageCount;
    ASSERT_GE(pageCount, 3);
    std::vector<int32_t> drawn;
    {
        // The block limits print mode to the run, so the checks after it see the ordinary state
        // again.
        const ScopedValue<bool> printing(_printMode, true);
        xPrintPages(0, nullptr, pageCount, [&](oGraphPort& page, int32_t number) {
            drawn.push_back(number);
            PrintNotebookPage(*notebook, "pages", page, number);
            // Thrown after page 2 is drawn but before its callback returns: one page is complete
            // and another still open. The error must not leave xPrintPages, which turns it into
            // the alert checked below.
            if (number == 2) {
                xThrowError(oUserInterruptError);
            }
        });
    }
    // Pages are numbered from 1, and page 3 is never asked for once page 2 has failed.
    EXPECT_EQ(drawn, (std::vector<int32_t>{1, 2}));
    ASSERT_EQ(alerts.entries().size(), 1U);
    EXPECT_EQ(alerts.entries()[0].text, xErrorMessageText(oUserInterruptError));
    EXPECT_EQ(command.runs(), "");
    EXPECT_FALSE(_printing);
    EXPECT_EQ(test::DumpObj(notebook->root), before);
    EXPECT_FALSE(notebook->changed);
    EXPECT_EQ(_undoCount, undo);
}

TEST_F(PrintingX11, PageBreakMarksLeaveTheNotebookAsItWas) {
    const test::AFMFolders fonts(test::URW_FONT_FOLDER);
    FillThreePages();
    const std::string before = test::DumpObj(notebook->root);
    const int32_t undo = _undoCount;
    ComputePageBreaks();
    ASSERT_GE(_pageBreaks.pageCount, 2);
    // With Control and Alt held the marks recompute stale breaks and draw their lines.
    _pageBreaks.stale = true;
    // The held keys are imitated by setting the globals that the drawing reads; both return to
    // their old values when the test ends.
    const ScopedValue<int32_t> control(_controlKeyDown, 1);
    const ScopedValue<int32_t> alt(_optionKeyDown, 1);
    _frontFileView->showPageBreaks(true);
    EXPECT_EQ(_frontFileView->pageBreakState, 1);
    EXPECT_FALSE(_pageBreaks.stale);
    // The window has to finish redrawing before the picture is taken.
    Settle();
    Screenshot("page-break-marks.png");
    _frontFileView->showPageBreaks(false);
    EXPECT_EQ(_frontFileView->pageBreakState, 0);
    EXPECT_EQ(test::DumpObj(notebook->root), before);
    EXPECT_FALSE(notebook->changed);
    EXPECT_EQ(_undoCount, undo);
}

TEST_F(PrintingX11, PrintingToAFileKeepsItAndRunsNoCommand) {
    const test::AFMFolders fonts(test::URW_FONT_FOLDER);
    const test::PrintCommand command;
    FillThreePages();
    // Set before the dialog opens, because it starts from these settings and OK hands them on to
    // the print run.
    _printerSettings.toFile = true;
    _printerSettings.fileName = command.folder.path() + "/out.ps";
    AcceptSetup();
    DoCommand(CMD_PRINT);
    EXPECT_TRUE(test::EndSteps());
    EXPECT_EQ(command.runs(), "");
    const std::string file = test::readWholeFile(command.folder.path() + "/out.ps").text;
    EXPECT_EQ(test::CountOf(file, "showpage"), static_cast<size_t>(_pageBreaks.pageCount));
}

TEST_F(PrintingX11, AFailingCommandIsReported) {
    const test::AFMFolders fonts(test::URW_FONT_FOLDER);
    const test::PrintCommand command(1);
    const test::AlertLog alerts;
    FillThreePages();
    AcceptSetup();
    DoCommand(CMD_PRINT);
    EXPECT_TRUE(test::EndSteps());
    ASSERT_EQ(alerts.entries().size(), 1U);
    // Searching from position 0 and expecting 0 tests only the beginning, so the alert may carry
    // further text after the message.
    EXPECT_EQ(alerts.entries()[0].text.rfind(xErrorMessageText(xPSPrintToCommandError), 0), 0U);
}

TEST_F(PrintingX11, AWideNotebookAsksFirstAndCancelPrintsNothing) {
    const test::AFMFolders fonts(test::URW_FONT_FOLDER);
    const test::PrintCommand command;
    notebook->settings.printOption = 1;
    // A sum of 160 terms, a0 to a159, in a single statement makes a row too wide for one sheet.
    std::string wide = "a0";
    for (int i = 1; i < 160; ++i) {
        wide += "+a" + std::to_string(i);
    }
    Add(NewStatementObj(test::ReadExpr(wide.c_str())));
    RelayoutViews(nullptr, SEL_WHOLE, nullptr);
    Settle();
    std::string question;
    // The steps are registered in the order in which the dialogs appear: the set-up first, then
    // the question about the width.
    AcceptSetup();
    test::WhenShown(rid_PrintWideDialog, [&question](Widget) {
        Screenshot("print-wide.png");
        question = xGetItemText(rid_PrintWideWidthString);
        test::PressButton(rid_PrintWidedlgItem_2_5022acf4);
    });
    test::CloseIfStillShown(rid_PrintWideDialog, rid_PrintWidedlgItem_2_5022acf4);
    DoCommand(CMD_PRINT);
    EXPECT_TRUE(test::EndSteps());
    EXPECT_GE(_pageBreaks.sheetsAcross, 2);
    // The number in the question must be the one the page breaks arrived at, so it is compared
    // with sheetsAcross and not with a constant that depends on the fonts.
    EXPECT_EQ(question,
              "This notebook is " + std::to_string(_pageBreaks.sheetsAcross) + " pages wide.");
    EXPECT_EQ(command.runs(), "");
}

} // namespace
} // namespace qv
