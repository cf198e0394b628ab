#pragma once

// Notebook files for reader and writer tests: fixture texts, reading a text into a new
// notebook without a window, writing a notebook to text, and a short description of rows.

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "math/forward.h"
#include "notebook/notebook.h"
#include "support/alert_log.h"

namespace qv::test {

[[nodiscard]] std::string NotebookFixturePath(const std::string& name);
[[nodiscard]] std::string NotebookFixtureText(const std::string& name);

// A new notebook (made current) holding the file read from `text`. Errors pass.
[[nodiscard]] std::unique_ptr<Notebook> ReadNotebookText(const std::string& text);
// The whole file the writer makes of the notebook, without a view.
[[nodiscard]] std::string WriteNotebookText(Notebook& notebook);
// The saved text of the rows: without the window line, which records where the view was
// scrolled, and the settings, whose counters of names proposed Undo leaves alone.
[[nodiscard]] std::string SavedRowsText(Notebook& notebook);
// The first object of the tree of `root`, walked in order, that `wanted` takes, or null.
[[nodiscard]] MathObj FirstObjWhere(MathObj root, const std::function<bool(MathObj)>& wanted);
// The first object of `type` in the tree of `root`, walked in order, or null.
[[nodiscard]] MathObj FirstObjOfType(MathObj root, char type);
// One line per row: indent, type, flags and the expression of statements (S-expression).
[[nodiscard]] std::string DescribeRows(MathObj theory);
// Whether an alert of `code` was shown.
[[nodiscard]] bool HasAlert(const AlertLog& log, int32_t code);

// A test with alerts recorded and no current notebook.
class NotebookFileTest : public ::testing::Test {
public:
    ~NotebookFileTest() override;
    NotebookFileTest(const NotebookFileTest&) = delete;
    NotebookFileTest& operator=(const NotebookFileTest&) = delete;
    NotebookFileTest(NotebookFileTest&&) = delete;
    NotebookFileTest& operator=(NotebookFileTest&&) = delete;

protected:
    NotebookFileTest();
    AlertLog alerts;
};

} // namespace qv::test
