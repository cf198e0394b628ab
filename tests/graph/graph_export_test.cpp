// Graph export: VRML scenes of data surfaces (golden text, the lights of each optical
// setting, undefined grid points), EPS of 2-D graphs as ghostscript renders them, and the
// target file kept whole when an export fails or is interrupted.

#include "graph/graph_export.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "base/seam.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "framework/memory_stream.h"
#include "framework/write_faults.h"
#include "gen/rids.h"
#include "graph/graph_draw.h"
#include "graph/graph_geometry.h"
#include "graph/plot_coords.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "math/theory.h"
#include "notebook/graph_objects.h"
#include "support/afm_folders.h"
#include "support/escape_held.h"
#include "support/expr_text.h"
#include "support/fixed_metrics.h"
#include "support/notebook_fixture.h"
#include "support/recording_port.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"
#include "support/thrown_code.h"
#include "x11/process_services.h"

namespace qv {
namespace {

using test::ReadExpr;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The entries of a VRML list ("a, b, c, -1," or "x y z,") between an opening line and "]".
std::vector<std::string> Entries(const std::string& text, const std::string& opening) {
    std::vector<std::string> entries;
    const size_t at = text.find(opening);
    if (at == std::string::npos) {
        return entries;
    }
    const size_t start = at + opening.size();
    const size_t end = text.find(']', start);
    const std::string body = text.substr(start, end - start);
    std::string entry;
    for (const char c : body) {
        if (c == '\n') {
            continue;
        }
        entry += c;
        if (c == ',' && (opening != "coordIndex [" || entry.find("-1,") != std::string::npos)) {
            entries.push_back(entry);
            entry.clear();
        }
    }
    return entries;
}

class GraphExportTest : public test::SymbolsFixture {
protected:
    GraphExportTest()
        : saved(_dispMetrics) {
        SetCurPort(&port);
        for (const char* name : {"x", "y"}) {
            DeclareVar(name, CLASS_VARIABLE, root());
        }
    }
    ~GraphExportTest() override {
        _curPort = nullptr;
        _dispMetrics = saved;
    }
    GraphExportTest(const GraphExportTest&) = delete;
    GraphExportTest& operator=(const GraphExportTest&) = delete;
    GraphExportTest(GraphExportTest&&) = delete;
    GraphExportTest& operator=(GraphExportTest&&) = delete;

    MathObj AddGraph2D() {
        MathObj graph = NewGraphObj(ReadExpr("0...1"), ReadExpr("0...1"));
        GraphFieldsOf(graph)->frame = oZone{0, 0, 352, 160, 0, 0};
        AppendRow(graph, root());
        return graph;
    }
    MathObj AddGraph3D() {
        MathObj graph = NewGraph3DObj(ReadExpr("-1...1"), ReadExpr("-1...1"), ReadExpr("-1...1"));
        GraphFieldsOf(graph)->frame = oZone{0, 0, 208, 208, 0, 0};
        SetDefaultRotation(graph);
        AppendRow(graph, root());
        return graph;
    }
    // A data surface at resolution exponent e (2 x 2 at 0, 33 x 33 at 5).
    static MathObj AddSurface(MathObj graph, const char* point, int32_t e, int32_t optical) {
        MathObj surface = NewDataObj(ReadExpr(point), ReadExpr("x=-1...1"), ReadExpr("y=-1...1"),
                                     ReadExpr("x"), e);
        ElemOptionsOf(surface)->popups[OPT_OPTICAL].value = optical;
        AppendRow(surface, graph);
        return surface;
    }
    std::string VRML(MathObj graph) {
        RebuildKnowledge(root());
        oOMemoryStream out(256);
        WriteVRML(graph, out);
        return out.takeData();
    }

