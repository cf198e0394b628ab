#pragma once

// Value tables: rows of type 'N' holding a function of one variable sampled at equally
// spaced points (start, step, count), real or complex, and their lookup by interpolation
// when a variable or function defined by a table is evaluated.

#include <cstdint>

#include "math/forward.h"
#include "math/numeric_values.h"

namespace qv {

// Flags of a table.
constexpr uint8_t TABLE_HEADER_SHOWN = 0x01;
constexpr uint8_t TABLE_COMPLEX = 0x02;
constexpr uint8_t TABLE_ALT_TITLE = 0x04;
constexpr uint8_t TABLE_EDIT_PENDING = 0x08;
// The flags a notebook file keeps.
constexpr uint8_t TABLE_STORED_FLAGS = TABLE_HEADER_SHOWN | TABLE_ALT_TITLE;

// Selected cells below 0: none and the four header fields.
constexpr int32_t TABLE_NO_CELL = -1;
constexpr int32_t TABLE_START_FIELD = -20;
constexpr int32_t TABLE_END_FIELD = -19;
constexpr int32_t TABLE_POINTS_FIELD = -18;
constexpr int32_t TABLE_STEP_FIELD = -17;

// Point counts a table may be given by a dialog, a header field or a stored file.
constexpr int32_t MAX_TABLE_POINTS = 1048576;

// The payload of an 'N' row; the value slots follow it in the same block.
struct TablePayload {
    int32_t selectedCell = TABLE_NO_CELL;
    int32_t titleWords[2] = {0, 0};
    uint8_t flags = 0;
    uint8_t kind = 1;
    int32_t capacity = 0;
    int32_t miniGraphWidth = 0;
    int32_t miniGraphHeight = 0;
    int32_t titleWidth = 0;
    int32_t headerHeight = 0;
    int32_t valueColumnWidth = 0;
    int32_t headingWidth = 0;
    double minimum = 0;
    double maximum = 0;
    double start = 0;
    double step = 0;
    int32_t count = 0;
    // In force: the table is the definition of the name its heading gives.
    bool working = false;
};

// Children of a table: the heading (TABLE_HEADING, which the engine reads too) and the cell
// editor.
constexpr int32_t TABLE_CELL_EDITOR = 1;

// A new table with room for `capacity` values (pairs when complex); heading a placeholder,
// cell editor "0", start, step and count 0. A negative capacity logs "NewTable" and is
// taken as 0.
[[nodiscard]] MathObj NewTable(int32_t kind, bool complex, int32_t capacity);
// A table of `count` values from `values` (pairs {re, im} for a complex table), or all
// undefined when null.
[[nodiscard]] MathObj NewRealTable(double start, double step, int32_t count, const double* values);
[[nodiscard]] MathObj NewComplexTable(double start, double step, int32_t count,
                                      const double* pairs);

[[nodiscard]] TablePayload& TableFields(MathObj table);
[[nodiscard]] bool IsComplexTable(MathObj table);
// Doubles per value: 1, or 2 for a complex table.
[[nodiscard]] int32_t TableValueWidth(MathObj table);
// The value slots (re, im pairs in a complex table). Valid until the next call that may
// move the block.
[[nodiscard]] double* TableValues(MathObj table);

// Makes n the count, growing the block to n + count/2 + 8 slots when n exceeds the
// capacity. The slots from the old count up to n become undefined whether or not `fill` is
// asked for: a count grown again must not bring back values removed before.
void TableSetCount(MathObj table, int32_t n, bool fill);
void TableAppendReal(MathObj table, double x);
void TableAppendComplex(MathObj table, double re, double im);

// The value at argument x by the table's interpolation, as a complex number (imaginary part
// 0 in a real table); NaN outside the table.
struct TableValue {
    double re;
    double im;
};
[[nodiscard]] TableValue TableValueAt(MathObj table, double x);
// Pushes the table's value at `argument` (or, when null, at the argument of its heading
// f(x)) on the calculation stack. Throws 66286 when the heading is not f(x), 66221 when the
// argument is not a scalar.
void NumTableLookup(MathObj argument, MathObj table);

// The argument of the last value: start + (count - 1) * step.
[[nodiscard]] double TableEnd(MathObj table);
// The number a cell shows: a header field (start, end, points, step) or a value slot; NaN for
// no cell or a slot beyond the values.
[[nodiscard]] double TableCellValue(MathObj table, int32_t cell);
// Writes the edited text of the selected cell back into the table when an edit is pending,
// and clears the pending mark. Returns true when the table changed. A start, end or step
// that is not a finite number, or a number of points outside 1..MAX_TABLE_POINTS, throws
// 66172 and keeps the table as it was.
bool TableSyncValue(MathObj table);

} // namespace qv
