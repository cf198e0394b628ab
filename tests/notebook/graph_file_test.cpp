#include <array>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "graph/plot_coords.h"
#include "math/current_notebook.h"
#include "math/equiv.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "support/expr_text.h"
#include "support/math_dump.h"
#include "support/notebook_files.h"
#include "support/thrown_code.h"

namespace qv {
namespace {

using test::ReadExpr;
using test::ReadNotebookText;
using test::WriteNotebookText;

class GraphFile : public test::NotebookFileTest {
protected:
    GraphFile() {
        notebook = std::make_unique<Notebook>();
        notebook->makeCurrent();
    }
    std::unique_ptr<Notebook> notebook;
};

TEST_F(GraphFile, GraphWithElementsReadsBackToTheSameText) {
    AppendRow(NewStatementObj(ReadExpr("y=x^2")), notebook->root);
    MathObj graph = NewGraphObj(ReadExpr("-3...3"), ReadExpr("0...9"));
    AppendRow(graph, notebook->root);
    AppendRow(NewLineElem(ReadExpr("(x,x^2)"), ReadExpr("x=-3...3"), 5), graph);
    AppendRow(NewXElem(ReadExpr("(x,0)"), ReadExpr("x=-3...3"), ReadExpr("x"), 5), graph);
    const std::string first = WriteNotebookText(*notebook);
    SCOPED_TRACE(first);
    const auto back = ReadNotebookText(first);
    const std::string second = WriteNotebookText(*back);
    EXPECT_EQ(second, first);
    // The graph read back equals the one written, settings and rows.
    MathObj backGraph = GetSubObj(back->root, FirstProp(back->root) + 1);
    EXPECT_TRUE(EquivObj(graph, backGraph));
}

// A spin read at the edge of its bounds is written back within the ones that keep it
// turning: -9999 on both sides would read as a still graph.
TEST_F(GraphFile, SpinIsWrittenWithinTheBoundsThatKeepItTurning) {
    const auto back = ReadNotebookText(test::NotebookFixtureText("edges/graph_3d_spin_far.pld"));
    MathObj graph = GetSubObj(back->root, FirstProp(back->root));
    EXPECT_EQ(GraphFieldsOf(graph)->spin, (std::array<int32_t, 2>{-9999, 9999}));
    GraphFieldsOf(graph)->spin = {-9999, -9999};
    const std::string text = WriteNotebookText(*back);
    EXPECT_NE(text.find("\n1 4 4 5 10 -9998 -9998 ? ?\n"), std::string::npos) << text;
    const auto again = ReadNotebookText(text);
    EXPECT_EQ(again->pendingGraphScales, GetSubObj(again->root, FirstProp(again->root)));
}

// Samples go into files by bit 0 of the text copy options; buffers beyond a record's
// bounds are never written.
TEST_F(GraphFile, SamplesAreWrittenOnlyWhenTheSettingsSaySo) {
    MathObj graph = NewGraphObj(ReadExpr("0...1"), ReadExpr("0...1"));
    AppendRow(graph, notebook->root);
    AppendRow(NewLineElem(ReadExpr("(x,x)"), ReadExpr("x=0...1"), 0), graph);
    MathObj huge = NewLineElem(ReadExpr("(x,x)"), ReadExpr("x=0...1"), 0);
    ResizeCurveSamples(ElemBuffer(huge), MAX_FILE_SAMPLES + 1);
    AppendRow(huge, graph);
    notebook->settings.textCopyOptions = 0;
    EXPECT_EQ(WriteNotebookText(*notebook).find("~gc"), std::string::npos);
    notebook->settings.textCopyOptions = 1;
    const std::string text = WriteNotebookText(*notebook);
    const size_t first = text.find("~gc-1 3 ? 0 -32768 -32768 -32768\n");
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("~gc", first + 1), std::string::npos);
}

// Fields and tags need a newer reader; so does a point set over a product.
TEST_F(GraphFile, NeededVersionRisesForFieldsTagsAndProductPointSets) {
    struct Case {
        MathObj (*make)();
        const char* head;
    };
    const Case cases[] = {
        {[] { return NewLineElem(nullptr, nullptr, 5); }, "~v356 200\n"},
        {[] { return NewFieldElem(nullptr, nullptr, nullptr, 5); }, "~v356 300\n"},
        {[] { return NewYElem(nullptr, nullptr, 5); }, "~v356 300\n"},
        {[] { return NewPointSetObj(ReadExpr("(2*n)"), nullptr, nullptr, 5); }, "~v356 300\n"},
        {[] { return NewPointSetObj(ReadExpr("n^2"), nullptr, nullptr, 5); }, "~v356 200\n"},
    };
    for (const Case& c : cases) {
        ClearCurrentNotebook();
        auto nb = std::make_unique<Notebook>();
        nb->makeCurrent();
        MathObj graph = NewGraphObj(nullptr, nullptr);
        AppendRow(graph, nb->root);
        AppendRow(c.make(), graph);
        const std::string text = WriteNotebookText(*nb);
        EXPECT_EQ(text.substr(0, text.find('\n') + 1), c.head)
            << test::DumpObj(GetSubObj(graph, FirstProp(graph)));
    }
}

// Every element kind with its options and samples, as the writer writes it.
TEST_F(GraphFile, GraphFixtureReadsBackByteForByte) {
    const std::string text = test::NotebookFixtureText("graphs.pld");
    // Reading keeps the samples as they are: no point is evaluated.
    const uint64_t evaluated = PlotPointEvaluations();
    const auto back = ReadNotebookText(text);
    EXPECT_EQ(PlotPointEvaluations(), evaluated);
    EXPECT_EQ(WriteNotebookText(*back), text);
    MathObj graph = GetSubObj(back->root, FirstProp(back->root) + 1);
    ASSERT_EQ(ObjType(graph), OBJ_GRAPH_2D);
    const ElemOptions& contour = *ElemOptionsOf(GetSubObj(graph, FirstProp(graph) + 4));
    EXPECT_EQ(contour.popups[OPT_RESOLUTION].value, 3);
    EXPECT_EQ(contour.popups[OPT_LABELS].value, 2);
    EXPECT_EQ(ColourOptionRGB(contour.colour), 0x00FF00);
}

} // namespace
} // namespace qv
