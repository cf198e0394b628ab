/*
 * Checks the calculation stack by itself: how entries are laid out, what each pop accepts,
 * converts or refuses, and what is left after an error. Entries are pushed as scalars or as raw
 * shapes whose elements are then written in place, and come back as numbers, vectors or objects.
 * The stack is one global arena that grows downwards from its end towards its base, so the fixture
 * empties it around each test.
 */
#include "numeric/calc_stack.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "math/types.h"
#include "support/assertion_expectations.h"
#include "support/math_dump.h"

namespace qv {
namespace {

using test::DumpObj;
using test::ObjPtr;

class CalcStackTest : public ::testing::Test {
protected:
    void SetUp() override { ResetCalcStack(); }
    void TearDown() override { ResetCalcStack(); }
};

// Takes a plain function pointer, so the lambdas passed in cannot capture and must push or measure
// what they need themselves. 0 means nothing was thrown. The stack is not reset, which lets a test
// look at what the failed call left.
int32_t ErrorOf(void (*fn)()) {
    try {
        fn();
    } catch (const QvError& e) {
        return e.code;
    }
    return 0;
}

TEST_F(CalcStackTest, ComplexWithZeroImaginaryPartIsPushedAsReal) {
    PushComplex(3, 0);
    EXPECT_EQ(TopType(), CALC_REAL);
    EXPECT_EQ(PopReal(), 3.0);
    // NaN does not compare equal to 0, so this value must keep its complex type.
    PushComplex(3, NAN);
    EXPECT_EQ(TopType(), CALC_COMPLEX);
    (void)PopComplex();
}

struct PopIntCase {
    const char* name = "";
    char type = CALC_REAL;
    double re = 0;
    double im = 0;
    int32_t expected = 0;
    int32_t error = 0;
};

// Halves go up, as in floor(x + 0.5): 2.5 gives 3 and -2.5 gives -2, unlike the round function of
// the interpreter, which goes to even. 2147483646.6 would round to 2147483647 and is refused,
// although -2147483647 is accepted. The error code depends on whether the entry was real or
// complex.
constexpr PopIntCase POP_INT_CASES[] = {
    {"HalfRoundsUp", CALC_REAL, 2.5, 0, 3, 0},
    {"NegativeHalfRoundsUp", CALC_REAL, -2.5, 0, -2, 0},
    {"LargestAccepted", CALC_REAL, -2147483647.0, 0, -2147483647, 0},
    {"RealOutOfRange", CALC_REAL, 2147483646.6, 0, 0, RealToIntError},
    {"NaNIsOutOfRange", CALC_REAL, NAN, 0, 0, RealToIntError},
    {"ComplexUsesRealPart", CALC_COMPLEX, 4.4, 9, 4, 0},
    {"ComplexOutOfRange", CALC_COMPLEX, 1e20, 1, 0, TooAbstractError},
};

TEST_F(CalcStackTest, PopIntRoundsAndRefusesOutOfRange) {
    for (const PopIntCase& c : POP_INT_CASES) {
        SCOPED_TRACE(c.name);
        // A refused pop may leave its entry, which must not reach the next case.
        ResetCalcStack();
        c.type == CALC_REAL ? PushReal(c.re) : PushComplex(c.re, c.im);
        try {
            EXPECT_EQ(PopInt(), c.expected);
            // Reached when nothing was thrown, so a case that expects an error fails here.
            EXPECT_EQ(c.error, 0);
        } catch (const QvError& e) {
            EXPECT_EQ(e.code, c.error);
        }
    }
}

TEST_F(CalcStackTest, PopRealDropsOnlyNegligibleImaginaryParts) {
    PushComplex(2, 1e-18);
    EXPECT_EQ(PopReal(), 2.0);
    PushComplex(2, 1e-3);
    EXPECT_TRUE(std::isnan(PopReal()));
    // Written into a raw entry because PushComplex would turn a zero imaginary part into a real.
    WriteComplexElem(PushEntry({CALC_COMPLEX, 0, 1, 1}), 0, {0, 0});
    EXPECT_TRUE(std::isnan(PopReal()));
}

// The integer elements take 4 bytes and the complex ones 16. Three integers are 12 bytes plus 8 of
// header, and four complex numbers 64 plus 8; with the scalar's 8 the three entries make up the
// 100 bytes between top and end.
TEST_F(CalcStackTest, EntrySizesFollowTheHeaderAndRoundedData) {
    PushInt(1);
    EXPECT_EQ(StackEntrySize(_calcStackTop), 8u);
    (void)PushEntry({CALC_INT, 2, 1, 3});
    EXPECT_EQ(StackEntrySize(_calcStackTop), 20u);
    (void)PushEntry({CALC_COMPLEX, 2, 2, 2});
    EXPECT_EQ(StackEntrySize(_calcStackTop), 72u);
    EXPECT_EQ(static_cast<size_t>(_calcStackEnd - _calcStackTop), 100u);
}

TEST_F(CalcStackTest, ThreeVectorsOfEveryShapePop) {
    for (const EntryShape shape : {EntryShape{CALC_INT, 1, 3, 1}, EntryShape{CALC_INT, 2, 1, 3},
                                   EntryShape{CALC_INT, 2, 3, 1}}) {
        uint8_t* data = PushEntry(shape);
        for (int32_t i = 0; i < 3; ++i) {
            WriteIntElem(data, i, i + 7);
        }
        const Vec3 v = Pop3Vector();
        EXPECT_EQ(v.x, 7);
        EXPECT_EQ(v.y, 8);
        EXPECT_EQ(v.z, 9);
    }
    PushReal(NAN);
    const Vec3 undefined = Pop3Vector();
    EXPECT_TRUE(std::isnan(undefined.x) && std::isnan(undefined.y) && std::isnan(undefined.z));
    EXPECT_EQ(ErrorOf([] {
                  PushInt(5);
                  (void)Pop3Vector();
              }),
              MustBeReal3VectorError);
    // The scalar 5 was refused as a vector, yet its entry is gone: this pop consumes what it
    // rejects.
    EXPECT_TRUE(CalcStackEmpty());
}

TEST_F(CalcStackTest, MatrixTopIsNoScalar) {
    (void)PushEntry({CALC_REAL, 2, 2, 2});
    EXPECT_EQ(ErrorOf([] { (void)PopReal(); }), MustBeScalarError);
    EXPECT_EQ(ErrorOf([] { (void)Pop2Vector(); }), MustBeRealVectorError);
}

TEST_F(CalcStackTest, OneLevelEntryBecomesAColumnMatrix) {
    uint8_t* data = PushEntry({CALC_INT, 1, 3, 1});
    for (int32_t i = 0; i < 3; ++i) {
        WriteIntElem(data, i, i + 1);
    }
    const ObjPtr m(PopObject());
    EXPECT_EQ(DumpObj(m.get()), "(m 3 1 (i 1) (i 2) (i 3))");
}

TEST_F(CalcStackTest, SwapKeepsEntriesOfDifferentSizesIntact) {
    (void)PushEntry({CALC_COMPLEX, 2, 1, 2});
    WriteComplexElem(StackEntryData(_calcStackTop), 1, {5, 6});
    PushInt(42);
    SwapTop();
    EXPECT_EQ(EntryShapeOf(_calcStackTop).count(), 2);
    EXPECT_EQ(ReadComplexElem(StackEntryData(_calcStackTop), 1).im, 6);
    // Removes the complex entry now on top, so the 42 beneath it must come out unharmed by the
    // exchange of unequal sizes.
    DropStackEntries(0, 1);
    EXPECT_EQ(PopInt(), 42);
    EXPECT_TRUE(CalcStackEmpty());
}

// Counts of 256 and 512 once read as the end of the levels.
TEST_F(CalcStackTest, VectorOf256ElementsRoundTrips) {
    uint8_t* data = PushEntry({CALC_INT, 2, 1, 256});
    for (int32_t i = 0; i < 256; ++i) {
        WriteIntElem(data, i, i);
    }
    // The shape is read first, because PopObject takes the entry off the stack.
    const EntryShape shape = EntryShapeOf(_calcStackTop);
    EXPECT_EQ(shape.rows(), 1);
    EXPECT_EQ(shape.columns(), 256);
    const ObjPtr m(PopObject());
    EXPECT_EQ(GetMatrixDims(m.get()).columns, 256);
    EXPECT_TRUE(CalcStackEmpty());
}

TEST_F(CalcStackTest, FullArenaRefusesThePushAndKeepsTheStack) {
    PushInt(7);
    uint8_t* top = _calcStackTop;
    const size_t free = static_cast<size_t>(_calcStackTop - _calcStackBase);
    const int32_t count = static_cast<int32_t>((free - LEVEL_HEADER_BYTES) / sizeof(double));
    EXPECT_EQ(ErrorOf([] {
                  // Measured again here, as the lambda cannot capture the count above. The
                  // elements alone nearly fill the free space, and the headers no longer fit.
                  const size_t room = static_cast<size_t>(_calcStackTop - _calcStackBase);
                  (void)PushEntry(
                      {CALC_REAL, 2, 1, static_cast<int32_t>((room - LEVEL_HEADER_BYTES) / 8)});
              }),
              CalcStackOflowError);
    // Shows that the refusal came from the size and not from an empty or negative count.
    EXPECT_GT(count, 0);
    EXPECT_EQ(_calcStackTop, top);
    EXPECT_EQ(PopInt(), 7);
}

TEST_F(CalcStackTest, PopOfEmptyStackIsUndefinedAndLogged) {
    // The expectation has to be registered before the pop that triggers the message.
    test::expectAssertion("PopBytes Overflow");
    EXPECT_TRUE(std::isnan(PopReal()));
    EXPECT_TRUE(CalcStackEmpty());
}

// Values that need no built-in symbol; those with an imaginary part are checked with the
// interpreter, where the symbols are declared.
TEST_F(CalcStackTest, ComplexValuesWithoutImaginaryPartBecomeNumbers) {
    // An imaginary part of 1e-20 is negligible beside 3, so the result is a plain integer object;
    // a NaN real part makes the whole value undefined, whatever the imaginary part holds.
    WriteComplexElem(PushEntry({CALC_COMPLEX, 0, 1, 1}), 0, {3, 1e-20});
    const ObjPtr real(PopObject());
    EXPECT_EQ(DumpObj(real.get()), "(i 3)");
    WriteComplexElem(PushEntry({CALC_COMPLEX, 0, 1, 1}), 0, {NAN, 1});
    const ObjPtr undefined(PopObject());
    EXPECT_EQ(DumpObj(undefined.get()), "(?)");
}

} // namespace
} // namespace qv
