/*
 * Builds number, name and placeholder objects, tests and reads them, rewrites them in place
 * between value and text form, and does int32 fraction arithmetic. Integer and real objects are
 * built as magnitudes, so the constructors put a negation above them and the readers walk back
 * through it. Typed text goes through ParseNumText or ConvertNumText to a value, while
 * FormatRealText and RealToNumText lead from a value to text that can be edited. In-place rewrites
 * reuse the object's block, so the old payload must be read before the new one is stored. The
 * rational functions share no state: they work in 64 bits or with checked int32 steps and report a
 * result that does not fit as nothing.
 */
#include "math/numbers.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numeric>
#include <utility>

#include "base/assert_log.h"
#include "base/error_stack.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/types.h"

namespace qv {
namespace {

// Reals within this relative distance of an integer become that integer.
constexpr double SNAP_TOLERANCE = 0.01 * RealTolerance;
// Digits of the editing text, and of the retry when a text came out as all nines.
constexpr int32_t EDITING_DIGITS = 14;
// Seventeen significant digits are enough to tell any two different doubles apart.
constexpr int32_t FULL_DIGITS = 17;
// IsIntegerNumText accepts texts of at most this many characters, so they fit an int32.
constexpr size_t MAX_INTEGER_TEXT = 9;
// A formatted real never needs more room than this.
constexpr size_t REAL_TEXT_BUFFER = 64;
// Packed selection ranges keep the start in the high 16 bits.
constexpr int SELECTION_SHIFT = 16;
constexpr int32_t SELECTION_MASK = 0xFFFF;
// A packed range whose start is 32768 or more is negative as an int32, so a plain sign test would
// not do: just -8 to -1 are taken as whole-object positions.
constexpr int32_t FIRST_WHOLE_POSITION = -8;

char* TextPayload(MathObj obj) {
    return ObjPayload<char>(obj);
}

// The length is checked before the object is allocated, so a refused text leaves no object behind.
// At the limit, 31 characters and the terminating zero fill the 32 bytes exactly.
MathObj NewTextObj(char type, std::string_view text) {
    if (text.size() > MAX_NUM_TEXT_LENGTH) {
        xThrowError(NameTooLongError);
    }
    MathObj obj = NewObj(type, NUM_TEXT_SIZE);
    std::memcpy(TextPayload(obj), text.data(), text.size());
    TextPayload(obj)[text.size()] = '\0';
    return obj;
}

// Expects a magnitude that is not negative and does not check it; callers strip the sign and add
// the negation themselves.
MathObj NewMagnitudeObj(double magnitude) {
    MathObj obj = NewObj(OBJ_REAL, sizeof(double));
    *ObjPayload<double>(obj) = magnitude;
    return obj;
}

bool IsExponentChar(char c) {
    return c == EXPONENT_MARK || c == 'e' || c == 'E';
}

bool IsNumTextChar(char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || IsExponentChar(c);
}

int32_t NumberChildValue(MathObj obj);

} // namespace

// --- Construction -----------------------------------------------------------------------

MathObj NewIntObj(int32_t n) {
    // Has to come before the negation below, since -n is undefined for this one value.
    if (n == INT32_MIN) {
        // The magnitude 2147483648 does not fit an "i".
        return NewNegObj(NewMagnitudeObj(-static_cast<double>(n)));
    }
    MathObj obj = NewObj(OBJ_INT, sizeof(int32_t));
    *ObjPayload<int32_t>(obj) = n < 0 ? -n : n;
    return n < 0 ? NewNegObj(obj) : obj;
}

MathObj NewRealObj(double x) {
    // Infinities, not-a-number and zero leave before the snapping test: the first two have no
    // nearest integer, and for zero the quotient below would be 0/0.
    if (std::isinf(x)) {
        MathObj infinity = SpecialSymbolObj(INFINITY_CODE);
        return x < 0 ? NewNegObj(infinity) : infinity;
    }
    if (std::isnan(x)) {
        return NewPlaceholderObj();
    }
    if (x == 0) {
        return NewIntObj(0);
    }
    // The range is tested in double before converting, so the conversion is always defined.
    const double k = std::floor(x + 0.5);
    // The divisor is about twice x, and it keeps small values from vanishing: 0.3 gives k = 0 and
    // a quotient of 1, so it stays a real. 2.9999999999999996 gives k = 3 and about 7e-17, below
    // 1e-15, so it becomes 3. The bounds also keep out -2147483648, which goes on as a negated
    // real.
    if (k >= -INT32_MAX && k <= INT32_MAX && std::fabs((k - x) / (k + x)) < SNAP_TOLERANCE) {
        return NewIntObj(static_cast<int32_t>(k));
    }
    MathObj real = NewMagnitudeObj(std::fabs(x));
    return x < 0 ? NewNegObj(real) : real;
}

MathObj NewComplexObj(double re, double im) {
    // A zero part needs no test of its own while the other is nonzero. With re = 5 and im = 0 the
    // quotient is 0 and the real 5 results; with re = 0 and im = 2 it is infinite, so the next
    // test, 0/2, picks the product of 2 and the unit.
    if (std::fabs(im / re) < RealTolerance) {
        return NewRealObj(re);
    }
    // Each part may ask for a symbol's name (i, or infinity), so each is owned as it comes.
    OwnedObj unit(SpecialSymbolObj(IMAGINARY_UNIT_CODE));
    if (std::fabs(re / im) < RealTolerance) {
        return BuildNode(NewProductObj, OwnNew(NewRealObj(im)), std::move(unit));
    }
    OwnedObj realPart(NewRealObj(re));
    OwnedObj imaginaryPart(BuildNode(NewProductObj, OwnNew(NewRealObj(im)), std::move(unit)));
    return BuildNode(NewSumObj, std::move(realPart), std::move(imaginaryPart));
}

MathObj NewZeroObj() {
    return NewIntObj(0);
}

MathObj NewOneObj() {
    return NewIntObj(1);
}

MathObj NewTwoObj() {
    return NewIntObj(2);
}

MathObj NewThreeObj() {
    return NewIntObj(3);
}

MathObj NewHalfObj() {
    return NewQuotientObj(NewOneObj(), NewTwoObj());
}

// Gives a negation over the integer 1, a shape IsNegOneObj recognizes.
MathObj NewMinusOneObj() {
    return NewIntObj(-1);
}

MathObj NewNumTextObj(std::string_view text) {
    return NewTextObj(OBJ_NUM_TEXT, text);
}

MathObj NewNameObj(std::string_view text) {
    return NewTextObj(OBJ_NAME, text);
}

// Reserves two bytes, not the usual 32, so a longer text cannot be written into this object
// without resizing it first.
MathObj NewWildcardObj(char letter) {
    MathObj obj = NewObj(OBJ_PATTERN, 2);
    TextPayload(obj)[0] = letter;
    TextPayload(obj)[1] = '\0';
    return obj;
}

MathObj NewPlaceholderObj() {
    return NewObj(OBJ_PLACEHOLDER, 0);
}

int32_t IntObjValue(MathObj obj) {
    return *ObjPayload<int32_t>(obj);
}

double RealObjValue(MathObj obj) {
    return *ObjPayload<double>(obj);
}

// Returns a copy, so callers may overwrite or resize the object's payload and go on using the
// text.
std::string ObjText(MathObj obj) {
    // What is left of the block after its header and sub-object slots. It bounds the search for
    // the terminating zero, so a payload without one is not read past its end.
    const size_t room = static_cast<size_t>(GetObjHandleSize(obj)) -
                        ObjBlockSize(static_cast<size_t>(SubObjCount(obj)), 0);
    const char* text = TextPayload(obj);
    return std::string(text, strnlen(text, room));
}

// --- Tests --------------------------------------------------------------------------------

namespace {

// Compares a real exactly, without tolerance, and answers false for a negation or number text
// whatever their value.
bool IsNumberEqualTo(MathObj obj, int32_t n) {
    return (ObjType(obj) == OBJ_INT && IntObjValue(obj) == n) ||
           (ObjType(obj) == OBJ_REAL && RealObjValue(obj) == n);
}

bool IsNegationOf(MathObj obj, char type) {
    return IsNegation(obj) && ObjType(GetSubObj(obj, 0)) == type;
}

} // namespace

// Looks through nested negations, so -0 and -(-0) count as zero too. Zero kept as number text does
// not.
bool IsZeroObj(MathObj obj) {
    if (IsNegation(obj)) {
        return IsZeroObj(GetSubObj(obj, 0));
    }
    return IsNumberEqualTo(obj, 0);
}

bool IsOneObj(MathObj obj) {
    return IsNumberEqualTo(obj, 1);
}

bool IsTwoObj(MathObj obj) {
    return IsNumberEqualTo(obj, 2);
}

// Takes exactly one negation over an integer or real 1; a negated text "1" is not recognized.
bool IsNegOneObj(MathObj obj) {
    return (IsNegationOf(obj, OBJ_INT) || IsNegationOf(obj, OBJ_REAL)) &&
           IsOneObj(GetSubObj(obj, 0));
}

bool IsIntObj(MathObj obj) {
    return ObjType(obj) == OBJ_INT || IsNegationOf(obj, OBJ_INT);
}

bool IsRealNumObj(MathObj obj) {
    return ObjType(obj) == OBJ_REAL || IsNegationOf(obj, OBJ_REAL);
}

bool IsPlaceholderObj(MathObj obj) {
    return ObjType(obj) == OBJ_PLACEHOLDER;
}

// Unlike IsIntObj, this accepts integer text but rejects negations, so -3 is an integer object
// there and no constant here.
bool IsIntegerConst(MathObj obj) {
    return ObjType(obj) == OBJ_INT ||
           (ObjType(obj) == OBJ_NUM_TEXT && IsIntegerNumText(ObjText(obj)));
}

// Checks length and excluded characters, not digits: an empty text, "?" or "-12" passes. Callers
// that need a value must still see whether digits were read. Nine digits reach 999999999 at most,
// well inside int32.
bool IsIntegerNumText(std::string_view text) {
    if (text.size() > MAX_INTEGER_TEXT) {
        return false;
    }
    for (char c : text) {
        if (c == '.' || IsExponentChar(c)) {
            return false;
        }
    }
    return true;
}

bool IsSingleLetterName(std::string_view text) {
    // Strips primes from the end alone: x'' leaves x and passes, while a text of primes only ends
    // up empty and fails.
    while (!text.empty() && text.back() == '\'') {
        text.remove_suffix(1);
    }
    return text.size() == 1;
}

// --- Reading values -----------------------------------------------------------------------

namespace {

// Turns a missing operand into the error ObjToInt throws for other non-integers, and otherwise
// calls back into it, so nested negations resolve level by level.
int32_t NumberChildValue(MathObj obj) {
    if (obj == nullptr) {
        xThrowError(RealIntNonConstError);
    }
    return ObjToInt(obj);
}

} // namespace

int32_t ObjToInt(MathObj obj) {
    switch (ObjType(obj)) {
    case OBJ_INT:
        return IntObjValue(obj);
    case OBJ_NEG:
        // Magnitudes never exceed 2147483647, so the negation is always defined.
        return -NumberChildValue(SubObjCount(obj) == 1 ? GetSubObj(obj, 0) : nullptr);
    case OBJ_NUM_TEXT: {
        // The fraction is cut toward zero, not refused: "2.9" reads as 2 and "-2.9" as -2.
        const double value = std::trunc(NumTextObjValue(obj));
        // Not-a-number and infinities fail this comparison, so "?" reaches the throw below instead
        // of an undefined conversion.
        if (value >= -INT32_MAX && value <= INT32_MAX) {
            return static_cast<int32_t>(value);
        }
        break;
    }
    default:
        break;
    }
    xThrowError(RealIntNonConstError);
}

// Recurses through negations, so a negated infinity symbol gives minus infinity. A negation
// without an operand ends in the throw, as other non-numeric objects do.
long double ObjToReal(MathObj obj) {
    switch (ObjType(obj)) {
    case OBJ_INT:
        return IntObjValue(obj);
    case OBJ_REAL:
        return RealObjValue(obj);
    case OBJ_NUM_TEXT:
        return NumTextObjValue(obj);
    case OBJ_NEG:
        if (SubObjCount(obj) == 1 && GetSubObj(obj, 0) != nullptr) {
            return -ObjToReal(GetSubObj(obj, 0));
        }
        break;
    default:
        if (IsInfinitySymbol(obj)) {
            return std::numeric_limits<long double>::infinity();
        }
        break;
    }
    xThrowError(RealIntNonConstError);
}

double NumTextObjValue(MathObj obj) {
    return ParseNumText(ObjText(obj));
}

double ParseNumText(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    if (text[0] == '?') {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (text[0] == INFINITY_CHAR) {
        return std::numeric_limits<double>::infinity();
    }
    // Only a sign may stand before the infinity sign: "5" and the sign reads as 5.
    if (text.size() > 1 && text[1] == INFINITY_CHAR && (text[0] == '-' || text[0] == '+')) {
        return text[0] == '-' ? -std::numeric_limits<double>::infinity()
                              : std::numeric_limits<double>::infinity();
    }
    // Only digits, ".", exponent marks and signs are read: the C library would also take
    // hexadecimal, "inf" and "nan", which are no number text.
    std::string copy;
    // Stops at the first foreign character and keeps what came before: "12abc" reads as 12 and
    // "0x10" as 0.
    for (char c : text) {
        if (!IsNumTextChar(c)) {
            break;
        }
        // The three exponent spellings become the "e" that strtod understands, which also lets one
        // search below find the exponent.
        copy += IsExponentChar(c) ? 'e' : c;
    }
    // An exponent not typed yet ("2e", "2e-") is cut off.
    const size_t e = copy.find('e');
    // Covers an "e" in last place and one followed by a lone sign: in "2e-" the mark is at 1 and
    // the size is 3, so the text is cut to "2".
    if (e != std::string::npos &&
        (e + 1 == copy.size() ||
         (e + 2 == copy.size() && (copy[e + 1] == '-' || copy[e + 1] == '+')))) {
        copy.erase(e);
    }
    // A lone "." becomes "0." and so reads as zero.
    if (!copy.empty() && copy[0] == '.') {
        copy.insert(0, "0");
    }
    char* end = nullptr;
    // Parses the longest valid start, so "1.2.3" gives 1.2. An exponent too large for a double
    // gives infinity, which ConvertNumText then leaves as text.
    const double value = std::strtod(copy.c_str(), &end);
    if (end == copy.c_str()) {
        return 0;
    }
    return std::isnan(value) ? std::numeric_limits<double>::quiet_NaN() : value;
}

// Tries an integer first, then a real, and leaves the object untouched when neither fits. The text
// is copied beforehand because the value is written over the same payload, which at 32 bytes has
// room for either kind.
char ConvertNumText(MathObj obj) {
    const std::string text = ObjText(obj);
    if (IsIntegerNumText(text)) {
        // A text without digits ("?", the infinity sign) is no integer.
        char* end = nullptr;
        const long value = std::strtol(text.c_str(), &end, 10);
        // Negative values are refused here and again for reals, since both kinds hold magnitudes:
        // "-5" stays text.
        if (end != text.c_str() && value >= 0 && value <= INT32_MAX) {
            *ObjPayload<int32_t>(obj) = static_cast<int32_t>(value);
            Blk(obj).type = OBJ_INT;
            return OBJ_INT;
        }
    }
    // Also catches integers too long for the test above: "1234567890" has ten characters and
    // becomes a real.
    const double value = ParseNumText(text);
    if (std::isfinite(value) && value >= 0) {
        *ObjPayload<double>(obj) = value;
        Blk(obj).type = OBJ_REAL;
        return OBJ_REAL;
    }
    return OBJ_NUM_TEXT;
}

// --- Writing text -------------------------------------------------------------------------

std::string FormatIntText(long n) {
    std::array<char, REAL_TEXT_BUFFER> buffer{};
    // The width of 1 never pads, because a number prints at least one character.
    std::snprintf(buffer.data(), buffer.size(), "%-1ld", n);
    return buffer.data();
}

namespace {

std::string FormatDigits(double x, int32_t digits) {
    std::array<char, REAL_TEXT_BUFFER> buffer{};
    // The digits are significant ones, and the format switches to an exponent once the decimal
    // exponent reaches that count: 1e14 is "1e+14" at 14 digits but "100000000000000" at 15.
    std::snprintf(buffer.data(), buffer.size(), "%-1.*g", digits, x);
    return buffer.data();
}

// True when the mantissa holds nothing but nines ("9.99999999999999", "-999").
bool IsAllNines(const std::string& text) {
    // Signs and the point are skipped and the exponent ends the scan, so its digits do not matter.
    // The leading 0 of "0.999" makes that text fail.
    for (char c : text) {
        if (c == 'e') {
            return true;
        }
        if (c >= '0' && c <= '8') {
            return false;
        }
    }
    return true;
}

// "1.5e+07" -> "1.5" mark "7"; "2e-05" -> "2" mark "-5".
std::string MarkExponent(const std::string& text, bool keepE) {
    const size_t e = text.find('e');
    if (e == std::string::npos || keepE) {
        return text;
    }
    std::string result = text.substr(0, e);
    result += EXPONENT_MARK;
    size_t i = e + 1;
    if (i < text.size() && text[i] == '+') {
        ++i;
    } else if (i < text.size() && text[i] == '-') {
        result += '-';
        ++i;
    }
    // Stops before the last character, so an exponent of zeros alone keeps one digit.
    while (i + 1 < text.size() && text[i] == '0') {
        ++i;
    }
    result += text.substr(i);
    return result;
}

} // namespace

std::string FormatRealText(double x, bool keepE, RealTextMode mode, int32_t displayDigits) {
    // Handled before any formatting, since printf would write words here; ParseNumText reads these
    // forms back.
    if (std::isnan(x)) {
        return "?";
    }
    if (std::isinf(x)) {
        return x > 0 ? std::string(1, INFINITY_CHAR) : std::string("-") + INFINITY_CHAR;
    }
    std::string text;
    switch (mode) {
    case RealTextMode::DISPLAY:
        text = FormatDigits(x, displayDigits);
        // Fifteen nines from 9.99999999999999 round to "10" at 14 digits. A true 999 also enters
        // here but prints as "999" again. With fewer digits asked for, the text is left as it is.
        if (displayDigits == MAX_DISPLAY_DIGITS && IsAllNines(text)) {
            text = FormatDigits(x, EDITING_DIGITS);
        }
        break;
    case RealTextMode::FULL:
        text = FormatDigits(x, FULL_DIGITS);
        if (IsAllNines(text)) {
            text = FormatDigits(x, EDITING_DIGITS);
        }
        break;
    case RealTextMode::EDITING:
        text = FormatDigits(x, EDITING_DIGITS);
        break;
    }
    return MarkExponent(text, keepE);
}

void SetObjTypeAndSize(char type, MathObj obj) {
    // Must run before text is written: an integer's payload is just four bytes. The sub-object
    // slots are counted in, so they keep their room.
    ResizeObjHandle(obj, ObjBlockSize(static_cast<size_t>(SubObjCount(obj)), NUM_TEXT_SIZE), 0);
    Blk(obj).type = type;
}

namespace {

void StoreText(MathObj obj, const std::string& text) {
    SetObjTypeAndSize(OBJ_NUM_TEXT, obj);
    // Longer text is cut to 31 characters here, where NewTextObj would throw.
    const size_t length = text.size() < MAX_NUM_TEXT_LENGTH ? text.size() : MAX_NUM_TEXT_LENGTH;
    std::memcpy(TextPayload(obj), text.data(), length);
    TextPayload(obj)[length] = '\0';
}

// Maps a caret position in the displayed text to the matching place in the editing text, so that
// it stays beside the same digit though the point may move or vanish. The result may lie outside
// the text; the caller clamps it.
int32_t MapPosition(int32_t p, const std::string& display, const std::string& full) {
    const auto lengthD = static_cast<int32_t>(display.size());
    const auto lengthF = static_cast<int32_t>(full.size());
    const size_t e = display.find(EXPONENT_MARK);
    const size_t dotD = display.find('.');
    const size_t dotF = full.find('.');
    // Inside the exponent or at the end, positions count from the right. Writing ^ for the mark,
    // display "1.235^5" and full "123456^0000" have lengths 7 and 11, so 7 maps to 11.
    if ((e != std::string::npos && p > static_cast<int32_t>(e)) || p >= lengthD) {
        return lengthF - lengthD + p;
    }
    // The displayed point lies before p; if the full text has none there, one character is taken
    // off. In "1.235^5", 3 stands after "1.2" and maps to 2, after "12" in "123456^0000".
    if (dotD != std::string::npos && p > static_cast<int32_t>(dotD)) {
        return (dotF == std::string::npos || p - 1 < static_cast<int32_t>(dotF)) ? p - 1 : p;
    }
    // The reverse case, a point just in the full text: 3 in "123450000000000" maps to 4 in
    // "1.2345^14", behind "1.23".
    return (dotF != std::string::npos && p > static_cast<int32_t>(dotF)) ? p + 1 : p;
}

} // namespace

void IntToNumText(MathObj obj) {
    // The value is read and formatted before StoreText overwrites the payload it came from.
    StoreText(obj, FormatIntText(IntObjValue(obj)));
}

void RealToNumText(MathObj obj, int32_t* selection, int32_t displayDigits) {
    const double value = RealObjValue(obj);
    std::string full = FormatRealText(value, false, RealTextMode::EDITING);
    const bool isRange =
        selection != nullptr && (*selection < FIRST_WHOLE_POSITION || *selection >= 0);
    if (isRange) {
        const std::string display =
            FormatRealText(value, false, RealTextMode::DISPLAY, displayDigits);
        // Gives a caret in the displayed exponent somewhere to go. At 4 digits 123456 shows as
        // 1.235 with exponent 5 but edits as "123456", so a zero exponent is appended, which
        // leaves the value unchanged.
        if (display.find(EXPONENT_MARK) != std::string::npos &&
            full.find(EXPONENT_MARK) == std::string::npos) {
            full += EXPONENT_MARK;
            full += "0000";
        }
        // Unsigned, so a start of 32768 or more is shifted down without dragging the sign bit
        // along.
        const auto word = static_cast<uint32_t>(*selection);
        const auto start = static_cast<int32_t>(word >> SELECTION_SHIFT);
        const auto end = static_cast<int32_t>(word & SELECTION_MASK);
        // A caret may stand past the shown text ("0." typed, then made the real 0): it stays
        // inside the text it now edits.
        const auto length = static_cast<int32_t>(full.size());
        const int32_t newStart = std::clamp(MapPosition(start, display, full), 0, length);
        const int32_t newEnd = std::clamp(MapPosition(end, display, full), 0, length);
        *selection = static_cast<int32_t>((static_cast<uint32_t>(newStart) << SELECTION_SHIFT) |
                                          (static_cast<uint32_t>(newEnd) & SELECTION_MASK));
    }
    StoreText(obj, full);
}

// --- Rationals and checked arithmetic ----------------------------------------------------

namespace {

// num / den (den > 0) in lowest terms, or nothing when a part does not fit: 2147483647
// counts as overflow here too. Both come from int32 parts, so no product of two of them
// overflows 64 bits.
std::optional<Rational> RatReducedFit(int64_t num, int64_t den) {
    // A positive den keeps g from being 0, and a num of 0 makes g equal den, so zero always comes
    // out as 0/1.
    const int64_t g = std::gcd(num, den);
    num /= g;
    den /= g;
    if (num <= -INT32_MAX || num >= INT32_MAX || den >= INT32_MAX) {
        return std::nullopt;
    }
    return Rational{static_cast<int32_t>(num), static_cast<int32_t>(den)};
}

// n / d with the sign on the numerator; d is not 0, neither is -2147483648.
Rational RatSignOnTop(int32_t n, int32_t d) {
    return d < 0 ? Rational{-n, -d} : Rational{n, d};
}

// Tells whether the sign may be moved and the 64-bit path used; zero denominators and -2147483648
// take the checked int32 path instead.
bool IsOrdinaryRational(int32_t num, int32_t den) {
    return den != 0 && num != INT32_MIN && den != INT32_MIN;
}

} // namespace

std::optional<int32_t> CheckedAdd(int32_t a, int32_t b) {
    int32_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum) || sum == INT32_MAX || sum == INT32_MIN) {
        return std::nullopt;
    }
    return sum;
}

