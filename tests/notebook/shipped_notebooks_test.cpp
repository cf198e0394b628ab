// Every notebook the project ships (the starters, and the notebooks of the tests and of the
// fuzz seeds) opens, saves and opens again to the same rows and the same saved text.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_stack.h"
#include "math/current_notebook.h"
#include "math/current_theory.h"
#include "math/knowledge.h"
#include "notebook/notebook.h"
#include "notebook/undo.h"
#include "support/notebook_files.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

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
