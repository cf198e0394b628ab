#pragma once

// Object types: what each type character means, the class and flag tables and the
// predicates over them, operator precedence, and the constructors of operator nodes.

#include <array>
#include <cstddef>
#include <cstdint>

#include "math/forward.h"
#include "math/store.h"

namespace qv {

// TypeClassTable bits.
constexpr uint8_t CLASS_ROW = 0x01;
constexpr uint8_t CLASS_THEORY = 0x02;
constexpr uint8_t CLASS_EXPRESSION = 0x04;
constexpr uint8_t CLASS_LEAF = 0x08;
constexpr uint8_t CLASS_UNARY = 0x10;
constexpr uint8_t CLASS_BINARY = 0x20;
constexpr uint8_t CLASS_TERNARY = 0x40;
constexpr uint8_t CLASS_NARY = 0x80;

// TypeFlagTable bits.
constexpr uint8_t FLAG_NUMBER = 0x01;
constexpr uint8_t FLAG_RELATION = 0x02;
constexpr uint8_t FLAG_NAME_LIKE = 0x08;
constexpr uint8_t FLAG_TERM_LIST = 0x10;
constexpr uint8_t FLAG_ROW_PICTURE = 0x40;

// The class and flag byte of a type character (0 for characters that are no type).
[[nodiscard]] uint8_t TypeClassBits(char type) noexcept;
[[nodiscard]] uint8_t TypeFlagBits(char type) noexcept;
// True for the characters that name an object type.
[[nodiscard]] bool IsObjTypeChar(char type) noexcept;

// Precedence used to place parentheses; 255 for characters without one.
[[nodiscard]] uint8_t TypePrecedence(char type) noexcept;
// Selects the older table (vector products bind at 72) while old files are read.
void SelectPrecedenceTable(bool older) noexcept;

// Type predicates. None accepts null except IsTheoryObj.
[[nodiscard]] bool IsRowObj(MathObj obj);
// Inline: layout and parenthesising ask it for every node they visit.
[[nodiscard]] inline bool IsRowType(char type) {
    return (TypeClassBits(type) & CLASS_ROW) != 0;
}
[[nodiscard]] bool IsTheoryObj(MathObj obj);
[[nodiscard]] bool IsGraphObj(MathObj obj);
[[nodiscard]] bool IsStatementObj(MathObj obj);
[[nodiscard]] bool HasContingList(MathObj obj);
[[nodiscard]] bool IsUnaryTypeChar(char type) noexcept;
[[nodiscard]] bool IsUnaryType(MathObj obj);
[[nodiscard]] bool IsBinaryType(MathObj obj);
[[nodiscard]] bool IsNaryType(MathObj obj);
[[nodiscard]] bool IsLeafType(MathObj obj);
[[nodiscard]] bool IsRelationType(MathObj obj);
[[nodiscard]] bool IsNumberType(MathObj obj);
[[nodiscard]] bool IsNameLikeType(MathObj obj);
[[nodiscard]] bool IsTermListType(MathObj obj);
[[nodiscard]] bool HasRowPicture(MathObj obj);
// A number, a negated number, or a quotient of such (recursively).
[[nodiscard]] bool IsNumberQuotient(MathObj obj);
// The object inside any parentheses around obj; null stays null.
[[nodiscard]] MathObj Unparen(MathObj obj);

// A node count above this is refused with 66168.
constexpr int32_t MAX_NARY_CHILDREN = 32000;

// Node constructors. Null children leave their slot empty; children become owned.
[[nodiscard]] MathObj NewUnaryObj(char type, MathObj child);
[[nodiscard]] MathObj NewBinaryObj(char type, MathObj a, MathObj b);
// `count` empty slots; throws 66168 above MAX_NARY_CHILDREN.
[[nodiscard]] MathObj NewNaryObj(char type, int32_t count);
[[nodiscard]] MathObj NewAbsObj(MathObj x);
[[nodiscard]] MathObj NewSqrtObj(MathObj x);
[[nodiscard]] MathObj NewNegObj(MathObj x);
[[nodiscard]] MathObj NewRootObj(MathObj x, MathObj n);
[[nodiscard]] MathObj NewEqualObj(MathObj a, MathObj b);
[[nodiscard]] MathObj NewRangeObj(MathObj a, MathObj b);
[[nodiscard]] MathObj NewApplyObj(MathObj function, MathObj argument);
[[nodiscard]] MathObj NewSumObj(MathObj a, MathObj b);
[[nodiscard]] MathObj NewProductObj(MathObj a, MathObj b);
[[nodiscard]] MathObj NewQuotientObj(MathObj a, MathObj b);
[[nodiscard]] MathObj NewSubscriptObj(MathObj a, MathObj b);
[[nodiscard]] MathObj NewPowerObj(MathObj a, MathObj b);
// a + (-b)
[[nodiscard]] MathObj NewDiffObj(MathObj a, MathObj b);
// 1 / x
[[nodiscard]] MathObj NewReciprocalObj(MathObj x);
// x ^ 2
[[nodiscard]] MathObj NewSquareObj(MathObj x);
// x ^ (1 / 3)
[[nodiscard]] MathObj NewCubeRootObj(MathObj x);
// The built-in function of `code` applied to x.
[[nodiscard]] MathObj NewFunctionCallObj(int32_t code, MathObj x);
[[nodiscard]] MathObj NewSum3Obj(MathObj a, MathObj b, MathObj c);
[[nodiscard]] MathObj NewProduct3Obj(MathObj a, MathObj b, MathObj c);
[[nodiscard]] MathObj NewBlankRowObj();

// A matrix keeps its dimensions in one word after its elements: rows in the high 16 bits,
// columns in the low 16 bits. Elements are in row order.
struct MatrixDims {
    int32_t rows = 1;
    int32_t columns = 0;
};
// The most rows or columns a dimension word can hold.
constexpr int32_t MAX_MATRIX_DIM = 0xFFFF;
// rows x columns empty element slots; throws 66168 when the element count is too large.
[[nodiscard]] MathObj NewMatrixObj(int32_t rows, int32_t columns);
// For a matrix its dimensions; for anything else 1 row and 0 columns.
[[nodiscard]] MatrixDims GetMatrixDims(MathObj obj);
// Rewrites the dimension word (the elements must already number rows x columns).
void SetMatrixDims(MathObj obj, MatrixDims dims);
[[nodiscard]] MathObj NewRowVector2Obj(MathObj a, MathObj b);
[[nodiscard]] MathObj NewRowVector3Obj(MathObj a, MathObj b, MathObj c);
[[nodiscard]] MathObj NewPiecewise2Obj(MathObj value1, MathObj condition1, MathObj value2,
                                       MathObj condition2);
[[nodiscard]] MathObj NewPiecewise3Obj(MathObj value1, MathObj condition1, MathObj value2,
                                       MathObj condition2, MathObj value3, MathObj condition3);

// A limit keeps its approach direction (' ', '+' or '-') in one word after its children.
[[nodiscard]] MathObj NewLimitObj(MathObj variable, MathObj point, MathObj expr, char direction);
[[nodiscard]] char LimitDirection(MathObj obj);

// A derivative operator made by the keyboard template keeps two words after its child: an
// empty one and its kind character ('d' written "Derivative", 'u', 'v', 'p' ...).
constexpr char DERIV_KIND_DERIVATIVE = 'd';
constexpr char DERIV_KIND_D_OVER_DX = 'u';
constexpr char DERIV_KIND_P_OVER_PX = 'v';
[[nodiscard]] MathObj NewDerivOpObj(MathObj variable, char kind);
// The kind character, or 0 for an operator built without the template words.
[[nodiscard]] char DerivOpKind(MathObj obj);

} // namespace qv
