/*
 * Keeps typed scalars, vectors and matrices in one fixed block of memory that fills from its high
 * end downward. An entry is a header with type, level count and dimensions, followed by its
 * elements, and the entry below starts where it ends, so finding a deeper one means walking sizes
 * from the top. PushEntry reserves space and the typed pushes fill it; PopBytes only moves the top
 * and returns a pointer to bytes that stay readable until the next push. The three stack pointers
 * are shared by all these functions and are set up on the first push.
 */
#include "numeric/calc_stack.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "base/assert_log.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "framework/memory.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/types.h"

namespace qv {

// Entries occupy the bytes from _calcStackTop up to _calcStackEnd; the two are equal when the
// stack is empty. _calcStackBase is the low limit that pushes move toward.
uint8_t* _calcStackBase = nullptr;
uint8_t* _calcStackEnd = nullptr;
uint8_t* _calcStackTop = nullptr;

namespace {

constexpr size_t COUNT_OFFSET = 4;
constexpr size_t ALIGNMENT = 4;

// Rounds up to a multiple of 4: 5 becomes (5 + 3) with the low two bits cleared, which is 8.
size_t RoundUp4(size_t n) {
    return (n + ALIGNMENT - 1) & ~(ALIGNMENT - 1);
}

uint16_t ReadCount(const uint8_t* entry, int32_t level) {
    uint16_t count = 0;
    std::memcpy(&count, entry + COUNT_OFFSET + level * sizeof(uint16_t), sizeof count);
    return count;
}

// Clears the header first so that bytes not used by this shape are 0. Dimensions are stored in 16
// bits, so each must fit in that range.
void WriteHeader(uint8_t* at, const EntryShape& shape) {
    std::memset(at, 0, shape.levels == 0 ? SCALAR_HEADER_BYTES : LEVEL_HEADER_BYTES);
    at[0] = static_cast<uint8_t>(shape.type);
    at[1] = shape.levels;
    if (shape.levels >= 1) {
        const auto first = static_cast<uint16_t>(shape.first);
        std::memcpy(at + COUNT_OFFSET, &first, sizeof first);
    }
    if (shape.levels >= 2) {
        const auto second = static_cast<uint16_t>(shape.second);
        std::memcpy(at + COUNT_OFFSET + sizeof(uint16_t), &second, sizeof second);
    }
}

size_t HeaderBytes(const EntryShape& shape) {
    return shape.levels == 0 ? SCALAR_HEADER_BYTES : LEVEL_HEADER_BYTES;
}

size_t DataBytes(const EntryShape& shape) {
    return RoundUp4(StackElemSize(shape.type) * static_cast<size_t>(shape.count()));
}

// Room for `bytes` more: the arena start plus the length plus the margin must stay below
// the top.
void CheckRoom(size_t bytes) {
    // The first push allocates the arena, so callers need no separate setup.
    if (_calcStackBase == nullptr) {
        InitCalcStack();
    }
    if (static_cast<size_t>(_calcStackTop - _calcStackBase) <= bytes + CALC_STACK_MARGIN) {
        xThrowError(CalcStackOflowError);
    }
}

// Accepts a one-level entry of n elements as well as a 1 x n or n x 1 matrix; scalars and deeper
// entries do not match.
bool IsVectorOf(const uint8_t* entry, int32_t n) {
    const EntryShape shape = EntryShapeOf(entry);
    if (shape.levels == 1) {
        return shape.first == n;
    }
    if (shape.levels == 2) {
        return (shape.first == 1 && shape.second == n) || (shape.first == n && shape.second == 1);
    }
    return false;
}

double ElemAsReal(char type, const uint8_t* data, int32_t index) {
    switch (type) {
    case CALC_INT:
        return ReadIntElem(data, index);
    case CALC_REAL:
        return ReadRealElem(data, index);
    default: {
        const ComplexValue z = ReadComplexElem(data, index);
        return ComplexToReal(z.re, z.im);
    }
    }
}

// A scalar where a vector of n was wanted: a NaN becomes n NaNs; anything else is an error.
void PopVectorFallback(int32_t n, double* out) {
    const int32_t error = n == 2 ? MustBeRealVectorError : MustBeReal3VectorError;
    // An empty stack does not count as a scalar, so it throws here as well.
    if (!TopIsScalar()) {
        xThrowError(error);
    }
    const double x = PopReal();
    if (!std::isnan(x)) {
        xThrowError(error);
    }
    for (int32_t i = 0; i < n; ++i) {
        out[i] = x;
    }
}

void PopVector(int32_t n, double* out) {
    if (CalcStackEmpty() || !IsVectorOf(_calcStackTop, n)) {
        PopVectorFallback(n, out);
        return;
    }
    // The elements are read after the pop, which works because nothing is pushed in between.
    const PoppedEntry e = PopBytes();
    for (int32_t i = 0; i < n; ++i) {
        out[i] = ElemAsReal(e.shape.type, e.data, i);
    }
}

} // namespace

void InitCalcStack() {
    if (_calcStackBase != nullptr) {
        return;
    }
    _calcStackBase = static_cast<uint8_t*>(oNewPtr(static_cast<int32_t>(CALC_STACK_BYTES)));
    _calcStackEnd = _calcStackBase + CALC_STACK_BYTES;
    _calcStackTop = _calcStackEnd;
}

// Nulling the pointers makes the stack read as empty and lets the next push allocate it again.
void FreeCalcStack() noexcept {
    oDisposePtr(_calcStackBase);
    _calcStackBase = nullptr;
    _calcStackEnd = nullptr;
    _calcStackTop = nullptr;
}

// Discards the entries by moving the top back to the end; the memory is kept for reuse.
void ResetCalcStack() {
    InitCalcStack();
    _calcStackTop = _calcStackEnd;
}

bool CalcStackEmpty() noexcept {
    return _calcStackTop == _calcStackEnd;
}

size_t StackElemSize(char type) noexcept {
    switch (type) {
    case CALC_INT:
        return sizeof(int32_t);
    case CALC_REAL:
        return sizeof(double);
    default:
        return 2 * sizeof(double);
    }
}

// Dimensions that the header does not hold keep the defaults of EntryShape.
EntryShape EntryShapeOf(const uint8_t* entry) noexcept {
    EntryShape shape;
    shape.type = static_cast<char>(entry[0]);
    shape.levels = entry[1];
    if (shape.levels >= 1) {
        shape.first = ReadCount(entry, 0);
    }
    if (shape.levels >= 2) {
        shape.second = ReadCount(entry, 1);
    }
    return shape;
}

size_t StackHeaderSize(const uint8_t* entry) noexcept {
    return entry[1] == 0 ? SCALAR_HEADER_BYTES : LEVEL_HEADER_BYTES;
}

// Must give exactly the number of bytes PushEntry reserved, since walking, dropping and copying
// entries all step by this size.
size_t StackEntrySize(const uint8_t* entry) noexcept {
    if (entry[1] == 0) {
        return SCALAR_HEADER_BYTES + RoundUp4(StackElemSize(static_cast<char>(entry[0])));
    }
    const EntryShape shape = EntryShapeOf(entry);
    return HeaderBytes(shape) + DataBytes(shape);
}

uint8_t* StackEntryData(uint8_t* entry) noexcept {
    return entry + StackHeaderSize(entry);
}

// Counts from 0 at the top. When there are too few entries the walk stops at _calcStackEnd, so
// callers compare the result with that before reading it.
uint8_t* StackEntryAt(int32_t n) noexcept {
    uint8_t* entry = _calcStackTop;
    for (int32_t i = 0; i < n && entry < _calcStackEnd; ++i) {
        entry += StackEntrySize(entry);
    }
    return entry;
}

// An empty stack reports a real, the type of the entry that PopBytes hands out in that case.
char TopType() noexcept {
    return CalcStackEmpty() ? CALC_REAL : static_cast<char>(_calcStackTop[0]);
}

bool TopIsScalar() noexcept {
    return !CalcStackEmpty() && _calcStackTop[1] == 0;
}

bool TopTwoInts() noexcept {
    const uint8_t* second = StackEntryAt(1);
    return TopIsScalar() && second < _calcStackEnd && TopType() == CALC_INT &&
           second[0] == CALC_INT && second[1] == 0;
}

// The comparison with <= accepts integers as well as reals, because complex has the highest type
// code.
bool TopTwoReals() noexcept {
    const uint8_t* second = StackEntryAt(1);
    return TopIsScalar() && second < _calcStackEnd && TopType() <= CALC_REAL &&
           second[0] <= CALC_REAL && second[1] == 0;
}

bool TopIs2Vector() noexcept {
    return !CalcStackEmpty() && IsVectorOf(_calcStackTop, 2);
}

bool TopIs3Vector() noexcept {
    return !CalcStackEmpty() && IsVectorOf(_calcStackTop, 3);
}

// Elements are copied with memcpy, here and in the other accessors, because entry sizes are
// multiples of 4 and a double may not lie on an 8-byte boundary.
int32_t ReadIntElem(const uint8_t* data, int32_t index) noexcept {
    int32_t v = 0;
    std::memcpy(&v, data + index * sizeof v, sizeof v);
    return v;
}

double ReadRealElem(const uint8_t* data, int32_t index) noexcept {
    double v = 0;
    std::memcpy(&v, data + index * sizeof v, sizeof v);
    return v;
}

ComplexValue ReadComplexElem(const uint8_t* data, int32_t index) noexcept {
    ComplexValue z;
    // Each complex element takes two doubles, so element 3 uses doubles 6 and 7.
    const auto at = static_cast<size_t>(index) * 2;
    std::memcpy(&z.re, data + at * sizeof(double), sizeof(double));
    std::memcpy(&z.im, data + (at + 1) * sizeof(double), sizeof(double));
    return z;
}

ComplexValue ReadElemAsComplex(char type, const uint8_t* data, int32_t index) noexcept {
    switch (type) {
    case CALC_INT:
        return {static_cast<double>(ReadIntElem(data, index)), 0};
    case CALC_REAL:
        return {ReadRealElem(data, index), 0};
    default:
        return ReadComplexElem(data, index);
    }
}

void WriteIntElem(uint8_t* data, int32_t index, int32_t value) noexcept {
    std::memcpy(data + index * sizeof value, &value, sizeof value);
}

void WriteRealElem(uint8_t* data, int32_t index, double value) noexcept {
    std::memcpy(data + index * sizeof value, &value, sizeof value);
}

void WriteComplexElem(uint8_t* data, int32_t index, ComplexValue value) noexcept {
    const auto at = static_cast<size_t>(index) * 2;
    std::memcpy(data + at * sizeof(double), &value.re, sizeof(double));
    std::memcpy(data + (at + 1) * sizeof(double), &value.im, sizeof(double));
}

// Returns the address of the element data, which the caller must fill. Room is checked before the
// top moves, so an overflow throws with the stack unchanged.
uint8_t* PushEntry(const EntryShape& shape) {
    const size_t header = HeaderBytes(shape);
    const size_t data = DataBytes(shape);
    CheckRoom(header + data);
    _calcStackTop -= header + data;
    WriteHeader(_calcStackTop, shape);
    return _calcStackTop + header;
}

void PushInt(int32_t n) {
    WriteIntElem(PushEntry({CALC_INT, 0, 1, 1}), 0, n);
}

void PushReal(double x) {
    WriteRealElem(PushEntry({CALC_REAL, 0, 1, 1}), 0, x);
}

void PushComplex(double re, double im) {
    // A value with no imaginary part is stored as a real. A NaN imaginary part is not equal to 0,
    // so such a value stays complex.
    if (im == 0) {
        PushReal(re);
        return;
    }
    WriteComplexElem(PushEntry({CALC_COMPLEX, 0, 1, 1}), 0, {re, im});
}

void Push2Vector(double x, double y) {
    uint8_t* data = PushEntry({CALC_REAL, 2, 1, 2});
    WriteRealElem(data, 0, x);
    WriteRealElem(data, 1, y);
}

void Push3Vector(double x, double y, double z) {
    uint8_t* data = PushEntry({CALC_REAL, 2, 1, 3});
    WriteRealElem(data, 0, x);
    WriteRealElem(data, 1, y);
    WriteRealElem(data, 2, z);
}

// Copies the second entry to the top. If there is none, a NaN is pushed instead, so the depth
// still grows by one.
void PushSecond() {
    const uint8_t* source = StackEntryAt(1);
    if (source >= _calcStackEnd) {
        QV_CHECK(false, "PushSecond");
        PushReal(std::numeric_limits<double>::quiet_NaN());
        return;
    }
    const size_t size = StackEntrySize(source);
    // The distance is taken before the top moves. With a 12-byte top over an 8-byte second entry
    // it is 12, and after the move the source lies 8 + 12 = 20 bytes above the new top.
    const ptrdiff_t offset = source - _calcStackTop;
    CheckRoom(size);
    _calcStackTop -= size;
    std::memmove(_calcStackTop, _calcStackTop + size + offset, size);
}

void DupTop() {
    if (CalcStackEmpty()) {
        QV_CHECK(false, "DupTop");
        PushReal(std::numeric_limits<double>::quiet_NaN());
        return;
    }
    const size_t size = StackEntrySize(_calcStackTop);
    CheckRoom(size);
    _calcStackTop -= size;
    std::memmove(_calcStackTop, _calcStackTop + size, size);
}

// Works for entries of different sizes: A over B becomes B, A, B, and dropping the third entry
// leaves B over A. It needs room for the temporary copy.
void SwapTop() {
    PushSecond();
    DropStackEntries(2, 1);
}

// Removes `count` entries lying under the top `keep` ones, stopping early at the stack end. With
// keep 1 and count 2, a result stays while its two operands beneath it go.
void DropStackEntries(int32_t keep, int32_t count) {
    uint8_t* lower = StackEntryAt(keep);
    uint8_t* below = lower;
    for (int32_t i = 0; i < count && below < _calcStackEnd; ++i) {
        below += StackEntrySize(below);
    }
    const size_t removed = static_cast<size_t>(below - lower);
    const size_t kept = static_cast<size_t>(lower - _calcStackTop);
    // The kept bytes slide up over the removed ones. The two ranges can overlap, hence memmove,
    // and pointers to the kept entries are stale afterwards.
    std::memmove(_calcStackTop + removed, _calcStackTop, kept);
    _calcStackTop += removed;
}

// The returned data pointer aims at released stack memory, so read it before the next push. An
// empty stack gives the static nanEntry and leaves the top where it is.
PoppedEntry PopBytes() {
    static const uint8_t nanEntry[SCALAR_HEADER_BYTES + sizeof(double)] = {
        CALC_REAL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x7F};
    if (CalcStackEmpty() || _calcStackTop == nullptr) {
        QV_CHECK(false, "PopBytes Overflow");
        return {EntryShapeOf(nanEntry), nanEntry + SCALAR_HEADER_BYTES};
    }
    PoppedEntry e{EntryShapeOf(_calcStackTop), _calcStackTop + StackHeaderSize(_calcStackTop)};
    _calcStackTop += StackEntrySize(_calcStackTop);
    return e;
}

// Rejects only entries with levels and lets the stack end pass. Callers test before popping, so a
// rejected entry is still on the stack when the error is thrown.
void CheckTopScalar(const uint8_t* entry) {
    if (entry < _calcStackEnd && entry[1] != 0) {
        xThrowError(MustBeScalarError);
    }
}

int32_t PopInt() {
    CheckTopScalar(_calcStackTop);
    const PoppedEntry e = PopBytes();
    switch (e.shape.type) {
    case CALC_INT:
        return ReadIntElem(e.data, 0);
    case CALC_REAL:
    case CALC_COMPLEX: {
        const double x =
            e.shape.type == CALC_REAL ? ReadRealElem(e.data, 0) : ReadComplexElem(e.data, 0).re;
        // Rounds halves up: 2.5 gives 3 and -2.5 gives -2. A complex value contributes just its
        // real part.
        const double rounded = std::floor(x + 0.5);
        // The range is tested in double first, so the conversion is always defined.
        if (!(rounded >= -CALC_INT_LIMIT && rounded < CALC_INT_LIMIT)) {
            xThrowError(e.shape.type == CALC_REAL ? RealToIntError : TooAbstractError);
        }
        return static_cast<int32_t>(rounded);
    }
    default:
        QV_CHECK(false, "PopInt");
        return 0;
    }
}

// A complex value passes through ComplexToReal, so it reads as NaN unless its imaginary part is
// negligible.
double PopReal() {
    CheckTopScalar(_calcStackTop);
    const PoppedEntry e = PopBytes();
    switch (e.shape.type) {
    case CALC_INT:
    case CALC_REAL:
    case CALC_COMPLEX:
        return ElemAsReal(e.shape.type, e.data, 0);
    default:
        xThrowError(TooAbstractError);
    }
}

ComplexValue PopComplex() {
    CheckTopScalar(_calcStackTop);
    const PoppedEntry e = PopBytes();
    return ReadElemAsComplex(e.shape.type, e.data, 0);
}

// Takes a row, a column or a one-level vector of two elements; a scalar NaN fills both components.
Vec2 Pop2Vector() {
    double v[2] = {0, 0};
    PopVector(2, v);
    return {v[0], v[1]};
}

Vec3 Pop3Vector() {
    double v[3] = {0, 0, 0};
    PopVector(3, v);
    return {v[0], v[1], v[2]};
}

MathObj ValueToObj(char type, const uint8_t* data, int32_t index) {
    switch (type) {
    case CALC_INT:
        return NewIntObj(ReadIntElem(data, index));
    case CALC_REAL:
        return NewRealObj(ReadRealElem(data, index));
    case CALC_COMPLEX:
        break;
    default:
        xThrowError(ComplexToRealError);
    }
    const ComplexValue z = ReadComplexElem(data, index);
    // Has to come first: NaN fails the comparisons below, so such a value would otherwise be built
    // into an expression.
    if (std::isnan(z.re) || std::isnan(z.im)) {
        return NewPlaceholderObj();
    }
    if (std::fabs(z.im / z.re) < COMPLEX_TO_REAL_THRESHOLD) {
        return NewRealObj(z.re);
    }
    MathObj term = nullptr;
    // A coefficient of 1 is left out and a minus sign becomes a negation around the term. If
    // neither part is negligible, 3 - 2i becomes the sum of 3 and the negated product of 2 and the
    // unit.
    if (z.im == 1) {
        term = SpecialSymbolObj(IMAGINARY_UNIT_CODE);
    } else if (z.im == -1) {
        term = NewNegObj(SpecialSymbolObj(IMAGINARY_UNIT_CODE));
    } else if (z.im > 0) {
        term = BuildNode(NewProductObj, OwnNew(NewRealObj(z.im)),
                         OwnNew(SpecialSymbolObj(IMAGINARY_UNIT_CODE)));
    } else {
        term = NewNegObj(BuildNode(NewProductObj, OwnNew(NewRealObj(std::fabs(z.im))),
                                   OwnNew(SpecialSymbolObj(IMAGINARY_UNIT_CODE))));
    }
    // A negligible real part is left out, so 0 + 2i becomes just the product.
    if (std::fabs(z.re / z.im) < COMPLEX_TO_REAL_THRESHOLD) {
        return term;
    }
    return NewSumObj(NewRealObj(z.re), term);
}

MathObj PopObject() {
    const bool empty = CalcStackEmpty();
    const PoppedEntry e = PopBytes();
    if (empty || e.shape.levels == 0) {
        return ValueToObj(e.shape.type, e.data, 0);
    }
    const EntryShape shape = e.shape;
    // The data stays readable: building objects pushes nothing on the stack.
    const uint8_t* data = e.data;
    // A vector or matrix entry becomes a matrix object whose sub-objects are filled in the stack's
    // element order.
    MathObj m = NewMatrixObj(shape.rows(), shape.columns());
    for (int32_t i = 0; i < shape.count(); ++i) {
        SetSubObj(m, i, ValueToObj(shape.type, data, i));
    }
    return m;
}

// The test is relative to the real part, not absolute. With re = 0 and im = 1 the ratio is
// infinite, so the result is NaN.
double ComplexToReal(double re, double im) noexcept {
    if (std::fabs(im / re) < COMPLEX_TO_REAL_THRESHOLD) {
        return re;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

} // namespace qv
