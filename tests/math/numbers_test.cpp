/*
 * Checks how numbers are built, written, parsed, converted and tested, and the integer and
 * rational arithmetic that reports overflow instead of wrapping. The tests run tables of cases
 * through one function and compare dumps, texts or values. In a dump (i 4) is an int, (r 2.5) a
 * real and (n "42") number text; a negative number is a negation around its magnitude. Number text
 * uses the single byte \x90 as exponent mark and \xB0 as infinity sign.
 */
#include "math/numbers.h"

#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "base/error_stack.h"
#include "math/store.h"
#include "support/expr_text.h"
#include "support/math_dump.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

using test::DumpObj;
using test::ObjPtr;
using test::ReadOwned;
using test::WriteExpr;

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

struct RealCase {
    const char* name;
    double value;
    const char* expected;
};

// 2.9999999999999996 is the double next below 3 and becomes the int 3, while 3.0000000001 is too
// far off and stays real. Ints reach up to a magnitude of 2147483647 on both sides; the next whole
// number is kept as a real. Both zeros give the same int 0.
constexpr RealCase NEW_REALS[] = {
    {"SnapsToThree", 2.9999999999999996, "(i 3)"},
    {"KeepsAHalf", 2.5, "(r 2.5)"},
    {"NegativeWhole", -4.0, "(- (i 4))"},
    {"Zero", 0.0, "(i 0)"},
    {"NegativeZero", -0.0, "(i 0)"},
    {"NotANumberIsAPlaceholder", NOT_A_NUMBER, "(?)"},
    {"LargestInt", 2147483647.0, "(i 2147483647)"},
    {"MostNegativeMagnitude", -2147483647.0, "(- (i 2147483647))"},
    // Beyond int32 the value stays real: the range is tested before converting.
    {"JustAboveInt", 2147483648.0, "(r 2147483648)"},
    {"FarAboveInt", 1e20, "(r 1e+20)"},
    {"FarBelowInt", -3e9, "(- (r 3000000000))"},
    {"Tiny", 1e-300, "(r 1e-300)"},
    {"NotCloseEnough", 3.0000000001, "(r 3.0000000001)"},
};

TEST(Numbers, NewRealObj) {
    for (const RealCase& c : NEW_REALS) {
        SCOPED_TRACE(c.name);
        ObjPtr obj(NewRealObj(c.value));
        EXPECT_EQ(DumpObj(obj.get()), c.expected);
    }
}

TEST(Numbers, NewIntObj) {
    struct Case {
        int32_t value;
        const char* expected;
    };
    // The magnitude of INT32_MIN, 2147483648, has no int32, so this one negative int becomes a
    // negated real.
    for (const Case& c :
         {Case{0, "(i 0)"}, Case{7, "(i 7)"}, Case{-7, "(- (i 7))"},
          Case{INT32_MAX, "(i 2147483647)"}, Case{INT32_MIN, "(- (r 2147483648))"}}) {
        SCOPED_TRACE(c.value);
        ObjPtr obj(NewIntObj(c.value));
        EXPECT_EQ(DumpObj(obj.get()), c.expected);
    }
}

// The imaginary unit comes from the notebook's declarations.
class ComplexNumbers : public test::SymbolsFixture {};

// 1e-20 is negligible beside 1 and is dropped, leaving a plain int. A zero real part is dropped as
// well, so no sum is built around 2*i. A negative imaginary part stays a factor in a sum and is
// not turned into a difference.
TEST_F(ComplexNumbers, NewComplexObjDropsANegligiblePart) {
    ObjPtr real(NewComplexObj(1, 1e-20));
    EXPECT_EQ(DumpObj(real.get()), "(i 1)");
    ObjPtr imaginary(NewComplexObj(0, 2));
    EXPECT_EQ(WriteExpr(imaginary.get()), "2*i");
    ObjPtr both(NewComplexObj(1.5, -2));
    EXPECT_EQ(WriteExpr(both.get()), "1.5+(-2)*i");
}

