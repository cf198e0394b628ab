/*
 * Keeps equally spaced samples in the same block as the table's record and answers for points
 * between them by interpolation. Slots without a value hold NaN, which lookups treat as missing
 * neighbours. The append functions and an edited point count all grow the table through
 * TableSetCount; NumTableLookup evaluates the argument, passes it to TableValueAt and pushes the
 * result. TableSyncValue carries the cell editor's text into a header field or a slot. Growing can
 * move the block, so references from TableFields and pointers from TableValues must be fetched
 * again after it.
 */
#include "numeric/value_table.h"

#include <cmath>
#include <cstring>

#include "base/assert_log.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "math/error_obj.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "numeric/calc.h"
#include "numeric/calc_stack.h"

namespace qv {
namespace {

// Payload bytes for two children, the record and `slots` doubles.
size_t TableBytes(int32_t slots) {
    return 2 * sizeof(MathObj) + sizeof(TablePayload) + static_cast<size_t>(slots) * sizeof(double);
}

double Undefined() {
    return _notANumber;
}

// A value a lookup may lean on beside its interval.
bool IsPresent(const double* values, int32_t width, int32_t index, int32_t count) {
    if (index < 0 || index >= count) {
        return false;
    }
    // A complex value counts as present when both its parts are finite; one undefined part rules
    // out the whole neighbour.
    for (int32_t k = 0; k < width; ++k) {
        if (!std::isfinite(values[index * width + k])) {
            return false;
        }
    }
    return true;
}

// The interpolation of one component between p0 (at t = 0) and p1 (at t = 1), with the
// neighbours used as the caller found them present.
double Interpolate(double before, double p0, double p1, double after, bool hasBefore, bool hasAfter,
                   double t) {
    // With both neighbours this is the Catmull-Rom cubic: at t = 0 the weights leave p0, at t = 1
    // they leave p1, and the slope at each end is half the difference of the values on either
    // side, so adjoining cubic pieces meet smoothly.
    if (hasBefore && hasAfter) {
        const double t2 = t * t;
        const double t3 = t2 * t;
        return ((t3 - t2) * after + (-3 * t3 + 4 * t2 + t) * p1 + (3 * t3 - 5 * t2 + 2) * p0 +
                (-t3 + 2 * t2 - t) * before) /
               2;
    }
    // With one neighbour missing, a parabola goes through the three values left: here before at t
    // = -1, p0 at 0 and p1 at 1.
    if (hasBefore) {
        return p0 + t * ((p1 - before) + t * (before - 2 * p0 + p1)) / 2;
    }
    // The mirror case at the front of the data: the parabola passes through p0 at t = 0, p1 at 1
    // and after at 2.
    if (hasAfter) {
        return p0 + t * ((4 * p1 - after - 3 * p0) + t * (p0 - 2 * p1 + after)) / 2;
    }
    return (1 - t) * p0 + t * p1;
}

} // namespace

MathObj NewTable(int32_t kind, bool complex, int32_t capacity) {
    if (capacity < 0) {
        QV_CHECK(false, "NewTable");
        capacity = 0;
    }
    const int32_t slots = complex ? 2 * capacity : capacity;
    // The children are made before the table and held by owners, so an error while making either
    // one leaves no half-built table behind.
    OwnedObj heading(NewPlaceholderObj());
    OwnedObj editor(NewNumTextObj("0"));
    MathObj table = NewObj(OBJ_VALUE_TABLE, TableBytes(slots));
    Blk(table).count = 2;
    SubObjSlots(table)[0] = nullptr;
    SubObjSlots(table)[1] = nullptr;
    TablePayload* fields = MakeObjPayload<TablePayload>(table);
    fields->kind = static_cast<uint8_t>(kind);
    fields->flags = complex ? TABLE_COMPLEX : 0;
    fields->capacity = capacity;
    fields->minimum = Undefined();
    fields->maximum = Undefined();
    double* values = TableValues(table);
    for (int32_t i = 0; i < slots; ++i) {
        values[i] = Undefined();
    }
    SetSubObj(table, TABLE_HEADING, heading.release());
    SetSubObj(table, TABLE_CELL_EDITOR, editor.release());
    Blk(GetSubObj(table, TABLE_CELL_EDITOR)).flags |= OBJ_HIDDEN;
    return table;
}

namespace {

MathObj NewFilledTable(bool complex, double start, double step, int32_t count,
                       const double* values) {
    MathObj table = NewTable(1, complex, count);
    TablePayload& fields = TableFields(table);
    fields.start = start;
    fields.step = step;
    // NewTable has already taken a negative count as capacity 0; the count must agree with it.
    // Without values the slots keep the NaN they were created with.
    fields.count = count < 0 ? 0 : count;
    if (values != nullptr && fields.count > 0) {
        std::memcpy(TableValues(table), values,
                    static_cast<size_t>(fields.count * TableValueWidth(table)) * sizeof(double));
    }
    return table;
}

} // namespace

MathObj NewRealTable(double start, double step, int32_t count, const double* values) {
    return NewFilledTable(false, start, step, count, values);
}

MathObj NewComplexTable(double start, double step, int32_t count, const double* pairs) {
    return NewFilledTable(true, start, step, count, pairs);
}

// The reference points into the table's block, so it must not be held across a call that can
// resize the block.
TablePayload& TableFields(MathObj table) {
    return *ObjPayload<TablePayload>(table);
}

bool IsComplexTable(MathObj table) {
    return (TableFields(table).flags & TABLE_COMPLEX) != 0;
}

int32_t TableValueWidth(MathObj table) {
    return IsComplexTable(table) ? 2 : 1;
}

// The slots begin right after the record, the layout TableBytes allows for. The record contains
// doubles, so its size keeps the slots aligned.
double* TableValues(MathObj table) {
    return reinterpret_cast<double*>(ObjPayload<TablePayload>(table) + 1);
}

void TableSetCount(MathObj table, int32_t n, bool /*fill*/) {
    if (n < 0) {
        n = 0;
    }
    const int32_t width = TableValueWidth(table);
    // Count and capacity are copied, not referenced, because the resize below may move the record.
    const int32_t oldCount = TableFields(table).count;
    const int32_t oldCapacity = TableFields(table).capacity;
    if (n > oldCapacity) {
        // The spare room keeps repeated appends from resizing each time: going from 10 values to
        // 11 gives 11 + 5 + 8 = 24 slots. The sum is taken in 64 bits so that it cannot overflow,
        // and a very large table gets exactly n.
        const int64_t grown = int64_t{n} + oldCount / 2 + 8;
        const auto capacity = static_cast<int32_t>(grown > INT32_MAX / 2 ? n : grown);
        (void)ResizeObjHandle(table, ObjBlockSize(0, TableBytes(capacity * width)), 0);
        double* values = TableValues(table);
        for (int32_t i = oldCapacity * width; i < capacity * width; ++i) {
            values[i] = Undefined();
        }
        TableFields(table).capacity = capacity;
    }
    // Shrinking leaves the capacity and the old numbers in place; they are wiped here when the
    // count passes over them again. From count 5 down to 2 and back to 4, slots 2 and 3 become
    // NaN.
    double* values = TableValues(table);
    for (int32_t i = oldCount * width; i < n * width; ++i) {
        values[i] = Undefined();
    }
    TableFields(table).count = n;
}

void TableAppendReal(MathObj table, double x) {
    const int32_t n = TableFields(table).count;
    TableSetCount(table, n + 1, false);
    // The slots are looked up after the count is set, since growing may have moved them.
    TableValues(table)[n] = x;
}

void TableAppendComplex(MathObj table, double re, double im) {
    const int32_t n = TableFields(table).count;
    TableSetCount(table, n + 1, false);
    TableValues(table)[2 * n] = re;
    TableValues(table)[2 * n + 1] = im;
}

TableValue TableValueAt(MathObj table, double x) {
    const TablePayload& fields = TableFields(table);
    const double nan = Undefined();
    const int32_t count = fields.count;
    const double start = fields.start;
    const double step = fields.step;
    const double* values = TableValues(table);
    const int32_t width = TableValueWidth(table);
    const auto valueOf = [&](int32_t i) {
        return TableValue{values[i * width], width == 2 ? values[i * width + 1] : 0.0};
    };
    // Without a usable step the position of x cannot be found.
    if (count == 0 || step == 0 || !std::isfinite(step) || !std::isfinite(x)) {
        return {nan, nan};
    }
    // The position of x in steps from the start. A negative step works too: start 10, step -2 and
    // x = 7 give b = 1.5.
    const double b = (x - start) / step;
    if (count == 1) {
        return std::fabs(b) <= 1e-10 ? valueOf(0) : TableValue{nan, nan};
    }
    // Written as a negation so that a NaN position is refused as well. Past this test b lies in
    // [0, count), which keeps the conversion to int32_t in range.
    if (!(b >= 0) || b >= static_cast<double>(count)) {
        return {nan, nan};
    }
    auto i = static_cast<int32_t>(std::floor(b));
    double t = b - i;
    if (i == count - 1) {
        // t counts steps, so the tolerance is a fraction of one.
        if (t > 1e-10) {
            return {nan, nan};
        }
        // The last sample has no interval to its right, so it is read as the far end of the
        // interval before it. With start 0, step 0.5, count 3 and x = 1, b = 2 gives i = 2, t = 0,
        // which becomes i = 1, t = 1.
        i = count - 2;
        t += 1;
    }
    // Neighbours past the ends or undefined just lower the degree of the curve, while an undefined
    // end of the interval itself makes the result NaN.
    const bool hasBefore = IsPresent(values, width, i - 1, count);
    const bool hasAfter = IsPresent(values, width, i + 2, count);
    TableValue result{0, 0};
    for (int32_t k = 0; k < width; ++k) {
        const double before = hasBefore ? values[(i - 1) * width + k] : 0;
        const double after = hasAfter ? values[(i + 2) * width + k] : 0;
        const double v = Interpolate(before, values[i * width + k], values[(i + 1) * width + k],
                                     after, hasBefore, hasAfter, t);
        (k == 0 ? result.re : result.im) = v;
    }
    return result;
}

double TableEnd(MathObj table) {
    const TablePayload& fields = TableFields(table);
    return fields.start + (fields.count - 1) * fields.step;
}

// A cell of 0 or more is a slot index, not a row: in a complex table the imaginary part of row 3
// is cell 7. TABLE_NO_CELL falls through to the range test and gives NaN.
double TableCellValue(MathObj table, int32_t cell) {
    const TablePayload& fields = TableFields(table);
    switch (cell) {
    case TABLE_START_FIELD:
        return fields.start;
    case TABLE_END_FIELD:
        return TableEnd(table);
    case TABLE_POINTS_FIELD:
        return fields.count;
    case TABLE_STEP_FIELD:
        return fields.step;
    default:
        break;
    }
    if (cell < 0 || cell >= fields.count * TableValueWidth(table)) {
        return Undefined();
    }
    return TableValues(table)[cell];
}

namespace {

// The number the edited text of `cell` stands for. An emptied value cell holds no number: the
// undefined value, not the 0 empty text reads as. A heading's value must be a number.
double EditedCellValue(MathObj editor, int32_t cell) {
    const bool header = cell < 0;
    const double v = !header && ObjText(editor).empty() ? Undefined() : NumTextObjValue(editor);
    // The number of points is exempt because TableSyncValue's range test refuses NaN and infinity
    // for it with the same error.
    if (header && cell != TABLE_POINTS_FIELD && !std::isfinite(v)) {
        xThrowError(BadRangeError);
    }
    return v;
}

} // namespace

bool TableSyncValue(MathObj table) {
    TablePayload& fields = TableFields(table);
    const int32_t cell = fields.selectedCell;
    if ((fields.flags & TABLE_EDIT_PENDING) == 0 || cell == TABLE_NO_CELL) {
        fields.flags &= static_cast<uint8_t>(~TABLE_EDIT_PENDING);
        return false;
    }
    // The mark goes first: a refused value is not offered again by the next write-back.
    fields.flags &= static_cast<uint8_t>(~TABLE_EDIT_PENDING);
    const MathObj editor = Child(table, TABLE_CELL_EDITOR);
    if (editor == nullptr) {
        return false;
    }
    const double v = EditedCellValue(editor, cell);
    switch (cell) {
    case TABLE_START_FIELD:
        if (v == fields.start) {
            return false;
        }
        fields.start = v;
        return true;
    case TABLE_END_FIELD: {
        // With one point there is no interval to stretch: the step stays.
        if (fields.count < 2) {
            return false;
        }
        // A new end keeps the start and the count and changes the step: start 0, 5 points and end
        // 10 give step 2.5.
        const double step = (v - fields.start) / (fields.count - 1);
        if (step == fields.step || !std::isfinite(step)) {
            return false;
        }
        fields.step = step;
        return true;
    }
    case TABLE_POINTS_FIELD: {
        // The test comes before the conversion and before any change, and its negated form catches
        // NaN. A fraction within the range is cut off, so 3.7 gives 3 points.
        if (!(v >= 1 && v <= MAX_TABLE_POINTS)) {
            xThrowError(BadRangeError);
        }
        const auto n = static_cast<int32_t>(v);
        if (n == fields.count) {
            return false;
        }
        TableSetCount(table, n, false);
        return true;
    }
    case TABLE_STEP_FIELD:
        if (v == fields.step) {
            return false;
        }
        fields.step = v;
        return true;
    default:
        break;
    }
    // The selected cell may lie past the values, for instance after the count was reduced; its
    // text is then dropped.
    if (cell < 0 || cell >= fields.count * TableValueWidth(table)) {
        return false;
    }
    TableValues(table)[cell] = v;
    return true;
}

void NumTableLookup(MathObj argument, MathObj table) {
    if (argument == nullptr) {
        MathObj heading = Child(table, TABLE_HEADING);
        // The heading has to be a call with exactly two children, the function and one argument;
        // the argument is child 1.
        if (heading == nullptr || ObjType(heading) != OBJ_APPLY || SubObjCount(heading) != 2) {
            ThrowErrorObj(TabulatedByWhatVarError, table);
        }
        argument = GetSubObj(heading, 1);
    }
    Calc(argument);
    if (!TopIsScalar()) {
        ThrowErrorObj(WrongNoArgsError,
                      ParentOf(argument) != nullptr ? ParentOf(argument) : argument);
    }
    // The table is read after the argument has been evaluated, so no pointer into its block is
    // held while Calc runs.
    const double x = PopReal();
    const TableValue v = TableValueAt(table, x);
    if (IsComplexTable(table)) {
        PushComplex(v.re, v.im);
    } else {
        PushReal(v.re);
    }
}

} // namespace qv
