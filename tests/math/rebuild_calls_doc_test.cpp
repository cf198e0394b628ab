// A knowledge rebuild that binds thousands of names calls out to the document a few times, not
// once per name: the bindings go to Undo together and the selection is fixed once around the
// pass. The record they make is the one Undo always made: an entry per name until half the
// record, then one per row, and an Undo frees every name again.

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/types.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "support/assertion_expectations.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

constexpr int32_t NOTEBOOK_ROWS = 2000;

class RebuildCalls : public test::NotebookFixture {
protected:
    // The declaration of y and the rows x+1 whose x names nothing yet, their knowledge built
    // once as opening the notebook builds it.
    RebuildCalls() {
        decl = DeclareVar("y", CLASS_VARIABLE, root());
        rows.reserve(NOTEBOOK_ROWS);
        for (int32_t i = 0; i < NOTEBOOK_ROWS; ++i) {
            rows.push_back(AddStatement("x+1"));
        }
        const UndoRecordingPaused paused;
        RebuildKnowledgeWithoutQuestions(root());
    }

    // The x of row i.
    [[nodiscard]] MathObj NameOf(size_t i) const { return GetSubObj(Expr(rows[i]), 0); }

    // The command: y is renamed x, so every row's x now names the declaration.
    void RenameToX() {
        UndoReset();
        UndoSave(decl, 0);
        SetSubObj(decl, 0, NewNameObj("x"));
        _knNeedsRebuild = true;
    }

    MathObj decl = nullptr;
    std::vector<MathObj> rows;
};

TEST_F(RebuildCalls, BindingEveryRowsNameCallsTheDocumentAFewTimes) {
    ASSERT_EQ(ObjType(NameOf(0)), OBJ_NAME);
    // The bindings fill the record, which says so once.
    test::expectAssertion("UndoSaveOflow");
    SelectObj(Expr(rows[1]), SEL_WHOLE);
    RenameToX();
    const RebuildDocumentCalls before = RebuildDocumentCallsSoFar();
    RebuildKnowledge(root());
    const RebuildDocumentCalls after = RebuildDocumentCallsSoFar();
    for (size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(ObjType(NameOf(i)), OBJ_VAR) << "row " << i;
    }
    const uint64_t undoCalls = after.undoBindingCalls - before.undoBindingCalls;
    const uint64_t selectionFixes = after.selectionFixes - before.selectionFixes;
    std::cout << "rebuild of " << NOTEBOOK_ROWS << " rows: " << undoCalls
              << " binding calls to Undo, " << selectionFixes << " selection fixes\n";
    // Undo is asked once whether it may take bindings, and handed them once; the old
    // figure was one call per name (2,000 here).
    EXPECT_LE(undoCalls, 2U);
    EXPECT_EQ(selectionFixes, 1U);
    ASSERT_NE(CurrentSelList(), nullptr);
    EXPECT_EQ(CurrentSelList()[0].obj, Expr(rows[1]));
}

TEST_F(RebuildCalls, TheBindingsAreRecordedInOrderAndUndoneTogether) {
    test::expectAssertion("UndoSaveOflow");
    RenameToX();
    RebuildKnowledge(root());
    // The rename, then each row's name until half the record, then each row whole until it
    // is full.
    ASSERT_EQ(_undoCount, UNDO_CAPACITY);
    EXPECT_EQ(_undoEntries[0].parent, decl);
    constexpr int32_t HALF = UNDO_CAPACITY / 2;
    for (int32_t i = 1; i < UNDO_CAPACITY; ++i) {
        const UndoEntry& e = _undoEntries[static_cast<size_t>(i)];
        const size_t row = static_cast<size_t>(i - 1);
        SCOPED_TRACE("entry " + std::to_string(i));
        ASSERT_EQ(e.kind, UndoKind::REPLACED);
        ASSERT_NE(e.saved, nullptr);
        if (i < HALF) {
            EXPECT_EQ(e.parent, Expr(rows[row]));
            EXPECT_EQ(e.index, 0);
            ASSERT_EQ(ObjType(e.saved), OBJ_NAME);
            EXPECT_EQ(ObjText(e.saved), "x");
        } else {
            EXPECT_EQ(e.parent, root());
            EXPECT_EQ(e.index, IndexInParent(rows[row]));
            EXPECT_EQ(ObjType(e.saved), OBJ_STATEMENT);
        }
    }
    DoUndo();
    EXPECT_EQ(ObjText(GetSubObj(decl, 0)), "y");
    // The rows the record kept hold their x again, bound to the declaration no more (rows
    // taken back whole are new objects: they are found again in the notebook).
    std::vector<MathObj> after;
    for (int32_t i = FirstProp(root()); i < SubObjCount(root()); ++i) {
        MathObj row = GetSubObj(root(), i);
        if (row != nullptr && ObjType(row) == OBJ_STATEMENT) {
            after.push_back(row);
        }
    }
    ASSERT_EQ(after.size(), rows.size());
    for (size_t i = 0; i + 1 < static_cast<size_t>(UNDO_CAPACITY); ++i) {
        MathObj x = GetSubObj(Expr(after[i]), 0);
        if (ObjType(x) == OBJ_NAME) {
            EXPECT_EQ(ObjText(x), "x") << "row " << i;
        } else {
            ASSERT_EQ(ObjType(x), OBJ_VAR) << "row " << i;
            EXPECT_NE(getvardef(x), decl) << "row " << i;
        }
    }
}

} // namespace
} // namespace qv