    test::FixedMetrics metrics;
    test::RecordingPort port{2000, 2000, 16};

private:
    std::array<int32_t, DISP_METRICS_SIZE> saved;
};

// --- VRML ----------------------------------------------------------------------------------

TEST_F(GraphExportTest, AGraphWithoutSurfacesHasTheCameraAndTheDefaultLights) {
    EXPECT_EQ(VRML(AddGraph3D()),
              "#VRML V1.0 ascii\n\nSeparator {\n\n"
              "PerspectiveCamera { position 0 -80 40 orientation 1 0 0 1 focalDistance 100 "
              "heightAngle 1 }\n"
              "MaterialBinding { value PER_FACE }\n\n"
              "DirectionalLight { on TRUE intensity 0.7 color 1 1 1 direction 1 1 1 }\n"
              "DirectionalLight { on TRUE intensity 0.7 color 1 1 1 direction -1 -1 1 }\n"
              "DirectionalLight { on TRUE intensity 0.7 color 1 1 1 direction 1 -1 -1 }\n"
              "DirectionalLight { on TRUE intensity 0.7 color 1 1 1 direction -1 1 -1 }\n"
              "\n\n}\n\n");
}

// The corners of the box are +-40 scene units (the grid's nudge and the 4.12 points move
// them by a hundredth); one colour per triangle, in face order.
TEST_F(GraphExportTest, ATwoByTwoSurfaceIsTwoTrianglesWithAColourEach) {
    MathObj graph = AddGraph3D();
    AddSurface(graph, "(x,y,x*y)", 0, 3);
    const std::string text = VRML(graph);
    const size_t at = text.find("Separator {\nCoordinate3");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.substr(at),
              "Separator {\nCoordinate3 { point [\n"
              "-39.9902 -39.9902 39.9805,-39.9902 40.0098 -40,40.0098 -39.9902 -40,"
              "40.0098 40.0098 40.0195,] }\n\n"
              "Material { diffuseColor [\n"
              "1.00 1.00 1.00,1.00 1.00 1.00,] }\n\n"
              "IndexedFaceSet {\ncoordIndex [\n"
              "0, 1, 3, -1,\n"
              "0, 3, 2, -1,]\n}\n}\n"
              "\n\n}\n\n");
    // Written again, the computed grid is reused.
    const uint64_t before = PlotPointEvaluations();
    EXPECT_EQ(VRML(graph), text);
    EXPECT_EQ(PlotPointEvaluations(), before);
}

TEST_F(GraphExportTest, EachOpticalSettingHasItsLights) {
    struct Case {
        int32_t optical;
        std::vector<std::string> lights;
    };
    const std::array<Case, 4> cases = {{
        {0, {}},
        {4,
         {"DirectionalLight { on TRUE intensity 1 color 1 1 1 direction 1 1 1 }",
          "DirectionalLight { on TRUE intensity 1 color 1 1 1 direction -1 -1 -1 }"}},
        {5,
         {"DirectionalLight { on TRUE intensity 0.5 color 1 0.4 0.4 direction 1 0 0 }",
          "DirectionalLight { on TRUE intensity 0.5 color 1 0.4 0.4 direction -1 0 0 }",
          "DirectionalLight { on TRUE intensity 0.5 color 0.4 1 0.4 direction 0 1 0 }",
          "DirectionalLight { on TRUE intensity 0.5 color 0.4 1 0.4 direction 0 -1 0 }",
          "DirectionalLight { on TRUE intensity 0.5 color 0.4 0.4 1 direction 0 0 1 }",
          "DirectionalLight { on TRUE intensity 0.5 color 0.4 0.4 1 direction 0 0 -1 }"}},
        {6,
         {"DirectionalLight { on TRUE intensity 0.8 color 0.1 1 0.1 direction 1 0 0 }",
          "DirectionalLight { on TRUE intensity 0.8 color 0.1 1 0.1 direction -1 0 0 }",
          "DirectionalLight { on TRUE intensity 0.8 color 1 0.1 0.1 direction 0 1 0 }",
          "DirectionalLight { on TRUE intensity 0.8 color 1 0.1 0.1 direction 0 -1 0 }",
          "DirectionalLight { on TRUE intensity 0.8 color 0.1 0.1 1 direction 0 0 1 }",
          "DirectionalLight { on TRUE intensity 0.8 color 0.1 0.1 1 direction 0 0 -1 }"}},
    }};
    for (const Case& c : cases) {
        MathObj graph = AddGraph3D();
        // The surface inside a group still sets the lights.
        MathObj group = AddSubTheory(graph);
        AddSurface(group, "(x,y,x*y)", 0, c.optical);
        const std::vector<std::string> lines = Lines(VRML(graph));
        const auto from =
            std::find(lines.begin(), lines.end(), "MaterialBinding { value PER_FACE }");
        const auto to = std::find(from, lines.end(), "Separator {");
        ASSERT_NE(from, lines.end());
        ASSERT_NE(to, lines.end());
        // An empty line follows the binding.
        EXPECT_EQ(std::vector<std::string>(from + 2, to), c.lights) << c.optical;
        DeleteSubObjs(root(), SubObjCount(root()) - 1, SubObjCount(root()));
    }
}

// Undefined grid points: every face a viewer reads is whole, and no number is unreadable.
TEST_F(GraphExportTest, UndefinedPointsLeaveOutTheirFacesAndColours) {
    MathObj graph = AddGraph3D();
    AddSurface(graph, "(x,y,sqrt(x)-1)", 5, 3);
    const std::string text = VRML(graph);
    const std::vector<std::string> points = Entries(text, "Coordinate3 { point [");
    const std::vector<std::string> colours = Entries(text, "Material { diffuseColor [");
    const std::vector<std::string> faces = Entries(text, "coordIndex [");
    ASSERT_EQ(points.size(), 33U * 33U);
    EXPECT_EQ(colours.size(), faces.size());
    // Half the grid (x < 0) has no value: about half of the 2 x 32 x 32 triangles are left.
    EXPECT_GT(faces.size(), 900U);
    EXPECT_LT(faces.size(), 1100U);
    for (const std::string& face : faces) {
        long a = -1;
        long b = -1;
        long c = -1;
        ASSERT_EQ(std::sscanf(face.c_str(), "%ld, %ld, %ld, -1,", &a, &b, &c), 3) << face;
        for (const long index : {a, b, c}) {
            EXPECT_GE(index, 0);
            EXPECT_LT(index, static_cast<long>(points.size()));
        }
    }
    for (const char* bad : {"nan", "inf", "-320"}) {
        EXPECT_EQ(text.find(bad), std::string::npos) << bad;
    }
}

TEST_F(GraphExportTest, NoGraphIsRefused) {
    oOMemoryStream out(16);
    try {
        WriteVRML(nullptr, out);
        ADD_FAILURE() << "no error";
    } catch (const QvError& e) {
        EXPECT_EQ(e.code, BadGenEPSPICTError);
    }
    try {
        ExportGraphTo(nullptr, "/nonexistent/x.eps", false);
        ADD_FAILURE() << "no error";
    } catch (const QvError& e) {
        EXPECT_EQ(e.code, BadGenEPSPICTError);
    }
}

// --- EPS -----------------------------------------------------------------------------------

struct Box {
    int left = 0;
    int bottom = 0;
    int right = 0;
    int top = 0;
};

// The "%%BoundingBox: l b r t" line among the header comments; false when it is missing or
// stands after them.
bool DeclaredBox(const std::string& text, Box& box) {
    const size_t end = text.find("\n%%EndComments\n");
    const size_t at = text.find("\n%%BoundingBox: ");
    if (end == std::string::npos || at == std::string::npos || at > end) {
        return false;
    }
    std::istringstream fields(text.substr(at + 1));
    std::string keyword;
    fields >> keyword >> box.left >> box.bottom >> box.right >> box.top;
    return !fields.fail();
}

int Shell(const std::string& command) {
    return std::system(command.c_str());
}

// A greyscale raster as ghostscript renders the EPS at 72 dots per inch.
struct Grey {
    int width = 0;
    int height = 0;
    std::string pixels;
    [[nodiscard]] int at(int x, int y) const {
        return static_cast<unsigned char>(pixels[static_cast<size_t>(y * width + x)]);
    }
};
bool RenderGrey(const std::string& eps, const std::string& pgm, Grey& out) {
    if (Shell("gs -q -dBATCH -dNOPAUSE -dSAFER -dEPSCrop -sDEVICE=pgmraw -r72 -sOutputFile='" +
              pgm + "' '" + eps + "'") != 0) {
        return false;
    }
    std::ifstream in(pgm, std::ios::binary);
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
    out.width = std::atoi(fields[1].c_str());
    out.height = std::atoi(fields[2].c_str());
    out.pixels.assign(static_cast<size_t>(out.width * out.height), '\0');
    in.read(out.pixels.data(), static_cast<std::streamsize>(out.pixels.size()));
    return magic == "P5" && in.good();
}

// The width and height a PNG's header gives.
bool PngSize(const std::string& path, uint32_t& width, uint32_t& height) {
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 24> head{};
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    if (!in.good()) {
        return false;
    }
    const auto word = [&](size_t at) {
        return (uint32_t{head[at]} << 24) | (uint32_t{head[at + 1]} << 16) |
               (uint32_t{head[at + 2]} << 8) | uint32_t{head[at + 3]};
    };
    width = word(16);
    height = word(20);
    return true;
}

class EPSExportTest : public GraphExportTest {
protected:
    EPSExportTest()
        : fonts(test::URW_FONT_FOLDER) {}

