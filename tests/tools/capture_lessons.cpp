// Captures the pictures of the lesson pages that show the program itself: each lesson's
// notebook is typed into a real notebook window through the dispatcher, as the lesson does it,
// and at the state a page describes the rows the view draws are read back from the window,
// cropped to what is drawn and written as the picture's PNG. The palette window and an
// expression view are captured the same way. Run by hand under the test display when a lesson
// or the notebook's look changes, and commit the pictures; the build only packs them.
//
//     xvfb-run -a -s "-dpi 96 -screen 0 1280x1024x24" capture_lessons UI_IMAGES_FOLDER
//
// Needs ImageMagick's `convert` to write the PNGs.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
// The X headers come after the test framework the support headers use: their macros (None,
// Bool) are names to it.
#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "base/command_codes.h"
#include "base/program_folder.h"
#include "base/seam.h"
#include "base/string_resources.h"
#include "dispatch/dispatch.h"
#include "dispatch/file_commands.h"
#include "dispatch/modules.h"
#include "display/disp_metrics.h"
#include "display/file_view.h"
#include "display/layout.h"
#include "display/palette_window.h"
#include "editor/palette_grid.h"
#include "gen/lesson_rids.h"
#include "lessons/lesson_run.h"
#include "lessons/lesson_script.h"
#include "lessons/lesson_steps.h"
#include "math/current_notebook.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "notebook/notebook.h"
#include "notebook/open_notebook.h"
#include "support/allocated_display.h"
#include "support/app_display.h"
#include "support/compiled_texts.h"
#include "support/key_session.h"
#include "support/test_paths.h"
#include "support/window_fixture.h"
#include "x11/alert.h"
#include "x11/graphics.h"
#include "x11/window.h"
#include "x11/window_port.h"

namespace qv {
namespace {

using test::Settle;
using test::TypeKeys;

// How a picture shows its notebook.
enum class Look {
    ROWS,     // the rows as drawn, cropped to them
    CLOSE,    // the rows at twice the size, for a page that points at a detail
    WINDOW,   // the whole window at a third of its size, menus and all
    NOTEBOOK, // every row from the top, declarations and comments too
    WIDE,     // the rows of a result too large for ROWS, as wide as a page has room for
};

// A picture the capture writes: its name in the image table and its rid.
struct Picture {
    const char* name = nullptr;
    int32_t rid = 0;
};
#define QV_PICTURE(stem) (::qv::Picture{#stem "OEImage", ::qv::rid_##stem##OEImage})

// The widest and tallest a captured picture may be: the pages lay pictures out side by side
// with keys and arrows, and all pictures share one atlas.
constexpr int MAX_WIDTH = 300;
constexpr int MAX_HEIGHT = 120;
// White space left around what is drawn.
constexpr int MARGIN = 6;
// The width a lesson page has for one picture.
constexpr int PAGE_ROOM = 440;

struct Rgb {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> bytes; // three per pixel, rows top to bottom
};

// The pixels of a window, read back from the server.
Rgb ReadWindow(::Window window) {
    XSync(xgGraph.xoDisplay, False);
    XWindowAttributes attributes{};
    XGetWindowAttributes(xgGraph.xoDisplay, window, &attributes);
    Rgb out;
    XImage* image =
        XGetImage(xgGraph.xoDisplay, window, 0, 0, static_cast<unsigned>(attributes.width),
                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return out;
    }
    out.width = attributes.width;
    out.height = attributes.height;
    out.bytes.reserve(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 3);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            out.bytes.push_back(static_cast<unsigned char>((pixel >> 16) & 0xFF));
            out.bytes.push_back(static_cast<unsigned char>((pixel >> 8) & 0xFF));
            out.bytes.push_back(static_cast<unsigned char>(pixel & 0xFF));
        }
    }
    XDestroyImage(image);
    return out;
}

