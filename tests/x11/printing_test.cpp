/*
 * Checks how paper formats are read from text, how margins and page size are worked out, and what
 * a print run does when it succeeds or fails. The code under test works through globals such as
 * _paperFormats, _printerSettings and _printing, so a setting left behind can reach the next test.
 * Print tests install their helpers first, then call xPrintPages and judge it by the alerts, the
 * recorded command lines and the PostScript text.
 */
#include "x11/printing.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "base/app_resources.h"
#include "base/error_stack.h"
#include "framework/postscript_port.h"
#include "support/afm_folders.h"
#include "support/alert_log.h"
#include "support/assertion_expectations.h"
#include "support/print_command.h"
#include "support/temp_folder.h"
#include "x11/font_table.h"
#include "x11/ps_fonts.h"

namespace qv {
namespace {

TEST(PaperFormats, ReadFromTheResourceText) {
    xReadPaperFormats("'A4'8 11\n'Legal Paper' 8 14\n");
    ASSERT_EQ(_paperFormats.size(), 2U);
    EXPECT_EQ(_paperFormats[1].name, "Legal Paper");
    EXPECT_EQ(_paperFormats[1].width, 8);
    EXPECT_EQ(_paperFormats[1].height, 14);

    // None of these texts yields a format: one is empty, one has no quotes round the name and one
    // has an empty name. The list then holds a single Letter entry in place of the two read above,
    // so entry 0 still exists.
    for (const char* letterOnly : {"", "A4 8 11\n", "''8 11\n"}) {
        xReadPaperFormats(letterOnly);
        ASSERT_EQ(_paperFormats.size(), 1U) << letterOnly;
        EXPECT_EQ(_paperFormats[0].name, "Letter 8 1/2 x 11 in");
        EXPECT_EQ(_paperFormats[0].width, 8.5);
    }

    xReadPaperFormats("'" + std::string(40, 'n') + "' 9 12\n");
    ASSERT_EQ(_paperFormats.size(), 1U);
    EXPECT_EQ(_paperFormats[0].name, std::string(31, 'n'));
}

TEST(PaperFormats, AtMostTwentyAreKept) {
    std::string text;
    for (int i = 1; i <= 25; ++i) {
        text += "'F" + std::to_string(i) + "' " + std::to_string(i) + " 20\n";
    }
    // The expectation has to be in place before the call that raises the assertion. Of F1 to F25
    // the first 20 stay, so the surplus is dropped from the end.
    test::expectAssertion("more than 20 paper formats");
    xReadPaperFormats(text);
    ASSERT_EQ(_paperFormats.size(), 20U);
    EXPECT_EQ(_paperFormats.back().name, "F20");
}

TEST(PageGeometry, LetterWithTheDefaultMargins) {
    xAppResources().paperFormats.clear();
    xLoadPrintSettings();
    oSize size;
    oSize extent;
    oZone margins;
    int32_t dpi = 0;
    int32_t flag1 = 0;
    int32_t flag2 = 7;
    xGetPageGeometry(0, &size, &dpi, &margins, &flag1, &flag2, &extent);
    // Letter is 8.5 x 11 in, or 2550 x 3300 dots at 300 dpi. Margins of 150 at the sides and 300
    // at top and bottom leave 2250 x 2700. The extent adds back the left and top margins: 2400 x
    // 3000.
    EXPECT_EQ(margins, (oZone{150, 300, 150, 300, 0, 0}));
    EXPECT_EQ(size, (oSize{2250, 2700}));
    EXPECT_EQ(extent, (oSize{2400, 3000}));
    EXPECT_EQ(dpi, 300);
    EXPECT_EQ(flag1, 1);
    EXPECT_EQ(flag2, 0);
    EXPECT_EQ(_printerSettings.command, "lpr");

    _printerSettings.unit = MarginUnit::MILLIMETRES;
    // 25.4 mm is one inch, so 300 dots at 300 dpi.
    _printerSettings.marginLeft = "25.4";
    xGetPageGeometry(0, &size, nullptr, &margins, nullptr, nullptr, nullptr);
    EXPECT_EQ(margins.left, 300);
    // The settings are global; loading them again drops the millimetre margin before the next
    // test.
    xLoadPrintSettings();
}

using test::PrintCommand;

size_t count(const std::string& text, const std::string& part) {
    return test::CountOf(text, part);
}

// Pages ghostscript renders from a file.
int renderedPages(const std::string& path, const std::string& folder) {
    return test::RenderPages(path, folder, "page", 20);
}

void drawSample(oGraphPort& port, int32_t page) {
    xFontDesc desc;
    desc.family = "Times";
    desc.size = 12;
    const int32_t font = xAddFont(desc);
    port.frameZone(oZone{0, 0, port.width, port.height, 0, 0}, 4, nullptr, LineStyle::DASH_SOLID,
                   TransferMode::TM_COPY);
    port.drawString("Page " + std::to_string(page), font, 100, 200);
    EXPECT_TRUE(_printing);
}

TEST(Printing, EachPageIsADocumentAndTheCommandRunsOnce) {
    const test::AFMFolders fonts(test::URW_FONT_FOLDER);
    const test::AlertLog alerts;
    const PrintCommand command;
    xPrintPages(0, nullptr, 2, drawSample);
    EXPECT_FALSE(_printing);
    EXPECT_TRUE(alerts.entries().empty());
    const std::string runs = command.runs();
    ASSERT_EQ(count(runs, "\n"), 1U) << runs;
    // rfind from position 0 can match only at the start, so this tests a prefix. The path below is
    // the line without its first two characters and its newline: for "1 /tmp/tpsX" and a newline,
    // 12 characters, substr(2, 9) gives /tmp/tpsX.
    EXPECT_EQ(runs.rfind("1 /tmp/tps", 0), 0U) << runs;
    // The temporary file is gone once the command has run.
    EXPECT_FALSE(std::filesystem::exists(runs.substr(2, runs.size() - 3)));
    const std::string file = command.kept(0);
    EXPECT_EQ(count(file, "%!PS-Adobe-2.0 EPSF-1.2\n"), 2U);
    EXPECT_EQ(count(file, "\nshowpage\ngrestore\n%%Trailer\nrestore\n"), 2U);
    EXPECT_NE(file.find("(Page 2) tz"), std::string::npos);
    EXPECT_NE(file.find("150 300  translate"), std::string::npos);
    EXPECT_EQ(renderedPages(command.keptPath(0), command.folder.path()), 2);
}

TEST(Printing, AFailingCommandIsReportedByName) {
    const test::AFMFolders fonts(test::URW_FONT_FOLDER);
    const test::AlertLog alerts;
    const PrintCommand command(1);
    xPrintPages(0, nullptr, 1, drawSample);
    ASSERT_EQ(alerts.entries().size(), 1U);
    const std::string& text = alerts.entries()[0].text;
    EXPECT_EQ(text.rfind(xErrorMessageText(xPSPrintToCommandError), 0), 0U) << text;
    EXPECT_NE(text.find("\"qv-print\" exited with status 1"), std::string::npos) << text;
    const std::string runs = command.runs();
    ASSERT_EQ(count(runs, "\n"), 1U);
    // The command had the whole document, and its temporary file is gone all the same.
    EXPECT_EQ(count(command.kept(0), "%%Trailer"), 1U);
    ASSERT_EQ(runs.rfind("1 /tmp/tps", 0), 0U) << runs;
    EXPECT_FALSE(std::filesystem::exists(runs.substr(2, runs.size() - 3)));
}

TEST(Printing, PrintingToAFileRunsNoCommand) {
    const test::AFMFolders fonts(test::URW_FONT_FOLDER);
    const test::AlertLog alerts;
    const PrintCommand command;
    _printerSettings.toFile = true;
    _printerSettings.fileName = command.folder.path() + "/out.ps";
    xPrintPages(0, nullptr, 3, drawSample);
    EXPECT_TRUE(alerts.entries().empty());
    EXPECT_EQ(command.runs(), "");
    const std::string file = test::readWholeFile(_printerSettings.fileName).text;
    EXPECT_EQ(count(file, "showpage"), 3U);
    EXPECT_EQ(renderedPages(_printerSettings.fileName, command.folder.path()), 3);
}

TEST(Printing, AnErrorWhileDrawingEndsTheRun) {
    const test::AFMFolders fonts(test::URW_FONT_FOLDER);
    const test::AlertLog alerts;
    const PrintCommand command;
    _printerSettings.toFile = true;
    _printerSettings.fileName = command.folder.path() + "/out.ps";
    xPrintPages(0, nullptr, 3, [](oGraphPort& port, int32_t page) {
        drawSample(port, page);
        if (page == 2) {
            // Thrown after drawSample has finished, which is why the text of page 2 is in the
            // file. The error ends the run, so page 3 is not begun and two headers are found, not
            // three.
            xThrowError(oUserInterruptError);
        }
    });
    // The flag must be cleared on the error path too; left set, a later lookup of a missing font
    // would throw instead of deferring its error.
    EXPECT_FALSE(_printing);
    ASSERT_EQ(alerts.entries().size(), 1U);
    EXPECT_EQ(alerts.entries()[0].text, xErrorMessageText(oUserInterruptError));
    // The first page is complete; the second stops without its trailer.
    const std::string file = test::readWholeFile(_printerSettings.fileName).text;
    EXPECT_EQ(count(file, "%!PS-Adobe"), 2U);
    EXPECT_EQ(count(file, "%%Trailer"), 1U);
    EXPECT_NE(file.find("(Page 2) tz"), std::string::npos);
}

TEST(Printing, AMissingFontDuringPrintingStopsTheRun) {
    // An empty folder offers no metrics, so the font lookup in drawSample fails while printing.
    // The run ends with one alert and the command is not started.
    test::TempFolder empty("qv-afm");
    const test::AFMFolders fonts(empty.path());
    const test::AlertLog alerts;
    const PrintCommand command;
    xPrintPages(0, nullptr, 1, drawSample);
    ASSERT_EQ(alerts.entries().size(), 1U);
    EXPECT_EQ(alerts.entries()[0].text, xErrorMessageText(xPSGenerationError));
    EXPECT_EQ(command.runs(), "");
}

TEST(Printing, AFontErrorFromBeforeIsShownInsteadOfPrinting) {
    const test::AlertLog alerts;
    const PrintCommand command;
    // Set by hand, as a font lookup that failed before printing would leave it. xPrintPages shows
    // this text first, then the general error, and clears it so that it is not reported twice.
    _psDeferredError = "deferred";
    xPrintPages(0, nullptr, 1, drawSample);
    ASSERT_EQ(alerts.entries().size(), 2U);
    EXPECT_EQ(alerts.entries()[0].text, "deferred");
    EXPECT_EQ(alerts.entries()[1].text, xErrorMessageText(xPSGenerationError));
    EXPECT_TRUE(_psDeferredError.empty());
    EXPECT_EQ(command.runs(), "");
}

} // namespace
} // namespace qv