    // A graph of y = x over 0 : 1, drawn once on screen as the notebook would.
    MathObj DiagonalGraph() {
        MathObj graph = AddGraph2D();
        AppendRow(NewLineElem(ReadExpr("(x,x)"), ReadExpr("x=0...1"), 5), graph);
        RebuildKnowledge(root());
        auto& m = _dispMetrics;
        m[M_ABS_LEFT] = 0;
        m[M_ABS_TOP] = 0;
        m[M_ABS_RIGHT] = 600;
        m[M_ABS_BOTTOM] = 400;
        _updateBox = oZone{-2000, -2000, 2000, 2000, 0, 0};
        DrawGraphInView(port, graph);
        return graph;
    }

    test::AFMFolders fonts;
    test::TempFolder folder{"qv-graph-eps"};
};

TEST_F(EPSExportTest, PlainAndFineFilesRenderTheDiagonalInTheirBox) {
    MathObj graph = DiagonalGraph();
    for (const bool fine : {false, true}) {
        const std::string name = fine ? "fine" : "plain";
        const std::string path = folder.path() + "/" + name + ".eps";
        const uint64_t before = PlotPointEvaluations();
        ExportGraphTo(graph, path, fine);
        // The samples computed on screen are drawn as they are.
        EXPECT_EQ(PlotPointEvaluations(), before) << name;
        const oZone drawn = _graphGeom.drawnArea;
        const test::FileText text = test::readWholeFile(path);
        ASSERT_TRUE(text.ok);
        EXPECT_EQ(text.text.substr(0, text.text.find('\n')), "%!PS-Adobe-2.0 EPSF-1.2");
        Box box;
        ASSERT_TRUE(DeclaredBox(text.text, box)) << name;
        // The frame, 352 x 160 units of 1/16 of the scale, in points at either resolution.
        EXPECT_EQ(box.left, 0);
        EXPECT_EQ(box.bottom, 0);
        EXPECT_NEAR(box.right, 352, 1) << name;
        EXPECT_NEAR(box.top, 160, 1) << name;
        // The drawing lies inside the frame: the frame itself and its icons are not drawn.
        const std::string png = folder.path() + "/" + name + ".png";
        ASSERT_EQ(Shell("gs -q -dBATCH -dNOPAUSE -dSAFER -dEPSCrop -sDEVICE=pnggray -r72 "
                        "-sOutputFile='" +
                        png + "' '" + path + "'"),
                  0);
        // Kept beside the window tests' pictures, to be looked at.
        std::filesystem::create_directories(std::filesystem::path(qv::test::ProgramFolder()) /
                                            "test-output");
        std::filesystem::copy_file(png,
                                   std::filesystem::path(qv::test::ProgramFolder()) /
                                       "test-output" / ("graph-export-" + name + ".png"),
                                   std::filesystem::copy_options::overwrite_existing);
        uint32_t width = 0;
        uint32_t height = 0;
        ASSERT_TRUE(PngSize(png, width, height));
        EXPECT_EQ(width, static_cast<uint32_t>(box.right));
        EXPECT_EQ(height, static_cast<uint32_t>(box.top));
        Grey grey;
        ASSERT_TRUE(RenderGrey(path, folder.path() + "/" + name + ".pgm", grey));
        // The plot area in points: the device units of the export's resolution.
        const double perPoint = fine ? EPS_FINE_RESOLUTION / 16.0 : 1.0;
        const double left = drawn.left / perPoint;
        const double right = drawn.right / perPoint;
        const double top = drawn.top / perPoint;
        const double bottom = drawn.bottom / perPoint;
        const auto darkNear = [&](double fx, double fy) {
            const int cx = static_cast<int>(left + fx * (right - left));
            const int cy = static_cast<int>(bottom - fy * (bottom - top));
            for (int y = cy - 2; y <= cy + 2; ++y) {
                for (int x = cx - 2; x <= cx + 2; ++x) {
                    if (x >= 0 && y >= 0 && x < grey.width && y < grey.height &&
                        grey.at(x, y) < 128) {
                        return true;
                    }
                }
            }
            return false;
        };
        for (const double t : {0.1, 0.3, 0.5, 0.7, 0.9}) {
            EXPECT_TRUE(darkNear(t, t)) << name << " on the diagonal at " << t;
            EXPECT_FALSE(darkNear(t, 1 - t > t ? t + 0.4 : t - 0.4)) << name << " off it at " << t;
        }
        // Nothing is drawn along the frame's edges.
        for (int x = 0; x < grey.width; ++x) {
            EXPECT_GE(grey.at(x, 0), 128);
            EXPECT_GE(grey.at(x, grey.height - 1), 128);
        }
    }
}

// A surface is exported as its depth-sorted scene, in the frame's box, plain and fine.
TEST_F(EPSExportTest, ASurfaceIsExportedAsItsSceneInItsBox) {
    MathObj graph = AddGraph3D();
    AddSurface(graph, "(x,y,x*y)", 3, 3);
    RebuildKnowledge(root());
    for (const bool fine : {false, true}) {
        const std::string name = fine ? "solid-fine" : "solid-plain";
        const std::string path = folder.path() + "/" + name + ".eps";
        ExportGraphTo(graph, path, fine);
        const test::FileText text = test::readWholeFile(path);
        ASSERT_TRUE(text.ok) << name;
        EXPECT_EQ(text.text.substr(0, text.text.find('\n')), "%!PS-Adobe-2.0 EPSF-1.2");
        Box box;
        ASSERT_TRUE(DeclaredBox(text.text, box)) << name;
        EXPECT_NEAR(box.right, 208, 1) << name;
        EXPECT_NEAR(box.top, 208, 1) << name;
        Grey grey;
        ASSERT_TRUE(RenderGrey(path, folder.path() + "/" + name + ".pgm", grey)) << name;
        EXPECT_EQ(grey.width, static_cast<int>(box.right));
        // Kept beside the window tests' pictures, to be looked at.
        const std::filesystem::path shots =
            std::filesystem::path(qv::test::ProgramFolder()) / "test-output";
        std::filesystem::create_directories(shots);
        ASSERT_EQ(Shell("gs -q -dBATCH -dNOPAUSE -dSAFER -dEPSCrop -sDEVICE=pnggray -r72 "
                        "-sOutputFile='" +
                        (shots / ("graph-export-" + name + ".png")).string() + "' '" + path + "'"),
                  0);
        // The surface's mesh is drawn (its cells are filled with the paper's colour).
        int64_t inked = 0;
        for (int y = 0; y < grey.height; ++y) {
            for (int x = 0; x < grey.width; ++x) {
                inked += grey.at(x, y) < 250 ? 1 : 0;
            }
        }
        EXPECT_GT(inked, int64_t{grey.width} * grey.height / 100) << name;
    }
}

// A failed or interrupted export leaves the target as it was, and no file where there was
// none.
TEST_F(EPSExportTest, AFailedExportKeepsTheTargetWhole) {
    MathObj graph3 = AddGraph3D();
    AddSurface(graph3, "(x,y,x*y)", 5, 3);
    MathObj graph2 = DiagonalGraph();
    // A curve that needs computing, so that drawing it polls for Escape.
    AppendRow(NewLineElem(ReadExpr("(x,sin(9*x))"), ReadExpr("x=0...1"), 5), graph2);
    RebuildKnowledge(root());
    const std::string old = folder.path() + "/old";
    {
        std::ofstream out(old);
        out << "the old file\n";
    }
    const std::string fresh = folder.path() + "/fresh";
    const std::string under = old + "/under";
    struct Writer {
        const char* what;
        void (*write)(MathObj, const std::string&);
        MathObj graph;
    };
    const std::array<Writer, 2> writers = {{
        {"EPS", [](MathObj g, const std::string& p) { ExportGraphTo(g, p, false); }, graph2},
        {"VRML", [](MathObj g, const std::string& p) { ExportVRMLTo(g, p); }, graph3},
    }};
    for (const Writer& w : writers) {
        // A path under a regular file cannot be written.
        EXPECT_THROW(w.write(w.graph, under), QvError) << w.what;
        for (const std::string& target : {old, fresh}) {
            ResetGraphSamples(w.graph);
            test::EscapeOnPoll keys;
            const ScopedSeam<KeyEventSource> installed(keys);
            keys.armAtPoll(3);
            try {
                w.write(w.graph, target);
                ADD_FAILURE() << w.what << " was not interrupted";
            } catch (const QvError& e) {
                EXPECT_EQ(e.code, oUserInterruptError) << w.what;
            }
            const test::FileText text = test::readWholeFile(target);
            if (target == old) {
                EXPECT_TRUE(text.ok);
                EXPECT_EQ(text.text, "the old file\n") << w.what;
            } else {
                EXPECT_FALSE(text.ok) << w.what;
            }
        }
    }
}

// Exports into a folder of a read-only disk and onto a full disk: each fails with the
// system's own error (so its message says what happened), the path as parameter, and leaves
// the disk as it was: the old file whole, no new or temporary file.
TEST_F(EPSExportTest, AReadOnlyOrFullDiskRefusesTheExportAndKeepsTheOldFile) {
    MathObj graph3 = AddGraph3D();
    AddSurface(graph3, "(x,y,x*y)", 5, 3);
    MathObj graph2 = DiagonalGraph();
    RebuildKnowledge(root());
    struct Disk {
        const char* name;
        unsigned long flags;
        int32_t code;
    };
    for (const Disk& disk : {Disk{"frozen", MS_RDONLY, EROFS}, Disk{"full", 0, ENOSPC}}) {
        SCOPED_TRACE(disk.name);
        const std::string where = folder.path() + "/" + disk.name;
        std::filesystem::create_directory(where);
        if (::mount("tmpfs", where.c_str(), "tmpfs", 0, "size=64k") != 0) {
            GTEST_SKIP() << "this system does not let the test mount a tmpfs";
        }
        const std::string old = where + "/old.eps";
        std::ofstream(old) << "the old file\n";
        if (disk.flags == MS_RDONLY) {
            ASSERT_EQ(::mount("tmpfs", where.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"),
                      0);
        } else {
            // Fills the disk to its last block.
            std::ofstream filler(where + "/filler", std::ios::binary);
            const std::string block(4096, 'f');
            while (filler.write(block.data(), block.size())) {
            }
        }
        std::vector<std::string> before;
        for (const auto& entry : std::filesystem::directory_iterator(where)) {
            before.push_back(entry.path().string());
        }
        std::sort(before.begin(), before.end());
        struct Export {
            const char* what;
            std::function<void(const std::string&)> write;
        };
        const std::array<Export, 3> exports = {{
            {"EPS",
             [&](const std::string& p) {
                 ExportGraphTo(graph2, p, false);
             }},
            {"fine EPS",
             [&](const std::string& p) {
                 ExportGraphTo(graph2, p, true);
             }},
            {"VRML",
             [&](const std::string& p) {
                 ExportVRMLTo(graph3, p);
             }},
        }};
        for (const Export& e : exports) {
            for (const std::string& target : {old, where + "/new.eps"}) {
                try {
                    e.write(target);
                    ADD_FAILURE() << e.what << " into " << target << " did not fail";
                } catch (const QvError& error) {
                    EXPECT_EQ(error.code, disk.code) << e.what << " " << target;
                    EXPECT_STREQ(xGetErrorParam(), target.c_str()) << e.what;
                }
                std::vector<std::string> after;
                for (const auto& entry : std::filesystem::directory_iterator(where)) {
                    after.push_back(entry.path().string());
                }
                std::sort(after.begin(), after.end());
                EXPECT_EQ(after, before) << e.what << " " << target;
                EXPECT_EQ(test::readWholeFile(old).text, "the old file\n") << e.what;
            }
        }
        ::umount2(where.c_str(), MNT_DETACH);
    }
}

// Fails the n-th write a file stream hands to the system (from 1) as a full disk does;
// with n = 0 it only counts them.
class DiskFullAt final : public FileWriteFaults {
public:
    explicit DiskFullAt(int64_t n)
        : failAt(n) {}
    int nextWrite(size_t /*length*/) override { return ++writes == failAt ? ENOSPC : 0; }
    int64_t writes = 0;

private:
    int64_t failAt;
};

// The disk fills at every write of an export in turn, inside a curve's line, its end or the
// trailer alike: each time the export fails with the full disk's message, the program goes
// on, and neither the new file nor a temporary is left, while an old file stays whole.
TEST_F(EPSExportTest, ADiskThatFillsAtAnyWriteFailsTheExportAndLeavesNoFile) {
    MathObj graph = DiagonalGraph();
    const std::string old = folder.path() + "/old.eps";
    std::ofstream(old) << "the old file\n";
    for (const bool fine : {false, true}) {
        int64_t total = 0;
        {
            DiskFullAt counter(0);
            const ScopedSeam<FileWriteFaults> faults(counter);
            ExportGraphTo(graph, folder.path() + "/whole.eps", fine);
            total = counter.writes;
        }
        std::filesystem::remove(folder.path() + "/whole.eps");
        ASSERT_GT(total, 50) << fine;
        for (int64_t n = 1; n <= total; ++n) {
            for (const std::string& target : {old, folder.path() + "/new.eps"}) {
                DiskFullAt full(n);
                const ScopedSeam<FileWriteFaults> faults(full);
                const int32_t code = test::ThrownCode([&] { ExportGraphTo(graph, target, fine); });
                ASSERT_EQ(code, ENOSPC) << "fine " << fine << ", write " << n << ", " << target;
                EXPECT_STREQ(xErrorMessageText(code), xErrorMessageText(SysDiskFullError));
                EXPECT_STREQ(xGetErrorParam(), target.c_str());
                std::vector<std::string> left;
                for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
                    left.push_back(entry.path().filename().string());
                }
                ASSERT_EQ(left, std::vector<std::string>{"old.eps"})
                    << "fine " << fine << ", write " << n << ", " << target;
                ASSERT_EQ(test::readWholeFile(old).text, "the old file\n");
            }
        }
    }
}

TEST(EPSExportKind, ControlAndAltTogetherAskForTheFineVariant) {
    EXPECT_EQ(EPSExportKind('E', false, false), 'E');
    EXPECT_EQ(EPSExportKind('E', true, false), 'E');
    EXPECT_EQ(EPSExportKind('E', false, true), 'E');
    EXPECT_EQ(EPSExportKind('E', true, true), 'A');
    EXPECT_EQ(EPSExportKind('A', false, false), 'A');
}

} // namespace
} // namespace qv