Rgb Crop(const Rgb& from, int left, int top, int width, int height) {
    Rgb out;
    out.width = width;
    out.height = height;
    out.bytes.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 255);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int fx = left + x;
            const int fy = top + y;
            if (fx < 0 || fy < 0 || fx >= from.width || fy >= from.height) {
                continue;
            }
            const size_t f = (static_cast<size_t>(fy) * static_cast<size_t>(from.width) +
                              static_cast<size_t>(fx)) *
                             3;
            const size_t t =
                (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
            std::copy_n(from.bytes.begin() + static_cast<std::ptrdiff_t>(f), 3,
                        out.bytes.begin() + static_cast<std::ptrdiff_t>(t));
        }
    }
    return out;
}

// Rows from..to-1 made the view's white.
void ClearRows(Rgb& pixels, int from, int to) {
    const int first = std::clamp(from, 0, pixels.height);
    const int last = std::clamp(to, first, pixels.height);
    const auto rowBytes = static_cast<std::ptrdiff_t>(pixels.width) * 3;
    std::fill(pixels.bytes.begin() + first * rowBytes, pixels.bytes.begin() + last * rowBytes,
              uint8_t{255});
}

// The smallest box holding every pixel that is not the view's white, with a margin; the whole
// picture when nothing is drawn.
Rgb CropToDrawing(const Rgb& from, int maxWidth, int maxHeight, int fromTop = 0) {
    int left = from.width;
    int top = from.height;
    int right = -1;
    int bottom = -1;
    for (int y = std::max(fromTop, 0); y < from.height; ++y) {
        for (int x = 0; x < from.width; ++x) {
            const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(from.width) +
                               static_cast<size_t>(x)) *
                              3;
            if (from.bytes[at] < 250 || from.bytes[at + 1] < 250 || from.bytes[at + 2] < 250) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return from;
    }
    const int width = std::min(right - left + 1 + 2 * MARGIN, maxWidth);
    // The margin above stays clear of what lies over `fromTop`.
    const int cropTop = std::max(top - MARGIN, fromTop);
    const int height = std::min(bottom - cropTop + 1 + MARGIN, maxHeight);
    return Crop(from, left - MARGIN, cropTop, width, height);
}

// Writes the picture as an 8-bit RGB PNG without dates, scaled by `percent`, so a picture
// captured again from an unchanged program is the same file.
bool WritePng(const Rgb& picture, const std::string& path, int percent) {
    const std::string ppm = path + ".ppm";
    {
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << picture.width << ' ' << picture.height << "\n255\n";
        out.write(reinterpret_cast<const char*>(picture.bytes.data()),
                  static_cast<std::streamsize>(picture.bytes.size()));
        if (!out) {
            return false;
        }
    }
    std::string command = "convert '" + ppm + "'";
    if (percent != 100) {
        command += percent > 100 ? " -scale " : " -resize ";
        command += std::to_string(percent) + "%";
    }
    command += " -alpha off -depth 8 -type TrueColor -strip -define "
               "png:exclude-chunks=date,time 'PNG24:" +
               path + "'";
    const bool written = std::system(command.c_str()) == 0;
    std::filesystem::remove(ppm);
    return written;
}

// The first statement row of the notebook, or null.
MathObj FirstStatement() {
    const MathObj root = CurrentTheoryRoot();
    for (int32_t i = FirstSubObjIndex(root); i < SubObjCount(root); ++i) {
        const MathObj row = GetSubObj(root, i);
        if (ObjType(row) == OBJ_STATEMENT) {
            return row;
        }
    }
    return nullptr;
}

class Capturer {
public:
    explicit Capturer(std::string folder)
        : folder_(std::move(folder)) {}

    // A new, empty notebook window in front, every earlier one closed without questions.
    FileView* fresh() {
        closeAll();
        DoCommand(CMD_FILE_NEW);
        Settle();
        // No palette over the notebook being captured.
        showPalette(PALETTE_NONE);
        view_ = _frontFileView;
        return view_;
    }

    // A notebook file in a window of its own.
    FileView* open(const std::string& path) {
        closeAll();
        view_ = FileViewOf(OpenNotebookFile(path, false));
        Settle();
        return view_;
    }

    static void showPalette(int32_t kind) {
        if (_curSettings != nullptr) {
            _curSettings->paletteKind = kind;
        }
        _palette.pending = true;
        kApplyPaletteChange();
        Settle();
    }

