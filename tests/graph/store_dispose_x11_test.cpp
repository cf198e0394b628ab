// Freeing every row kind of a notebook with the owners' real store hooks, pictures made on the
// display: nothing any owner kept of the rows remains (no cached picture, no animation or
// recorded frames, no current theory), and a copied graph is drawn again.

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "display/pix_hash.h"
#include "editor/paragraph.h"
#include "framework/owned.h"
#include "framework/pixel_format.h"
#include "graph/animation.h"
#include "math/current_theory.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/rule_rows.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/types.h"
#include "notebook/comment_rows.h"
#include "notebook/graph_objects.h"
#include "numeric/value_table.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"
#include "support/thrown_code.h"
#include "support/x_display.h"
#include "x11/graphics.h"
#include "x11/pixmap.h"
#include "x11/process_services.h"

namespace qv {
namespace {

using test::ReadExpr;
using test::ThrownCode;

// Ticks stand still at 1000, so no time passes for code that reads this clock while a test runs.
class StoppedClock final : public TickClock {
public:
    uint32_t ticks() override { return 1000; }
};

class StoreDispose : public test::PlotFixture {
protected:
    StoreDispose()
        : clockInstalled(clock) {
        // The animated graph needs this name: its curve is a*x and its animation range runs over
        // a.
        DeclareVar("a", CLASS_VARIABLE, root());
    }
    // This body runs before the members and the base are destroyed, so the animation stops and the
    // pictures go while the clock seam and the notebook still exist.
    ~StoreDispose() override {
        StopAnimation();
        PixHashFlush();
    }
    StoreDispose(const StoreDispose&) = delete;
    StoreDispose& operator=(const StoreDispose&) = delete;
    StoreDispose(StoreDispose&&) = delete;
    StoreDispose& operator=(StoreDispose&&) = delete;

    // The display is opened here and not in the constructor because a fatal assertion needs a
    // function it can return from; when it fails, the test body is skipped. The flush lets the
    // later counts start from an empty cache.
    void SetUp() override {
        ASSERT_TRUE(test::openTestDisplay()) << "no X display";
        PixHashFlush();
    }

    static std::unique_ptr<oPixMap> Picture() {
        return xNewPixMap(oZone{0, 0, 4, 4, 0, 0}, _screenResolution, OCC_DISPLAY | OCC_COLOR);
    }

    // A graph of y = a x animated over a from 0 to 1.
    MathObj AddAnimatedGraph() {
        MathObj graph = NewGraphObj(ReadExpr("0...1"), ReadExpr("0...1"));
        GraphFieldsOf(graph)->frame = oZone{0, 0, 352, 160, 0, 0};
        const int32_t at = GraphSettingsIndex(graph) + 2;
        for (const auto& [k, text] : {std::pair{0, "a=0...1"}, {1, "0.25"}, {2, "10"}}) {
            // The old setting leaves its slot before the new one enters, and its owner frees it at
            // the end of each pass.
            OwnedObj old(DetachSubObj(graph, at + k));
            SetSubObj(graph, at + k, ReadExpr(text));
        }
        AppendRow(NewLineElem(ReadExpr("(x,a*x)"), ReadExpr("x=0...1"), 5), graph);
        AppendRow(graph, root());
        return graph;
    }

    // Declared before the seam that refers to it, so the clock is built first and destroyed last.
    StoppedClock clock;
    ScopedSeam<TickClock> clockInstalled;
};

// Each owner is first given something to hold and that is asserted, so that the empty state after
// the deletions proves a release. The declaration of x is deleted first, while rows that name x
// are still in the notebook.
TEST_F(StoreDispose, NothingOfAFreedRowRemainsWithItsOwners) {
    MathObj decl = DeclareVar("x", CLASS_VARIABLE, root());
    MathObj statement = AddStatement("x+1");
    MathObj comment = NewCommentRow(oMake<eDxString>(0, nullptr), ORDINARY_COMMENT);
    AppendRow(comment, root());
    MathObj rule = NewRuleObj(ReadExpr("x"), ReadExpr("1"));
    AppendRow(rule, root());
    const std::array<double, 3> values{1, 2, 3};
    MathObj table = NewRealTable(0, 1, 3, values.data());
    AppendRow(table, root());
    MathObj graph = AddAnimatedGraph();
    const std::vector<MathObj> rows{decl, statement, comment, rule, table, graph};

    ASSERT_EQ(ThrownCode([&] { RunAnimation(graph); }), 0);
    ASSERT_EQ(AnimatedGraph(), graph);
    size_t pictures = 0;
    for (MathObj row : rows) {
        if (HasRowPicture(row)) {
            PixHashPut(row, Picture());
            ++pictures;
        }
    }
    // The graph, the rule and the table at least.
    ASSERT_GE(pictures, 3U);
    // Equal counts show that each picture got an entry of its own and none replaced another.
    ASSERT_EQ(PixHashCount(), pictures);
    RebuildKnowledge(root());
    SetTheoryImmature(graph);
    ASSERT_EQ(_curTheory, graph);

    for (MathObj row : rows) {
        // The index is looked up in each pass because the deletions before it have moved the later
        // rows up. The range to delete excludes its end, so at to at + 1 is one row.
        const int32_t at = IndexInParent(row);
        DeleteSubObjs(root(), at, at + 1);
    }

    EXPECT_EQ(PixHashCount(), 0U);
    EXPECT_EQ(AnimatedGraph(), nullptr);
    EXPECT_EQ(AnimationFramesGraph(), nullptr);
    EXPECT_EQ(_curTheory, nullptr);
    EXPECT_EQ(_curKnowledge, nullptr);
}

TEST_F(StoreDispose, ACopiedGraphIsDrawnAgain) {
    MathObj graph = AddAnimatedGraph();
    // The flag is cleared on the original first; if it is set in the copy, the copying must have
    // set it and not merely carried it over.
    GraphFieldsOf(graph)->flags &= static_cast<uint8_t>(~GRAPH_DRAW_REQUESTED);
    const OwnedObj copy(DupObj(graph));
    ASSERT_NE(GraphFieldsOf(copy.get()), nullptr);
    EXPECT_NE(GraphFieldsOf(copy.get())->flags & GRAPH_DRAW_REQUESTED, 0);
    EXPECT_EQ(GraphFieldsOf(graph)->flags & GRAPH_DRAW_REQUESTED, 0);
}

} // namespace
} // namespace qv
