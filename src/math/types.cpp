/*
 * Answers questions about an object from its type character, and builds the operator nodes. The
 * one list of types is expanded at compile time into lookup tables for class bits, flags and
 * precedence; many predicates test a bit from them, and others test membership in a small constant
 * set. Precedence alone depends on run-time state, the switch set by SelectPrecedenceTable.
 * Ordinary nodes go through NewNaryObj, which bounds the child count, and their children are then
 * put in slot by slot. Matrices, limits and derivative operators allocate their own blocks,
 * because they keep extra words after their children.
 */
#include "math/types.h"

#include <initializer_list>

#include "base/assert_log.h"
#include "base/error_stack.h"
#include "math/numbers.h"
#include "math/symbols.h"
#include "math/type_table.h"

namespace qv {
namespace {

// The highest value a byte can hold, so a character without a precedence of its own compares above
// every real one.
constexpr uint8_t NO_PRECEDENCE = 255;

struct TypeInfo {
    char type = OBJ_NO_TYPE;
    uint8_t classBits = 0;
    uint8_t flags = 0;
    uint8_t precedence = NO_PRECEDENCE;
};

constexpr uint8_t EXPR = CLASS_EXPRESSION;
constexpr uint8_t ROW = CLASS_ROW;
constexpr uint8_t TERMS = FLAG_TERM_LIST;
// Includes the term-list bit, so a type given these flags answers true to IsTermListType as well.
constexpr uint8_t REL = FLAG_RELATION | FLAG_TERM_LIST;
constexpr uint8_t PIC_ROW = FLAG_TERM_LIST | FLAG_ROW_PICTURE;
// Vector products bind more tightly in notebooks of the older stored form.
constexpr uint8_t OLDER_VECTOR_PRODUCT_PRECEDENCE = 72;

// Every object type: its class bits, flags and (current) precedence.
#define QV_OBJ_TYPE_INFO(name, character, classBits, flags, precedence)                            \
    TypeInfo{name, classBits, flags, precedence},
// The order of the entries does not matter, but each character should occur once: MakeTypeTables
// applies them in turn, and a later entry for the same character would replace the earlier one.
constexpr std::array TYPE_INFO{QV_OBJ_TYPES(QV_OBJ_TYPE_INFO)};
#undef QV_OBJ_TYPE_INFO

// The defaults are what a character that is no type gets: no class, no flags and precedence 255,
// so the bit predicates all answer false for it.
struct TypeTables {
    TypeTable<uint8_t> classBits{0};
    TypeTable<uint8_t> flags{0};
    TypeTable<bool> isType{false};
    TypeTable<uint8_t> currentPrecedence{NO_PRECEDENCE};
    TypeTable<uint8_t> olderPrecedence{NO_PRECEDENCE};
};

// Each entry is written through a set of one type. TypeSet drops characters outside the type
// range, so such an entry would leave the tables at their defaults.
constexpr TypeTables MakeTypeTables() {
    TypeTables tables;
    for (const TypeInfo& info : TYPE_INFO) {
        const TypeSet type{info.type};
        tables.classBits.set(type, info.classBits);
        tables.flags.set(type, info.flags);
        tables.isType.set(type, true);
        tables.currentPrecedence.set(type, info.precedence);
        tables.olderPrecedence.set(type, info.precedence);
    }
    // Has to follow the loop, which gives both precedence tables the current values and would
    // otherwise overwrite the 72. Only these two types differ between the tables.
    tables.olderPrecedence.set({OBJ_CROSS, OBJ_DOT}, OLDER_VECTOR_PRODUCT_PRECEDENCE);
    return tables;
}

// Being constexpr, the tables exist before any run-time initialiser, so other static objects may
// ask about types while they are being set up.
constexpr TypeTables TYPE_TABLES = MakeTypeTables();

// Shared by the whole program and read at each TypePrecedence call. It keeps its last value until
// SelectPrecedenceTable is called again.
bool _olderPrecedence = false;

// True when at least one of the bits is set, not necessarily all of them; the callers here each
// pass a single bit.
bool HasClass(MathObj obj, uint8_t bits) {
    return (TypeClassBits(ObjType(obj)) & bits) != 0;
}

bool HasFlag(MathObj obj, uint8_t bits) {
    return (TypeFlagBits(ObjType(obj)) & bits) != 0;
}

bool IsTypeIn(MathObj obj, const TypeSet& types) {
    return types.contains(ObjType(obj));
}

// Built once: a set made at each call cost more than the test it serves, and the reader asks
// these of every object it walks past.
constexpr TypeSet THEORY_TYPES{OBJ_GRAPH_2D, OBJ_GRAPH_3D, OBJ_SUB_THEORY, OBJ_NOTEBOOK_ROOT};
constexpr TypeSet GRAPH_TYPES{OBJ_GRAPH_2D, OBJ_GRAPH_3D};
constexpr TypeSet STATEMENT_TYPES{OBJ_STATEMENT, OBJ_CONCLUSION};
// Graphs appear here too, so one object can satisfy IsGraphObj, IsTheoryObj and HasContingList
// together.
constexpr TypeSet GRAPH_OR_CONCLUSION_TYPES{OBJ_GRAPH_2D, OBJ_GRAPH_3D, OBJ_CONCLUSION};

} // namespace

uint8_t TypeClassBits(char type) noexcept {
    return TYPE_TABLES.classBits[type];
}

uint8_t TypeFlagBits(char type) noexcept {
    return TYPE_TABLES.flags[type];
}

bool IsObjTypeChar(char type) noexcept {
    return TYPE_TABLES.isType[type];
}

// The same character can give different answers before and after a switch: OBJ_DOT gives 72 with
// the older table and its listed value with the current one. Results should not be kept across a
// switch.
uint8_t TypePrecedence(char type) noexcept {
    const auto& table =
        _olderPrecedence ? TYPE_TABLES.olderPrecedence : TYPE_TABLES.currentPrecedence;
    return table[type];
}

// A plain switch, not a counter: nested selections do not add up, and whoever selects the older
// table must select the current one again, also when reading fails.
void SelectPrecedenceTable(bool older) noexcept {
    _olderPrecedence = older;
}

bool IsRowObj(MathObj obj) {
    return HasClass(obj, CLASS_ROW);
}

// The null test must come first, since IsTypeIn reads the object's type at once.
bool IsTheoryObj(MathObj obj) {
    return obj != nullptr && IsTypeIn(obj, THEORY_TYPES);
}

bool IsGraphObj(MathObj obj) {
    return IsTypeIn(obj, GRAPH_TYPES);
}

bool IsStatementObj(MathObj obj) {
    return IsTypeIn(obj, STATEMENT_TYPES);
}

bool HasContingList(MathObj obj) {
    return IsTypeIn(obj, GRAPH_OR_CONCLUSION_TYPES);
}

bool IsUnaryTypeChar(char type) noexcept {
    return (TypeClassBits(type) & CLASS_UNARY) != 0;
}

bool IsUnaryType(MathObj obj) {
    return HasClass(obj, CLASS_UNARY);
}

bool IsBinaryType(MathObj obj) {
    return HasClass(obj, CLASS_BINARY);
}

bool IsNaryType(MathObj obj) {
    return HasClass(obj, CLASS_NARY);
}

bool IsLeafType(MathObj obj) {
    return HasClass(obj, CLASS_LEAF);
}

// The relation flag alone is not enough. The type must also be binary, so code that gets true here
// may count on a left and a right side.
bool IsRelationType(MathObj obj) {
    return HasFlag(obj, FLAG_RELATION) && HasClass(obj, CLASS_BINARY);
}

bool IsNumberType(MathObj obj) {
    return HasFlag(obj, FLAG_NUMBER);
}

bool IsNameLikeType(MathObj obj) {
    return HasFlag(obj, FLAG_NAME_LIKE);
}

bool IsTermListType(MathObj obj) {
    return HasFlag(obj, FLAG_TERM_LIST);
}

bool HasRowPicture(MathObj obj) {
    return HasFlag(obj, FLAG_ROW_PICTURE);
}

// Works down recursively: for -(3/4) the negation leads to the quotient, whose two sides are both
// numbers, so the answer is true. An empty slot anywhere on the way gives false, and parentheses
// are not looked through, so a caller that wants that must call Unparen first.
bool IsNumberQuotient(MathObj obj) {
    if (obj == nullptr) {
        return false;
    }
    if (IsNumberType(obj)) {
        return true;
    }
    // The child count is tested before the slot is read, so a malformed negation or quotient falls
    // through to false.
    if (ObjType(obj) == OBJ_NEG && SubObjCount(obj) == 1) {
        return IsNumberQuotient(GetSubObj(obj, 0));
    }
    if (ObjType(obj) == OBJ_QUOTIENT && SubObjCount(obj) == 2) {
        return IsNumberQuotient(GetSubObj(obj, 0)) && IsNumberQuotient(GetSubObj(obj, 1));
    }
    return false;
}

// Removes any number of nested levels, so ((x)) gives x. Nothing is detached: the result still
// belongs to its parenthesis and must not be disposed of separately. A parenthesis without slots
// is returned itself, while one with an empty first slot gives null.
MathObj Unparen(MathObj obj) {
    while (obj != nullptr && ObjType(obj) == OBJ_PAREN && SubObjCount(obj) > 0) {
        obj = GetSubObj(obj, 0);
    }
    return obj;
}

// --- Constructors -------------------------------------------------------------------------

MathObj NewNaryObj(char type, int32_t count) {
    // Tested before anything is allocated, so a refused count leaves no half-made node behind.
    if (count > MAX_NARY_CHILDREN) {
        xThrowError(SummationTooLargeError);
    }
    // A negative count would turn into a huge size in the conversion to size_t below, so it is
    // reported and then treated as 0.
    if (count < 0) {
        QV_CHECK(false, "NewNaryObj count");
        count = 0;
    }
    MathObj obj = NewObj(type, static_cast<size_t>(count) * sizeof(MathObj));
    Blk(obj).count = count;
    return obj;
}

MathObj NewUnaryObj(char type, MathObj child) {
    MathObj obj = NewNaryObj(type, 1);
    if (child != nullptr) {
        SetFirstSubObj(obj, child);
    }
    return obj;
}

// A null child is skipped but its slot remains, so b is in the second slot even when a is null.
MathObj NewBinaryObj(char type, MathObj a, MathObj b) {
    MathObj obj = NewNaryObj(type, 2);
    if (a != nullptr) {
        SetFirstSubObj(obj, a);
    }
    if (b != nullptr) {
        SetSecondSubObj(obj, b);
    }
    return obj;
}

MathObj NewAbsObj(MathObj x) {
    return NewUnaryObj(OBJ_ABS, x);
}

MathObj NewSqrtObj(MathObj x) {
    return NewUnaryObj(OBJ_SQRT, x);
}

MathObj NewNegObj(MathObj x) {
    return NewUnaryObj(OBJ_NEG, x);
}

MathObj NewRootObj(MathObj x, MathObj n) {
    return NewBinaryObj(OBJ_NTH_ROOT, x, n);
}

MathObj NewEqualObj(MathObj a, MathObj b) {
    return NewBinaryObj(OBJ_EQUAL, a, b);
}

MathObj NewRangeObj(MathObj a, MathObj b) {
    return NewBinaryObj(OBJ_RANGE, a, b);
}

MathObj NewApplyObj(MathObj function, MathObj argument) {
    return NewBinaryObj(OBJ_APPLY, function, argument);
}

MathObj NewSumObj(MathObj a, MathObj b) {
    return NewBinaryObj(OBJ_SUM, a, b);
}

MathObj NewProductObj(MathObj a, MathObj b) {
    return NewBinaryObj(OBJ_PRODUCT, a, b);
}

MathObj NewQuotientObj(MathObj a, MathObj b) {
    return NewBinaryObj(OBJ_QUOTIENT, a, b);
}

MathObj NewSubscriptObj(MathObj a, MathObj b) {
    return NewBinaryObj(OBJ_SUBSCRIPT, a, b);
}

MathObj NewPowerObj(MathObj a, MathObj b) {
    return NewBinaryObj(OBJ_POWER, a, b);
}

// There is no subtraction node here: a - b becomes a sum whose second term is a negation.
MathObj NewDiffObj(MathObj a, MathObj b) {
    return NewSumObj(a, NewNegObj(b));
}

MathObj NewReciprocalObj(MathObj x) {
    return NewQuotientObj(NewOneObj(), x);
}

MathObj NewSquareObj(MathObj x) {
    return NewPowerObj(x, NewTwoObj());
}

MathObj NewCubeRootObj(MathObj x) {
    return NewPowerObj(x, NewQuotientObj(NewOneObj(), NewThreeObj()));
}

// x is ours while the function's symbol is found, which may ask for its name.
MathObj NewFunctionCallObj(int32_t code, MathObj x) {
    OwnedObj argument(x);
    MathObj function = SpecialSymbolObj(code);
    // Ownership passes to the new node only now; had the symbol lookup thrown, `argument` would
    // have disposed of x.
    return NewApplyObj(function, argument.release());
}

namespace {

MathObj NewNary3Obj(char type, MathObj a, MathObj b, MathObj c) {
    MathObj obj = NewNaryObj(type, 3);
    const std::array<MathObj, 3> children{a, b, c};
    for (int32_t i = 0; i < 3; ++i) {
        if (children[static_cast<size_t>(i)] != nullptr) {
            SetSubObj(obj, i, children[static_cast<size_t>(i)]);
        }
    }
    return obj;
}

// The object must already have at least as many slots as there are children.
void FillSlots(MathObj obj, std::initializer_list<MathObj> children) {
    int32_t i = 0;
    for (MathObj child : children) {
        if (child != nullptr) {
            SetSubObj(obj, i, child);
        }
        // Advances for a null child too, so the later ones keep their places: {a, null, c} fills
        // slots 0 and 2.
        ++i;
    }
}

} // namespace

MathObj NewSum3Obj(MathObj a, MathObj b, MathObj c) {
    return NewNary3Obj(OBJ_SUM, a, b, c);
}

MathObj NewProduct3Obj(MathObj a, MathObj b, MathObj c) {
    return NewNary3Obj(OBJ_PRODUCT, a, b, c);
}

MathObj NewBlankRowObj() {
    return NewObj(OBJ_PAGE_BREAK, 0);
}

// --- Matrices -----------------------------------------------------------------------------

namespace {

constexpr int DIM_SHIFT = 16;

// Gives a reference into the object's block, so it should be used at once and not kept while other
// objects are made.
int32_t& MatrixDimWord(MathObj obj) {
    return *ObjPayload<int32_t>(obj);
}

} // namespace

MathObj NewMatrixObj(int32_t rows, int32_t columns) {
    // The product is taken in 64 bits because two dimensions within the limit can overflow 32:
    // 65535 x 65535 is 4294836225. A 200 x 160 matrix has exactly 32000 elements and passes; 200 x
    // 161 is refused.
    const bool inRange = rows >= 0 && columns >= 0 && rows <= MAX_MATRIX_DIM &&
                         columns <= MAX_MATRIX_DIM && int64_t{rows} * columns <= MAX_NARY_CHILDREN;
    if (!inRange) {
        xThrowError(SummationTooLargeError);
    }
    const int32_t count = rows * columns;
    MathObj obj =
        NewObj(OBJ_MATRIX, static_cast<size_t>(count) * sizeof(MathObj) + sizeof(int32_t));
    // The count must be set before SetMatrixDims, which checks rows x columns against it.
    Blk(obj).count = count;
    SetMatrixDims(obj, MatrixDims{rows, columns});
    return obj;
}

MatrixDims GetMatrixDims(MathObj obj) {
    if (obj == nullptr || ObjType(obj) != OBJ_MATRIX) {
        return MatrixDims{1, 0};
    }
    // Read as unsigned so that the shift brings in zeros: a row count of 32768 or more sets the
    // top bit and would otherwise come back negative.
    const auto word = static_cast<uint32_t>(MatrixDimWord(obj));
    return MatrixDims{static_cast<int32_t>(word >> DIM_SHIFT),
                      static_cast<int32_t>(word & MAX_MATRIX_DIM)};
}

void SetMatrixDims(MathObj obj, MatrixDims dims) {
    QV_CHECK(dims.rows * dims.columns == SubObjCount(obj), "SetMatrixDims");
    // A 2 x 3 matrix gives 2 * 65536 + 3 = 131075. Both dimensions must fit in 16 bits, or the
    // columns would run into the rows.
    MatrixDimWord(obj) = static_cast<int32_t>((static_cast<uint32_t>(dims.rows) << DIM_SHIFT) |
                                              static_cast<uint32_t>(dims.columns));
}

MathObj NewRowVector2Obj(MathObj a, MathObj b) {
    MathObj m = NewMatrixObj(1, 2);
    FillSlots(m, {a, b});
    return m;
}

MathObj NewRowVector3Obj(MathObj a, MathObj b, MathObj c) {
    MathObj m = NewMatrixObj(1, 3);
    FillSlots(m, {a, b, c});
    return m;
}

// Each matrix row is one case, the value in column 0 and its condition in column 1. The matrix is
// the only child of the piecewise node.
MathObj NewPiecewise2Obj(MathObj value1, MathObj condition1, MathObj value2, MathObj condition2) {
    MathObj m = NewMatrixObj(2, 2);
    FillSlots(m, {value1, condition1, value2, condition2});
    return NewUnaryObj(OBJ_PIECEWISE, m);
}

MathObj NewPiecewise3Obj(MathObj value1, MathObj condition1, MathObj value2, MathObj condition2,
                         MathObj value3, MathObj condition3) {
    MathObj m = NewMatrixObj(3, 2);
    FillSlots(m, {value1, condition1, value2, condition2, value3, condition3});
    return NewUnaryObj(OBJ_PIECEWISE, m);
}

// --- Limits and derivative operators -------------------------------------------------------

MathObj NewLimitObj(MathObj variable, MathObj point, MathObj expr, char direction) {
    // The extra word is part of the allocated size but not of the child count, so walks over the
    // children do not meet it.
    MathObj obj = NewObj(OBJ_LIMIT, 3 * sizeof(MathObj) + sizeof(int32_t));
    Blk(obj).count = 3;
    *ObjPayload<int32_t>(obj) = static_cast<unsigned char>(direction);
    FillSlots(obj, {variable, point, expr});
    return obj;
}

char LimitDirection(MathObj obj) {
    return static_cast<char>(*ObjPayload<int32_t>(obj));
}

MathObj NewDerivOpObj(MathObj variable, char kind) {
    MathObj obj = NewObj(OBJ_DERIV_OP, sizeof(MathObj) + 2 * sizeof(int32_t));
    Blk(obj).count = 1;
    // The kind goes in the second word; the first is left as NewObj made it.
    ObjPayload<int32_t>(obj)[1] = static_cast<unsigned char>(kind);
    FillSlots(obj, {variable});
    return obj;
}

char DerivOpKind(MathObj obj) {
    // An operator can have the same type and child count without the two words, so the block's
    // real size is compared with the size needed before the second word is read.
    const size_t needed = ObjBlockSize(static_cast<size_t>(SubObjCount(obj)), 2 * sizeof(int32_t));
    if (static_cast<size_t>(GetObjHandleSize(obj)) < needed) {
        return 0;
    }
    return static_cast<char>(ObjPayload<int32_t>(obj)[1]);
}

} // namespace qv
