// A shaded surface exported as EPS looks as it does on screen: ghostscript's rendering of the
// file, plain and fine, has about the share of dark pixels that the graph's screen picture
// has. The mesh is a hairline on screen; stroked any wider in the file it would cover the
// faces and the picture would turn black.

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/file_view.h"
#include "display/layout.h"
#include "display/pix_hash.h"
#include "framework/pixel_format.h"
#include "gen/rids.h"
#include "graph/graph_export.h"
#include "graph/graph_geometry.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "support/afm_folders.h"
#include "support/expr_text.h"
#include "support/graph_windows.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"
#include "support/window_fixture.h"
#include "x11/graphics.h"
#include "x11/pixmap.h"

namespace qv {
namespace {

using test::ReadExpr;

// Darker than this (mean of the three channels) counts as dark: the mesh and the deepest
// shades, not the lit faces.
constexpr int EPS_DARK_BELOW = 64;

struct EpsInkCount {
    int64_t dark = 0;
    int64_t all = 0;
    [[nodiscard]] double share() const { return all > 0 ? static_cast<double>(dark) / all : 0; }
};

// The dark share of a binary PPM as ghostscript writes it.
bool EpsRenderedInk(const std::string& ppm, EpsInkCount& out) {
    std::ifstream in(ppm, std::ios::binary);
    // The header's four fields, with the comment lines ghostscript writes among them.
    std::array<std::string, 4> fields;
    for (std::string& field : fields) {
        while (in >> field && field[0] == '#') {
            std::string rest;
            std::getline(in, rest);
        }
    }
    (void)in.get();
    const std::string& magic = fields[0];
    const int width = std::atoi(fields[1].c_str());
    const int height = std::atoi(fields[2].c_str());
    if (magic != "P6" || width <= 0 || height <= 0) {
        return false;
    }
    std::string pixels(static_cast<size_t>(width) * height * 3, '\0');
    in.read(pixels.data(), static_cast<std::streamsize>(pixels.size()));
    if (!in.good()) {
        return false;
    }
    for (size_t i = 0; i < pixels.size(); i += 3) {
        const int sum = static_cast<unsigned char>(pixels[i]) +
                        static_cast<unsigned char>(pixels[i + 1]) +
                        static_cast<unsigned char>(pixels[i + 2]);
        out.dark += sum < 3 * EPS_DARK_BELOW ? 1 : 0;
        ++out.all;
    }
    return true;
}

// The width of the "%%BoundingBox: l b r t" line; 0 when there is none.
int EpsBoxWidth(const std::string& eps) {
    std::ifstream in(eps);
    for (std::string line; std::getline(in, line);) {
        int left = 0;
        int bottom = 0;
        int right = 0;
        int top = 0;
        if (std::sscanf(line.c_str(), "%%%%BoundingBox: %d %d %d %d", &left, &bottom, &right,
                        &top) == 4) {
            return right - left;
        }
    }
    return 0;
}

class GraphEPSWindows : public test::WindowFixture {
protected:
    void SetUp() override {
        test::WindowFixture::SetUp();
        view = test::NewNotebookDeclaring({"x", "y"});
        ASSERT_NE(view, nullptr);
    }

    FileView* view = nullptr;
    test::AFMFolders fonts{test::URW_FONT_FOLDER};
    test::TempFolder folder{"qv-graph-eps-x11"};
};

TEST_F(GraphEPSWindows, AShadedSurfaceHasTheScreensShareOfDarkPixels) {
    // The lit saddle z = x^2 - y^2 on a 32 x 32 mesh.
    MathObj graph = NewGraph3DObj(ReadExpr("-1...1"), ReadExpr("-1...1"), ReadExpr("-1...1"));
    GraphFieldsOf(graph)->frame = oZone{0, 0, 300, 300, 0, 0};
    MathObj saddle = NewDataObj(ReadExpr("(x,y,x^2-y^2)"), ReadExpr("x=-1...1"),
                                ReadExpr("y=-1...1"), ReadExpr("x"), 5);
    SetOptionValue(ElemOptionsOf(saddle)->popups[OPT_OPTICAL], rid_OpticalMenu, 6);
    AppendRow(saddle, graph);
    AppendRow(graph, view->notebook->root);
    // The screen picture: the graph as the notebook draws it.
    FinishNotebookOpen(view);
    test::DrawQueued(*view->notebook);
    oPixMap* picture = PixHashGet(graph);
    ASSERT_NE(picture, nullptr);
    SetCurPort(view);
    GetObjBox(graph);
    SetGraphGeometry(graph);
    const oZone frame = _graphGeom.frame;
    EpsInkCount screen;
    const std::filesystem::path shots =
        std::filesystem::path(test::ProgramFolder()) / "test-output";
    std::filesystem::create_directories(shots);
    // Kept beside the renderings, to be looked at.
    std::ofstream drawn(shots / "graph-eps-saddle-screen.ppm", std::ios::binary);
    drawn << "P6\n" << frame.width() << " " << frame.height() << "\n255\n";
    for (int32_t y = frame.top; y < frame.bottom; ++y) {
        for (int32_t x = frame.left; x < frame.right; ++x) {
            const oColor c = picture->colourAt(x - frame.left, y - frame.top);
            drawn.put(static_cast<char>(c.red)).put(static_cast<char>(c.green));
            drawn.put(static_cast<char>(c.blue));
            screen.dark += c.red + c.green + c.blue < 3 * EPS_DARK_BELOW ? 1 : 0;
            ++screen.all;
        }
    }
    drawn.close();
    ASSERT_GT(screen.all, 0);

    for (const bool fine : {false, true}) {
        const std::string name = fine ? "fine" : "plain";
        SCOPED_TRACE(name);
        const std::string eps = folder.path() + "/saddle-" + name + ".eps";
        ExportGraphTo(graph, eps, fine);
        // Rendered at the screen's size of the frame.
        const int points = EpsBoxWidth(eps);
        ASSERT_GT(points, 0);
        const std::string size = " -r" + std::to_string(72.0 * frame.width() / points) + " ";
        const std::string ppm = folder.path() + "/saddle-" + name + ".ppm";
        ASSERT_EQ(std::system(("gs -q -dBATCH -dNOPAUSE -dSAFER -dEPSCrop -sDEVICE=ppmraw" + size +
                               "-sOutputFile='" + ppm + "' '" + eps + "'")
                                  .c_str()),
                  0);
        ASSERT_EQ(std::system(("gs -q -dBATCH -dNOPAUSE -dSAFER -dEPSCrop -sDEVICE=png16m" + size +
                               "-sOutputFile='" +
                               (shots / ("graph-eps-saddle-" + name + ".png")).string() + "' '" +
                               eps + "'")
                                  .c_str()),
                  0);
        EpsInkCount file;
        ASSERT_TRUE(EpsRenderedInk(ppm, file));
        std::printf("dark share: %s file %.4f, screen %.4f\n", name.c_str(), file.share(),
                    screen.share());
        // The same picture: the dark shares differ by a few hundredths at most.
        EXPECT_NEAR(file.share(), screen.share(), 0.05)
            << "file " << file.dark << "/" << file.all << ", screen " << screen.dark << "/"
            << screen.all;
    }
}

} // namespace
} // namespace qv
