// Turning a 3-D view: the drag arithmetic of the free and turntable modes, the matrix kept
// orthonormal over many steps, the outline of the box, and views read from files that are
// not rotations.

#include "graph/rotation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "support/expr_text.h"
#include "support/notebook_files.h"

namespace qv {
namespace {

constexpr oZone PLOT{100, 50, 300, 250, 0, 0};
std::array<float, 9> DefaultView() {
    MathObj graph = NewGraph3DObj(nullptr, nullptr, nullptr);
    const std::array<float, 9> view = GraphFieldsOf(graph)->rotation;
    DisposeObj(graph);
    return view;
}

ViewMatrix ToDoubles(const std::array<float, 9>& f) {
    ViewMatrix m{};
    for (size_t k = 0; k < m.size(); ++k) {
        m[k] = f[k];
    }
    return m;
}

// The largest deviation of m times its transpose from the identity.
double OrthonormalError(const ViewMatrix& m) {
    double worst = 0;
    for (size_t a = 0; a < 3; ++a) {
        for (size_t b = 0; b < 3; ++b) {
            double dot = 0;
            for (size_t k = 0; k < 3; ++k) {
                dot += m[3 * a + k] * m[3 * b + k];
            }
            worst = std::max(worst, std::fabs(dot - (a == b ? 1 : 0)));
        }
    }
    return worst;
}

double RowAngle(const ViewMatrix& a, const ViewMatrix& b, size_t row) {
    double dot = 0;
    for (size_t k = 0; k < 3; ++k) {
        dot += a[3 * row + k] * b[3 * row + k];
    }
    return std::acos(std::clamp(dot, -1.0, 1.0));
}

// A drag across the whole plot width in the free mode turns the view by exactly one radian
// about the screen's vertical: the first and third rows turn by 1, the second stays.
TEST(RotateView, AFullWidthFreeDragTurnsOneRadian) {
    // The stored default has five digits: made exact first, so that angles read true.
    ViewMatrix before = ToDoubles(DefaultView());
    Orthonormalise(before);
    ViewMatrix m = before;
    RotateView(m, oPoint{PLOT.left, 120}, oPoint{PLOT.right, 120}, PLOT, true);
    EXPECT_NEAR(RowAngle(before, m, 0), 1.0, 1e-6);
    EXPECT_NEAR(RowAngle(before, m, 2), 1.0, 1e-6);
    EXPECT_NEAR(RowAngle(before, m, 1), 0.0, 1e-6);
    EXPECT_LT(OrthonormalError(m), 1e-6);
}

// Looking straight down z (the turntable mode), a quarter turn around the plot's centre turns
// the view about z by the swept angle, clamped to one radian per move.
TEST(RotateView, ACircularDragTurnsAboutZByTheSweptAngle) {
    struct Case {
        oPoint from;
        oPoint to;
        double angle;
    };
    const int32_t cx = (PLOT.left + PLOT.right) / 2;
    const int32_t cy = (PLOT.top + PLOT.bottom) / 2;
    const Case cases[] = {
        {{cx + 50, cy}, {cx + 50, cy + 29}, std::atan2(29.0, 50.0)},
        {{cx + 50, cy}, {cx, cy + 50}, 1.0},
    };
    for (const Case& c : cases) {
        ViewMatrix m{1, 0, 0, 0, 1, 0, 0, 0, 1};
        RotateView(m, c.from, c.to, PLOT, false);
        // The vertical part of the drag turns only rows 1 and 2: the first row shows the
        // turn about z alone.
        EXPECT_NEAR(std::fabs(std::atan2(m[1], m[0])), c.angle, 1e-9);
    }
}

// A thousand drag steps stored as floats stay a rotation within 1e-6: every step is
// orthonormalised before it is stored.
TEST(RotateView, AThousandStepsStayOrthonormal) {
    MathObj graph = NewGraph3DObj(nullptr, nullptr, nullptr);
    std::mt19937 random(3);
    std::uniform_int_distribution<int32_t> step(-40, 40);
    oPoint at{200, 150};
    for (int32_t i = 0; i < 1000; ++i) {
        ViewMatrix m = ToDoubles(GraphFieldsOf(graph)->rotation);
        const oPoint to{at.x + step(random), at.y + step(random)};
        RotateView(m, at, to, PLOT, i % 3 == 0);
        StoreRotation(graph, m);
        at = to;
    }
    EXPECT_LT(OrthonormalError(ToDoubles(GraphFieldsOf(graph)->rotation)), 1e-6);
    DisposeObj(graph);
}

// A matrix that drifted is made a rotation again, keeping its first row's direction.
TEST(RotateView, OrthonormaliseRepairsADriftedMatrix) {
    ViewMatrix m{1.01, 0.02, 0, 0.03, 0.98, 0.01, 0, -0.02, 1.02};
    Orthonormalise(m);
    EXPECT_LT(OrthonormalError(m), 1e-12);
    EXPECT_NEAR(m[1] / m[0], 0.02 / 1.01, 1e-12);
    EXPECT_GT(m[8], 0.9);
}

TEST(RotationUsable, AcceptsOnlyRotations) {
    struct Case {
        const char* what;
        std::array<float, 9> m;
        bool usable;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"default", DefaultView(), true},
        {"rounded identity", {0.9996F, 0, 0, 0, 1, 0, 0, 0, 1}, true},
        {"NaN", {1, nan, 0, 0, 1, 0, 0, 0, 1}, false},
        {"infinity", {1, 0, 0, 0, inf, 0, 0, 0, 1}, false},
        {"zero column", {1, 0, 0, 0, 0, 0, 0, 0, 1}, false},
        {"skewed", {1, 0, 0, 0.5F, 0.866025F, 0, 0, 0, 1}, false},
        {"stretched", {1.01F, 0, 0, 0, 1, 0, 0, 0, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RotationUsable(c.m), c.usable);
    }
}

class RotationFile : public test::NotebookFileTest {};

// A view in a file that is not a rotation is replaced by the default one; the rest of the
// file reads (the graph's ranges and animation settings are there).
TEST_F(RotationFile, ABadViewIsReplacedByTheDefault) {
    for (const char* name : {"nan", "infinite", "zero_column", "skewed"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string("edges/graph_3d_rotation_") + name + ".pld";
        std::unique_ptr<Notebook> back;
        ASSERT_NO_THROW(back = test::ReadNotebookText(test::NotebookFixtureText(path)));
        MathObj graph = GetSubObj(back->root, FirstProp(back->root));
        ASSERT_EQ(ObjType(graph), OBJ_GRAPH_3D);
        EXPECT_EQ(GraphFieldsOf(graph)->rotation, DefaultView());
        EXPECT_NE(GetSubObj(graph, GRAPH_3D_SETTINGS + GRAPH_Z_RANGE), nullptr);
    }
    // A good view stays as written.
    const auto kept =
        test::ReadNotebookText(test::NotebookFixtureText("edges/graph_3d_spin_far.pld"));
    MathObj graph = GetSubObj(kept->root, FirstProp(kept->root));
    EXPECT_FLOAT_EQ(GraphFieldsOf(graph)->rotation[0], 0.90731F);
}

} // namespace
} // namespace qv