    void closeAll() {
        for (FileView* v = _fileViewList; v != nullptr; v = v->nextFileView) {
            v->notebook->changed = false;
        }
        (void)CloseAllWindows();
        Settle();
        view_ = nullptr;
    }

    void shot(Picture picture, Look look = Look::ROWS) {
        if (view_ == nullptr) {
            fail(picture, "no notebook window");
            return;
        }
        Settle();
        auto* window = dynamic_cast<oWindow*>(view_->parent);
        if (look == Look::WINDOW) {
            Widget shell = XtParent(static_cast<Widget>(window->port()->drawArea()));
            while (XtParent(shell) != nullptr && !XtIsShell(shell)) {
                shell = XtParent(shell);
            }
            save(picture, ReadWindow(XtWindow(shell)), 34);
            return;
        }
        Rgb all = ReadWindow(XtWindow(static_cast<Widget>(window->port()->drawArea())));
        if (look == Look::NOTEBOOK) {
            save(picture, CropToDrawing(all, MAX_WIDTH, 2 * MAX_HEIGHT), 100);
            return;
        }
        // The rows the lesson types, without the declarations its names brought above them.
        int top = 0;
        if (const MathObj row = FirstStatement()) {
            GetObjBox(row);
            top = _dispMetrics[M_ABS_TOP] - view_->bounds.top + view_->location.top - 2;
            // The two rows kept above the statement are margin: a declaration's popup box
            // reaches down into them and would stand as a stray line over the picture.
            ClearRows(all, top, top + 2);
        }
        if (look == Look::CLOSE) {
            save(picture, CropToDrawing(all, MAX_WIDTH / 2, MAX_HEIGHT / 2, top), 200);
        } else if (look == Look::WIDE) {
            save(picture, CropToDrawing(all, PAGE_ROOM, 2 * MAX_HEIGHT, top), 100);
        } else {
            save(picture, CropToDrawing(all, MAX_WIDTH, MAX_HEIGHT, top), 100);
        }
    }

    // The palette as it opens beside a notebook, at half its size.
    void shotPalette(Picture picture) {
        fresh();
        showPalette(1);
        if (_palette.window == nullptr) {
            fail(picture, "the palette did not open");
            return;
        }
        Widget area = static_cast<Widget>(_palette.window->port()->drawArea());
        const Rgb palette = ReadWindow(XtWindow(area));
        // As large as a lesson page has room for.
        save(picture, palette, palette.width > PAGE_ROOM ? PAGE_ROOM * 100 / palette.width : 100);
        // Closed again, and kept closed, so that it covers no notebook window captured later.
        showPalette(PALETTE_NONE);
    }

    int failures() const { return failures_; }

private:
    void save(Picture picture, const Rgb& pixels, int percent) {
        if (pixels.width == 0) {
            fail(picture, "the window could not be read");
            return;
        }
        char file[16];
        std::snprintf(file, sizeof file, "%03d.png", picture.rid & 0xFFFF);
        const std::string path = (std::filesystem::path(folder_) / file).string();
        if (!WritePng(pixels, path, percent)) {
            fail(picture, "the picture could not be written");
            return;
        }
        std::printf("%s %s\n", picture.name, path.c_str());
    }

    void fail(Picture picture, const char* why) {
        std::fprintf(stderr, "capture_lessons: %s: %s\n", picture.name, why);
        ++failures_;
    }

    std::string folder_;
    FileView* view_ = nullptr;
    int failures_ = 0;
};

// An alert would wait for a click nobody makes: each one is told on the terminal instead, and
// the run ends with a failure.
class ToldAlerts final : public AlertProvider {
public:
    int32_t showAlert(AlertKind /*kind*/, const char* text) override {
        std::fprintf(stderr, "capture_lessons: the program said: %s\n", text);
        ++told;
        return 1;
    }
    int told = 0;

private:
    ScopedSeam<AlertProvider> installed{*this};
};

// One step of a lesson as the capture makes it: command codes sent, Select Out so many times,
// keys typed and a step the lesson makes without a code, in that order and each where given;
// then the picture, if the step names one.
struct Step {
    std::initializer_list<CommandCode> codes{};
    int selectOut = 0;
    std::string_view keys{};
    void (*engine)() = nullptr;
    Picture picture{};
    Look look = Look::ROWS;
};

