/*
 * Checks matrix algebra and the editing of matrices in place, from products, determinants,
 * inverses and row reduction to pasting and adding or removing rows and columns. Matrices are read
 * from text with "," between columns and ";" between rows, and results are compared as written
 * text or as a dump of the stored elements. The operands of products, determinants and inverses
 * are handed over to the call, whereas row reduction and block copies get a matrix the test still
 * owns and leave it unchanged. A global switch decides whether results stay written out or
 * collapse into numbers.
 */
#include "math/matrix.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "base/seam.h"
#include "commands/manip_commands.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/matrix_block.h"
#include "math/numbers.h"
#include "math/simplify.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/types.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "support/escape_held.h"
#include "support/expr_text.h"
#include "support/math_dump.h"
#include "support/notebook_fixture.h"
#include "support/thrown_code.h"
#include "x11/process_services.h"

namespace qv {
namespace {

using test::ObjPtr;
using test::ReadExpr;
using test::WriteExpr;

class Matrices : public test::SymbolsFixture {
public:
    // The switch is global, so a test that turned it on must not leave it on for the tests of
    // other fixtures.
    ~Matrices() override { _autoReSimplify = false; }
    Matrices(const Matrices&) = delete;
    Matrices& operator=(const Matrices&) = delete;
    Matrices(Matrices&&) = delete;
    Matrices& operator=(Matrices&&) = delete;

protected:
    // x is declared a scalar and A a matrix because products treat them differently. The knowledge
    // is rebuilt afterwards so that it takes both in.
    Matrices() {
        DeclareVar("x", CLASS_VARIABLE, root());
        DeclareVar("A", CLASS_MATRIX, root());
        RebuildKnowledge(root());
        _autoReSimplify = false;
    }

