// Writes the graph cases of the notebook test: each case a directive comment, the statement
// it plots and, as the expected row, the graph the request makes (for "@AddTag" the graph
// that gets the tag comes first, the expected one with its tag after it). The second file
// is the same with the expected curve of the first case drawn dotted, so it must fail.
//
//     graph_test_fixture OUT WRONG_OUT

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "base/error_stack.h"
#include "base/seam.h"
#include "base/string_resources.h"
#include "display/comment_rows.h"
#include "gen/rids.h"
#include "graph/new_graph.h"
#include "graph/plot_kinds.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/comment_rows.h"
#include "notebook/file_writer.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "support/alert_log.h"
#include "support/compiled_texts.h"
#include "support/default_answers.h"
#include "support/expr_text.h"

namespace {

constexpr int32_t SUBSCRIPT_START = 100;
constexpr int32_t DOTTED = 3;

// One row of the table in Build. `what` and `kind` go unchanged to NewGraph, and a `what` of
// WHAT_TITLE also selects the branch that builds two graphs, where `kind` is 0 because the tag
// request plots nothing itself.
struct Case {
    std::string_view directive;
    std::string statement;
    int32_t what;
    int32_t kind;
};

qv::MathObj AppendComment(qv::MathObj root, std::string_view text) {
    qv::MathObj row = qv::NewTextComment(text, 0, qv::ORDINARY_COMMENT);
    qv::AppendRow(row, root);
    return row;
}

// NewGraph is given no statement, only what to make, so the statement reaches it through the
// selection. This leaves exactly the new row's expression selected, once the row is in the tree
// and the knowledge has been rebuilt to include it.
qv::MathObj SelectNewStatement(qv::MathObj root, const std::string& text) {
    qv::MathObj row = qv::NewStatementObj(qv::test::ReadExpr(text));
    qv::AppendRow(row, root);
    qv::RebuildKnowledge(root);
    qv::UnselectAll();
    qv::SelectObj(qv::StatementExpr(row), qv::SEL_WHOLE);
    return row;
}

// Finds the graph NewGraph has just made, which lands directly below its statement. The row must
// have a following sibling, so call this only after the request.
qv::MathObj RowAfter(qv::MathObj row) {
    return qv::GetSubObj(qv::ParentOf(row), qv::IndexInParent(row) + 1);
}

void Build(qv::Notebook& notebook) {
    qv::MathObj root = notebook.root;
    // The names are declared before any case text is read, so that the statements below are parsed
    // with them known as variables.
    for (const char* name : {"x", "y", "r"}) {
        (void)qv::DeclareVar(name, qv::CLASS_VARIABLE, root);
    }
    const std::string theta(1, qv::THETA_CHAR);
    (void)qv::DeclareVar(theta, qv::CLASS_VARIABLE, root);
    notebook.settings.subscriptCounter = SUBSCRIPT_START;
    const Case cases[] = {
        {"@Linear", "y=x^2", qv::WHAT_GRAPH, qv::KIND_LINEAR},
        {"@Polar", "r=cos(" + theta + ")", qv::WHAT_GRAPH, qv::KIND_POLAR},
        {"@Scatter", "y=x^2", qv::WHAT_GRAPH, qv::KIND_SCATTER},
        {"@AddTag", "y=x^3", qv::WHAT_TITLE, 0},
    };
    for (const Case& c : cases) {
        (void)AppendComment(root, c.directive);
        qv::MathObj statement = SelectNewStatement(root, c.statement);
        if (c.what == qv::WHAT_TITLE) {
            // The graph the tag goes to, and the expected graph: the same with the tag.
            (void)qv::NewGraph(qv::WHAT_GRAPH, qv::KIND_LINEAR);
            qv::MathObj graph = RowAfter(statement);
            // Puts the graph at the outermost level, level with its statement.
            qv::Blk(graph).indent = 0;
            // The copy has to be taken now: the second NewGraph puts the tag on `graph` itself,
            // and a later copy would carry it too.
            qv::MathObj before = qv::DupObj(graph);
            qv::UnselectAll();
            qv::SelectObj(qv::StatementExpr(statement), qv::SEL_WHOLE);
            (void)qv::NewGraph(c.what, c.kind);
            // Inserting at the graph's own index pushes the tagged graph down one. With the
            // statement at index n, the untagged copy ends at n+1 and the tagged graph at n+2.
            qv::InsertSubObj(root, qv::IndexInParent(graph), before);
        } else {
            (void)qv::NewGraph(c.what, c.kind);
            qv::Blk(RowAfter(statement)).indent = 0;
        }
        qv::UnselectAll();
    }
    qv::UndoReset();
}

// Draws the first case's expected curve dotted.
void SpoilFirstCurve(qv::MathObj root) {
    // Stops at the first curve found in row order, so the graphs of the later cases stay as built.
    for (int32_t i = qv::FirstProp(root); i < qv::SubObjCount(root); ++i) {
        qv::MathObj graph = qv::GetSubObj(root, i);
        if (!qv::IsGraphObj(graph)) {
            continue;
        }
        for (int32_t j = qv::FirstProp(graph); j < qv::SubObjCount(graph); ++j) {
            qv::MathObj row = qv::GetSubObj(graph, j);
            if (qv::ObjType(row) == qv::OBJ_CURVE) {
                qv::SetOptionValue(qv::ElemOptionsOf(row)->popups[qv::OPT_STYLE],
                                   qv::rid_LinestyleMenu, DOTTED);
                return;
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUT WRONG_OUT\n", argv[0]);
        return 2;
    }
    const qv::ScopedSeam<qv::StringProvider> strings(qv::test::compiledStrings());
    const qv::test::AlertLog alerts;
    const qv::test::DefaultAnswers answers;
    auto notebook = std::make_unique<qv::Notebook>();
    bool saved = false;
    try {
        const qv::ErrorFrame frame;
        notebook->makeCurrent();
        qv::UndoReset();
        Build(*notebook);
        // Both files come from the same tree, which SpoilFirstCurve changes in place, so the
        // correct one must be written first.
        saved = qv::SaveNotebook(*notebook, argv[1], nullptr);
        SpoilFirstCurve(notebook->root);
        saved = saved && qv::SaveNotebook(*notebook, argv[2], nullptr);
    } catch (const qv::QvError& e) {
        std::fprintf(stderr, "error %d\n", e.code);
    }
    for (const auto& entry : alerts.entries()) {
        std::fprintf(stderr, "alert: %s\n", entry.text.c_str());
    }
    notebook.reset();
    qv::ClearCurrentNotebook();
    qv::ClearCurrentTheory();
    // An alert raised along the way gives status 1 even when both files were written.
    return saved && alerts.entries().empty() ? 0 : 1;
}
