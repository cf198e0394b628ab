#pragma once

// Numbers: integers "i", reals "r" and numbers kept as typed text "n" hold magnitudes only;
// a negative number is a negation over one of them. Also names and pattern letters, which
// share the text payload, the text forms of reals, and exact rationals with overflow checks.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "math/forward.h"

namespace qv {

// Relative tolerance for reals (times 0.01 when a real is snapped to an integer).
// NOLINTNEXTLINE(readability-identifier-naming): an established name
constexpr double RealTolerance = 1e-13;
// The most significant digits displayed reals use.
constexpr int32_t MAX_DISPLAY_DIGITS = 15;
// Text payloads ("n" and "'") hold this many bytes, the terminating zero included.
constexpr size_t NUM_TEXT_SIZE = 32;
constexpr size_t MAX_NUM_TEXT_LENGTH = NUM_TEXT_SIZE - 1;
// The program's own characters inside number text.
constexpr char INFINITY_CHAR = static_cast<char>(0xB0);
constexpr char EXPONENT_MARK = static_cast<char>(0x90);

// --- Construction -----------------------------------------------------------------------

// |n| with a negation above it when n < 0; INT32_MIN becomes -(real 2147483648).
[[nodiscard]] MathObj NewIntObj(int32_t n);
// An integer when x is within 1e-15 of one (and fits), the infinity symbol for +-inf, a
// placeholder for not-a-number, else a real; negatives get a negation.
[[nodiscard]] MathObj NewRealObj(double x);
// re, im times the imaginary unit, or re + im i; a part negligible against the other drops.
[[nodiscard]] MathObj NewComplexObj(double re, double im);
[[nodiscard]] MathObj NewZeroObj();
[[nodiscard]] MathObj NewOneObj();
[[nodiscard]] MathObj NewTwoObj();
[[nodiscard]] MathObj NewThreeObj();
// The quotient 1/2, as a typed half is.
[[nodiscard]] MathObj NewHalfObj();
[[nodiscard]] MathObj NewMinusOneObj();
// Text objects; a text longer than MAX_NUM_TEXT_LENGTH is refused with 66319.
[[nodiscard]] MathObj NewNumTextObj(std::string_view text);
[[nodiscard]] MathObj NewNameObj(std::string_view text);
[[nodiscard]] MathObj NewWildcardObj(char letter);
[[nodiscard]] MathObj NewPlaceholderObj();

// Payload readers.
[[nodiscard]] int32_t IntObjValue(MathObj obj);
[[nodiscard]] double RealObjValue(MathObj obj);
// The text of an "n", "'" or backquote object.
[[nodiscard]] std::string ObjText(MathObj obj);

// --- Tests --------------------------------------------------------------------------------

[[nodiscard]] bool IsZeroObj(MathObj obj);
[[nodiscard]] bool IsOneObj(MathObj obj);
[[nodiscard]] bool IsTwoObj(MathObj obj);
[[nodiscard]] bool IsNegOneObj(MathObj obj);
[[nodiscard]] bool IsIntObj(MathObj obj);
[[nodiscard]] bool IsRealNumObj(MathObj obj);
[[nodiscard]] bool IsPlaceholderObj(MathObj obj);
[[nodiscard]] bool IsIntegerConst(MathObj obj);
// No ".", no exponent mark, at most 9 characters.
[[nodiscard]] bool IsIntegerNumText(std::string_view text);
// One character once trailing primes are dropped.
[[nodiscard]] bool IsSingleLetterName(std::string_view text);

// --- Reading values -----------------------------------------------------------------------

// An integer value; throws 66165 for anything else (reals included) or a value outside
// +-2147483647.
[[nodiscard]] int32_t ObjToInt(MathObj obj);
// A numeric value (infinity symbol included); throws 66165 for anything else.
[[nodiscard]] long double ObjToReal(MathObj obj);
[[nodiscard]] double NumTextObjValue(MathObj obj);
// The value of typed number text: "?" not-a-number, the infinity sign, else the leading
// run of digits, ".", exponent mark and signs read as a decimal number (0 when none).
[[nodiscard]] double ParseNumText(std::string_view text);
// Turns an "n" into "i" or "r" in place when its text allows; returns the type after.
char ConvertNumText(MathObj obj);

// --- Writing text -------------------------------------------------------------------------

enum class RealTextMode : uint8_t {
    DISPLAY = 0, // the displayed digits
    FULL = 1,    // 17 significant digits
    EDITING = 2, // 14 significant digits
};
[[nodiscard]] std::string FormatIntText(long n);
// Not-a-number "?", infinities the infinity sign; the exponent "e" becomes the exponent
// mark (unless keepE), without "+" and leading zeros.
[[nodiscard]] std::string FormatRealText(double x, bool keepE, RealTextMode mode,
                                         int32_t displayDigits = MAX_DISPLAY_DIGITS);
// Rewrites an "i" in place as an "n" holding its decimal text.
void IntToNumText(MathObj obj);
// Rewrites an "r" in place as an "n" holding its editing text. A packed character range
// (start << 16 | end) of the displayed text is mapped onto the new text; the values -8 .. -1
// (whole-object positions) are left alone.
void RealToNumText(MathObj obj, int32_t* selection, int32_t displayDigits = MAX_DISPLAY_DIGITS);
// Makes the block large enough for a text payload and sets its type.
void SetObjTypeAndSize(char type, MathObj obj);

// --- Rationals and checked arithmetic ----------------------------------------------------

// A rational; a zero denominator stands for an overflowed or infinite value of that sign.
struct Rational {
    int32_t num = 0;
    int32_t den = 1;
    friend bool operator==(const Rational&, const Rational&) = default;
};
// a + b, or nothing on overflow; 2147483647 itself counts as overflow, and so does
// -2147483648 (no rational may hold it, so negating one is always safe).
[[nodiscard]] std::optional<int32_t> CheckedAdd(int32_t a, int32_t b);
// a x b, or nothing on overflow or when either is -2147483648 (or the product is).
[[nodiscard]] std::optional<int32_t> CheckedMul(int32_t a, int32_t b);
// gcd(|a|, |b|) by Euclid; 0 when b is 0.
[[nodiscard]] int32_t Gcd(int32_t a, int32_t b);
[[nodiscard]] Rational RatNormalize(Rational r);
[[nodiscard]] Rational RatReciprocal(int32_t num, int32_t den);
[[nodiscard]] std::optional<Rational> RatMul(int32_t a, int32_t b, int32_t c, int32_t d);
[[nodiscard]] std::optional<Rational> RatDiv(int32_t a, int32_t b, int32_t c, int32_t d);
[[nodiscard]] std::optional<Rational> RatAdd(int32_t a, int32_t b, int32_t c, int32_t d);
[[nodiscard]] std::optional<Rational> RatSub(int32_t a, int32_t b, int32_t c, int32_t d);

} // namespace qv