TEST(Numbers, TextsLongerThanThePayloadAreRefused) {
    // The limit itself is still accepted, and the text comes back whole.
    const std::string longest(MAX_NUM_TEXT_LENGTH, '7');
    ObjPtr fits(NewNumTextObj(longest));
    EXPECT_EQ(ObjText(fits.get()), longest);
    // The unary plus turns each captureless lambda into a function pointer; without it the two
    // would have different types and could not share one braced list.
    for (auto build : {+[] { return NewNumTextObj(std::string(32, '1')); },
                       +[] {
                           return NewNameObj(std::string(40, 'x'));
                       }}) {
        try {
            ObjPtr refused(build());
            ADD_FAILURE() << "no error";
        } catch (const QvError& e) {
            EXPECT_EQ(e.code, NameTooLongError);
        }
    }
}

struct FormatCase {
    const char* name;
    double value;
    // Keeps the letter e and a two-digit exponent, as in 1.4999999999999999e-07. Otherwise the
    // exponent mark is written with the exponent at its shortest, as in 2\x90-5.
    bool keepE;
    RealTextMode mode;
    // Significant digits for display: 4 turns 3.14159265358979 into 3.142. The full mode writes up
    // to 17 whatever this says, as 0.1 with 15 shows.
    int32_t digits;
    const char* expected;
};

// Literals such as "1\x90" "20" are split because a hex escape swallows every hex digit after it.
// 9.99999999999999 has just 15 digits and is still shown as 10. Unlike the number objects, the
// text of negative zero keeps its sign.
constexpr FormatCase FORMATS[] = {
    {"ExponentMark", 1e20, false, RealTextMode::DISPLAY, 15,
     "1\x90"
     "20"},
    {"NegativeExponent", 2e-5, false, RealTextMode::DISPLAY, 15, "2\x90-5"},
    {"KeepE", 1.5e7, true, RealTextMode::FULL, 15, "15000000"},
    {"KeepEWithExponent", 1.5e-7, true, RealTextMode::FULL, 15, "1.4999999999999999e-07"},
    {"PlainDisplay", 1.5e7, false, RealTextMode::DISPLAY, 15, "15000000"},
    {"FullDigits", 0.1, false, RealTextMode::FULL, 15, "0.10000000000000001"},
    {"EditingDigits", 0.1, false, RealTextMode::EDITING, 15, "0.1"},
    {"AllNinesRetry", 9.99999999999999, false, RealTextMode::DISPLAY, 15, "10"},
    {"FewerDigits", 3.14159265358979, false, RealTextMode::DISPLAY, 4, "3.142"},
    {"NotANumber", NOT_A_NUMBER, false, RealTextMode::DISPLAY, 15, "?"},
    {"Infinity", INF, false, RealTextMode::DISPLAY, 15, "\xB0"},
    {"MinusInfinity", -INF, false, RealTextMode::FULL, 15, "-\xB0"},
    {"NegativeZero", -0.0, false, RealTextMode::DISPLAY, 15, "-0"},
};

TEST(Numbers, FormatRealText) {
    for (const FormatCase& c : FORMATS) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatRealText(c.value, c.keepE, c.mode, c.digits), c.expected);
    }
}

struct ParseCase {
    const char* text;
    double expected;
};

// Parsing takes the longest number at the start and ignores the rest: "1.5.3" gives 1.5 and "2e-"
// gives 2, the unfinished exponent being dropped. With no number at the start the result is 0.
// Values too large for a double become infinity and values too small become 0, without an error.
constexpr ParseCase PARSES[] = {
    {".5", 0.5},
    {"-.5", -0.5},
    {"2e", 2},
    {"2e-", 2},
    {"2e+", 2},
    {"2\x90", 2},
    {"1.5\x90"
     "3",
     1500},
    {"1.5.3", 1.5},
    {"1,5", 1},
    {"abc", 0},
    {".", 0},
    {"-", 0},
    // Hexadecimal, "inf" and "nan" are no number text.
    {"0x1A", 0},
    {"inf", 0},
    {"nan", 0},
    {"\xB0", INF},
    {"-\xB0", -INF},
    {"+\xB0", INF},
    // Only a sign may precede the infinity sign.
    {"5\xB0", 5},
    {"1e-400", 0},
    {"1e5000", INF},
    // Longer than the payload, starting with "." (the "0" in front must not overflow).
    {".1234567890123456789012345678901234", 0.1234567890123456789012345678901234},
};