// The steps in a new, empty notebook, with the overrides (LessonOverride bits) the lesson sets.
void Run(Capturer& c, std::initializer_list<Step> steps, uint8_t overrides = 0) {
    c.fresh();
    std::optional<LessonOverrides> lesson;
    if (overrides != 0) {
        lesson.emplace(overrides);
    }
    for (const Step& step : steps) {
        if (step.codes.size() != 0) {
            test::SendCodes(step.codes);
            Settle();
        }
        for (int i = 0; i < step.selectOut; ++i) {
            test::SendCodes({CMD_SELECT_OUT});
        }
        Settle();
        if (!step.keys.empty()) {
            TypeKeys(step.keys);
            Settle();
        }
        if (step.engine != nullptr) {
            DoEngineCommand(step.engine);
            Settle();
        }
        if (step.picture.name != nullptr) {
            c.shot(step.picture, step.look);
        }
    }
}

// Lesson A1 types y = x^2 a key at a time; each page shows the notebook before its step (the
// whole window before the first), after it, and the typed statement up close.
void LessonA1(Capturer& c) {
    Run(c, {
               {.picture = QV_PICTURE(E11Pict), .look = Look::WINDOW},
               {.codes = {CMD_NEW_STATEMENT}, .picture = QV_PICTURE(E11Pict2)},
               {.picture = QV_PICTURE(E11Pict3), .look = Look::CLOSE},
               {.picture = QV_PICTURE(E12Pict)},
               {.keys = "y", .picture = QV_PICTURE(E12Pict2)},
               {.picture = QV_PICTURE(E12Pict3), .look = Look::CLOSE},
               {.picture = QV_PICTURE(E13Pict)},
               {.keys = "=", .picture = QV_PICTURE(E13Pict2)},
               {.picture = QV_PICTURE(E13Pict3), .look = Look::CLOSE},
               {.picture = QV_PICTURE(E14Pict)},
               {.keys = "x", .picture = QV_PICTURE(E14Pict2)},
               {.picture = QV_PICTURE(E14Pict3), .look = Look::CLOSE},
               {.picture = QV_PICTURE(E15Pict)},
               {.keys = "^", .picture = QV_PICTURE(E15Pict2)},
               {.picture = QV_PICTURE(E15Pict3), .look = Look::CLOSE},
               {.picture = QV_PICTURE(E16Pict)},
               {.keys = "2", .picture = QV_PICTURE(E16Pict2)},
               {.picture = QV_PICTURE(E16Pict3), .look = Look::CLOSE},
           });
}

// Lesson A2 types sin(sqrt(x - 1)) = e^2.
void LessonA2(Capturer& c) {
    Run(c, {
               {.codes = {CMD_NEW_STATEMENT}, .keys = "sin", .picture = QV_PICTURE(A222Pict)},
               {.keys = "(", .picture = QV_PICTURE(A232Pict)},
               {.picture = QV_PICTURE(A221Pict)},
               {.keys = "\\", .picture = QV_PICTURE(A231Pict)},
               {.keys = "(", .picture = QV_PICTURE(A241Pict)},
               {.keys = "x-1", .picture = QV_PICTURE(A251Pict)},
               {.selectOut = 5, .picture = QV_PICTURE(A261Pict)},
               {.keys = "=", .picture = QV_PICTURE(A271Pict)},
               {.keys = "e^2", .picture = QV_PICTURE(A281Pict)},
               {.selectOut = 4, .picture = QV_PICTURE(A291Pict)},
           });
}

// Lesson A3 types (5 - x)/(2 + x) = ln 3.
void LessonA3(Capturer& c) {
    Run(c, {
               {.codes = {CMD_NEW_STATEMENT}, .keys = "5-x", .picture = QV_PICTURE(A321Pict)},
               {.selectOut = 3, .picture = QV_PICTURE(A331Pict)},
               {.keys = "/", .picture = QV_PICTURE(A341Pict)},
               {.keys = "(", .picture = QV_PICTURE(A351Pict)},
               {.keys = "2+x", .picture = QV_PICTURE(A361Pict)},
               {.selectOut = 3, .picture = QV_PICTURE(A371Pict)},
               {.keys = "=", .picture = QV_PICTURE(A381Pict)},
               {.keys = "ln(3", .picture = QV_PICTURE(A391Pict)},
           });
}

