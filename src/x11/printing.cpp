/*
 * Turns the paper and printer resources into a page geometry in printer dots, then prints by
 * writing PostScript to a file and handing that file to a shell command. xLoadPrintSettings fills
 * the shared format list and settings, which xGetPageGeometry and xPrintPages read. A print run
 * draws each page through a port of its own into one stream, and the first page that fails ends
 * the run before any command is started. Errors are shown where they are caught, so callers
 * further up see only false and stay silent.
 */
#include "x11/printing.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

#include "base/app_resources.h"
#include "base/assert_log.h"
#include "base/error_stack.h"
#include "framework/file_stream.h"
#include "framework/postscript_port.h"
#include "x11/alert.h"
#include "x11/ps_fonts.h"

namespace qv {

std::vector<PaperFormat> _paperFormats;
PrinterSettings _printerSettings;

namespace {

constexpr size_t SIZE_LINE_MAX = 99;
constexpr size_t ALERT_TEXT_MAX = 255;
constexpr const char* TEMP_TEMPLATE = "/tmp/tpsXXXXXX";

const PaperFormat LETTER{"Letter 8 1/2 x 11 in", 8.5, 11};

// The first two whole numbers of a text; nullopt when it holds fewer.
std::optional<std::pair<double, double>> twoNumbers(std::string_view text) {
    std::vector<double> numbers;
    size_t at = 0;
    while (at < text.size() && numbers.size() < 2) {
        // Anything but a digit merely separates, so "9 x 12 in" gives 9 and 12.
        if (text[at] < '0' || text[at] > '9') {
            ++at;
            continue;
        }
        double value = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            value = value * 10 + (text[at] - '0'); // NOLINT(readability-magic-numbers)
            ++at;
        }
        numbers.push_back(value);
    }
    if (numbers.size() < 2) {
        return std::nullopt;
    }
    return std::make_pair(numbers[0], numbers[1]);
}

// The margin text as dots, truncated.
int32_t dots(const std::string& text, double perUnit) {
    const double value = std::strtod(text.c_str(), nullptr) * perUnit;
    // Casting a value outside the range of int32_t is undefined, so such a margin counts as 0.
    // Empty text also gives 0, through strtod.
    if (!std::isfinite(value) || std::fabs(value) > INT32_MAX) {
        return 0;
    }
    return static_cast<int32_t>(value);
}

// Removes the print file when the run leaves it behind.
class TempFile {
public:
    TempFile() = default;
    ~TempFile() {
        // An empty path means there is nothing to remove, as when printing to the user's own file.
        if (!path.empty()) {
            ::unlink(path.c_str());
        }
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    TempFile(TempFile&&) = delete;
    TempFile& operator=(TempFile&&) = delete;

    std::string path;
};

void showCommandFailure(const std::string& command, int status) {
    std::string text = xErrorMessageText(xPSPrintToCommandError);
    // A normal exit packs its code into the status: 0x7F00 is shown as 127. A status from a
    // signal, or the -1 of a failed system call, is shown as it is.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : status;
    text += " (\"" + command + "\" exited with status " + std::to_string(code) + ".)";
    if (text.size() > ALERT_TEXT_MAX) {
        text.resize(ALERT_TEXT_MAX);
    }
    (void)xErrorAlertText(text.c_str());
}

// One page as a document of its own; false when an error ended it (it has been shown).
bool printPage(oOStream& out, const oZone& page, const oPoint& translate, int32_t number,
               const DrawPageProc& drawPage) {
    std::unique_ptr<oPostScriptPort> port;
    try {
        const ErrorFrame frame;
        _printing = true;
        port =
            oNewPostScriptPort(out, page, nullptr, &translate, PRINT_RESOLUTION, 0, true, 0, true);
        drawPage(*port, number);
        // The page must be emitted before finish ends the document.
        out.putLine("showpage");
        port->finish();
        _printing = false;
        // The port writes to `out`, so it is destroyed here while the stream is still open.
        port.reset();
        return true;
    } catch (const QvError& e) {
        // The page stops where the error came, without its trailer.
        _printing = false;
        // The port is still null when its construction failed.
        if (port) {
            port->abandon();
            port.reset();
        }
        (void)xErrorAlert(e.code);
        return false;
    }
}

// Writes the pages to `path`, one document each; false when an error ended the run (it has
// been shown).
bool printToFile(const std::string& path, int32_t pageCount, const DrawPageProc& drawPage) {
    try {
        const ErrorFrame frame;
        oOFileStream out(path.c_str(), false);
        oSize size;
        oZone margins;
        xGetPageGeometry(0, &size, nullptr, &margins, nullptr, nullptr, nullptr);
        // PostScript measures from the bottom left corner, hence the left and bottom margins.
        const oPoint translate{margins.left, margins.bottom};
        const oZone page{0, 0, size.width, size.height, 0, 0};
        for (int32_t number = 1; number <= pageCount; ++number) {
            if (!printPage(out, page, translate, number, drawPage)) {
                // The pages so far are printed; a stream that failed has been shown already.
                try {
                    // Closing can fail again for the same reason; that error is swallowed so that
                    // the user gets one alert, not two.
                    out.close();
                } catch (const QvError&) {
                    return false;
                }
                return false;
            }
        }
        _printing = false;
        out.close();
        return true;
    } catch (const QvError& e) {
        _printing = false;
        (void)xErrorAlert(e.code);
        return false;
    }
}

} // namespace

// Each entry is a quoted name followed by its sizes up to the line end. With `'A' 8 x 11` and a
// newline, the name ends before index 3, the sizes are " 8 x 11" and the next entry starts at 11.
// Reading stops at the first entry that does not begin with a quote, a blank line included.
void xReadPaperFormats(std::string_view text) {
    _paperFormats.clear();
    size_t at = 0;
    while (at < text.size() && text[at] == '\'') {
        if (_paperFormats.size() == PAPER_FORMATS_MAX) {
            xAssertFailed(__FILE__, __LINE__, "more than 20 paper formats");
            break;
        }
        ++at;
        std::string name;
        while (at < text.size() && text[at] != '\'' && name.size() < PAPER_NAME_MAX) {
            name += text[at++];
        }
        if (at < text.size() && text[at] == '\'') {
            ++at;
        }
        const size_t lineEnd = std::min(text.find('\n', at), text.size());
        const size_t sizesEnd = std::min(lineEnd, at + SIZE_LINE_MAX);
        const std::string_view sizes = text.substr(at, sizesEnd - at);
        // Steps over the newline only when the whole line was taken; after a cut at SIZE_LINE_MAX,
        // reading resumes inside the line.
        at = sizesEnd < text.size() && sizesEnd == lineEnd ? sizesEnd + 1 : sizesEnd;
        if (name.empty()) {
            break;
        }
        // A format without two sizes would give a page of no size: it is left out.
        if (const auto numbers = twoNumbers(sizes);
            numbers && numbers->first > 0 && numbers->second > 0) {
            _paperFormats.push_back(PaperFormat{name, numbers->first, numbers->second});
        }
    }
    // Keeps the list from being empty, so that index 0 is valid for the geometry.
    if (_paperFormats.empty()) {
        _paperFormats.push_back(LETTER);
    }
}

void xLoadPrintSettings() {
    _psDeferredError.clear();
    const AppResources& resources = xAppResources();
    xReadPaperFormats(resources.paperFormats);
    // Starts from the defaults, so margins, paper and unit chosen earlier are dropped on a reload.
    _printerSettings = PrinterSettings{};
    _printerSettings.fileName = resources.printerFile.substr(0, ALERT_TEXT_MAX - 1);
    _printerSettings.command = resources.printerCommand.substr(0, ALERT_TEXT_MAX - 1);
}

void xGetPageGeometry(int32_t /*ignored*/, oSize* size, int32_t* dpi, oZone* margins,
                      int32_t* flag1, int32_t* flag2, oSize* extent) {
    if (dpi != nullptr) {
        *dpi = PRINTER_DPI;
    }
    if (flag1 != nullptr) {
        *flag1 = 1;
    }
    if (flag2 != nullptr) {
        *flag2 = 0;
    }
    // `size` and `extent` are worked out from the margins, so a caller who wants either must pass
    // `margins` too; otherwise they are left untouched.
    if (margins == nullptr) {
        return;
    }
    const PrinterSettings& s = _printerSettings;
    // Dots per margin unit: a margin of 25.4 mm or of 1 inch comes to PRINTER_DPI dots.
    const double f = s.unit == MarginUnit::MILLIMETRES ? PRINTER_DPI / MM_PER_INCH : PRINTER_DPI;
    *margins = oZone{dots(s.marginLeft, f),
                     dots(s.marginTop, f),
                     dots(s.marginRight, f),
                     dots(s.marginBottom, f),
                     0,
                     0};
    // The geometry may be asked for before any formats were read.
    if (_paperFormats.empty()) {
        _paperFormats.push_back(LETTER);
    }
    // An index outside the list falls back to the first format.
    const size_t index =
        s.paperIndex >= 0 && static_cast<size_t>(s.paperIndex) < _paperFormats.size()
            ? static_cast<size_t>(s.paperIndex)
            : 0;
    const auto pw = static_cast<int32_t>(PRINTER_DPI * _paperFormats[index].width);
    const auto ph = static_cast<int32_t>(PRINTER_DPI * _paperFormats[index].height);
    // The size loses the margins on both sides, the extent only those at the left and top. On
    // paper 1000 dots wide with margins of 50 left and 30 right, the widths are 920 and 950.
    if (size != nullptr) {
        *size = oSize{pw - margins->right - margins->left, ph - margins->bottom - margins->top};
    }
    if (extent != nullptr) {
        *extent = oSize{pw - margins->left, ph - margins->top};
    }
}

void xPrintPages(int32_t /*ignored*/, const void* /*ignoredToo*/, int32_t pageCount,
                 const DrawPageProc& drawPage) {
    // An error kept from earlier is reported in place of printing, then cleared, so the next
    // attempt goes ahead.
    if (!_psDeferredError.empty()) {
        (void)xErrorAlertText(_psDeferredError.c_str());
        (void)xErrorAlert(xPSGenerationError);
        _psDeferredError.clear();
        return;
    }
    const PrinterSettings& settings = _printerSettings;
    TempFile temp;
    std::string path;
    if (settings.toFile) {
        path = settings.fileName;
    } else {
        std::string name = TEMP_TEMPLATE;
        // mkstemp creates the file and writes the chosen name into the string in place. The
        // descriptor is closed because printToFile opens the file by name.
        const int fd = ::mkstemp(name.data());
        if (fd < 0) {
            (void)xErrorAlert(xPSGenerationError);
            return;
        }
        ::close(fd);
        path = name;
        // From here on, every early return removes the file through the destructor.
        temp.path = name;
    }
    if (!printToFile(path, pageCount, drawPage)) {
        return;
    }
    // With no pages there is nothing to hand to the command.
    if (settings.toFile || pageCount <= 0) {
        return;
    }
    // The shell parses the whole line, so the command setting may carry options; the file comes
    // last.
    const std::string command = settings.command + " " + path;
    // Waits for the command to end, and the file is removed right after, so the command must have
    // read or copied it by then.
    const int status = std::system(command.c_str());
    ::unlink(path.c_str());
    // Already removed, so the destructor must not unlink a name that may since have been reused.
    temp.path.clear();
    if (status != 0) {
        showCommandFailure(settings.command, status);
    }
}

} // namespace qv
