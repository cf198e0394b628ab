// The program itself, driven as a user drives it with xdotool under the test display: a
// saddle typed into a new notebook and graphed from the menus as a lit surface, turned by a
// drag across its plot area and saved; then a graph of the notebook it was started on,
// animated over a = 0 : 1 by 0.25 from Graph > Start Animation, shows its frames until a
// click stops it. Every wait is bounded; screenshots go to test-output/graph-3d-*.png.

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_stack.h"
#include "dispatch/open_document.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/file_view.h"
#include "display/layout.h"
#include "framework/file_stream.h"
#include "graph/graph_geometry.h"
#include "graph/rotation.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "math/theory.h"
#include "notebook/file_reader.h"
#include "notebook/file_writer.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "support/command_output.h"
#include "support/dialog_steps.h"
#include "support/expr_text.h"
#include "support/pointer_actions.h"
#include "support/question_windows.h"
#include "support/read_pixels.h"
#include "support/running_program.h"
#include "support/temp_folder.h"
#include "support/view_points.h"
#include "support/window_fixture.h"
#include "x11/file_names.h"
#include "x11/graphics.h"
#include "x11/menus.h"
#include "x11/window.h"

// Last: Xlib defines None and Complex.
#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::At;
using test::OutputPath;
using test::Shell;

// A dialog of the program that is showing now (any whose resource name ends in
// Dialog_popup), or empty.
std::string ShowingDialog() {
    return test::CommandFirstLine(
        "timeout 5 xdotool search --onlyvisible --classname 'Dialog_popup$' 2>/dev/null");
}

std::string ResourceName(const std::string& window) {
    return test::CommandFirstLine("timeout 5 xprop -id " + window + " WM_CLASS 2>/dev/null");
}

// A window's top-left corner on the screen.
oPoint Origin(const std::string& window) {
    const std::string text = test::CommandFirstLine("timeout 5 xdotool getwindowgeometry --shell " +
                                                    window + " | tr '\\n' ' ' 2>/dev/null");
    int x = 0;
    int y = 0;
    std::sscanf(text.c_str(), "WINDOW=%*d X=%d Y=%d", &x, &y);
    return oPoint{x, y};
}

oPoint Plus(oPoint a, oPoint b) {
    return oPoint{a.x + b.x, a.y + b.y};
}

// The screen's colours over a zone of the screen, row by row, as 0xRRGGBB.
using Pixels = test::ReadPixels;
using test::ReadScreenPixels;

uint32_t Red(uint32_t c) {
    return c >> 16 & 0xFF;
}
uint32_t Green(uint32_t c) {
    return c >> 8 & 0xFF;
}
uint32_t Blue(uint32_t c) {
    return c & 0xFF;
}

// A surface colour: tinted (the window's paper, text and controls are white, black or grey)
// and lighter than the mesh.
bool Tinted(uint32_t c) {
    const uint32_t high = std::max({Red(c), Green(c), Blue(c)});
    const uint32_t low = std::min({Red(c), Green(c), Blue(c)});
    return high - low >= 12 && high >= 60;
}

// The colours over a zone that are surface colours, each with at least `least` pixels.
std::map<uint32_t, int32_t> Shades(const Pixels& p, int32_t least) {
    std::map<uint32_t, int32_t> counts;
    for (const uint32_t c : p.rgb) {
        if (Tinted(c)) {
            ++counts[c];
        }
    }
    std::erase_if(counts, [least](const auto& entry) { return entry.second < least; });
    return counts;
}

// The smallest zone holding every surface pixel, or an empty zone.
oZone TintedBounds(const Pixels& p) {
    oZone bounds{p.zone.right, p.zone.bottom, p.zone.left, p.zone.top, 0, 0};
    for (int32_t y = p.zone.top; y < p.zone.bottom; ++y) {
        for (int32_t x = p.zone.left; x < p.zone.right; ++x) {
            if (Tinted(p.at(x, y))) {
                bounds = oZone{std::min(bounds.left, x),
                               std::min(bounds.top, y),
                               std::max(bounds.right, x + 1),
                               std::max(bounds.bottom, y + 1),
                               0,
                               0};
            }
        }
    }
    return bounds.left < bounds.right ? bounds : oZone{};
}

