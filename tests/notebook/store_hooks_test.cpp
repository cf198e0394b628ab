// The store frees and copies objects without knowing who keeps something of them: the views
// hear of every freed row that may have a picture and of every freed theory, the graphs of
// every freed and every copied graph, and a freed current theory stops being current.

#include "math/store_hooks.h"

#include <algorithm>
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "editor/paragraph.h"
#include "framework/owned.h"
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

namespace qv {
namespace {

using test::ReadExpr;

class RecordingViews final : public ViewStoreHooks {
public:
    void rowFreed(MathObj row) override { rows.push_back(row); }
    void theoryFreed(MathObj theory) noexcept override { theories.push_back(theory); }
    // Slot changes are no part of freeing: the real views keep their row layouts in step.
    void rowSlotChanged(MathObj theory, int32_t index) override {
        SeamDefault<ViewStoreHooks>::instance().rowSlotChanged(theory, index);
    }
    std::vector<MathObj> rows;
    std::vector<MathObj> theories;
};

class RecordingGraphs final : public GraphStoreHooks {
public:
    void graphFreed(MathObj graph) override { freed.push_back(graph); }
    void graphCopied(MathObj copy) override { copied.push_back(copy); }
    std::vector<MathObj> freed;
    std::vector<MathObj> copied;
};

std::vector<MathObj> Sorted(std::vector<MathObj> objs) {
    std::sort(objs.begin(), objs.end());
    return objs;
}

class StoreHooks : public test::PlotFixture {
protected:
    MathObj AddGraph() {
        MathObj graph = NewGraphObj(ReadExpr("0...1"), ReadExpr("0...1"));
        AppendRow(NewLineElem(ReadExpr("(x,x)"), ReadExpr("x=0...1"), 5), graph);
        AppendRow(graph, root());
        return graph;
    }

    // Frees the rows one by one, as deleting them from the notebook does.
    void DeleteRows(const std::vector<MathObj>& rows) {
        for (MathObj row : rows) {
            const int32_t at = IndexInParent(row);
            DeleteSubObjs(ParentOf(row), at, at + 1);
        }
    }

    RecordingViews views;
    RecordingGraphs graphs;
    ScopedSeam<ViewStoreHooks> viewsInstalled{views};
    ScopedSeam<GraphStoreHooks> graphsInstalled{graphs};
};

TEST_F(StoreHooks, FreeingEveryRowKindTellsEachOwner) {
    MathObj decl = DeclareVar("x", CLASS_VARIABLE, root());
    MathObj statement = AddStatement("x+1");
    MathObj comment = NewCommentRow(oMake<eDxString>(0, nullptr), ORDINARY_COMMENT);
    AppendRow(comment, root());
    MathObj rule = NewRuleObj(ReadExpr("x"), ReadExpr("1"));
    AppendRow(rule, root());
    const std::array<double, 3> values{1, 2, 3};
    MathObj table = NewRealTable(0, 1, 3, values.data());
    AppendRow(table, root());
    MathObj graph = AddGraph();
    MathObj sub = AddSubTheory();
    AddStatement("x=2", sub);
    const std::vector<MathObj> rows{decl, statement, comment, rule, table, graph, sub};
    std::vector<MathObj> pictured;
    for (MathObj row : rows) {
        ForEachObj(row, [&pictured](MathObj o) {
            if (HasRowPicture(o)) {
                pictured.push_back(o);
            }
        });
    }
    // The graph, the rule and the table at least.
    ASSERT_GE(pictured.size(), 3U);
    RebuildKnowledge(root());
    SetTheoryImmature(graph);
    ASSERT_EQ(_curTheory, graph);

    DeleteRows(rows);

    EXPECT_EQ(Sorted(views.rows), Sorted(pictured));
    EXPECT_EQ(Sorted(views.theories), Sorted({graph, sub}));
    EXPECT_EQ(graphs.freed, std::vector<MathObj>{graph});
    EXPECT_TRUE(graphs.copied.empty());
    EXPECT_EQ(_curTheory, nullptr);
    EXPECT_EQ(_curKnowledge, nullptr);
}

TEST_F(StoreHooks, ACopiedGraphIsToldAndSoIsItsCopyWhenFreed) {
    MathObj graph = AddGraph();
    MathObj copy = DupObj(graph);
    EXPECT_EQ(graphs.copied, std::vector<MathObj>{copy});
    EXPECT_TRUE(graphs.freed.empty());
    DisposeObj(copy);
    EXPECT_EQ(graphs.freed, std::vector<MathObj>{copy});
    EXPECT_EQ(views.theories, std::vector<MathObj>{copy});
}

} // namespace
} // namespace qv