TEST(Numbers, ParseNumText) {
    for (const ParseCase& c : PARSES) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseNumText(c.text), c.expected);
    }
    // Kept out of the table because NaN is unequal even to itself, so EXPECT_EQ could never pass.
    EXPECT_TRUE(std::isnan(ParseNumText("?")));
}

// Nine digits are the limit. Any such number is below 2147483647, so it converts without a range
// check; ten digits are refused even where the value would fit, as 1234567890 does.
TEST(Numbers, IsIntegerNumText) {
    EXPECT_TRUE(IsIntegerNumText("123456789"));
    EXPECT_FALSE(IsIntegerNumText("1234567890"));
    EXPECT_FALSE(IsIntegerNumText("1.0"));
    EXPECT_FALSE(IsIntegerNumText("1\x90"
                                  "5"));
    // Primes after the name don't count as letters.
    EXPECT_TRUE(IsSingleLetterName("f''"));
    EXPECT_FALSE(IsSingleLetterName("fg'"));
}

struct ConvertCase {
    const char* text;
    char type;
    const char* dump;
};

// The type is the object's type after the call. Leading zeros are lost, 1234567890 becomes a real
// by the nine-digit limit although it would fit an int, and the question mark and infinity sign
// stay number text.
constexpr ConvertCase CONVERTS[] = {
    {"12", 'i', "(i 12)"},
    {"007", 'i', "(i 7)"},
    {"2.5", 'r', "(r 2.5)"},
    {"1234567890", 'r', "(r 1234567890)"},
    {"2\x90"
     "3",
     'r', "(r 2000)"},
    {"?", 'n', "(n \"?\")"},
    {"\xB0", 'n', "(n \"\\xB0\")"},
};

TEST(Numbers, ConvertNumText) {
    for (const ConvertCase& c : CONVERTS) {
        SCOPED_TRACE(c.text);
        ObjPtr obj(NewNumTextObj(c.text));
        // Converts the object in place, so the dump below reads the same object in its new form.
        EXPECT_EQ(ConvertNumText(obj.get()), c.type);
        EXPECT_EQ(DumpObj(obj.get()), c.dump);
    }
}

TEST(Numbers, ObjToIntAndObjToReal) {
    struct Case {
        const char* text;
        int32_t integer;
        double real;
    };
    // Negations are followed to any depth shown here: the two signs of -(-123456789) cancel.
    for (const Case& c :
         {Case{"5", 5, 5}, Case{"-5", -5, -5}, Case{"-(-123456789)", 123456789, 123456789.0}}) {
        SCOPED_TRACE(c.text);
        ObjPtr obj = ReadOwned(c.text);
        EXPECT_EQ(ObjToInt(obj.get()), c.integer);
        EXPECT_EQ(ObjToReal(obj.get()), c.real);
    }
    // Number text that has not been converted yet is cut to its whole part, whereas the real
    // object 2.5 is refused in the next test.
    ObjPtr typed(NewNumTextObj("7.9"));
    EXPECT_EQ(ObjToInt(typed.get()), 7);
    ObjPtr real = ReadOwned("-2.5");
    EXPECT_EQ(ObjToReal(real.get()), -2.5L);
}

TEST(Numbers, ObjToIntRefusesWhatIsNoInteger) {
    // 1+2 is refused although its value is whole: the object has to be a number already, and no
    // sum is evaluated.
    for (const char* text : {"2.5", "x", "1+2", "?"}) {
        SCOPED_TRACE(text);
        ObjPtr obj = ReadOwned(text);
        try {
            (void)ObjToInt(obj.get());
            ADD_FAILURE() << "no error";
        } catch (const QvError& e) {
            EXPECT_EQ(e.code, RealIntNonConstError);
        }
    }
    // Typed text beyond int32 is refused before it is converted.
    ObjPtr huge(NewNumTextObj("1\x90"
                              "20"));
    // 1e20 is whole but far outside int32, where converting a double would be undefined.
    EXPECT_THROW((void)ObjToInt(huge.get()), QvError);
    ObjPtr name = ReadOwned("x");
    EXPECT_THROW((void)ObjToReal(name.get()), QvError);
}

