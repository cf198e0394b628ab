/*
 * Checks how the type table classifies objects, how the constructors lay out their children and
 * how large an object may get. Most tests walk a table of cases and compare each answer with text
 * written by hand, so a changed type entry fails under the name of its row and its character. The
 * precedence table is global state that WriteExpr also depends on, so the tests that select the
 * older one select the current one again before they end. Built objects are mostly held in an
 * ObjPtr, and a refused size arrives as a thrown QvError.
 */
#include "math/types.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "base/error_stack.h"
#include "math/declarations.h"
#include "math/numbers.h"
#include "math/store.h"
#include "support/expr_text.h"
#include "support/math_dump.h"

namespace qv {
namespace {

using test::DumpObj;
using test::ObjPtr;
using test::ReadOwned;
using test::WriteExpr;

// Every object type character.
constexpr const char* ALL_TYPES = "!$%'()*+,-/:;<=>?[\\]^_`acdfijlmnprsvx{|"
                                  "ABCDFGHILMNOPQRSTVXYZ";

// trueFor lists the type characters the predicate must accept. A character absent from it is
// equally a claim: the predicate must return false there, so a type added to ALL_TYPES is at once
// tested against each row.
struct PredicateCase {
    const char* name;
    bool (*predicate)(MathObj);
    const char* trueFor;
};

// The rows overlap on purpose of the classes, not by exclusion: 'C' is a row, a statement, a term
// list, has a contingency list and a row picture, while '-' appears in the IsUnaryType row alone.
const PredicateCase PREDICATES[] = {
    {"IsRowObj", &IsRowObj, "ABCDFGHILMNOPQRSTVXYZ"},
    {"IsTheoryObj", &IsTheoryObj, "GMTZ"},
    {"IsGraphObj", &IsGraphObj, "GZ"},
    {"IsStatementObj", &IsStatementObj, "AC"},
    {"HasContingList", &HasContingList, "CGZ"},
    {"IsUnaryType", &IsUnaryType, "!%(-ajp{|"},
    {"IsBinaryType", &IsBinaryType, "/:;<=>[\\]^_cdf"},
    {"IsNaryType", &IsNaryType, "*+"},
    {"IsLeafType", &IsLeafType, "'?`inrv"},
    {"IsRelationType", &IsRelationType, "<=>[\\]"},
    {"IsNumberType", &IsNumberType, "inr"},
    {"IsNameLikeType", &IsNameLikeType, "'`n"},
    {"IsTermListType", &IsTermListType, "*+,:;<=>[\\]_ACDFHILNOPRSVXY"},
    {"HasRowPicture", &HasRowPicture, "ACDFGHILNOPRSVXYZ"},
};

TEST(Types, PredicatesOverEveryTypeCharacter) {
    for (const PredicateCase& c : PREDICATES) {
        SCOPED_TRACE(c.name);
        // The walk must stop before the terminator, because strchr also finds '\0' and would then
        // expect true from each predicate.
        for (const char* t = ALL_TYPES; *t != '\0'; ++t) {
            // A bare block: the predicates read only the type.
            ObjHandle* obj = NewObj(*t, 0);
            const bool expected = std::strchr(c.trueFor, *t) != nullptr;
            EXPECT_EQ(c.predicate(obj), expected) << "type " << *t;
            // The checks above are EXPECTs, which carry on after a failure, so this manual free is
            // still reached.
            FreeObjHandle(obj);
        }
    }
}

TEST(Types, OnlyTheTypeCharactersAreTypes) {
    // OBJ_LASTTYPE has to stay below the largest char value, or ++t could never step past it and
    // end the loop.
    for (char t = OBJ_FIRSTTYPE; t <= OBJ_LASTTYPE; ++t) {
        const bool isType = std::strchr(ALL_TYPES, t) != nullptr;
        EXPECT_EQ(IsObjTypeChar(t), isType) << "character " << t;
        if (!isType) {
            EXPECT_EQ(TypeClassBits(t), 0) << "character " << t;
            EXPECT_EQ(TypeFlagBits(t), 0) << "character " << t;
            // 255 does not by itself mean "no type": ',' and 'A' are types and have it too, as the
            // rows of PRECEDENCES state.
            EXPECT_EQ(TypePrecedence(t), 255) << "character " << t;
        }
    }
    // Characters outside the table's range read as no type instead of past its end.
    EXPECT_FALSE(IsObjTypeChar(static_cast<char>(0xE9)));
    EXPECT_EQ(TypePrecedence(static_cast<char>(0xE9)), 255);
    EXPECT_FALSE(IsTheoryObj(nullptr));
    EXPECT_TRUE(IsUnaryTypeChar('-'));
    EXPECT_FALSE(IsUnaryTypeChar('+'));
    // Every lower-case type and sign is an expression node, but for "," and "$".
    EXPECT_EQ(TypeClassBits(',') & CLASS_EXPRESSION, 0);
    EXPECT_EQ(TypeClassBits('$') & CLASS_EXPRESSION, 0);
    EXPECT_NE(TypeClassBits('m') & CLASS_EXPRESSION, 0);
}

struct PrecedenceCase {
    char type;
    uint8_t current;
    uint8_t older;
};

// The two tables differ here in the rows 'c' and 'd'. Their current 54 lies just below the
// product's 55, so they bind looser than a product; the older 72 lies above the product, '/' at 65
// and ';' at 68, but still below the power at 80.
constexpr PrecedenceCase PRECEDENCES[] = {
    {'(', 10, 10},   {'f', 20, 20},   {'=', 30, 30}, {']', 30, 30},   {':', 35, 35},
    {'j', 35, 35},   {'m', 40, 40},   {'+', 50, 50}, {'-', 52, 52},   {'c', 54, 72},
    {'d', 54, 72},   {'*', 55, 55},   {'s', 60, 60}, {'/', 65, 65},   {';', 68, 68},
    {'^', 80, 80},   {'p', 80, 80},   {'_', 90, 90}, {'v', 100, 100}, {'|', 100, 100},
    {',', 255, 255}, {'A', 255, 255},
};

TEST(Types, BothPrecedenceTables) {
    for (const PrecedenceCase& c : PRECEDENCES) {
        SCOPED_TRACE(c.type);
        SelectPrecedenceTable(/*older=*/false);
        EXPECT_EQ(TypePrecedence(c.type), c.current);
        SelectPrecedenceTable(/*older=*/true);
        EXPECT_EQ(TypePrecedence(c.type), c.older);
    }
    SelectPrecedenceTable(/*older=*/false);
}

// The older table swaps which of a dot product and a product gets parentheses.
TEST(Types, OlderPrecedenceMovesTheParenthesesOfDotProducts) {
    // The trees are built by hand because their shape is the point: the same text "a*b*@c" stands
    // for a different tree under each table. With the current one the dot product (54) inside a
    // product (55) needs parentheses; with the older one it has 72 and the product inside the dot
    // product needs them instead.
    ObjPtr dotInProduct(
        NewProductObj(NewNameObj("a"), NewBinaryObj('d', NewNameObj("b"), NewNameObj("c"))));
    ObjPtr productInDot(
        NewBinaryObj('d', NewProductObj(NewNameObj("a"), NewNameObj("b")), NewNameObj("c")));
    EXPECT_EQ(WriteExpr(dotInProduct.get()), "a*(b*@c)");
    EXPECT_EQ(WriteExpr(productInDot.get()), "a*b*@c");
    SelectPrecedenceTable(/*older=*/true);
    EXPECT_EQ(WriteExpr(dotInProduct.get()), "a*b*@c");
    EXPECT_EQ(WriteExpr(productInDot.get()), "(a*b)*@c");
    SelectPrecedenceTable(/*older=*/false);
}

struct TextPredicateCase {
    const char* text;
    bool expected;
};

// Signs and quotients may nest to any depth shown here, as in 1/(2/5) or -(-(1/2)), as long as the
// leaves are numbers. A product such as 3*4 is refused although its value is a number.
constexpr TextPredicateCase NUMBER_QUOTIENTS[] = {
    {"-(3/4)", true}, {"1/(2/5)", true}, {"2.5", true},  {"-7", true},
    {"3/x", false},   {"x", false},      {"3*4", false}, {"-(-(1/2))", true},
};

TEST(Types, IsNumberQuotient) {
    for (const TextPredicateCase& c : NUMBER_QUOTIENTS) {
        SCOPED_TRACE(c.text);
        ObjPtr obj = ReadOwned(c.text);
        EXPECT_EQ(IsNumberQuotient(obj.get()), c.expected);
    }
}

// build is a plain function pointer, so each object is made inside the test that owns it and not
// while the table is initialised.
struct ConstructorCase {
    const char* name;
    MathObj (*build)();
    const char* expected;
};

// In the dumps a node is its type character followed by its children, "()" is an empty slot, and a
// matrix puts rows and columns first. So a null argument leaves a slot rather than shortening the
// node: the middle null of Sum3 still gives three children.
const ConstructorCase CONSTRUCTORS[] = {
    {"Diff", [] { return NewDiffObj(NewNameObj("a"), NewNameObj("b")); },
     "(+ (' \"a\") (- (' \"b\")))"},
    {"Reciprocal", [] { return NewReciprocalObj(NewNameObj("x")); }, "(/ (i 1) (' \"x\"))"},
    {"Square", [] { return NewSquareObj(NewNameObj("x")); }, "(^ (' \"x\") (i 2))"},
    {"CubeRoot", [] { return NewCubeRootObj(NewNameObj("x")); }, "(^ (' \"x\") (/ (i 1) (i 3)))"},
    {"Sum3", [] { return NewSum3Obj(NewOneObj(), nullptr, NewTwoObj()); }, "(+ (i 1) () (i 2))"},
    {"Product3", [] { return NewProduct3Obj(NewOneObj(), NewTwoObj(), NewThreeObj()); },
     "(* (i 1) (i 2) (i 3))"},
    {"Root", [] { return NewRootObj(NewNameObj("x"), NewThreeObj()); }, "($ (' \"x\") (i 3))"},
    {"EmptyBinary", [] { return NewEqualObj(nullptr, nullptr); }, "(= () ())"},
    {"RowVector3", [] { return NewRowVector3Obj(NewOneObj(), NewTwoObj(), NewThreeObj()); },
     "(m 1 3 (i 1) (i 2) (i 3))"},
    {"Piecewise2",
     [] { return NewPiecewise2Obj(NewOneObj(), NewNameObj("p"), NewTwoObj(), NewNameObj("q")); },
     "({ (m 2 2 (i 1) (' \"p\") (i 2) (' \"q\")))"},
    {"EmptyMatrix", [] { return NewMatrixObj(2, 3); }, "(m 2 3 () () () () () ())"},
    {"BlankRow", [] { return NewBlankRowObj(); }, "(B 0)"},
};

TEST(Types, Constructors) {
    for (const ConstructorCase& c : CONSTRUCTORS) {
        SCOPED_TRACE(c.name);
        ObjPtr obj(c.build());
        EXPECT_EQ(DumpObj(obj.get()), c.expected);
    }
}

TEST(Types, MatrixDimensions) {
    ObjPtr matrix(NewMatrixObj(3, 2));
    EXPECT_EQ(GetMatrixDims(matrix.get()).rows, 3);
    EXPECT_EQ(GetMatrixDims(matrix.get()).columns, 2);
    // 3 times 2 elements; the dimension word stored after them is not counted as a child.
    EXPECT_EQ(SubObjCount(matrix.get()), 6);
    ObjPtr number(NewIntObj(4));
    // An object that is no matrix reports 1 row and 0 columns, so callers get dimensions without
    // testing the type first.
    EXPECT_EQ(GetMatrixDims(number.get()).rows, 1);
    EXPECT_EQ(GetMatrixDims(number.get()).columns, 0);
    // A copy keeps the dimension word right after its elements.
    ObjPtr copy(DupObj(matrix.get()));
    EXPECT_EQ(GetMatrixDims(copy.get()).rows, 3);
    EXPECT_EQ(GetMatrixDims(copy.get()).columns, 2);
}

TEST(Types, TooManySlotsAreRefusedBeforeAllocating) {
    // The limit itself is still allowed; the first refused count is one more.
    ObjPtr largest(NewNaryObj('+', MAX_NARY_CHILDREN));
    EXPECT_EQ(SubObjCount(largest.get()), MAX_NARY_CHILDREN);
    // The unary plus turns each lambda into a function pointer. Without it the two closures have
    // different types and the braced list has no common element type.
    for (auto build : {+[] { return NewNaryObj('+', MAX_NARY_CHILDREN + 1); },
                       +[] {
                           // 200 by 200 asks for 40000 elements, so the limit must be applied to
                           // the product of the dimensions, not to each of them.
                           return NewMatrixObj(200, 200);
                       }}) {
        try {
            // Should the call wrongly succeed, the ObjPtr frees the object before the failure
            // leaves the try block.
            ObjPtr refused(build());
            ADD_FAILURE() << "no error";
        } catch (const QvError& e) {
            EXPECT_EQ(e.code, SummationTooLargeError);
        }
    }
}

TEST(Types, FirstSubObjIndex) {
    struct Case {
        char type;
        int32_t first;
    };
    // The index is where the first child sits among the object's slots, so code that walks
    // children must start there and not at 0 for theories, declarations and the other types with a
    // nonzero entry.
    for (const Case& c : {Case{'T', 1}, Case{'D', 1}, Case{'Y', 1}, Case{'M', 2}, Case{'G', 82},
                          Case{'Z', 110}, Case{'A', 0}, Case{'+', 0}, Case{'V', 0}}) {
        SCOPED_TRACE(c.type);
        // A declaration is freed through its fields, so it gets room for them.
        const size_t payload = c.type == OBJ_DECLARATION ? sizeof(DeclPayload) : 0;
        ObjPtr obj(NewObj(c.type, payload));
        EXPECT_EQ(FirstSubObjIndex(obj.get()), c.first);
    }
}

} // namespace
} // namespace qv