std::optional<int32_t> CheckedMul(int32_t a, int32_t b) {
    int32_t product = 0;
    // Unlike CheckedAdd, this lets 2147483647 through as a product.
    if (a == INT32_MIN || b == INT32_MIN || __builtin_mul_overflow(a, b, &product) ||
        product == INT32_MIN) {
        return std::nullopt;
    }
    return product;
}

int32_t Gcd(int32_t a, int32_t b) {
    // Magnitudes as unsigned, so |-2147483648| is defined.
    uint32_t x = a < 0 ? 0U - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
    uint32_t y = b < 0 ? 0U - static_cast<uint32_t>(b) : static_cast<uint32_t>(b);
    // Differs from std::gcd, which gives |a| here, so a caller that divides by the result must
    // rule out b = 0 first.
    if (y == 0) {
        return 0;
    }
    for (;;) {
        // For 12 and 18 the remainders are 12, 6 and 0, and the last divisor, 6, is the answer. A
        // remainder of 1 settles the answer one round early.
        const uint32_t r = x % y;
        if (r == 0) {
            return static_cast<int32_t>(y);
        }
        if (r == 1) {
            return 1;
        }
        x = y;
        y = r;
    }
}

Rational RatNormalize(Rational r) {
    int64_t num = r.num;
    int64_t den = r.den;
    // Keeps just the sign: 5/0 becomes 1/0, -5/0 becomes -1/0 and 0/0 stays. Leaving here also
    // guarantees a nonzero divisor below.
    if (den == 0) {
        return Rational{num > 0 ? 1 : (num < 0 ? -1 : 0), 0};
    }
    // Done in 64 bits, where negating -2147483648 is defined. 6/-4 turns into -6/4 and, divided by
    // 2, into -3/2.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    int64_t x = num < 0 ? -num : num;
    int64_t y = den;
    while (y != 0) {
        const int64_t t = x % y;
        x = y;
        y = t;
    }
    num /= x;
    den /= x;
    // Tested after reducing, so -2147483648/2 passes as -1073741824/1.
    if (num < -INT32_MAX || num > INT32_MAX || den > INT32_MAX) {
        // Only a -2147483648 can get here; it stands for an overflow.
        QV_CHECK(false, "RatNormalize");
        return Rational{num < 0 ? -1 : 1, 0};
    }
    return Rational{static_cast<int32_t>(num), static_cast<int32_t>(den)};
}

