#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/error_codes.h"
#include "graph/graph_objects.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "notebook/notebook.h"
#include "support/expr_text.h"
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
}

} // namespace
} // namespace qv