// Lesson A4 types pi - e + 30 degrees; the degree sign is also shown alone, up close.
void LessonA4(Capturer& c) {
    Run(c, {
               {.codes = {CMD_NEW_STATEMENT}, .keys = "'", .picture = QV_PICTURE(A421Pict)},
               {.keys = "p", .picture = QV_PICTURE(A422Pict)},
               {.keys = "-e+", .picture = QV_PICTURE(A431Pict)},
               {.keys = "30", .picture = QV_PICTURE(A441Pict)},
               {.keys = "'o", .picture = QV_PICTURE(A451Pict)},
               {.selectOut = 3, .picture = QV_PICTURE(A461Pict)},
           });
    Run(c, {{.codes = {CMD_NEW_STATEMENT},
             .keys = "30'o",
             .picture = QV_PICTURE(A452Pict),
             .look = Look::CLOSE}});
}

// Lesson B2 makes the definite integral of x sin(x) from 1 to 3; lesson B3 selects sin(30°).
void LessonsB(Capturer& c) {
    Run(c,
        {
            {.codes = {CMD_NEW_STATEMENT, CMD_DEFINITE_INTEGRAL}, .picture = QV_PICTURE(B221Pict)},
            {.keys = "(x*sin(x", .picture = QV_PICTURE(B231Pict)},
            {.codes = {CMD_TAB}, .keys = "x", .picture = QV_PICTURE(B241Pict)},
            {.codes = {CMD_TAB}, .keys = "1"},
            {.codes = {CMD_TAB}, .keys = "3", .picture = QV_PICTURE(B251Pict)},
            {.selectOut = 4, .picture = QV_PICTURE(B261Pict)},
        });
    Run(c, {
               {.codes = {CMD_NEW_STATEMENT}, .keys = "sin(30'o"},
               {.selectOut = 4, .picture = QV_PICTURE(B351Pict)},
           });
}

// Lesson D1 solves 3x + 5 = 9 with simplification off: the 5 is moved over and the right side
// simplified, then the 3.
void LessonD1(Capturer& c) {
    Run(c,
        {
            {.codes = {CMD_NEW_STATEMENT}, .keys = "3*x+5=9", .picture = QV_PICTURE(D11Pict1)},
            {.engine = &LessonSelectLastTerm, .picture = QV_PICTURE(D11Pict2)},
            {.codes = {CMD_MOVE_OVER}, .picture = QV_PICTURE(D11Pict3)},
            {.codes = {QV_SELECT_EXPRESSION, CMD_SIMPLIFY}, .picture = QV_PICTURE(D11Pict4)},
            {.engine = &LessonSelectFirstFactor, .picture = QV_PICTURE(D11Pict5)},
            {.codes = {CMD_MOVE_OVER}, .picture = QV_PICTURE(D11Pict6)},
        },
        LESSON_NO_RESIMPLIFY);
}

// Lesson D2 solves x^2 - 5x + 3 = 0: the relation selected, then both x, then Isolate.
void LessonD2(Capturer& c) {
    Run(c,
        {
            {.codes = {CMD_NEW_STATEMENT}, .keys = "x^2-5*x+3=0"},
            {.codes = {CMD_SELECT_RELATION}, .picture = QV_PICTURE(D2Pict1)},
            {.engine = &LessonSelectQuadraticVariable, .picture = QV_PICTURE(D2Pict2)},
            {.codes = {CMD_ISOLATE}, .picture = QV_PICTURE(D2Pict3), .look = Look::WIDE},
        },
        LESSON_NO_RESIMPLIFY);
}

