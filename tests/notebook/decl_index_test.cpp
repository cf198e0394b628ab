#include "math/decl_index.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_stack.h"
#include "framework/memory_stream.h"
#include "math/current_notebook.h"
#include "math/declarations.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/types.h"
#include "notebook/file_reader.h"
#include "notebook/notebook.h"
#include "support/notebook_files.h"

namespace qv {
namespace {

class DeclIndex : public test::NotebookFileTest {};

// Every declaration a theory holds, and the theories nested in it.
void CollectDecls(MathObj theory, std::vector<MathObj>& theories, std::vector<std::string>& names) {
    theories.push_back(theory);
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        MathObj row = GetSubObj(theory, i);
        if (row == nullptr) {
            continue;
        }
        if (IsTheoryObj(row)) {
            CollectDecls(row, theories, names);
        } else if (ObjType(row) == OBJ_DECLARATION) {
            names.push_back(DeclName(row));
        }
    }
}

// A 20,000-row notebook: each row calls a function no row declares and uses x, which the
// first row declares, so every key of a name asks for a declaration.
std::string LargeNotebookText(int32_t rows) {
    std::string text = "~v356 200\n~w40 40 600 700 0 0 0 0 ~V?v0 (x)~p0\n0 ";
    for (int32_t i = 1; i <= rows; ++i) {
        const std::string n = std::to_string(i);
        text += "~A(sqrt(x+" + n + ")=" + n + "*y)~p0\n0 ";
    }
    text += "~e\n";
    return text;
}

// Reading types every character, and each name typed looks its declaration up: the lookups
// must not read the rows read so far.
TEST_F(DeclIndex, ReadingALargeNotebookReadsFewRowsPerLookup) {
    constexpr int32_t ROWS = 20'000;
    ClearCurrentNotebook();
    const DeclLookupCounts before = DeclLookupCountsSoFar();
    std::unique_ptr<Notebook> notebook = test::ReadNotebookText(LargeNotebookText(ROWS));
    const DeclLookupCounts after = DeclLookupCountsSoFar();
    ASSERT_EQ(SubObjCount(notebook->root) - FirstProp(notebook->root), ROWS + 1);
    const uint64_t lookups = after.lookups - before.lookups;
    const uint64_t visited = after.rowsVisited - before.rowsVisited;
    EXPECT_GE(lookups, uint64_t{ROWS});
    EXPECT_LE(visited, 3 * lookups) << visited << " rows for " << lookups << " lookups";
    MathObj x = FindDecl(notebook->root, "x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(IndexInParent(x), FirstProp(notebook->root));
    notebook.reset();
    ClearCurrentNotebook();
}

// The answer is the first declaration in row order, then the enclosing theories', however
// the rows got where they are. (The test build also checks every answer against a scan.)
TEST_F(DeclIndex, AnswersFollowRowsMovedRenamedAndRemoved) {
    ClearCurrentNotebook();
    auto notebook = std::make_unique<Notebook>();
    notebook->makeCurrent();
    MathObj root = notebook->root;
    MathObj first = DeclareVar("a", CLASS_VARIABLE, root);
    EXPECT_EQ(FindDecl(root, "a"), first);
    EXPECT_EQ(FindDecl(root, "b"), nullptr);

    // A second declaration of the name after the first does not answer; moved before, it does.
    MathObj second = NewDeclObj(NewNameObj("a"), CLASS_CONSTANT);
    AppendRow(second, root);
    EXPECT_EQ(FindDecl(root, "a"), first);
    (void)DetachFromParent(second);
    InsertSubObj(root, FirstProp(root), second);
    EXPECT_EQ(FindDecl(root, "a"), second);
    DeleteSubObjs(root, IndexInParent(second), IndexInParent(second) + 1);
    EXPECT_EQ(FindDecl(root, "a"), first);

    // Renamed by a new name, by a name in parentheses, and back.
    SetSubObj(first, 0, NewNameObj("b"));
    EXPECT_EQ(FindDecl(root, "a"), nullptr);
    EXPECT_EQ(FindDecl(root, "b"), first);
    SetSubObj(first, 0, NewUnaryObj(OBJ_PAREN, NewNameObj("c")));
    EXPECT_EQ(FindDecl(root, "b"), nullptr);
    EXPECT_EQ(FindDecl(root, "c"), first);
    SetSubObj(GetSubObj(first, 0), 0, NewNameObj("a"));
    EXPECT_EQ(FindDecl(root, "c"), nullptr);
    EXPECT_EQ(FindDecl(root, "a"), first);

    // A sub-theory sees its own declarations first, then the root's; the root does not see in.
    MathObj sub = NewSubTheoryObj();
    AppendRow(sub, root);
    MathObj inner = DeclareVar("a", CLASS_VARIABLE, sub);
    MathObj own = DeclareVar("d", CLASS_VARIABLE, sub);
    EXPECT_EQ(FindDecl(sub, "a"), inner);
    EXPECT_EQ(FindDecl(sub, "d"), own);
    EXPECT_EQ(FindDecl(root, "d"), nullptr);
    // Moved out of the sub-theory into the root.
    (void)DetachFromParent(own);
    AppendRow(own, root);
    EXPECT_EQ(FindDecl(root, "d"), own);
    EXPECT_EQ(FindDecl(sub, "d"), own);

    // A theory freed, and its handle perhaps given to the next: the new one starts empty.
    DeleteSubObjs(root, IndexInParent(sub), IndexInParent(sub) + 1);
    MathObj next = NewSubTheoryObj();
    AppendRow(next, root);
    EXPECT_EQ(FindDecl(next, "a"), first);

    // A copy of the root answers with its own rows.
    OwnedObj copy(DupObj(root));
    MathObj copied = FindDecl(copy.get(), "a");
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(ParentOf(copied), copy.get());
    copy.reset();
    notebook.reset();
    ClearCurrentNotebook();
}

// Every fixture notebook (the part read before an error, for those that end in one): each
// name each theory declares, and one no theory declares, looked up from every theory (each
// answer checked against the scan by the test build).
TEST_F(DeclIndex, FixtureNotebooksAnswerAsTheScan) {
    const std::filesystem::path folder =
        std::filesystem::path(test::NotebookFixturePath("demo.pld")).parent_path();
    int32_t read = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".pld") {
            continue;
        }
        SCOPED_TRACE(entry.path().string());
        ClearCurrentNotebook();
        auto notebook = std::make_unique<Notebook>();
        const std::string text =
            test::NotebookFixtureText(std::filesystem::relative(entry.path(), folder).string());
        try {
            oIMemoryStream in(text.data(), text.size());
            (void)ReadNotebookStream(in, *notebook);
        } catch (const QvError&) {
            // What was read stays.
        }
        ++read;
        std::vector<MathObj> theories;
        std::vector<std::string> names;
        CollectDecls(notebook->root, theories, names);
        names.emplace_back("undeclaredName");
        for (MathObj theory : theories) {
            for (const std::string& name : names) {
                MathObj found = FindDecl(theory, name);
                if (found != nullptr) {
                    EXPECT_EQ(DeclName(found), name);
                    EXPECT_TRUE(Encloses(ParentOf(found), theory));
                }
            }
        }
        notebook.reset();
        ClearCurrentNotebook();
    }
    EXPECT_GE(read, 20);
}

} // namespace
} // namespace qv