Rational RatReciprocal(int32_t num, int32_t den) {
    if (num == INT32_MIN || den == INT32_MIN) {
        QV_CHECK(false, "RatReciprocal");
        return Rational{num < 0 ? -1 : 1, 0};
    }
    // Moves a negative sign back on top: -2/3 gives -3/2. Zero gives a zero denominator, and
    // nothing is reduced here.
    return num < 0 ? Rational{-den, -num} : Rational{den, num};
}

std::optional<Rational> RatMul(int32_t a, int32_t b, int32_t c, int32_t d) {
    if (!IsOrdinaryRational(a, b) || !IsOrdinaryRational(c, d)) {
        // Zero denominators survive this path: 1/0 times 2/3 gives 2/0, normalized to 1/0. A
        // -2147483648 makes CheckedMul fail, and nothing is returned.
        const std::optional<int32_t> num = CheckedMul(a, c);
        const std::optional<int32_t> den = CheckedMul(b, d);
        if (!num || !den) {
            return std::nullopt;
        }
        return RatNormalize(Rational{*num, *den});
    }
    // Reduced after a 64-bit product: a product whose factors cancel fits even where the
    // plain products do not (65536/32768 times 32768/65536 is 1).
    const Rational x = RatSignOnTop(a, b);
    const Rational y = RatSignOnTop(c, d);
    return RatReducedFit(static_cast<int64_t>(x.num) * y.num, static_cast<int64_t>(x.den) * y.den);
}