TEST(Numbers, NumberTests) {
    struct Case {
        const char* text;
        bool zero;
        bool one;
        bool negOne;
        bool isInt;
        bool isReal;
    };
    // One negation counts as part of a number, so -1 is an int and minus one. Two do not: -(-1)
    // fails all five tests, while a zero is found under both signs. Int and real go by how the
    // number is stored, so 1.0 is one but no int.
    for (const Case& c :
         {Case{"0", true, false, false, true, false},
          Case{"-(-0.0)", true, false, false, false, false},
          Case{"1", false, true, false, true, false}, Case{"1.0", false, true, false, false, true},
          Case{"-1", false, false, true, true, false},
          Case{"-1.0", false, false, true, false, true},
          Case{"-(-1)", false, false, false, false, false},
          Case{"x", false, false, false, false, false}}) {
        SCOPED_TRACE(c.text);
        ObjPtr obj = ReadOwned(c.text);
        EXPECT_EQ(IsZeroObj(obj.get()), c.zero);
        EXPECT_EQ(IsOneObj(obj.get()), c.one);
        EXPECT_EQ(IsNegOneObj(obj.get()), c.negOne);
        EXPECT_EQ(IsIntObj(obj.get()), c.isInt);
        EXPECT_EQ(IsRealNumObj(obj.get()), c.isReal);
    }
}

TEST(Numbers, IntAndRealBecomeNumberText) {
    ObjPtr integer = ReadOwned("42");
    IntToNumText(integer.get());
    EXPECT_EQ(DumpObj(integer.get()), "(n \"42\")");
    ObjPtr real = ReadOwned("2.5");
    // Null means that there is no selection to carry over to the new text.
    RealToNumText(real.get(), nullptr);
    EXPECT_EQ(DumpObj(real.get()), "(n \"2.5\")");
}

// Positions in the displayed "3.142" map onto the editing text "3.1415926535898".
TEST(Numbers, RealToNumTextMapsTheSelection) {
    struct Case {
        int32_t start;
        int32_t end;
        int32_t newStart;
        int32_t newEnd;
    };
    // The shown text has 5 characters and the editing text 15. A position at the end of the first
    // moves to the end of the second, 5 to 15; positions before the end keep their place.
    for (const Case& c : {Case{1, 5, 1, 15}, Case{0, 1, 0, 1}, Case{3, 4, 3, 4}}) {
        SCOPED_TRACE(c.start);
        ObjPtr real(NewRealObj(3.14159265358979));
        // Start and end share one int, the start in the upper 16 bits and the end in the lower.
        int32_t selection = (c.start << 16) | c.end;
        RealToNumText(real.get(), &selection, /*displayDigits=*/4);
        EXPECT_EQ(ObjText(real.get()), "3.1415926535898");
        EXPECT_EQ(selection >> 16, c.newStart);
        EXPECT_EQ(selection & 0xFFFF, c.newEnd);
    }
    ObjPtr real(NewRealObj(3.14159265358979));
    // -1 is no pair of positions and comes back unchanged.
    int32_t whole = -1;
    RealToNumText(real.get(), &whole, 4);
    EXPECT_EQ(whole, -1);
}

