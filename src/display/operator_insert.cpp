/*
 * Turns a typed operator key into an edit of the expression tree around the selection.
 * SelRec::insertOperator stores the operator in _opChar and _opAltForm, works out on which side of
 * the selection it was typed, and passes on to the binary or unary insertion. An operator typed at
 * an edge climbs the tree by precedence in wrapOperator; the edit itself is made by InsertOperand,
 * which extends an existing sum, product, list or matrix where it can, or else by WrapChild. The
 * helpers read the operator from the two globals, so SetOperator has to run before them. Two
 * further methods handle a second key typed into an empty operand and the step out of a finished
 * term.
 */
#include "display/operator_insert.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "base/assert_log.h"
#include "base/error_stack.h"
#include "display/needs_parens.h"
#include "display/replace.h"
#include "math/apply.h"
#include "math/declarations.h"
#include "math/function_forms.h"
#include "math/matrix.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/type_table.h"
#include "math/types.h"
#include "notebook/edit_modes.h"
#include "notebook/notebook.h"

namespace qv {

// The operator being inserted. It is shared state, not a parameter: NewOperatorObj, WrapChild,
// InsertOperand and wrapOperator all read it.
char _opChar = OBJ_SUM;
// Selects the second form of _opChar: a sum whose new term is negated, an integral with three
// slots instead of one, or a matrix that grows by rows instead of columns.
bool _opAltForm = false;

namespace {

// Keys that stand for another operator; a key without a pair is its own operator.
constexpr std::array<std::pair<uint8_t, char>, 22> KEY_OPERATORS{{
    {0xB2, OBJ_LESS_EQUAL}, {0xAD, OBJ_NOT_EQUAL}, {0xB3, OBJ_GREATER_EQUAL},
    {0xA4, OBJ_DERIV_OP},   {'\\', OBJ_SQRT},      {'{', OBJ_PAREN},
    {'[', OBJ_PAREN},       {'@', OBJ_SUMMATION},  {'#', OBJ_INDEX_PRODUCT},
    {'$', OBJ_INTEGRAL},    {0xA2, OBJ_INTEGRAL},  {'.', OBJ_RANGE},
    {';', OBJ_MATRIX},      {',', OBJ_MATRIX},     {0xA5, OBJ_DOT},
    {0xA6, OBJ_CROSS},      {0xA3, OBJ_CONJUGATE}, {0xD2, OBJ_EVAL_BAR},
    {0xD3, OBJ_PIECEWISE},  {'-', OBJ_SUM},        {0xD0, OBJ_NEG},
    {0xD1, OBJ_SUM},
}};

// An operator typed at the edge of one of these stays inside it.
constexpr TypeSet BOX_TYPES{OBJ_POWER,     OBJ_SUBSCRIPT,     OBJ_QUOTIENT,  OBJ_FACTORIAL,
                            OBJ_SQRT,      OBJ_NTH_ROOT,      OBJ_CONJUGATE, OBJ_INTEGRAL,
                            OBJ_SUMMATION, OBJ_INDEX_PRODUCT, OBJ_DERIV_OP,  OBJ_ABS,
                            OBJ_MATRIX,    OBJ_EVAL_BAR};

constexpr int32_t HYPHEN_SUBTRACTS = 0x01;
// The keys of the second forms: a plus that subtracts and a definite integral.
constexpr int32_t KEY_PLUS_SIGN = 0xD1;
constexpr int32_t KEY_DEFINITE_INTEGRAL = 0xA2;

// Types that a further operator of the same kind extends in place, and in which a position counts
// children.
bool IsNaryTypeChar(char type) {
    return type == OBJ_SUM || type == OBJ_PRODUCT || type == OBJ_LIST;
}

// Types in which a position counts characters.
bool IsTextType(char type) {
    return type == OBJ_NAME || type == OBJ_NUM_TEXT || type == OBJ_PATTERN || type == OBJ_VAR;
}

// A variable's text is its declaration's name. Without a declaration the length is 0, and
// RangeSide then answers 1 for any range in it.
int32_t TextLength(MathObj obj) {
    if (ObjType(obj) == OBJ_VAR) {
        MathObj decl = getvardef(obj);
        return decl != nullptr ? static_cast<int32_t>(DeclName(decl).size()) : 0;
    }
    return static_cast<int32_t>(strnlen(ObjPayload<char>(obj), MAX_NUM_TEXT_LENGTH));
}

// The side of a range over `count` units (characters or children).
int32_t RangeSide(SelPos pos, int32_t count) {
    // The start is packed above the end in one number. With 3 units, 3..3 gives 1 (after), 0..0
    // gives -1 (before), and both a caret at 1..1 and a range 0..2 give 0.
    const int32_t start = pos >> SEL_RANGE_SHIFT;
    const int32_t end = pos & SEL_RANGE_END_MASK;
    if (start >= count) {
        return 1;
    }
    return end > 0 ? 0 : -1;
}

bool IsEdgePosition(SelPos pos) {
    return pos == SEL_AFTER || pos == SEL_BEFORE || pos == SEL_WHOLE_2;
}

// The slots are filled by the caller. There is at least one, so that a wrapped term has somewhere
// to go.
MathObj NewOperatorObj() {
    switch (_opChar) {
    case OBJ_INTEGRAL:
        return NewNaryObj(OBJ_INTEGRAL, _opAltForm ? 3 : 1);
    case OBJ_MATRIX:
        return _opAltForm ? NewMatrixObj(2, 1) : NewMatrixObj(1, 2);
    case OBJ_SUM:
        return NewNaryObj(OBJ_SUM, 2);
    default:
        return NewNaryObj(_opChar, std::max(1, NNEwSubObjs(_opChar)));
    }
}

// The negation `-(obj)` replaced by obj, or obj's negation parent replaced by obj.
bool RemoveNegation(MathObj obj) {
    // Two cases: obj is itself a negation and gives way to its operand, or obj is the operand and
    // replaces the negation above it. Each notes the undo before detaching anything, and detaches
    // the surviving term before the negation is replaced, so that it does not go with it. False
    // means that nothing was changed.
    MathObj parent = ParentOf(obj);
    if (IsNegation(obj)) {
        MathObj child = GetSubObj(obj, 0);
        UndoNoteReplace(obj);
        OwnedObj owned(DetachSubObj(obj, 0));
        ReplaceInParent(obj, owned.release());
        FinishReplace(child);
        ReselectObj(child, SEL_WHOLE);
        return true;
    }
    if (parent != nullptr && ObjType(parent) == OBJ_NEG && ParentOf(parent) != nullptr) {
        UndoNoteReplace(parent);
        OwnedObj owned(DetachFromParent(obj));
        ReplaceInParent(parent, owned.release());
        FinishReplace(obj);
        ReselectObj(obj, SEL_WHOLE);
        return true;
    }
    return false;
}

// The unary operator around the whole of obj, obj selected again.
void WrapWhole(MathObj obj) {
    // WrapChild works on a slot of the parent, so an object without a parent cannot be wrapped.
    MathObj parent = ParentOf(obj);
    if (parent == nullptr) {
        xThrowError(oBadEncodingError);
    }
    (void)WrapChild(parent, IndexInParent(obj), nullptr, true);
    ReselectObj(obj, SEL_WHOLE);
}

// Children [start, end) of an n-ary object become one child of the same type; answers it.
MathObj GroupRange(MathObj obj, int32_t start, int32_t end) {
    // In a+b+c+d the range 1..3 gives a+(b+c)+d. The range is copied and the originals are
    // deleted, so callers must go on with the returned group and not with pointers to the old
    // children.
    UndoNoteReplace(obj);
    OwnedObj group(DupSubObjRange(obj, start, end));
    DeleteSubObjs(obj, start, end);
    MathObj grouped = group.get();
    InsertSubObj(obj, start, group.release());
    FinishReplace(obj);
    return grouped;
}

// The new operand is a placeholder. At an edge wrapOperator takes it over and finds the place by
// precedence; otherwise the operator applies to exactly what is selected, and a partial range of
// children is grouped first so that it acts as one operand.
void InsertBinary(const SelRec& entry, int32_t side) {
    MathObj obj = entry.obj;
    MathObj placeholder = NewPlaceholderObj();
    if (side != 0) {
        entry.wrapOperator(placeholder, side > 0, placeholder, SEL_WHOLE);
        return;
    }
    OwnedObj owned(placeholder);
    // When the operator is typed on a placeholder, that one stays selected, so the left operand is
    // filled in first.
    MathObj select = IsPlaceholderObj(obj) ? obj : placeholder;
    if (IsNaryTypeChar(ObjType(obj)) && entry.pos >= 0) {
        const int32_t count = SubObjCount(obj);
        const int32_t start = std::min(entry.start(count), count);
        const int32_t end = std::clamp(entry.end(count), start, count);
        // A caret between children applies the operator to the child before it: a caret at 2 uses
        // child 1.
        if (start == end) {
            InsertOperand(obj, start > 0 ? start - 1 : 0, owned.release(), true, select, SEL_WHOLE);
            return;
        }
        if (start != 0 || end != count) {
            MathObj grouped = GroupRange(obj, start, end);
            InsertOperand(obj, IndexInParent(grouped), owned.release(), true, select, SEL_WHOLE);
            return;
        }
    }
    MathObj parent = ParentOf(obj);
    if (parent == nullptr) {
        xThrowError(oBadEncodingError);
    }
    InsertOperand(parent, IndexInParent(obj), owned.release(), true, select, SEL_WHOLE);
}

// An operator typed on the side where it has no operand gets a placeholder of its own; on the
// other side it wraps the neighbouring term, and on a selection it wraps what is selected.
void InsertUnary(const SelRec& entry, int32_t side) {
    MathObj obj = entry.obj;
    const bool postfix =
        _opChar == OBJ_CONJUGATE || _opChar == OBJ_FACTORIAL || _opChar == OBJ_DERIV_OP;
    // OBJ_DERIV_OP counts as both postfix and prefix, so at either edge it starts on a new
    // placeholder instead of taking the term beside it.
    const bool prefix = _opChar != OBJ_CONJUGATE && _opChar != OBJ_FACTORIAL;
    if ((side == -1 && postfix) || (side == 1 && prefix)) {
        MathObj placeholder = NewPlaceholderObj();
        OwnedObj made(NewOperatorObj());
        SetSubObj(made.get(), 0, placeholder);
        ReplaceSelection(made.release(), entry, placeholder, SEL_WHOLE);
        return;
    }
    if (side != 0) {
        entry.wrapOperator(nullptr, side > 0, nullptr, SEL_AFTER);
        return;
    }
    if (IsNaryTypeChar(ObjType(obj)) && entry.pos >= 0) {
        const int32_t count = SubObjCount(obj);
        int32_t start = std::min(entry.start(count), count);
        const int32_t end = std::clamp(entry.end(count), start, count);
        if (start == end && start > 0) {
            // A caret inside the run: the operator goes around the child before it.
            --start;
        }
        if (start != 0 || end != count) {
            MathObj grouped = GroupRange(obj, start, end);
            WrapWhole(grouped);
            return;
        }
    }
    // Negating a term that is already negated removes the negation instead of stacking a second
    // one.
    if (_opChar == OBJ_NEG && RemoveNegation(obj)) {
        return;
    }
    WrapWhole(obj);
}

} // namespace

void SetOperator(char type, bool altForm) {
    _opChar = type;
    _opAltForm = altForm;
}

// Keys are compared as plain integers, so those above 0x7F must arrive as positive values: 0xB2
// matches its entry, but the same byte sign-extended to a negative number would not. Both '-' and
// 0xD1 yield OBJ_SUM; that they subtract is told only by the form flag.
char KeyOperatorChar(int32_t key) {
    for (const auto& [k, op] : KEY_OPERATORS) {
        if (k == key) {
            return op;
        }
    }
    return static_cast<char>(key);
}

// The same precedence that NeedsParens compares, so where an operator lands agrees with where
// parentheses are drawn.
int32_t OperatorRank(char type) {
    return TypePrecedence(type);
}

// With _fortranish set nothing counts as a box, and an operator typed at the edge of a power or
// quotient is placed by precedence alone.
bool IsBoxTemplate(MathObj obj) {
    if (_fortranish || obj == nullptr) {
        return false;
    }
    return BOX_TYPES.contains(ObjType(obj));
}

// Puts a new operator in slot i of parent with the old child as one operand, and answers the
// operator. It owns operand from the start: a null one becomes a placeholder, and one given to an
// operator with a single slot is destroyed. The selection is left to the caller.
MathObj WrapChild(MathObj parent, int32_t i, MathObj operand, bool after) {
    OwnedObj ownedOperand(operand);
    MathObj old = GetSubObj(parent, i);
    if (old != nullptr) {
        UndoNoteReplace(old);
        // Noting may have moved the child: an edit of a conclusion's expression goes to a
        // given copy of the row, and the row keeps an unedited copy.
        parent = ParentOf(old);
        i = IndexInParent(old);
    }
    OwnedObj made(NewOperatorObj());
    Blk(made.get()).flags |= OBJ_CHECK_SIZE;
    const int32_t n = SubObjCount(made.get());
    OwnedObj oldOwned(DetachSubObj(parent, i));
    if (oldOwned == nullptr) {
        oldOwned.reset(NewPlaceholderObj());
    }
    if (n == 1) {
        SetSubObj(made.get(), 0, oldOwned.release());
    } else {
        MathObj term = ownedOperand != nullptr ? ownedOperand.release() : NewPlaceholderObj();
        OwnedObj termOwned(term);
        // Subtraction has no type of its own: a-b is a sum of a and the negation of b.
        if (_opChar == OBJ_SUM && _opAltForm) {
            termOwned.reset(NewNegObj(termOwned.release()));
        }
        // With two slots the old child and the term take 0 and 1, or 1 and 0 when the operator is
        // typed before. With the three of a definite integral they take 0 and 1, or 2 and 1, and
        // the loop below puts a placeholder in the slot left over.
        const int32_t oldSlot = after ? 0 : n - 1;
        const int32_t termSlot = after ? 1 : n - 2;
        SetSubObj(made.get(), oldSlot, oldOwned.release());
        SetSubObj(made.get(), termSlot, termOwned.release());
        for (int32_t k = 0; k < n; ++k) {
            if (GetSubObj(made.get(), k) == nullptr) {
                SetSubObj(made.get(), k, NewPlaceholderObj());
            }
        }
    }
    MathObj result = made.get();
    SetSubObj(parent, i, made.release());
    FinishReplace(result);
    return result;
}

// Adds an operand next to child i in one of three ways: a parent of the same n-ary type gets one
// more child, a matrix gets or moves to a cell, and for anything else child i is wrapped in the
// new operator. It owns operand in each case.
void InsertOperand(MathObj parent, int32_t i, MathObj operand, bool after, MathObj select,
                   SelPos selectPosition) {
    OwnedObj owned(operand);
    const char type = ObjType(parent);
    if (type == _opChar && IsNaryTypeChar(type)) {
        UndoNoteReplace(parent);
        OwnedObj term(owned != nullptr ? owned.release() : NewPlaceholderObj());
        if (_opChar == OBJ_SUM && _opAltForm) {
            term.reset(NewNegObj(term.release()));
        }
        MathObj inserted = term.get();
        // Typing + after a in a+b gives the flat a+□+b, not a nested sum.
        InsertSubObj(parent, std::min(i + (after ? 1 : 0), SubObjCount(parent)), term.release());
        FinishReplace(parent);
        ReselectObj(select != nullptr ? select : inserted, selectPosition);
        return;
    }
    if (type == OBJ_MATRIX && _opChar == OBJ_MATRIX) {
        // A matrix makes its own cells, so the operand is dropped. InsertBinary may pass that same
        // object as select, which is why this branch ignores select and picks a target cell
        // itself.
        owned.reset();
        // Cells are numbered row by row: in a 2 by 3 matrix, cell 4 is row 1, column 1.
        const MatrixDims dims = GetMatrixDims(parent);
        const int32_t row = i / std::max(1, dims.columns);
        const int32_t column = i % std::max(1, dims.columns);
        MathObj target = nullptr;
        if (!_opAltForm) {
            // Only the last column grows the matrix; elsewhere the selection just moves to the
            // next cell. After cell 5 of a 2 by 3 matrix the rows are 4 long, and the new cell of
            // row 1 is 1*4+3 = 7.
            if (column == dims.columns - 1) {
                UndoNoteReplace(parent);
                AddMatrixColumn(parent);
                target = GetSubObj(parent, row * (dims.columns + 1) + dims.columns);
                FinishReplace(parent);
            } else {
                target = GetSubObj(parent, i + 1);
            }
        } else if (row == dims.rows - 1) {
            // The first cell of the added row follows all the old ones: cell 6 for a 2 by 3
            // matrix.
            UndoNoteReplace(parent);
            AddMatrixRow(parent);
            target = GetSubObj(parent, dims.rows * dims.columns);
            FinishReplace(parent);
        } else {
            target = GetSubObj(parent, (row + 1) * dims.columns);
        }
        ReselectObj(target, SEL_WHOLE);
        return;
    }
    MathObj made = WrapChild(parent, i, owned.release(), after);
    ReselectObj(select != nullptr ? select : made, selectPosition);
}

// Answers -1 when the operator is typed before obj, 1 when after it, and 0 when it applies to a
// selection or falls inside. The named positions are tested first, because only a non-negative
// position can be unpacked as a range.
int32_t SelRec::insertSide() const {
    if (pos == SEL_WHOLE || pos == SEL_WHOLE_2) {
        return 0;
    }
    if (pos == SEL_AFTER) {
        return 1;
    }
    if (pos == SEL_BEFORE) {
        return -1;
    }
    if (pos < 0) {
        return 0;
    }
    const char type = ObjType(obj);
    if (type == OBJ_MATRIX) {
        // Only the columns decide: a caret before the first column is before the matrix, one past
        // the last column is after it, and a block or a caret between columns counts as inside.
        const SelBlock block = UnpackSelBlock(obj, pos);
        if (block.colStart != block.colEnd) {
            return 0;
        }
        if (block.colStart == 0) {
            return -1;
        }
        return block.colStart >= GetMatrixDims(obj).columns ? 1 : 0;
    }
    if (IsTextType(type)) {
        return RangeSide(pos, TextLength(obj));
    }
    if (IsNaryTypeChar(type)) {
        return RangeSide(pos, SubObjCount(obj));
    }
    // Any other object counts as a single unit, so 0..0 is before it and a start of 1 or more is
    // after it.
    return RangeSide(pos, 1);
}

// Reads the key from _curKey. The side depends only on the selection, so it is known before '-' is
// settled.
void SelRec::insertOperator() const {
    const int32_t key = _curKey;
    SetOperator(KeyOperatorChar(key),
                key == ';' || key == '-' || key == KEY_PLUS_SIGN || key == KEY_DEFINITE_INTEGRAL);
    const int32_t side = insertSide();
    // A hyphen negates on a placeholder, before a term, and on a selection unless the setting
    // makes it subtract there. After a term it always subtracts.
    if (key == '-') {
        const bool hyphenSubtracts =
            _curSettings != nullptr && (_curSettings->enterKeyFlags & HYPHEN_SUBTRACTS) != 0;
        if (IsPlaceholderObj(obj) || side == -1 || (side == 0 && !hyphenSubtracts)) {
            SetOperator(OBJ_NEG, false);
        } else {
            SetOperator(OBJ_SUM, true);
        }
    }
    _lastTypedOperator = _opChar;
    // Both integrals share one type, so the type alone cannot tell that the definite one takes a
    // second operand; the key does.
    const bool binary = key == KEY_DEFINITE_INTEGRAL || !IsUnaryTypeChar(_opChar);
    if (binary) {
        InsertBinary(*this, side);
    } else {
        InsertUnary(*this, side);
    }
}

namespace {

// Whether child is shown in parentheses by its parent. A "(" object is the parentheses
// themselves: a term typed after it is complete, and the operator goes where precedence puts
// it, not inside the parent of the brackets.
bool ShownInParens(MathObj parent, MathObj child) {
    return ObjType(child) != OBJ_PAREN && NeedsParens(parent, child);
}

} // namespace

// Climbs from obj towards its row, with p the object under test and index the child it came from.
// It stops at the first parent that binds more loosely than the operator. After b, typing * in a+b
// stops at the sum and gives a+b*□, while typing + in a*b climbs past the product and gives a*b+□.
// It takes ownership of operand.
void SelRec::wrapOperator(MathObj operand, bool after, MathObj select,
                          SelPos selectPosition) const {
    OwnedObj owned(operand);
    const int32_t rank = OperatorRank(_opChar);
    MathObj p = obj;
    int32_t index = -1;
    MathObj parent = ParentOf(obj);
    if (parent != nullptr && !IsRowObj(parent) && ShownInParens(parent, obj) &&
        !IsBoxTemplate(parent) && IsEdgePosition(pos)) {
        index = IndexInParent(obj);
        p = parent;
    }
    for (;;) {
        if (p == nullptr) {
            xThrowError(oBadEncodingError);
        }
        if (IsRowObj(p)) {
            break;
        }
        if (index >= 0) {
            const int32_t here = OperatorRank(ObjType(p));
            // At equal rank only sums, products and matrices are extended; another operator climbs
            // on and takes the whole term.
            const bool joins = here == rank && (_opChar == OBJ_PRODUCT || _opChar == OBJ_SUM ||
                                                _opChar == OBJ_MATRIX);
            // Drawn parentheses and box templates end the climb whatever the precedence, so =
            // typed after b in (a+b)*c stays inside the brackets.
            if (here < rank || joins || ShownInParens(p, GetSubObj(p, index)) || IsBoxTemplate(p)) {
                InsertOperand(p, index, owned.release(), after, select, selectPosition);
                return;
            }
        }
        index = IndexInParent(p);
        p = ParentOf(p);
    }
    // The selection is a row itself, so there is no term to wrap.
    if (index < 0) {
        QV_CHECK(false, "wrapOperator row");
        return;
    }
    MathObj made = WrapChild(p, index, owned.release(), after);
    ReselectObj(select != nullptr ? select : made, selectPosition);
}

// Merges a second key into the operator whose operand is still an empty placeholder: < followed by
// = becomes OBJ_LESS_EQUAL. False means that nothing was changed and the key still has to be
// handled.
bool SelRec::combineRelation(int32_t key) const {
    MathObj q = ParentOf(obj);
    if (q == nullptr || !IsPlaceholderObj(obj) || IsRowObj(q)) {
        return false;
    }
    const char type = ObjType(q);
    char relation = 0;
    if (type == OBJ_LESS && key == '=') {
        relation = OBJ_LESS_EQUAL;
    } else if (type == OBJ_GREATER && key == '=') {
        relation = OBJ_GREATER_EQUAL;
    } else if (type == OBJ_LESS && key == '>') {
        relation = OBJ_NOT_EQUAL;
    } else if (type == OBJ_RANGE && key == '.') {
        // The first '.' already made the range, so the second is taken without an edit.
        ReselectObj(obj, SEL_WHOLE);
        return true;
    }
    if (relation != 0) {
        UndoNoteReplace(q);
        // The type changes in place and the children keep their slots, so obj is still valid to
        // select.
        Blk(q).type = relation;
        FinishReplace(q);
        ReselectObj(obj, SEL_WHOLE);
        return true;
    }
    const int32_t i = IndexInParent(obj);
    // After a*, another * makes a power, @ a dot product and # a cross product. The placeholder
    // needs a factor before it, hence i > 0.
    if (type == OBJ_PRODUCT && (key == '*' || key == '@' || key == '#') && i > 0) {
        const char op = key == '*' ? OBJ_POWER : (key == '@' ? OBJ_DOT : OBJ_CROSS);
        const int32_t count = SubObjCount(q);
        UndoNoteReplace(q);
        if (count == 2) {
            OwnedObj a(DetachSubObj(q, 0));
            OwnedObj b(DetachSubObj(q, 1));
            MathObj made = NewBinaryObj(op, a.release(), b.release());
            ReplaceInParent(q, made);
            FinishReplace(made);
        } else if (op == OBJ_POWER) {
            // A power takes only the factor before it: a*b*□ becomes a*b^□. Detaching leaves an
            // empty slot, which is deleted separately.
            OwnedObj exponent(DetachSubObj(q, i));
            DeleteSubObjs(q, i, i + 1);
            OwnedObj base(DetachSubObj(q, i - 1));
            SetSubObj(q, i - 1, NewPowerObj(base.release(), exponent.release()));
            FinishReplace(q);
        } else {
            // Dot and cross take the rest of the product as their left operand: a*b*□ becomes
            // (a*b) dot □. The parent and the slot are read before q is detached, since they
            // cannot be found afterwards.
            OwnedObj right(DetachSubObj(q, i));
            DeleteSubObjs(q, i, i + 1);
            MathObj parent = ParentOf(q);
            const int32_t at = IndexInParent(q);
            OwnedObj rest(DetachFromParent(q));
            MathObj made = NewBinaryObj(op, rest.release(), right.release());
            SetSubObj(parent, at, made);
            FinishReplace(made);
        }
        ReselectObj(obj, SEL_WHOLE);
        return true;
    }
    // A third * turns the still empty power into a conjugate: a*□, then a^□, then the conjugate of
    // a. The placeholder stays behind in the replaced power, so the new object is selected
    // instead.
    if (type == OBJ_POWER && key == '*' && i == 1) {
        UndoNoteReplace(q);
        OwnedObj base(DetachSubObj(q, 0));
        MathObj made = NewUnaryObj(OBJ_CONJUGATE, base.release());
        ReplaceInParent(q, made);
        FinishReplace(made);
        ReselectObj(made, SEL_AFTER);
        return true;
    }
    return false;
}

// Moves the selection behind the largest enclosing term that no parentheses or row cut off. In
// (a+b)*c a caret after b goes behind a+b.
void SelRec::selectAfterTerm() const {
    MathObj current = obj;
    MathObj parent = ParentOf(current);
    // At the edge of a bracketed term the caret already stands outside its brackets, so the climb
    // starts from the parent. Without this a repeated call would stay on the same term.
    if (parent != nullptr && !IsRowObj(parent) && NeedsParens(parent, current) &&
        IsEdgePosition(pos)) {
        current = parent;
    }
    for (;;) {
        parent = ParentOf(current);
        if (parent == nullptr || IsRowObj(parent) || NeedsParens(parent, current)) {
            break;
        }
        current = parent;
    }
    // The argument of an application ends the climb because it is bracketed; closing it selects
    // the whole f(x).
    if (parent != nullptr && ObjType(parent) == OBJ_APPLY) {
        current = parent;
    }
    // The bracket typed after a function form's name (sqrt, abs, Integral, ...) holds its
    // last slot: closing it closes the form, as closing an argument closes an application.
    // Otherwise what is typed next would land inside the form. A bracketed operand of an
    // infix operator (a*@(b+c)) closes only itself: a power typed next takes that operand.
    if (parent != nullptr && ObjType(current) == OBJ_PAREN &&
        FunctionFormChildren(ObjType(parent)) &&
        IndexInParent(current) == SubObjCount(parent) - 1) {
        current = parent;
    }
    ReselectObj(current, SEL_AFTER);
}

} // namespace qv
