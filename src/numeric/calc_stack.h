#pragma once

// The calculation stack: one typed value stack in a fixed arena on which numeric evaluation
// pushes the value of every evaluated object. Entries lie back to back, growing downward:
// a header (type, level count, the level counts) followed by the elements in row order,
// both padded to 4 bytes. Element data may sit at 4-byte offsets, so it is read and
// written with memcpy.

#include <cstddef>
#include <cstdint>

#include "math/forward.h"

namespace qv {

// Value types, ordered: code combining values takes the largest as the result's type.
constexpr char CALC_INT = '1';
constexpr char CALC_REAL = '2';
constexpr char CALC_COMPLEX = '3';

constexpr size_t CALC_STACK_BYTES = 3'000'000;
// Headers: a scalar's is 4 bytes, an entry with levels 8 (two 16-bit counts at 4 and 6).
constexpr size_t SCALAR_HEADER_BYTES = 4;
constexpr size_t LEVEL_HEADER_BYTES = 8;
// A push fails unless this many bytes stay free beyond the entry.
constexpr size_t CALC_STACK_MARGIN = 10;
// Below this relative size an imaginary part is dropped when a value becomes real.
constexpr double COMPLEX_TO_REAL_THRESHOLD = 1e-17;
// Conversions to integers accept this range.
constexpr double CALC_INT_LIMIT = 2147483647.0;

struct ComplexValue {
    double re = 0;
    double im = 0;
};

// The arena and its top (the first byte of the top entry; equal to the end when empty).
extern uint8_t* _calcStackBase;
extern uint8_t* _calcStackEnd;
extern uint8_t* _calcStackTop;

// The shape read from an entry's header. An entry with one level of n elements is viewed
// as n rows of one column, as it becomes an n x 1 matrix object.
struct EntryShape {
    char type = CALC_INT;
    uint8_t levels = 0;
    int32_t first = 1;  // rows, or the element count of a one-level entry
    int32_t second = 1; // columns (1 with fewer than two levels)
    [[nodiscard]] int32_t count() const { return first * second; }
    [[nodiscard]] int32_t rows() const { return first; }
    [[nodiscard]] int32_t columns() const { return second; }
};

// --- Lifecycle ---------------------------------------------------------------------------

void InitCalcStack();
void FreeCalcStack() noexcept;
// Empties the stack, allocating the arena on first use.
void ResetCalcStack();
[[nodiscard]] bool CalcStackEmpty() noexcept;

// --- Inspection ----------------------------------------------------------------------------

[[nodiscard]] size_t StackElemSize(char type) noexcept;
[[nodiscard]] EntryShape EntryShapeOf(const uint8_t* entry) noexcept;
[[nodiscard]] size_t StackHeaderSize(const uint8_t* entry) noexcept;
[[nodiscard]] size_t StackEntrySize(const uint8_t* entry) noexcept;
[[nodiscard]] uint8_t* StackEntryData(uint8_t* entry) noexcept;
// The n-th entry below the top (0 is the top).
[[nodiscard]] uint8_t* StackEntryAt(int32_t n) noexcept;
[[nodiscard]] char TopType() noexcept;
[[nodiscard]] bool TopIsScalar() noexcept;
[[nodiscard]] bool TopTwoInts() noexcept;
[[nodiscard]] bool TopTwoReals() noexcept;
[[nodiscard]] bool TopIs2Vector() noexcept;
[[nodiscard]] bool TopIs3Vector() noexcept;

// Element access on data of `type` (index in elements).
[[nodiscard]] int32_t ReadIntElem(const uint8_t* data, int32_t index) noexcept;
[[nodiscard]] double ReadRealElem(const uint8_t* data, int32_t index) noexcept;
[[nodiscard]] ComplexValue ReadComplexElem(const uint8_t* data, int32_t index) noexcept;
// Any element type read as a complex number.
[[nodiscard]] ComplexValue ReadElemAsComplex(char type, const uint8_t* data,
                                             int32_t index) noexcept;
void WriteIntElem(uint8_t* data, int32_t index, int32_t value) noexcept;
void WriteRealElem(uint8_t* data, int32_t index, double value) noexcept;
void WriteComplexElem(uint8_t* data, int32_t index, ComplexValue value) noexcept;

// --- Pushing (66242 when the arena is full; nothing is pushed then) ----------------------

// Pushes an entry of the shape with its data left for the caller; answers the data.
uint8_t* PushEntry(const EntryShape& shape);
void PushInt(int32_t n);
void PushReal(double x);
// A complex scalar unless im is exactly 0 (a NaN imaginary part counts as not 0).
void PushComplex(double re, double im);
inline void PushComplex(ComplexValue z) {
    PushComplex(z.re, z.im);
}
void Push2Vector(double x, double y);
void Push3Vector(double x, double y, double z);
void PushSecond();
void DupTop();
void SwapTop();
// Removes `count` entries lying below the top `keep` entries.
void DropStackEntries(int32_t keep, int32_t count);

// --- Popping -------------------------------------------------------------------------------

// The popped entry: its shape and data, readable until the next push.
struct PoppedEntry {
    EntryShape shape;
    const uint8_t* data = nullptr;
};
// Pops the top entry. An empty stack logs "PopBytes Overflow" and answers a NaN real scalar
// without moving the top.
PoppedEntry PopBytes();
void CheckTopScalar(const uint8_t* entry);
[[nodiscard]] int32_t PopInt();
[[nodiscard]] double PopReal();
[[nodiscard]] ComplexValue PopComplex();
struct Vec2 {
    double x = 0;
    double y = 0;
};
struct Vec3 {
    double x = 0;
    double y = 0;
    double z = 0;
};
[[nodiscard]] Vec2 Pop2Vector();
[[nodiscard]] Vec3 Pop3Vector();
// The top value as a new math object; an entry with levels becomes a matrix.
[[nodiscard]] MathObj PopObject();
[[nodiscard]] MathObj ValueToObj(char type, const uint8_t* data, int32_t index);
// re when the imaginary part is negligible, else NaN (0 + 0i too).
[[nodiscard]] double ComplexToReal(double re, double im) noexcept;

} // namespace qv