// A caret left past the end of the number's shown text (typed "0." then made the real 0)
// stays inside the editing text.
TEST(Numbers, RealToNumTextKeepsACaretPastTheEndInsideTheText) {
    for (const char* text : {"0.", "2.5", "12.75"}) {
        SCOPED_TRACE(text);
        ObjPtr real = ReadOwned(text);
        // The test rests on "0." being read as a real and not as an int, so this is made sure of
        // first.
        ASSERT_EQ(ObjType(real.get()), OBJ_REAL);
        // A caret, start and end both 5. It lies beyond the text of "2.5" and exactly at the end
        // of "12.75"; both must come out as the text's length.
        int32_t selection = (5 << 16) | 5;
        RealToNumText(real.get(), &selection, /*displayDigits=*/4);
        const auto length = static_cast<int32_t>(ObjText(real.get()).size());
        EXPECT_EQ(selection >> 16, length);
        EXPECT_EQ(selection & 0xFFFF, length);
    }
}

struct CheckedCase {
    const char* name;
    int32_t a;
    int32_t b;
    bool ok;
    // Read only where ok is set; the zeros of refused cases are never compared.
    int32_t result;
};

// The largest sum accepted is 2147483646. 2147483646+1 would still fit an int32 but is refused, so
// a sum never equals the largest int.
constexpr CheckedCase ADDS[] = {
    {"SmallSum", -5, 3, true, -2},
    {"LargestIntCountsAsOverflow", 2147483646, 1, false, 0},
    {"Overflow", INT32_MAX, 1, false, 0},
    {"NegativeOverflow", INT32_MIN, -1, false, 0},
    // No rational may hold -2147483648, so negating one is always defined.
    {"MostNegativeRefused", -2147483647, -1, false, 0},
    {"JustBelowLargest", 2147483645, 1, true, 2147483646},
};

// 65536*32768 is 2147483648, one too many, and its negative is refused as well although int32 has
// it. INT32_MIN is refused as an operand even when multiplied by 1. 46340 is the largest int whose
// square fits.
constexpr CheckedCase MULS[] = {
    {"Overflow", 65536, 32768, false, 0},
    {"MinusOne", -1, 2147483647, true, -2147483647},
    {"MostNegativeOperand", INT32_MIN, 1, false, 0},
    {"MostNegativeProduct", -65536, 32768, false, 0},
    {"LargeButFits", 46340, 46340, true, 2147395600},
    {"SmallTimesLarge", 127, 8388607, true, 1065353089},
    {"Zero", 0, INT32_MAX, true, 0},
};

TEST(Numbers, CheckedArithmetic) {
    for (const CheckedCase& c : ADDS) {
        SCOPED_TRACE(std::string("add ") + c.name);
        const std::optional<int32_t> sum = CheckedAdd(c.a, c.b);
        ASSERT_EQ(sum.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(*sum, c.result);
        }
    }
    for (const CheckedCase& c : MULS) {
        SCOPED_TRACE(std::string("mul ") + c.name);
        const std::optional<int32_t> product = CheckedMul(c.a, c.b);
        ASSERT_EQ(product.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(*product, c.result);
        }
    }
}

TEST(Numbers, Gcd) {
    struct Case {
        int32_t a;
        int32_t b;
        int32_t gcd;
    };
    // The sign is ignored, and zero is not symmetric: (0, 7) gives 7 but (7, 0) gives 0. For 1071
    // and 462 the remainders are 147, 21 and 0, so the result is 21.
    for (const Case& c : {Case{12, 18, 6}, Case{-12, 18, 6}, Case{17, 5, 1}, Case{0, 7, 7},
                          Case{7, 0, 0}, Case{1071, 462, 21}}) {
        SCOPED_TRACE(c.a);
        EXPECT_EQ(Gcd(c.a, c.b), c.gcd);
    }
}

enum class RatOp { NORMALIZE, ADD, SUB, MUL, DIV, RECIPROCAL };

struct RatCase {
    const char* name = "";
    RatOp op = RatOp::NORMALIZE;
    // The first operand is a/b and the second c/d. Operations with one operand leave c and d at 0.
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    int32_t d = 0;
    bool ok = false;
    Rational result;
};