    // Takes ownership of obj and frees it after writing, so a result can be passed straight from
    // the call that made it.
    static std::string Text(MathObj obj) {
        const ObjPtr owned(obj);
        return WriteExpr(owned.get());
    }
    static std::string Normal(const char* text) { return WriteExpr(test::ReadOwned(text).get()); }
};

// A 1 x 2 matrix times a 2 x 1 matrix gives a bare sum, not a matrix of one element.
TEST_F(Matrices, RowTimesColumnIsOneSum) {
    EXPECT_EQ(Text(MatrixProduct(ReadExpr("(a,b)"), ReadExpr("(c;d)"))), Normal("a*c+b*d"));
}

TEST_F(Matrices, ProductsOfMatchingShapes) {
    // With the switch off each element shows how it was formed: row (1,2) times column (x;1) is
    // 1*x+2*1.
    EXPECT_EQ(Text(MatrixProduct(ReadExpr("(1,2;3,4)"), ReadExpr("(x;1)"))),
              Normal("(1*x+2*1;3*x+4*1)"));
    // Shapes that do not fit stay an unevaluated product.
    EXPECT_EQ(Text(MatrixProduct(ReadExpr("(1,2,3;4,5,6)"), ReadExpr("(1,2,3;4,5,6)"))),
              Normal("(1,2,3;4,5,6)*(1,2,3;4,5,6)"));
    // The scalar x is multiplied into each element from the left, in order. A is a matrix whose
    // shape isn't given, so its product stays unevaluated.
    EXPECT_EQ(Text(MatrixProduct(ReadExpr("x"), ReadExpr("(1,2)"))), Normal("(x*1,x*2)"));
    EXPECT_EQ(Text(MatrixProduct(ReadExpr("A"), ReadExpr("(1,2)"))), Normal("A*(1,2)"));
}

TEST_F(Matrices, DeterminantByCofactors) {
    EXPECT_EQ(Text(MatrixDeterminant(ReadExpr("(1,2;3,4)"))), Normal("1*4-3*2"));
    _autoReSimplify = true;
    // Along the first row: 1*(50-48) - 2*(40-42) + 3*(32-35) = 2 + 4 - 9 = -3.
    EXPECT_EQ(Text(MatrixDeterminant(ReadExpr("(1,2,3;4,5,6;7,8,10)"))), Normal("-3"));
}

// The first matrix has a zero in its first pivot place and needs one exchange of rows, which turns
// the sign of the identity's determinant. The second has a first column of zeros, so there is no
// pivot and the result is 0. The third agrees with the cofactor method.
TEST_F(Matrices, DeterminantByRowReduction) {
    _autoReSimplify = true;
    EXPECT_EQ(
        Text(MatrixDeterminant(ReadExpr("(0,1,0;1,0,0;0,0,1)"), DeterminantMethod::ROW_REDUCTION)),
        Normal("-1"));
    EXPECT_EQ(
        Text(MatrixDeterminant(ReadExpr("(0,1,2;0,3,4;0,5,6)"), DeterminantMethod::ROW_REDUCTION)),
        Normal("0"));
    EXPECT_EQ(
        Text(MatrixDeterminant(ReadExpr("(1,2,3;4,5,6;7,8,10)"), DeterminantMethod::ROW_REDUCTION)),
        Normal("-3"));
}

TEST_F(Matrices, OnlySquareMatricesHaveInverses) {
    try {
        (void)MatrixInverse(ReadExpr("(1,2;3,4;5,6)"));
        ADD_FAILURE() << "no error";
    } catch (const QvError& e) {
        EXPECT_EQ(e.code, MatMustBeSquareError);
    }
    _autoReSimplify = true;
    const ObjPtr inverse(MatrixInverse(ReadExpr("(1,2;3,4)")));
    // The determinant is 1*4-3*2 = -2; its reciprocal stays a factor in front of the adjugate and
    // is not multiplied into the elements.
    EXPECT_EQ(WriteExpr(inverse.get()), Normal("(1/(-2))*(4,-2;-3,1)"));
}

// A singular matrix is refused rather than inverted into infinity times its adjugate.
TEST_F(Matrices, ASingularMatrixHasNoInverse) {
    // With the switch off a determinant is a written-out expression, such as 1*4-2*2 for
    // (1,2;2,4), so a singular matrix has to be recognised even where no plain 0 has been
    // produced.
    for (const bool simplifying : {false, true}) {
        _autoReSimplify = simplifying;
        // "(0)" reads as parentheses, so the 1 x 1 matrix (0) is built directly.
        MathObj zero = NewMatrixObj(1, 1);
        SetSubObj(zero, 0, NewZeroObj());
        std::vector<MathObj> singular{zero};
        // In the 3 x 3 matrix the third row is the sum of the other two. In the last one the first
        // row is x times the second, so its determinant vanishes only symbolically, as
        // x*2-1*(2*x).
        for (const char* text : {"(1,2;2,4)", "(1,2,3;4,5,6;5,7,9)", "(x,2*x;1,2)"}) {
            singular.push_back(ReadExpr(text));
        }
        for (MathObj m : singular) {
            // Written before the call, because the matrix is handed over to MatrixInverse and
            // can't be used for the message afterwards.
            const std::string text = WriteExpr(m);
            SCOPED_TRACE(text);
            try {
                const ObjPtr inverse(MatrixInverse(m));
                ADD_FAILURE() << WriteExpr(inverse.get());
            } catch (const QvError& e) {
                EXPECT_EQ(e.code, MatrixNoInverseError);
            }
        }
    }
}

TEST_F(Matrices, PastingRepeatsTheSourceAcrossTheRangeAndGrowsEmptyRanges) {
    struct Case {
        const char* name = nullptr;
        const char* target = nullptr;
        // Left, top, right and bottom, the last two exclusive: {1, 0, 2, 2} is column 1 of rows 0
        // and 1.
        MatrixRange range;
        const char* source = nullptr;
        const char* expected = nullptr;
        MatrixRange after;
    };
    // Repeating starts afresh in each row: (1,2) over three columns gives 1,2,1 twice. An empty
    // range is an insertion point: at {1, 0, 1, 2} the two columns of (a,b) are inserted before
    // column 1, so right moves from 1 to 3, and the single source row repeats over both rows.
    const Case cases[] = {
        {"a smaller source repeats",
         "(0,0,0;0,0,0)",
         {0, 0, 3, 2},
         "(1,2)",
         "(1,2,1;1,2,1)",
         {0, 0, 3, 2}},
        {"a number counts as 1 x 1", "(0,0;0,0)", {1, 0, 2, 2}, "x", "(0,x;0,x)", {1, 0, 2, 2}},
        {"an empty column range gets the source's columns",
         "(1;2)",
         {1, 0, 1, 2},
         "(a,b)",
         "(1,a,b;2,a,b)",
         {1, 0, 3, 2}},
        {"an empty row range gets the source's rows",
         "(1,2)",
         {0, 1, 2, 1},
         "(a;b)",
         "(1,2;a,a;b,b)",
         {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ObjPtr m = test::ReadOwned(c.target);
        // A copy, since the paste moves the range's right and bottom to cover what it inserted.
        MatrixRange range = c.range;
        PasteIntoMatrix(m.get(), range, ReadExpr(c.source));
        EXPECT_EQ(WriteExpr(m.get()), Normal(c.expected));
        EXPECT_EQ(range.right, c.after.right);
        EXPECT_EQ(range.bottom, c.after.bottom);
    }
}

TEST_F(Matrices, SubMatrixCopiesTheBlockClampedToTheMatrix) {
    struct Case {
        const char* name = nullptr;
        SelBlock block;
        const char* expected = nullptr; // null: no block
    };
    // Bounds are exclusive at the right and bottom. {2, 1, 9, 9} starts at the last column and row
    // and is cut to the matrix, which leaves the 6. A block with left equal to right covers no
    // column and gives null, not an empty matrix.
    const Case cases[] = {
        {"an inner block", {1, 0, 3, 2}, "(2,3;5,6)"},
        {"one cell", {0, 1, 1, 2}, "(4)"},
        {"a block running past the edges", {2, 1, 9, 9}, "(6)"},
        {"no column", {1, 0, 1, 2}, nullptr},
    };
    const ObjPtr m = test::ReadOwned("(1,2,3;4,5,6)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ObjPtr block(SubMatrix(m.get(), c.block.pack()));
        if (c.expected == nullptr) {
            EXPECT_EQ(block, nullptr);
        } else {
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(WriteExpr(block.get()), c.expected);
        }
    }
    // The block is a copy: the source still has all of its elements.
    EXPECT_EQ(WriteExpr(m.get()), Normal("(1,2,3;4,5,6)"));
}

TEST_F(Matrices, EscapeStopsAPasteBetweenRows) {
    // Begins with one row, so the loop adds one fewer than the range's bottom. The paste then
    // spans several polling periods and has occasion to notice the key.
    std::string rows = "0";
    for (int32_t i = 1; i < 3 * ABORT_POLL_PERIOD; ++i) {
        rows += ";0";
    }
    const ObjPtr m = test::ReadOwned(("(" + rows + ")").c_str());
    MatrixRange range{0, 0, 1, 3 * ABORT_POLL_PERIOD};
    test::EscapeHeld escape;
    // Installed only after the matrix has been read, so the held key can interrupt nothing but the
    // paste.
    ScopedSeam<KeyEventSource> installed(escape);
    EXPECT_EQ(test::ThrownCode([&] { PasteIntoMatrix(m.get(), range, NewIntObj(1)); }),
              oUserInterruptError);
}

TEST_F(Matrices, RowsAndColumnsInsertedAndDeleted) {
    const ObjPtr m = test::ReadOwned("(1,2;3,4)");
    AddMatrixRow(m.get());
    EXPECT_EQ(WriteExpr(m.get()), Normal("(1,2;3,4;?,?)"));
    // An inserted column has empty cells, dumped as (), unlike the placeholders (?) that an added
    // row gets.
    InsertMatrixColumn(m.get(), 0);
    // Elements are stored row by row, so index 0 is the top cell of the new column; the column's
    // other two cells stay empty.
    SetSubObj(m.get(), 0, NewIntObj(7));
    EXPECT_EQ(test::DumpObj(m.get()), "(m 3 3 (i 7) (i 1) (i 2) () (i 3) (i 4) () (?) (?))");
    DeleteMatrixColumn(m.get(), 0);
    DeleteMatrixRow(m.get(), 0);
    EXPECT_EQ(WriteExpr(m.get()), Normal("(3,4;?,?)"));
}

// A matrix typed key by key grows at its end: rows, and the columns of a row vector, go after
// the last element, each new cell a placeholder whose parent is the matrix.
TEST_F(Matrices, RowsAndColumnsAddedAtTheEnd) {
    const ObjPtr v = test::ReadOwned("(1,2)");
    for (int32_t k = 0; k < 40; ++k) {
        AddMatrixColumn(v.get());
    }
    EXPECT_EQ(GetMatrixDims(v.get()).columns, 42);
    EXPECT_EQ(WriteExpr(GetSubObj(v.get(), 1)), "2");
    AddMatrixRow(v.get());
    EXPECT_EQ(GetMatrixDims(v.get()).rows, 2);
    // Indices 2 to 41 are the forty added columns and 42 to 83 the second row, so from 2 onwards
    // there is nothing but placeholders.
    for (int32_t k = 2; k < SubObjCount(v.get()); ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(IsPlaceholderObj(GetSubObj(v.get(), k)));
        EXPECT_EQ(ParentOf(GetSubObj(v.get(), k)), v.get());
        EXPECT_EQ(IndexInParent(GetSubObj(v.get(), k)), k);
    }
    // Here the new column has to go between existing elements: the 2 moves from index 1 to index 2
    // to make room for the first row's new cell.
    const ObjPtr m = test::ReadOwned("(1;2)");
    AddMatrixColumn(m.get());
    AddMatrixRow(m.get());
    EXPECT_EQ(WriteExpr(m.get()), Normal("(1,?;2,?;?,?)"));
}

// Growing past what a matrix can hold is refused, and the matrix stays as it was.
TEST_F(Matrices, AMatrixGrowsNoFurtherThanItsLimits) {
    // One column holding the largest number of children: a further row would need one element
    // more, a further column twice as many.
    const ObjPtr tall(NewMatrixObj(MAX_NARY_CHILDREN, 1));
    for (int32_t k = 0; k < MAX_NARY_CHILDREN; ++k) {
        SetSubObj(tall.get(), k, NewIntObj(k));
    }
    EXPECT_EQ(test::ThrownCode([&] { AddMatrixRow(tall.get()); }), SummationTooLargeError);
    EXPECT_EQ(test::ThrownCode([&] { AddMatrixColumn(tall.get()); }), SummationTooLargeError);
    EXPECT_EQ(GetMatrixDims(tall.get()).rows, MAX_NARY_CHILDREN);
    EXPECT_EQ(SubObjCount(tall.get()), MAX_NARY_CHILDREN);
}

// Rows and columns are opened and removed only where the matrix has them: a place beyond
// the edge once read past the list of the old elements.
TEST_F(Matrices, RowAndColumnPlacesOutsideTheMatrix) {
    const ObjPtr m = test::ReadOwned("(1,2;3,4)");
    // Places for inserting are clamped: 5 becomes the right edge and -3 the top, which gives an
    // empty last column and an empty first row.
    InsertMatrixColumn(m.get(), 5);
    InsertMatrixRow(m.get(), -3);
    EXPECT_EQ(test::DumpObj(m.get()), "(m 3 3 () () () (i 1) (i 2) () (i 3) (i 4) ())");
    // Places for deleting are not clamped: one outside the matrix removes nothing.
    DeleteMatrixRow(m.get(), 7);
    DeleteMatrixColumn(m.get(), -1);
    EXPECT_EQ(test::DumpObj(m.get()), "(m 3 3 () () () (i 1) (i 2) () (i 3) (i 4) ())");
}

TEST_F(Matrices, RowReductionGivesEchelonForm) {
    const ObjPtr m = test::ReadOwned("(2,4;1,3)");
    const ObjPtr r(RowReduce(m.get()));
    // Half of the first row is taken from the second, 3-2 = 1. The pivot 2 is not scaled to 1, and
    // the elements come out as numbers though the switch is off.
    EXPECT_EQ(WriteExpr(r.get()), Normal("(2,4;0,1)"));
    EXPECT_EQ(WriteExpr(m.get()), Normal("(2,4;1,3)"));
}

// A re-derived row-reduction step reduces the part it replaces.
TEST_F(Matrices, RowReductionStepsReplay) {
    // The function is looked up by step kind and takes its argument over. The matrix has a zero in
    // its first pivot place, so reducing it exchanges the rows.
    const ManipFunction replay = ReplayFunction(STEP_ROW_REDUCE);
    ASSERT_NE(replay, nullptr);
    const ObjPtr r(replay(ReadExpr("(0,1;1,0)")));
    EXPECT_EQ(WriteExpr(r.get()), Normal("(1,0;0,1)"));
}

} // namespace
} // namespace qv
