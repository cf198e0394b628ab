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
#include <functional>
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

#include "app/program_folder.h"
#include "display/command_codes.h"
#include "display/disp_metrics.h"
#include "display/dispatch.h"
#include "display/file_commands.h"
#include "display/file_view.h"
#include "display/invalidate.h"
#include "display/layout.h"
#include "display/palette_window.h"
#include "editor/palette_grid.h"
#include "framework/seam.h"
#include "framework/string_resources.h"
#include "framework/window.h"
#include "gen/lesson_rids.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "notebook/current_notebook.h"
#include "notebook/modules.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "support/app_display.h"
#include "support/compiled_texts.h"
#include "support/key_session.h"
#include "support/window_fixture.h"
#include "x11/alert.h"
#include "x11/graphics.h"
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
};

// The widest and tallest a captured picture may be: the pages lay pictures out side by side
// with keys and arrows, and all pictures share one atlas.
constexpr int MAX_WIDTH = 300;
constexpr int MAX_HEIGHT = 120;
// White space left around what is drawn.
constexpr int MARGIN = 6;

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
    const MathObj root = _curTheoryRoot;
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
        view_ = OpenNotebookFile(path, false);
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

    void shot(const char* name, int32_t rid, Look look = Look::ROWS) {
        if (view_ == nullptr) {
            fail(name, "no notebook window");
            return;
        }
        Settle();
        auto* window = dynamic_cast<oWindow*>(view_->parent);
        if (look == Look::WINDOW) {
            Widget shell = XtParent(static_cast<Widget>(window->port()->drawArea()));
            while (XtParent(shell) != nullptr && !XtIsShell(shell)) {
                shell = XtParent(shell);
            }
            save(name, rid, ReadWindow(XtWindow(shell)), 34);
            return;
        }
        const Rgb all = ReadWindow(XtWindow(static_cast<Widget>(window->port()->drawArea())));
        if (look == Look::NOTEBOOK) {
            save(name, rid, CropToDrawing(all, MAX_WIDTH, 2 * MAX_HEIGHT), 100);
            return;
        }
        // The rows the lesson types, without the declarations its names brought above them.
        int top = 0;
        if (const MathObj row = FirstStatement()) {
            GetObjBox(row);
            top = _dispMetrics[M_ABS_TOP] - view_->bounds.top + view_->location.top - 2;
        }
        if (look == Look::CLOSE) {
            save(name, rid, CropToDrawing(all, MAX_WIDTH / 2, MAX_HEIGHT / 2, top), 200);
        } else {
            save(name, rid, CropToDrawing(all, MAX_WIDTH, MAX_HEIGHT, top), 100);
        }
    }

    // The palette as it opens beside a notebook, at half its size.
    void shotPalette(const char* name, int32_t rid) {
        fresh();
        showPalette(1);
        if (_palette.window == nullptr) {
            fail(name, "the palette did not open");
            return;
        }
        Widget area = static_cast<Widget>(_palette.window->port()->drawArea());
        const Rgb palette = ReadWindow(XtWindow(area));
        // As large as a lesson page has room for.
        constexpr int PAGE_ROOM = 440;
        save(name, rid, palette, palette.width > PAGE_ROOM ? PAGE_ROOM * 100 / palette.width : 100);
        // Closed again, and kept closed, so that it covers no notebook window captured later.
        showPalette(PALETTE_NONE);
    }

    int failures() const { return failures_; }