// Results have their sign in the numerator, and a denominator of 0 with 1 or -1 above it is
// infinity. Sums go over the least common denominator and are reduced before the range is judged:
// 1/280402 + 1/280402 = 2/280402 = 1/140201, though 280402 squared is far outside int32. 46349 and
// 46351 have no common factor, so their product is needed and overflows.
constexpr RatCase RATIONALS[] = {
    {"NormalizeMovesTheSign", RatOp::NORMALIZE, 6, -4, 0, 0, true, {-3, 2}},
    {"NormalizeZero", RatOp::NORMALIZE, 0, 7, 0, 0, true, {0, 1}},
    {"NormalizeInfinite", RatOp::NORMALIZE, 5, 0, 0, 0, true, {1, 0}},
    {"NormalizeNegativeInfinite", RatOp::NORMALIZE, -5, 0, 0, 0, true, {-1, 0}},
    {"AddHalfAndThird", RatOp::ADD, 1, 2, 1, 3, true, {5, 6}},
    {"AddIntegersUnnormalised", RatOp::ADD, 4, 1, 6, 1, true, {10, 1}},
    {"AddToLargestOverflows", RatOp::ADD, 2147483646, 1, 1, 1, false, {}},
    {"AddCancels", RatOp::ADD, 1, 6, 1, 3, true, {1, 2}},
    // The denominators' product overflows, their least common multiple does not.
    {"AddOverTheCommonDenominator", RatOp::ADD, 4153, 140201, -1, 140201, true, {4152, 140201}},
    {"AddReducesBeforeItFits", RatOp::ADD, 1, 280402, 1, 280402, true, {1, 140201}},
    {"AddNegativeDenominator", RatOp::ADD, 1, -140201, 3, 140201, true, {2, 140201}},
    {"AddStillTooLargeOverflows", RatOp::ADD, 1, 46349, 1, 46351, false, {}},
    {"SubOverTheCommonDenominator", RatOp::SUB, 3, 92682, 1, 46341, true, {1, 92682}},
    {"SubToZero", RatOp::SUB, 1, 2, 1, 2, true, {0, 1}},
    {"MulNormalises", RatOp::MUL, 2, 3, 3, 4, true, {1, 2}},
    {"MulOverflows", RatOp::MUL, 65536, 1, 32768, 1, false, {}},
    {"MulCancelsAcross", RatOp::MUL, 65536, 32768, 32768, 65536, true, {1, 1}},
    {"MulCancelsToAFraction", RatOp::MUL, 140201, 3, -2, 140201, true, {-2, 3}},
    {"DivByZeroIsInfinite", RatOp::DIV, 1, 2, 0, 1, true, {1, 0}},
    {"DivNegative", RatOp::DIV, 1, 2, -3, 4, true, {-2, 3}},
    {"ReciprocalOfNegative", RatOp::RECIPROCAL, -2, 3, 0, 0, true, {-3, 2}},
};

// Brings the operations to one return type, in which an empty result means overflow, so that a
// single loop can check them all.
std::optional<Rational> Apply(const RatCase& c) {
    switch (c.op) {
    case RatOp::NORMALIZE:
        return RatNormalize(Rational{c.a, c.b});
    case RatOp::ADD:
        return RatAdd(c.a, c.b, c.c, c.d);
    case RatOp::SUB:
        return RatSub(c.a, c.b, c.c, c.d);
    case RatOp::MUL:
        return RatMul(c.a, c.b, c.c, c.d);
    case RatOp::DIV:
        return RatDiv(c.a, c.b, c.c, c.d);
    case RatOp::RECIPROCAL:
        return RatReciprocal(c.a, c.b);
    }
    // Reached only by a value outside the enumeration, since each enumerator returns above.
    return std::nullopt;
}

TEST(Numbers, Rationals) {
    for (const RatCase& c : RATIONALS) {
        SCOPED_TRACE(c.name);
        const std::optional<Rational> result = Apply(c);
        ASSERT_EQ(result.has_value(), c.ok);
        if (c.ok) {
            // Numerator and denominator are compared one by one, so an unreduced 2/4 would not
            // pass for 1/2.
            EXPECT_EQ(result->num, c.result.num);
            EXPECT_EQ(result->den, c.result.den);
        }
    }
}

} // namespace
} // namespace qv