std::optional<Rational> RatDiv(int32_t a, int32_t b, int32_t c, int32_t d) {
    // Multiplies by the swapped divisor, so dividing 1/2 by 0/1 gives 1/0, not an empty result. A
    // negative c is moved on top in RatMul.
    return RatMul(a, b, d, c);
}

std::optional<Rational> RatAdd(int32_t a, int32_t b, int32_t c, int32_t d) {
    // Whole numbers need no reducing, so one checked addition is enough.
    if (b == 1 && d == 1) {
        const std::optional<int32_t> sum = CheckedAdd(a, c);
        if (!sum) {
            return std::nullopt;
        }
        return Rational{*sum, 1};
    }
    if (!IsOrdinaryRational(a, b) || !IsOrdinaryRational(c, d)) {
        // Cross-multiplies with checks: 1/0 plus 2/3 gives 3/0, normalized to 1/0.
        const std::optional<int32_t> ad = CheckedMul(a, d);
        const std::optional<int32_t> bc = CheckedMul(b, c);
        const std::optional<int32_t> bd = CheckedMul(b, d);
        if (!ad || !bc || !bd) {
            return std::nullopt;
        }
        const std::optional<int32_t> num = CheckedAdd(*ad, *bc);
        if (!num) {
            return std::nullopt;
        }
        return RatNormalize(Rational{*num, *bd});
    }
    // Over the least common denominator, reduced before it is asked to fit: 1/140201 +
    // 1/140201 is 2/140201, though 140201^2 overflows.
    const Rational x = RatSignOnTop(a, b);
    const Rational y = RatSignOnTop(c, d);
    // For 1/6 + 1/4, g is 2, the numerator is 1*2 + 1*3 = 5 and the denominator 3*4 = 12. Each
    // product stays below 2^62, so their sum fits 64 bits.
    const int64_t g = std::gcd(x.den, y.den);
    const int64_t num =
        static_cast<int64_t>(x.num) * (y.den / g) + static_cast<int64_t>(y.num) * (x.den / g);
    return RatReducedFit(num, static_cast<int64_t>(x.den / g) * y.den);
}

std::optional<Rational> RatSub(int32_t a, int32_t b, int32_t c, int32_t d) {
    // Refused up front because -c would be undefined. Otherwise the subtraction is an addition:
    // 3/4 - 1/4 becomes 3/4 + -1/4 and reduces from 2/4 to 1/2.
    if (c == INT32_MIN) {
        return std::nullopt;
    }
    return RatAdd(a, b, -c, d);
}

} // namespace qv