// Lesson D3 solves log_x(4) = 16: Isolate on the logarithm's argument gives 4 = x^16, and on
// its x the value of x, which is selected last.
void LessonD3(Capturer& c) {
    Run(c,
        {
            {.codes = {CMD_NEW_STATEMENT}, .keys = "log_x(4)=16"},
            {.codes = {CMD_SELECT_RELATION}, .picture = QV_PICTURE(D3Pict1)},
            {.engine = &LessonSelectArgument, .picture = QV_PICTURE(D3Pict2)},
            {.codes = {CMD_ISOLATE}, .picture = QV_PICTURE(D3Pict3)},
            {.engine = &LessonSelectVariable, .picture = QV_PICTURE(D3Pict4)},
            {.codes = {CMD_ISOLATE}, .picture = QV_PICTURE(D3Pict5)},
            {.engine = &LessonSelectVariable, .picture = QV_PICTURE(D3Pict6)},
        },
        LESSON_NO_RESIMPLIFY);
}

// Lesson G1: x = 2, x = 3 and x + 9; Calculate works out x + 9, x = 2 is selected again and
// made the working statement, which x + 9 then follows (the lesson recalculates at once). The
// row is selected by the lesson's own step, which leaves nothing else selected: the value
// Calculate left selected would be made a working statement too, and it defines nothing.
void LessonG1(Capturer& c) {
    Run(c,
        {
            {.codes = {CMD_NEW_STATEMENT}, .keys = "x=2"},
            {.codes = {CMD_NEW_STATEMENT}, .keys = "x=3"},
            {.codes = {CMD_NEW_STATEMENT}, .keys = "x+9"},
            {.selectOut = 2, .picture = QV_PICTURE(G111Pict)},
            {.codes = {CMD_CALCULATE}, .picture = QV_PICTURE(G121Pict)},
            {.engine = &LessonSelectFirstOfThree, .picture = QV_PICTURE(G131Pict)},
            {.codes = {CMD_WORKING_ON}, .picture = QV_PICTURE(G141Pict)},
        },
        LESSON_FORTRANISH | LESSON_NO_RESIMPLIFY | LESSON_RECALC);
}

// The notebooks page shows a notebook of each kind of row; the starters page a starter; the
// expression view a row expanded.
void ReferencePages(Capturer& c) {
    Run(c, {
               {.codes = {CMD_NEW_COMMENT}, .keys = "The area of a circle"},
               {.codes = {CMD_NEW_STATEMENT}, .keys = "A=pi*r^2"},
               {.codes = {CMD_NEW_STATEMENT}, .keys = "x^2-1"},
               {.selectOut = 3},
               {.codes = {CMD_FACTOR}, .picture = QV_PICTURE(R111Pict), .look = Look::NOTEBOOK},
           });
    c.closeAll();
    c.open(qv::test::SourceFolder() + "/data/Starters/1)_Algebra/3)_Factor_expand_collect.pld");
    c.shot(QV_PICTURE(R211Pict), Look::NOTEBOOK);
    Run(c, {
               {.codes = {CMD_NEW_STATEMENT}, .keys = "(x+1)^2"},
               {.selectOut = 3},
               {.codes = {CMD_EXPAND}, .picture = QV_PICTURE(WendrakeScreen)},
           });
}

} // namespace
} // namespace qv

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s UI_IMAGES_FOLDER\n", argv[0]);
        return 2;
    }
    // Each picture is named as it is written, so a run stopped on the way shows how far it got.
    (void)std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The interface file and the texts of the build's program folder.
    qv::xSetProgramFolder(qv::test::ProgramFolder());
    const qv::ScopedSeam<qv::StringProvider> strings(qv::test::compiledStrings());
    qv::test::UseAllocatedDisplay();
    if (!qv::test::openAppDisplay()) {
        std::fprintf(stderr, "capture_lessons: no X display\n");
        return 1;
    }
    qv::InitNotebookModules();
    const qv::test::AcceptProposals proposals;
    const qv::ToldAlerts alerts;
    qv::Capturer c(argv[1]);
    c.shotPalette(QV_PICTURE(ThePalette));
    for (const auto& lesson :
         {qv::LessonA1, qv::LessonA2, qv::LessonA3, qv::LessonA4, qv::LessonsB, qv::LessonD1,
          qv::LessonD2, qv::LessonD3, qv::LessonG1, qv::ReferencePages}) {
        lesson(c);
    }
    c.closeAll();
    return c.failures() == 0 && alerts.told == 0 ? 0 : 1;
}
