#pragma once

// The X layer of printing: the print settings and paper formats loaded at start-up, the
// page geometry in printer dots, and the print run, which draws every page into a PostScript
// document of its own on one file and hands the file to the print command.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/zone.h"

namespace qv {

class oGraphPort;
class oListBox;

struct PaperFormat {
    std::string name; // at most 31 characters
    double width = 0; // inches
    double height = 0;
};

constexpr size_t PAPER_FORMATS_MAX = 20;
constexpr size_t PAPER_NAME_MAX = 31;
// Every geometry is in dots of this printer resolution.
constexpr int32_t PRINTER_DPI = 300;
constexpr double MM_PER_INCH = 25.4;
// Device units per 16 points of the printed pages: (300 x 2 + 4) / 9.
constexpr int32_t PRINT_RESOLUTION = 67;

extern std::vector<PaperFormat> _paperFormats;

enum class MarginUnit : int32_t { INCHES = 0, MILLIMETRES = 1 };

struct PrinterSettings {
    MarginUnit unit = MarginUnit::INCHES;
    int32_t paperIndex = 0;
    void* paperList = nullptr; // the dialog's list box while the dialog is open
    std::string fileName;      // printed into when toFile is set
    std::string command;       // the print command, run with the file name as its argument
    bool toFile = false;
    std::string marginBottom = "1.00";
    std::string marginTop = "1.00";
    std::string marginRight = "0.50";
    std::string marginLeft = "0.50";
};
extern PrinterSettings _printerSettings;

// Paper formats from the text of the paperFormats resource: lines of a name in single
// quotes and the width and height in whole inches. Without any, one Letter format.
void xReadPaperFormats(std::string_view text);
// At start-up: clears the pending PostScript font error, reads the paper formats and sets
// the settings from the application resources.
void xLoadPrintSettings();

// The page of the chosen paper with the settings' margins, in printer dots. `dpi`, `flag1`
// (1) and `flag2` (0) are written when given; `size` (the printable size) and `extent`
// (paper size less the left and top margins) only with `margins`.
void xGetPageGeometry(int32_t ignored, oSize* size, int32_t* dpi, oZone* margins, int32_t* flag1,
                      int32_t* flag2, oSize* extent);

// The printer set-up dialog on the settings: Cancel (false) puts the settings back as they
// were. Notebook printing runs it before every print.
bool xPrinterSetup();
// The same, for the page set-up command, without an answer.
void xPageSetup();

// Support of the set-up dialog, for its runner and callbacks.
// Converts the four margin fields when the chosen unit differs from the one they show.
void xPrintUnitsChangedCB();
// The file name is editable while the to-file box is checked, the command otherwise.
void xPrintToFileToggled();
// The same decision from the settings, when the dialog is set up.
void xPrintToFileEnable();
// The paper list of list item `rid`, the chosen paper selected.
oListBox* xPaperFormatListBox(int32_t rid);
void xDrawPaperFormatRow(oListBox* list, int32_t row);
// The unit the open dialog's margin fields show.
extern int32_t _lastMarginUnit;

// Draws page `page` (from 1) into a port whose page zone is {0, 0, printable size}.
using DrawPageProc = std::function<void(oGraphPort& port, int32_t page)>;
// Prints pages 1 to `pageCount`: a pending font error is shown instead; an error while a
// page is drawn is shown and ends the run; a failing print command is reported.
void xPrintPages(int32_t ignored, const void* ignoredToo, int32_t pageCount,
                 const DrawPageProc& drawPage);

} // namespace qv