double DarkShare(const Pixels& p) {
    const auto dark = std::count_if(p.rgb.begin(), p.rgb.end(), [](uint32_t c) {
        return Red(c) + Green(c) + Blue(c) < 3 * 128;
    });
    return p.rgb.empty() ? 0 : static_cast<double>(dark) / static_cast<double>(p.rgb.size());
}

int32_t Differing(const Pixels& a, const Pixels& b) {
    int32_t n = 0;
    for (size_t k = 0; k < std::min(a.rgb.size(), b.rgb.size()); ++k) {
        n += a.rgb[k] != b.rgb[k] ? 1 : 0;
    }
    return n;
}

// Polls every 100 ms until `done` answers true, for at most `seconds`.
bool Within(int32_t seconds, const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(100ms);
    }
    return done();
}

// A window laid over `zone` of the screen and taken away again: the program draws what was
// under it anew. Answers the zone as it looks after that.
Pixels Uncovered(const oZone& zone) {
    Display* d = xgGraph.xoDisplay;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(d, DefaultScreen(d));
    const Window cover = XCreateWindow(
        d, DefaultRootWindow(d), zone.left, zone.top, static_cast<unsigned>(zone.width()),
        static_cast<unsigned>(zone.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
        CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(d, cover);
    XSync(d, False);
    std::this_thread::sleep_for(300ms);
    XDestroyWindow(d, cover);
    XSync(d, False);
    std::this_thread::sleep_for(1s);
    return ReadScreenPixels(zone);
}

// Keys to a window of the program, given the keyboard focus first.
void KeysTo(const std::string& window, const std::string& keys) {
    // A key typed at a question before anyone could have read it would press no button.
    EXPECT_TRUE(test::WaitUntilReadable(window)) << window;
    Shell("xdotool windowfocus --sync " + window + " key --delay 120 " + keys);
}

// Where a user finds things in the notebook the program was started on, measured in a twin
// of it opened here: the same file in a window of the same place and size lays out the
// same. Points are relative to the window's top-left corner.
struct TwinPlaces {
    oPoint graphMenu{};
    oPoint propertiesIcon{};
    oZone plotArea{};
};

class Graph3DProgram : public test::WindowFixture {
protected:
    // y = a x over 0 : 1, animated over a = 0 : 1 by 0.25 in 4 frames at a tenth of a second
    // each, but not yet in animation mode.
    void WriteAnimatedGraph(const std::string& path) {
        auto notebook = std::make_unique<Notebook>();
        notebook->makeCurrent();
        MathObj root = notebook->root;
        for (const char* name : {"x", "y", "a"}) {
            (void)DeclareVar(name, CLASS_VARIABLE, root);
        }
        MathObj graph = NewGraphObj(test::ReadExpr("0...1"), test::ReadExpr("0...1"));
        GraphFieldsOf(graph)->frame = oZone{1, 1, 352, 300, 0, 0};
        GraphFieldsOf(graph)->speed.value = 6;
        const int32_t at = GraphSettingsIndex(graph) + 2;
        for (const auto& [k, text] : {std::pair{0, "a=0...1"}, {1, "0.25"}, {2, "4"}}) {
            OwnedObj old(DetachSubObj(graph, at + k));
            SetSubObj(graph, at + k, test::ReadExpr(text));
        }
        AppendRow(NewLineElem(test::ReadExpr("(x,a*x)"), test::ReadExpr("x=0...1"), 5), graph);
        AppendRow(graph, root);
        // A window tall enough to show the whole graph.
        WindowFields window;
        window.height = 620;
        window.width = 640;
        ASSERT_TRUE(SaveNotebook(*notebook, path.c_str(), &window));
        notebook.reset();
        ClearCurrentNotebook();
        ClearCurrentTheory();
    }

    // Opens `path` here, measures, and closes it again.
    TwinPlaces MeasureTwin(const std::string& path, const std::string& title) {
        TwinPlaces places;
        (void)OpenDocumentArg(path.c_str(), xGetFileType(path));
        test::Settle();
        FileView* view = _frontFileView;
        EXPECT_NE(view, nullptr);
        if (view == nullptr) {
            return places;
        }
        const oPoint origin = Origin(test::WaitForWindow("--name", "^" + title + "$"));
        auto* menus = static_cast<WindowMenus*>(test::WindowOf(view)->menuBar);
        Widget graphMenu = menus != nullptr
                               ? XtNameToWidget(static_cast<Widget>(menus->menuBar), "*GraphMenu")
                               : nullptr;
        EXPECT_NE(graphMenu, nullptr);
        if (graphMenu != nullptr) {
            const oPoint centre = test::WidgetCentre(graphMenu);
            places.graphMenu = oPoint{centre.x - origin.x, centre.y - origin.y};
        }
        MathObj graph = FindGraphBelow(view->notebook->root);
        EXPECT_NE(graph, nullptr);
        if (graph != nullptr) {
            SetCurPort(view);
            GetObjBox(graph);
            SetGraphScales(graph);
            const int32_t c = _dispMetrics[M_CELL];
            const oZone frame = _graphGeom.frame;
            const oZone plot = _graphGeom.plotArea;
            const oPoint icon = test::OnScreen(view, oPoint{frame.left + c / 2, frame.top + c / 2});
            places.propertiesIcon = oPoint{icon.x - origin.x, icon.y - origin.y};
            const oPoint a = test::OnScreen(view, oPoint{plot.left, plot.top});
            const oPoint b = test::OnScreen(view, oPoint{plot.right, plot.bottom});
            places.plotArea =
                oZone{a.x - origin.x, a.y - origin.y, b.x - origin.x, b.y - origin.y, 0, 0};
        }
        view->notebook->changed = false;
        (void)test::WindowOf(view)->close();
        test::pumpEvents(200);
        return places;
    }

    // Every question the program asks in the next seconds is answered with its default
    // button (new names declared as proposed, the variable dialog's choice taken) until
    // `done`; answers the resource names of the dialogs answered.
    static std::vector<std::string> AnswerUntil(int32_t seconds,
                                                const std::function<bool()>& done) {
        std::vector<std::string> answered;
        (void)Within(seconds, [&] {
            if (done()) {
                return true;
            }
            const std::string dialog = ShowingDialog();
            if (!dialog.empty()) {
                answered.push_back(ResourceName(dialog));
                EXPECT_TRUE(test::WaitUntilReadable(dialog)) << ResourceName(dialog);
                Shell("xdotool windowfocus --sync " + dialog + " key Return");
                std::this_thread::sleep_for(300ms);
            }
            return false;
        });
        return answered;
    }

    test::TempFolder folder{"qv-graph-3d-program"};
};

TEST_F(Graph3DProgram, ASaddleIsGraphedTurnedAndSavedAndAnAnimationRunsUntilAClick) {
    const std::string fixture = folder.path() + "/animated.pld";
    WriteAnimatedGraph(fixture);
    std::filesystem::copy_file(fixture, folder.path() + "/twin.pld");
    const TwinPlaces places = MeasureTwin(folder.path() + "/twin.pld", "twin.pld");
    ASSERT_GT(places.plotArea.width(), 20);
    ASSERT_GT(places.graphMenu.x, 0);

    const test::RunningProgram program({"-nosplash", fixture}, folder.path());
    const std::string first = test::WaitForWindow("--name", "^animated.pld$");
    ASSERT_FALSE(first.empty()) << "the program's window did not come";
    std::this_thread::sleep_for(1s);

    // New, typed, Return.
    KeysTo(first, "ctrl+n");
    const std::string untitled = test::WaitForWindow("--name", "^Untitled");
    ASSERT_FALSE(untitled.empty()) << "no new notebook";
    Shell("xdotool windowfocus --sync " + untitled + " type --delay 60 'z=x^2-y^2'");
    KeysTo(untitled, "Return");
    std::this_thread::sleep_for(500ms);
    const oPoint corner = Origin(untitled);
    // Its window's content, below the menu bar.
    const oZone content{corner.x, corner.y + 40, corner.x + 560, corner.y + 380, 0, 0};

    // Select it: a click on the row's icon, the topmost black mark in the left margin.
    const Pixels typed =
        ReadScreenPixels(oZone{content.left, content.top, content.left + 30, content.bottom, 0, 0});
    oPoint rowIcon{-1, -1};
    for (int32_t y = typed.zone.top; y < typed.zone.bottom && rowIcon.x < 0; ++y) {
        for (int32_t x = typed.zone.left; x < typed.zone.right && rowIcon.x < 0; ++x) {
            if (typed.at(x, y) == 0) {
                rowIcon = oPoint{x + 2, y + 4};
            }
        }
    }
    ASSERT_GE(rowIcon.x, 0) << "no row icon";
    Shell("xdotool mousemove " + At(rowIcon) + " click 1");
    std::this_thread::sleep_for(500ms);
    test::Shell("import -window " + untitled + " " + OutputPath("graph-3d-program-typed.png"));

    // Graph > 3-D Graph > Surface, through the menu bar with the keyboard.
    Shell("xdotool mousemove " + At(Plus(corner, places.graphMenu)) + " click 1");
    std::this_thread::sleep_for(600ms);
    Shell("xdotool key --delay 200 Down Right Return");

    // The questions (new names, the two independent variables) answered, then the idle turns
    // draw the saddle: surface pixels of at least three shades.
    std::map<uint32_t, int32_t> shades;
    const std::vector<std::string> answered = AnswerUntil(60, [&] {
        shades = Shades(ReadScreenPixels(content), 20);
        return shades.size() >= 3;
    });
    EXPECT_GE(shades.size(), 3U);
    bool variables = false;
    for (const std::string& name : answered) {
        variables = variables || name.find("GraphVar") != std::string::npos;
        EXPECT_EQ(name.find("xErrorDialog"), std::string::npos) << name;
    }
    EXPECT_TRUE(variables) << "the variable dialog was not shown";
    std::this_thread::sleep_for(1s);
    Shell("import -window " + untitled + " " + OutputPath("graph-3d-program-saddle.png"));
    // The new graph joined the selected row's group: the highlight covers both as a redraw does.
    EXPECT_EQ(Differing(ReadScreenPixels(content), Uncovered(content)), 0);

    // A drag across the plot area turns it.
    const Pixels before = ReadScreenPixels(content);
    const oZone surface = TintedBounds(before);
    ASSERT_GT(surface.width(), 50);
    const int32_t y = (surface.top + surface.bottom) / 2;
    const int32_t from = surface.left + surface.width() / 6;
    const int32_t to = surface.right - surface.width() / 6;
    Shell("xdotool " + test::PressAndMove(oPoint{from, y}, oPoint{to, y}, 6) +
          " sleep 0.3 mouseup 1");
    // A quick graph released moving keeps spinning: a click in the margin stops it.
    std::this_thread::sleep_for(1s);
    Shell("xdotool mousemove " + At(oPoint{content.right - 40, content.bottom - 20}) + " click 1");
    Pixels after;
    EXPECT_TRUE(Within(20, [&] {
        after = ReadScreenPixels(content);
        return Differing(before, after) > 2000 && Shades(after, 20).size() >= 3;
    }));
    Shell("import -window " + untitled + " " + OutputPath("graph-3d-program-turned.png"));
    // The screen shows the selection's highlight as drawing it all anew does: no inverted bars
    // left from a highlight taken off over other boxes than it was put on with.
    after = ReadScreenPixels(content);
    EXPECT_EQ(Differing(after, Uncovered(content)), 0);
    Shell("import -window " + untitled + " " + OutputPath("graph-3d-program-redrawn.png"));

    // Saved (the proposed name in the folder the program started in): the stored view is
    // another rotation than a new graph's.
    KeysTo(untitled, "ctrl+s");
    const std::string dialog = test::CommandFirstLine(
        "timeout 20 xdotool search --sync --onlyvisible --classname '^fileselection_popup$' "
        "2>/dev/null");
    ASSERT_FALSE(dialog.empty()) << "no save dialog";
    KeysTo(dialog, "Return");
    const std::string saved = folder.path() + "/Untitled-1.pld";
    ASSERT_TRUE(Within(20, [&] { return std::filesystem::exists(saved); })) << saved;
    std::this_thread::sleep_for(500ms);
    {
        Notebook reread;
        {
            const ErrorFrame errors;
            oIFileStream in(saved.c_str());
            (void)ReadNotebookStream(in, reread);
        }
        MathObj graph = FindGraphBelow(reread.root);
        ASSERT_NE(graph, nullptr);
        ASSERT_NE(GraphFieldsOf(graph), nullptr);
        const std::array<float, 9> stored = GraphFieldsOf(graph)->rotation;
        OwnedObj fresh(NewGraph3DObj(test::ReadExpr("-1...1"), test::ReadExpr("-1...1"),
                                     test::ReadExpr("-1...1")));
        SetDefaultRotation(fresh.get());
        const std::array<float, 9> standard = GraphFieldsOf(fresh.get())->rotation;
        float apart = 0;
        for (size_t k = 0; k < stored.size(); ++k) {
            apart = std::max(apart, std::abs(stored[k] - standard[k]));
        }
        EXPECT_GT(apart, 0.1F);
        EXPECT_TRUE(RotationUsable(stored));
        ClearCurrentTheory();
    }

    // The notebook it started on, in front again with the focus, as a window manager would
    // bring it (the end of the save question gave the focus to the new notebook): its graph
    // selected by its properties icon, then Graph > Start Animation.
    Shell("xdotool windowraise " + first + " windowfocus --sync " + first);
    std::this_thread::sleep_for(500ms);
    const oPoint home = Origin(first);
    Shell("xdotool mousemove " + At(Plus(home, places.propertiesIcon)) + " click 1");
    std::this_thread::sleep_for(500ms);
    Shell("xdotool mousemove " + At(Plus(home, places.graphMenu)) + " click 1");
    std::this_thread::sleep_for(600ms);
    Shell("xdotool key --delay 200 Down Down Down Return");
    const oZone plot{home.x + places.plotArea.left,
                     home.y + places.plotArea.top,
                     home.x + places.plotArea.right,
                     home.y + places.plotArea.bottom,
                     0,
                     0};
    // Its frames come one after another: four different pictures of the plot area.
    std::set<std::vector<uint32_t>> frames;
    Pixels shown;
    EXPECT_TRUE(Within(20, [&] {
        shown = ReadScreenPixels(plot);
        frames.insert(shown.rgb);
        return frames.size() >= 4;
    })) << frames.size();
    Shell("import -window " + first + " " + OutputPath("graph-3d-program-animating.png"));

    // A click in the plot area stops it, and nothing starts it again.
    const oPoint middle{(plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2};
    Shell("xdotool mousemove " + At(middle) + " click 1");
    std::this_thread::sleep_for(800ms);
    const Pixels stopped = ReadScreenPixels(plot);
    std::this_thread::sleep_for(1200ms);
    EXPECT_EQ(Differing(stopped, ReadScreenPixels(plot)), 0);
    // The graph stays selected: its frames showed under the selection's highlight as the
    // resting picture does.
    EXPECT_NEAR(DarkShare(shown), DarkShare(stopped), 0.2);
    Shell("import -window " + first + " " + OutputPath("graph-3d-program-stopped.png"));
    EXPECT_TRUE(ShowingDialog().empty()) << ResourceName(ShowingDialog());
}

} // namespace
} // namespace qv
