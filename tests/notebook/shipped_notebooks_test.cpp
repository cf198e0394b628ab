// Every notebook the project ships (the starters, and the notebooks of the tests and of the
// fuzz seeds) opens with each statement as its text says, and saves and opens again to the
// same rows and the same saved text.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_stack.h"
#include "math/current_notebook.h"
#include "math/current_theory.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/notebook.h"
#include "notebook/undo.h"
#include "support/expr_text.h"
#include "support/math_dump.h"
#include "support/notebook_files.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Files of this version and older read 'c' and 'd' with the older precedence.
constexpr int OLDER_PRECEDENCE_UNTIL = 151;

// Every notebook file under the folders, in a fixed order.
std::vector<fs::path> ShippedNotebookFiles() {
    const fs::path source(test::SourceFolder());
    std::vector<fs::path> files;
    for (const char* folder : {"data", "tests/fixtures", "tests/fuzz/seeds"}) {
        for (const auto& entry : fs::recursive_directory_iterator(source / folder)) {
            const std::string extension = entry.path().extension().string();
            if (entry.is_regular_file() && (extension == ".pld" || extension == ".plp")) {
                files.push_back(entry.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The text of each statement record ("~A(" ... ")") of a notebook file, in file order, with
// the writer's line breaks ("~", a line feed and blanks) taken out.
std::vector<std::string> StatementTexts(const std::string& file) {
    std::string text;
    for (size_t i = 0; i < file.size(); ++i) {
        if (file.compare(i, 2, "~\n") == 0) {
            for (i += 2; i < file.size() && file[i] == ' '; ++i) {
            }
            --i;
            continue;
        }
        text += file[i];
    }
    std::vector<std::string> rows;
    for (size_t at = text.find("~A("); at != std::string::npos; at = text.find("~A(", at + 1)) {
        int32_t depth = 0;
        size_t end = at + 2;
        for (; end < text.size(); ++end) {
            depth += text[end] == '(' ? 1 : (text[end] == ')' ? -1 : 0);
            if (depth == 0) {
                break;
            }
        }
        rows.push_back(text.substr(at + 3, end - at - 3));
    }
    return rows;
}

// The statements and conclusions of the notebook, depth first, as the file holds them.
void CollectStatements(MathObj theory, std::vector<MathObj>& rows) {
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        MathObj row = GetSubObj(theory, i);
        // A conclusion is written as a statement and its steps.
        if (ObjType(row) == OBJ_STATEMENT || ObjType(row) == OBJ_CONCLUSION) {
            rows.push_back(row);
        } else if (IsTheoryObj(row)) {
            CollectStatements(row, rows);
        }
    }
}

// Each statement the file holds reads as the test's own reader of expression text reads it.
// Locked text and files of the older precedence are left to the reader's own tests.
void ExpectStatementsAsWritten(const std::string& file, MathObj root) {
    const size_t version = file.find("~v");
    if (file.find("~k") != std::string::npos || version == std::string::npos ||
        std::atoi(file.c_str() + version + 2) < OLDER_PRECEDENCE_UNTIL) {
        return;
    }
    const std::vector<std::string> texts = StatementTexts(file);
    std::vector<MathObj> rows;
    CollectStatements(root, rows);
    ASSERT_EQ(rows.size(), texts.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        MathObj expected = nullptr;
        try {
            expected = test::ReadExpr(texts[i]);
        } catch (const QvError&) {
            // Text the test's reader does not know (a name typed with its key code).
            continue;
        }
        const test::ObjPtr owned(expected);
        // The test's reader makes a bare list of a row's top-level list.
        if (ObjType(expected) == OBJ_LIST) {
            continue;
        }
        EXPECT_EQ(test::WriteExpr(GetSubObj(rows[i], 0)), test::WriteExpr(expected)) << texts[i];
    }
}

class ShippedNotebooks : public test::NotebookFileTest {
protected:
    ~ShippedNotebooks() override {
        UndoReset();
        ClearCurrentNotebook();
        ClearCurrentTheory();
    }
    ShippedNotebooks() = default;
    ShippedNotebooks(const ShippedNotebooks&) = delete;
    ShippedNotebooks& operator=(const ShippedNotebooks&) = delete;
    ShippedNotebooks(ShippedNotebooks&&) = delete;
    ShippedNotebooks& operator=(ShippedNotebooks&&) = delete;
};

// The fixtures that stand for damaged files: each is refused, never read as something else.
bool IsDamagedFixture(const fs::path& path) {
    static const std::vector<std::string> DAMAGED{"empty.pld", "keys_on_doubling_selection.pld",
                                                  "window_top_above_bound.pld"};
    return std::find(DAMAGED.begin(), DAMAGED.end(), path.filename().string()) != DAMAGED.end();
}

TEST_F(ShippedNotebooks, OpenSaveOpenGivesTheSameNotebook) {
    const std::vector<fs::path> files = ShippedNotebookFiles();
    ASSERT_GE(files.size(), 9U);
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.string());
        const std::string text = test::readWholeFile(path.string()).text;
        std::unique_ptr<Notebook> first;
        try {
            first = test::ReadNotebookText(text);
        } catch (const QvError& e) {
            EXPECT_TRUE(IsDamagedFixture(path)) << "refused with " << e.code;
            continue;
        }
        EXPECT_FALSE(IsDamagedFixture(path)) << "read";
        ExpectStatementsAsWritten(text, first->root);
        // As a window opens it: the brackets typing needed go, names are bound.
        RebuildKnowledge(first->root);
        const std::string rows = test::DescribeRows(first->root);
        const std::string saved = test::WriteNotebookText(*first);
        UndoReset();
        first.reset();
        auto second = test::ReadNotebookText(saved);
        RebuildKnowledge(second->root);
        EXPECT_EQ(test::DescribeRows(second->root), rows);
        EXPECT_EQ(test::WriteNotebookText(*second), saved);
        UndoReset();
    }
}

} // namespace
} // namespace qv