private:
    void save(const char* name, int32_t rid, const Rgb& picture, int percent) {
        if (picture.width == 0) {
            fail(name, "the window could not be read");
            return;
        }
        char file[16];
        std::snprintf(file, sizeof file, "%03d.png", rid & 0xFFFF);
        const std::string path = (std::filesystem::path(folder_) / file).string();
        if (!WritePng(picture, path, percent)) {
            fail(name, "the picture could not be written");
            return;
        }
        std::printf("%s %s\n", name, path.c_str());
    }

    void fail(const char* name, const char* why) {
        std::fprintf(stderr, "capture_lessons: %s: %s\n", name, why);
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

// Selects the expression of the notebook's first statement, as a click on it does.
void SelectFirstStatement() {
    const MathObj root = _curTheoryRoot;
    for (int32_t i = FirstSubObjIndex(root); i < SubObjCount(root); ++i) {
        const MathObj row = GetSubObj(root, i);
        if (ObjType(row) == OBJ_STATEMENT) {
            SelectObj(StatementExpr(row), SEL_WHOLE);
            InvalNotebook(_frontFileView->notebook);
            break;
        }
    }
    Settle();
}

void Codes(std::initializer_list<CommandCode> codes) {
    test::SendCodes(codes);
    Settle();
}

void Type(std::string_view text) {
    TypeKeys(text);
    Settle();
}

// Lesson A1 types y = x^2 a key at a time; each page shows the notebook after its step, the
// notebook before it (the whole window before the first) and the typed statement up close.
void LessonA1(Capturer& c) {
    struct Step {
        std::string_view keys;
        const char* after;
        int32_t afterRid;
        const char* before;
        int32_t beforeRid;
        const char* close;
        int32_t closeRid;
    };
    const Step steps[] = {
        {"", "E11PictOEImage", rid_E11PictOEImage, "E11Pict2OEImage", rid_E11Pict2OEImage,
         "E11Pict3OEImage", rid_E11Pict3OEImage},
        {"y", "E12PictOEImage", rid_E12PictOEImage, "E12Pict2OEImage", rid_E12Pict2OEImage,
         "E12Pict3OEImage", rid_E12Pict3OEImage},
        {"=", "E13PictOEImage", rid_E13PictOEImage, "E13Pict2OEImage", rid_E13Pict2OEImage,
         "E13Pict3OEImage", rid_E13Pict3OEImage},
        {"x", "E14PictOEImage", rid_E14PictOEImage, "E14Pict2OEImage", rid_E14Pict2OEImage,
         "E14Pict3OEImage", rid_E14Pict3OEImage},
        {"^", "E15PictOEImage", rid_E15PictOEImage, "E15Pict2OEImage", rid_E15Pict2OEImage,
         "E15Pict3OEImage", rid_E15Pict3OEImage},
        {"2", "E16PictOEImage", rid_E16PictOEImage, "E16Pict2OEImage", rid_E16Pict2OEImage,
         "E16Pict3OEImage", rid_E16Pict3OEImage},
    };
    c.fresh();
    for (const Step& step : steps) {
        if (step.keys.empty()) {
            c.shot(step.before, step.beforeRid, Look::WINDOW);
            Codes({CMD_NEW_STATEMENT});
        } else {
            c.shot(step.before, step.beforeRid);
            Type(step.keys);
        }
        c.shot(step.after, step.afterRid);
        c.shot(step.close, step.closeRid, Look::CLOSE);
    }
}

// Lesson A2 types sin(sqrt(x - 1)) = e^2.
void LessonA2(Capturer& c) {
    c.fresh();
    Codes({CMD_NEW_STATEMENT});
    Type("sin");
    c.shot("A222PictOEImage", rid_A222PictOEImage);
    Type("(");
    c.shot("A232PictOEImage", rid_A232PictOEImage);
    c.shot("A221PictOEImage", rid_A221PictOEImage);
    Type("\\");
    c.shot("A231PictOEImage", rid_A231PictOEImage);
    Type("(");
    c.shot("A241PictOEImage", rid_A241PictOEImage);
    Type("x-1");
    c.shot("A251PictOEImage", rid_A251PictOEImage);
    Codes({CMD_SELECT_OUT, CMD_SELECT_OUT, CMD_SELECT_OUT, CMD_SELECT_OUT, CMD_SELECT_OUT});
    c.shot("A261PictOEImage", rid_A261PictOEImage);
    Type("=");
    c.shot("A271PictOEImage", rid_A271PictOEImage);
    Type("e^2");
    c.shot("A281PictOEImage", rid_A281PictOEImage);
    Codes({CMD_SELECT_OUT, CMD_SELECT_OUT, CMD_SELECT_OUT, CMD_SELECT_OUT});
    c.shot("A291PictOEImage", rid_A291PictOEImage);
}

// Lesson A3 types (5 - x)/(2 + x) = ln 3.
void LessonA3(Capturer& c) {
    c.fresh();
    Codes({CMD_NEW_STATEMENT});
    Type("5-x");
    c.shot("A321PictOEImage", rid_A321PictOEImage);
    Codes({CMD_SELECT_OUT, CMD_SELECT_OUT, CMD_SELECT_OUT});
    c.shot("A331PictOEImage", rid_A331PictOEImage);
    Type("/");
    c.shot("A341PictOEImage", rid_A341PictOEImage);
    Type("(");
    c.shot("A351PictOEImage", rid_A351PictOEImage);
    Type("2+x");
    c.shot("A361PictOEImage", rid_A361PictOEImage);
    Codes({CMD_SELECT_OUT, CMD_SELECT_OUT, CMD_SELECT_OUT});
    c.shot("A371PictOEImage", rid_A371PictOEImage);
    Type("=");
    c.shot("A381PictOEImage", rid_A381PictOEImage);
    Type("ln(3");
    c.shot("A391PictOEImage", rid_A391PictOEImage);
}

// Lesson A4 types pi - e + 30 degrees; the degree sign is also shown alone, up close.
void LessonA4(Capturer& c) {
    c.fresh();
    Codes({CMD_NEW_STATEMENT});
    Type("'");
    c.shot("A421PictOEImage", rid_A421PictOEImage);
    Type("p");
    c.shot("A422PictOEImage", rid_A422PictOEImage);
    Type("-e+");
    c.shot("A431PictOEImage", rid_A431PictOEImage);
    Type("30");
    c.shot("A441PictOEImage", rid_A441PictOEImage);
    Type("'o");
    c.shot("A451PictOEImage", rid_A451PictOEImage);
    Codes({CMD_SELECT_OUT, CMD_SELECT_OUT, CMD_SELECT_OUT});
    c.shot("A461PictOEImage", rid_A461PictOEImage);
    c.fresh();
    Codes({CMD_NEW_STATEMENT});
    Type("30'o");
    c.shot("A452PictOEImage", rid_A452PictOEImage, Look::CLOSE);
}

// Lesson B2 makes the definite integral of x sin(x) from 1 to 3; lesson B3 selects sin(30°).
void LessonsB(Capturer& c) {
    c.fresh();
    Codes({CMD_NEW_STATEMENT, CMD_DEFINITE_INTEGRAL});
    c.shot("B221PictOEImage", rid_B221PictOEImage);
    Type("(x*sin(x");
    c.shot("B231PictOEImage", rid_B231PictOEImage);
    Codes({CMD_TAB});
    Type("x");
    c.shot("B241PictOEImage", rid_B241PictOEImage);
    Codes({CMD_TAB});
    Type("1");
    Codes({CMD_TAB});
    Type("3");
    c.shot("B251PictOEImage", rid_B251PictOEImage);
    Codes({CMD_SELECT_OUT, CMD_SELECT_OUT, CMD_SELECT_OUT, CMD_SELECT_OUT});
    c.shot("B261PictOEImage", rid_B261PictOEImage);
    c.fresh();
    Codes({CMD_NEW_STATEMENT});
    Type("sin(30'o");
    Codes({CMD_SELECT_OUT, CMD_SELECT_OUT, CMD_SELECT_OUT, CMD_SELECT_OUT});
    c.shot("B351PictOEImage", rid_B351PictOEImage);
}

// Lesson G1: x = 2, x = 3 and x + 9; Calculate works out x + 9, and x = 2 is selected again.
void LessonG1(Capturer& c) {
    c.fresh();
    Codes({CMD_NEW_STATEMENT});
    Type("x=2");
    Codes({CMD_NEW_STATEMENT});
    Type("x=3");
    Codes({CMD_NEW_STATEMENT});
    Type("x+9");
    Codes({CMD_SELECT_OUT, CMD_SELECT_OUT});
    c.shot("G111PictOEImage", rid_G111PictOEImage);
    Codes({CMD_CALCULATE});
    c.shot("G121PictOEImage", rid_G121PictOEImage);
    SelectFirstStatement();
    c.shot("G131PictOEImage", rid_G131PictOEImage);
}

// The notebooks page shows a notebook of each kind of row; the starters page a starter.
void ReferencePages(Capturer& c) {
    c.fresh();
    Codes({CMD_NEW_COMMENT});
    Type("The area of a circle");
    Codes({CMD_NEW_STATEMENT});
    Type("A=pi*r^2");
    Codes({CMD_NEW_STATEMENT});
    Type("x^2-1");
    Codes({CMD_SELECT_OUT, CMD_SELECT_OUT, CMD_SELECT_OUT, CMD_FACTOR});
    c.shot("R111PictOEImage", rid_R111PictOEImage, Look::NOTEBOOK);
    c.closeAll();
    c.open(std::string(QV_TEST_SOURCE_DIR) +
           "/data/Starters/1)_Algebra/3)_Factor_expand_collect.pld");
    c.shot("R211PictOEImage", rid_R211PictOEImage, Look::NOTEBOOK);
    c.fresh();
    Codes({CMD_NEW_STATEMENT});
    Type("(x+1)^2");
    Codes({CMD_SELECT_OUT, CMD_SELECT_OUT, CMD_SELECT_OUT, CMD_EXPAND});
    c.shot("WendrakeScreenOEImage", rid_WendrakeScreenOEImage);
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
    qv::xSetProgramFolder(QV_TEST_PROGRAM_DIR);
    const qv::ScopedSeam<qv::StringProvider> strings(qv::test::compiledStrings());
    if (!qv::test::openAppDisplay()) {
        std::fprintf(stderr, "capture_lessons: no X display\n");
        return 1;
    }
    qv::InitNotebookModules();
    const qv::test::AcceptProposals proposals;
    const qv::ToldAlerts alerts;
    qv::Capturer c(argv[1]);
    c.shotPalette("ThePaletteOEImage", qv::rid_ThePaletteOEImage);
    for (const auto& lesson : {qv::LessonA1, qv::LessonA2, qv::LessonA3, qv::LessonA4, qv::LessonsB,
                               qv::LessonG1, qv::ReferencePages}) {
        lesson(c);
    }
    c.closeAll();
    return c.failures() == 0 && alerts.told == 0 ? 0 : 1;
}
