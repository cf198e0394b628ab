/*
 * Copies out the part of an expression that a selection position names, and puts another object in
 * its place. Extraction answers new objects, while replacement edits obj, wraps it in a product or
 * disposes of it, so a caller must go on with the returned pointer. Whole and insertion codes are
 * sorted out before a position is unpacked, because they are negative numbers and not packed
 * ranges. When a manipulation takes a range of a product, its operator factors must first pass a
 * commutation test that recurses through nested factors.
 */
#include "math/selected_part.h"

#include <algorithm>
#include <cstring>

#include "base/error_stack.h"
#include "math/decl_index.h"
#include "math/declarations.h"
#include "math/matrix_block.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/types.h"
#include "math/value_class.h"

namespace qv {
namespace {

bool IsNumberLeafType(char type) {
    return type == OBJ_INT || type == OBJ_NUM_TEXT || type == OBJ_REAL;
}

bool IsNonCommutingLeafType(char type) {
    return type == OBJ_NAME || type == OBJ_PLACEHOLDER || type == OBJ_PATTERN;
}

// Declared ahead because this test and the child walk below call each other.
bool VariableCommutes(MathObj v, MathObj b);

// One failing child refuses the whole of b. Null children are skipped, and an object without
// children passes because nothing speaks against it.
bool AllChildrenCommuteWithVariable(MathObj v, MathObj b) {
    for (int32_t i = FirstSubObjIndex(b); i < SubObjCount(b); ++i) {
        MathObj child = GetSubObj(b, i);
        if (child != nullptr && !VariableCommutes(v, child)) {
            return false;
        }
    }
    return true;
}

// The variable rule of factor commutation, for variable v and factor b.
bool VariableCommutes(MathObj v, MathObj b) {
    if (IsDifferentialD(b)) {
        return true;
    }
    if (IsVarObj(b)) {
        return ObjsCommute(v, b);
    }
    const char type = ObjType(b);
    if (IsNonCommutingLeafType(type)) {
        return false;
    }
    if (IsNumberLeafType(type) || type == OBJ_DERIV_OP || type == OBJ_SUMMATION) {
        return true;
    }
    return AllChildrenCommuteWithVariable(v, b);
}

// Checks that no selected factor of class 4 must pass a later factor it does not commute
// with; the check is void when the range reaches the last factor.
void CheckFactorsCommute(MathObj product, int32_t start, int32_t end) {
    const int32_t count = SubObjCount(product);
    const int32_t stop = std::min(end, count);
    if (stop >= count) {
        return;
    }
    // In a product A B C, the range [0, 1) tests A against B and C, while [1, 3) has already
    // returned above. Factors before the range are not tested.
    for (int32_t i = start; i < stop; ++i) {
        MathObj factor = GetSubObj(product, i);
        if (GetClass(factor) != CLASS_OPERATOR) {
            continue;
        }
        for (int32_t j = stop; j < count; ++j) {
            if (!FactorsCommute(factor, GetSubObj(product, j))) {
                xThrowError(BadSelectionDLinearError);
            }
        }
    }
}

MathObj ExtractTermRange(MathObj obj, SelPos position, bool forManipulation) {
    const int32_t count = SubObjCount(obj);
    SelRec entry{obj, position};
    const int32_t start = entry.start(count);
    const int32_t end = entry.end(count);
    if (forManipulation && ObjType(obj) == OBJ_PRODUCT) {
        CheckFactorsCommute(obj, start, end);
    }
    return DupSubObjRange(obj, start, end);
}

// All conversion and cutting happens on the copy, so obj keeps its type and text. A manipulation
// gets the whole leaf even when only some characters are selected.
MathObj ExtractLeaf(MathObj obj, SelPos position, bool forManipulation) {
    MathObj copy = DupObj(obj);
    switch (ObjType(obj)) {
    case OBJ_INT:
        if (forManipulation) {
            return copy;
        }
        // The position counts characters, so the integer has to become text before it can be cut.
        IntToNumText(copy);
        return CutTextRange(copy, position);
    case OBJ_REAL: {
        // The conversion gets the address of this copy of the position, so the cut must use
        // `moved` and not the original.
        SelPos moved = position;
        RealToNumText(copy, &moved);
        return forManipulation ? copy : CutTextRange(copy, moved);
    }
    case OBJ_VAR: {
        if (forManipulation) {
            return copy;
        }
        VarToName(copy);
        MathObj rest = CutTextRange(copy, position);
        // The shortened name may be a different one, so it is bound again; an empty cut has left
        // nothing to bind.
        if (rest != nullptr) {
            (void)BindName(rest);
        }
        return rest;
    }
    default:
        return forManipulation ? copy : CutTextRange(copy, position);
    }
}

} // namespace

MathObj CutTextRange(MathObj obj, SelPos position) {
    char* text = ObjPayload<char>(obj);
    // The bound keeps the length below NUM_TEXT_SIZE, so the terminator written below stays inside
    // the text. With "abcd" and position 0x00010003, start is 1 and end is 3, which leaves "bc".
    const auto length = static_cast<int32_t>(strnlen(text, NUM_TEXT_SIZE - 1));
    const int32_t start = std::min(position >> SEL_RANGE_SHIFT, length);
    const int32_t end = std::min(position & SEL_TEXT_END_MASK, length);
    if (start < 0 || end <= start) {
        DisposeObj(obj);
        return nullptr;
    }
    // Source and destination lie in the same buffer and may overlap, which memcpy does not allow.
    std::memmove(text, text + start, static_cast<size_t>(end - start));
    text[end - start] = '\0';
    NoteNameWritten(obj);
    return obj;
}

MathObj ExtractSelPart(MathObj obj, SelPos position, bool forManipulation) {
    if (IsWholeSel(position)) {
        return DupObj(obj);
    }
    if (IsInsertionSel(position)) {
        return nullptr;
    }
    switch (ObjType(obj)) {
    case OBJ_SUM:
    case OBJ_PRODUCT:
        return ExtractTermRange(obj, position, forManipulation);
    case OBJ_NAME:
    case OBJ_NUM_TEXT:
    case OBJ_INT:
    case OBJ_REAL:
    case OBJ_VAR:
        return ExtractLeaf(obj, position, forManipulation);
    case OBJ_MATRIX:
        return SubMatrix(obj, position);
    default:
        return DupObj(obj);
    }
}

MathObj ReplaceSelPart(MathObj obj, SelPos position, MathObj part) {
    if (position == SEL_BEFORE) {
        return NewProductObj(part, obj);
    }
    if (position == SEL_AFTER) {
        return NewProductObj(obj, part);
    }
    const char type = ObjType(obj);
    if (!IsWholeSel(position) && type == OBJ_MATRIX) {
        const SelBlock block = UnpackSelBlock(obj, position);
        const MatrixDims dims = GetMatrixDims(obj);
        // A position kept from a larger matrix, or read from a file, may reach past the
        // edges: rows or columns are only ever opened inside or at the edge.
        const int32_t left = std::clamp(block.colStart, 0, dims.columns);
        // Using `left` as the lower bound keeps the range from running backwards. In a matrix of 3
        // columns, a block from 1 to 5 becomes 1 to 3.
        const int32_t right = std::clamp(block.colEnd, left, dims.columns);
        const int32_t top = std::clamp(block.rowStart, 0, dims.rows);
        const int32_t bottom = std::clamp(block.rowEnd, top, dims.rows);
        // Judged after clamping, so a block that reaches past every edge counts as the whole
        // matrix and falls through to the replacement at the end.
        const bool whole = left == 0 && top == 0 && right == dims.columns && bottom == dims.rows;
        if (!whole) {
            MatrixRange range{left, top, right, bottom};
            PasteIntoMatrix(obj, range, part);
            return obj;
        }
    }
    if (!IsWholeSel(position) && (type == OBJ_SUM || type == OBJ_PRODUCT)) {
        const int32_t count = SubObjCount(obj);
        SelRec entry{obj, position};
        const int32_t start = std::clamp(entry.start(count), 0, count);
        const int32_t end = std::clamp(entry.end(count), start, count);
        // At least one child lies outside the range here, so the sum or product is never emptied.
        // With 4 children and the range [1, 3), children 1 and 2 go and `part` becomes child 1; a
        // null part only deletes.
        if (start != 0 || end != count) {
            DeleteSubObjs(obj, start, end);
            if (part != nullptr) {
                InsertSubObj(obj, start, part);
            }
            return obj;
        }
    }
    // Whole selections, ranges that cover everything, and types other than matrix, sum and product
    // end here: obj is given up entirely, and the answer is null if `part` is.
    DisposeObj(obj);
    return part;
}

// The type of `a` picks the rule; `b` is only looked at once a variable has been found in `a`, so
// a number passes whatever `b` is.
bool FactorsCommute(MathObj a, MathObj b) {
    if (IsVarObj(a)) {
        return VariableCommutes(a, b);
    }
    const char type = ObjType(a);
    const int32_t count = SubObjCount(a);
    if (type == OBJ_PRODUCT || type == OBJ_CROSS || type == OBJ_DOT) {
        // The last factor stands for the whole product.
        MathObj last = count > 0 ? GetSubObj(a, count - 1) : nullptr;
        return last != nullptr && FactorsCommute(last, b);
    }
    if (IsNumberLeafType(type)) {
        return true;
    }
    if (type == OBJ_DERIV_OP || type == OBJ_SUMMATION) {
        // The operator is judged by its first child, its variable; without one the answer is no.
        MathObj variable = count > 0 ? GetSubObj(a, 0) : nullptr;
        return variable != nullptr && IsVarObj(variable) && VariableCommutes(variable, b);
    }
    if (IsNonCommutingLeafType(type) || count == 0) {
        return false;
    }
    for (int32_t i = FirstSubObjIndex(a); i < count; ++i) {
        MathObj child = GetSubObj(a, i);
        // Only children of the operator class can refuse; the others are passed over without a
        // test.
        if (child != nullptr && GetClass(child) == CLASS_OPERATOR && !FactorsCommute(child, b)) {
            return false;
        }
    }
    return true;
}

} // namespace qv
