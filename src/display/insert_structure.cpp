/*
 * Turns the command or character in _curKey into new math structure at one selection entry.
 * InsertForKey tests the key's group bits and character class in a fixed order and hands the entry
 * to a builder; a template code that builds nothing falls through to the later tests. Most
 * builders wrap or replace the selected part and pass the result to ReplaceSelection together with
 * the object to select next, while the matrix and row builders change the tree directly. Several
 * builders read _curKey again, so it must not change during a call. The random pool is separate
 * static state that outlives the calls.
 */
#include "display/insert_structure.h"

#include <array>
#include <chrono>
#include <cmath>
#include <string>
#include <utility>

#include "base/command_codes.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "display/key_classes.h"
#include "display/move_selection.h"
#include "display/replace.h"
#include "display/text_edit.h"
#include "editor/insert_template.h"
#include "math/command_dispatcher.h"
#include "math/conclusions.h"
#include "math/declarations.h"
#include "math/matrix.h"
#include "math/numbers.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/symbol_chars.h"
#include "math/symbols.h"
#include "math/theory.h"
#include "math/types.h"
#include "math/value_class.h"
#include "notebook/edit_modes.h"
#include "notebook/notebook.h"
#include "notebook/undo.h"
#include "numeric/calc.h"
#include "x11/key_codes.h"
#include "x11/process_services.h"

namespace qv {
namespace {

constexpr int32_t RANDOM_POOL_SIZE = 16;
constexpr double RANDOM_STIR = 9.1;
constexpr int32_t DIFFERENTIAL_SYMBOL = 16;
constexpr int32_t FUNCTION_KIND = 5;
constexpr int32_t VARIABLE_KIND = 2;
// Scales a byte to 0..1 inclusive: 0 gives 0.0, 51 gives 0.2 and 255 gives 1.0.
constexpr double BYTE_MAX = 255.0;

// Invariant: values stay within 0..1 and index within 0..RANDOM_POOL_SIZE - 1. Only mixing moves
// index; drawing leaves it where it is.
struct RandomPool {
    std::array<double, RANDOM_POOL_SIZE> values{};
    int32_t index = 0;
};

// The pool is created on first use with zeros in its slots, so a draw made before any mixing
// returns 0.
RandomPool& Pool() {
    static RandomPool pool;
    return pool;
}

// Built-in functions of the commands that apply one to the selection, in code order.
constexpr std::array<int32_t, 6> FUNCTION_CODES{38, 37, 36, 33, 34, 42};

MathObj Placeholder() {
    return NewPlaceholderObj();
}

// The order of the list becomes the order of the children. Callers pass released pointers, so the
// product is the only holder of its factors afterwards.
MathObj Product(std::initializer_list<MathObj> factors) {
    MathObj product = NewNaryObj(OBJ_PRODUCT, static_cast<int32_t>(factors.size()));
    int32_t i = 0;
    for (MathObj f : factors) {
        SetSubObj(product, i++, f);
    }
    return product;
}

MathObj Nary(char type, std::initializer_list<MathObj> children) {
    MathObj obj = NewNaryObj(type, static_cast<int32_t>(children.size()));
    int32_t i = 0;
    for (MathObj c : children) {
        SetSubObj(obj, i++, c);
    }
    return obj;
}

// Lists the templates for which a held Shift key leaves the variable open; InsertTemplate uses it
// for nothing else. The limits are not listed, so Shift does not affect them.
bool IsTemplateWithVariable(int32_t code) {
    switch (code) {
    case CMD_DEFINITE_INTEGRAL:
    case CMD_EVALUATE_AT:
    case CMD_INDEFINITE_INTEGRAL:
    case CMD_PIECEWISE:
    case CMD_PARTIAL_DERIVATIVE:
    case CMD_TOTAL_DERIVATIVE:
        return true;
    default:
        return false;
    }
}

// The one code of the structure group's run that has no template.
constexpr int32_t CMD_NO_TEMPLATE_480F = 0x480F;
constexpr int32_t LOW_BYTE = 0xFF;

// Two of these tests are numeric ranges, so renumbering or adding command codes can change what
// counts as a template. A code accepted here also needs a case in BuildTemplate; without one, made
// stays null and the key is tried as something else.
bool IsTemplateCode(int32_t code) {
    return code == CMD_ABS || (code >= CMD_POWER && code <= CMD_SUBSCRIPT) ||
           code == CMD_QUOTIENT || code == CMD_NTH_ROOT || code == CMD_SQUARE_ROOT ||
           code == CMD_DEFINITE_INTEGRAL || code == CMD_EVALUATE_AT ||
           (code >= CMD_INDEFINITE_INTEGRAL && code <= CMD_DEFINITE_INTEGRAL_NO_VAR &&
            code != CMD_NEGATION && code != CMD_NO_TEMPLATE_480F);
}

bool IsLimit(int32_t code) {
    return code == CMD_LIMIT || code == CMD_LIMIT_ABOVE || code == CMD_LIMIT_BELOW;
}

// Whether obj names a function (or a name of a class beyond it), not a value.
bool IsFunctionName(MathObj obj) {
    return TypeHasClass(ObjType(obj)) && GetClass(obj) > CLASS_OPERATOR;
}

// A copy of the variable at which numeric evaluation of w fails, or null. A function's name
// is no variable to integrate or differentiate by.
MathObj FailingVariable(MathObj w) {
    // The evaluation runs on a copy, which leaves w itself untouched. The result is duplicated
    // before the copy is destroyed at return, so it does not depend on the copy's lifetime.
    OwnedObj copy(DupObj(w));
    MathObj found = nullptr;
    try {
        const ErrorFrame frame;
        found = CalcFailingVar(copy.get());
    } catch (const QvError&) {
        // An evaluation that ends in an error counts as finding no variable; the caller then puts
        // a placeholder in its place.
        found = nullptr;
    }
    return found != nullptr && !IsFunctionName(found) ? DupObj(found) : nullptr;
}

// made is handed to the caller, who must take ownership. select is not owned: it points to an
// object inside made, or is null when the caller should choose by child position.
struct Built {
    MathObj made = nullptr;
    MathObj select = nullptr;
};

// The template of `code` around w (owned); made is null for a code of no template.
Built BuildTemplate(int32_t code, OwnedObj& w, MathObj v) {
    // Takes v over at once, so that templates without a variable, such as CMD_ABS, free it on
    // return instead of leaking it.
    OwnedObj var(v);
    const auto take = [&w] {
        return w.release();
    };
    Built b;
    switch (code) {
    case CMD_ABS:
        b.made = NewAbsObj(take());
        break;
    case CMD_POWER:
        b.made = NewPowerObj(take(), Placeholder());
        break;
    case CMD_SUBSCRIPT:
        b.made = NewSubscriptObj(take(), Placeholder());
        break;
    case CMD_QUOTIENT:
        b.made = NewQuotientObj(take(), Placeholder());
        break;
    case CMD_NTH_ROOT:
        b.made = NewBinaryObj(OBJ_NTH_ROOT, take(), Placeholder());
        break;
    case CMD_SQUARE_ROOT:
        b.made = NewSqrtObj(take());
        break;
    case CMD_DEFINITE_INTEGRAL:
        // The pointer is read before var.release() gives it up; read afterwards it would be null.
        // The other cases with a variable keep the same order.
        b.select = var.get();
        // With w = x^2 and variable x, the first child is the product of x^2, the differential
        // symbol and x, and two placeholders follow it. A braced list is evaluated left to right.
        b.made = Nary(OBJ_INTEGRAL,
                      {Product({take(), SpecialSymbolObj(DIFFERENTIAL_SYMBOL), var.release()}),
                       Placeholder(), Placeholder()});
        break;
    case CMD_EVALUATE_AT: {
        b.select = var.get();
        // For w = x^2 and variable x this gives the children x^2, x = -1 and ? = 1. The variable
        // can go into only one of the equations, so the other starts with a placeholder.
        MathObj lower = NewEqualObj(var.release(), NewIntObj(-1));
        b.made = Nary(OBJ_EVAL_BAR, {take(), lower, NewEqualObj(Placeholder(), NewIntObj(1))});
        break;
    }
    case CMD_INDEFINITE_INTEGRAL:
        b.select = var.get();
        b.made = Nary(OBJ_INTEGRAL,
                      {Product({take(), SpecialSymbolObj(DIFFERENTIAL_SYMBOL), var.release()})});
        break;
    case CMD_PIECEWISE: {
        b.select = var.get();
        // w is paired with the condition v < 0, and a placeholder with ? >= 0. With w = x^2 and
        // variable x, the first branch reads x^2 for x < 0.
        MathObj first = NewBinaryObj(OBJ_LESS, var.release(), NewIntObj(0));
        b.made = NewPiecewise2Obj(take(), first, Placeholder(),
                                  NewBinaryObj(OBJ_GREATER_EQUAL, Placeholder(), NewIntObj(0)));
        break;
    }
    case CMD_GREATER_EQUAL:
    case CMD_NOT_EQUAL:
    case CMD_LESS_EQUAL:
    case CMD_CROSS_PRODUCT:
    case CMD_DOT_PRODUCT:
    case CMD_RANGE: {
        // The last arm stands for CMD_RANGE by elimination. A case label added above without its
        // own arm here would silently build a range.
        const char type = code == CMD_GREATER_EQUAL   ? OBJ_GREATER_EQUAL
                          : code == CMD_NOT_EQUAL     ? OBJ_NOT_EQUAL
                          : code == CMD_LESS_EQUAL    ? OBJ_LESS_EQUAL
                          : code == CMD_CROSS_PRODUCT ? OBJ_CROSS
                          : code == CMD_DOT_PRODUCT   ? OBJ_DOT
                                                      : OBJ_RANGE;
        b.made = NewBinaryObj(type, take(), Placeholder());
        break;
    }
    case CMD_CONJUGATE:
        b.made = NewUnaryObj(OBJ_CONJUGATE, take());
        break;
    case CMD_NEGATE_TEMPLATE:
        b.made = NewNegObj(take());
        break;
    case CMD_PARTIAL_DERIVATIVE:
    case CMD_TOTAL_DERIVATIVE:
        b.select = var.get();
        b.made = Product(
            {NewDerivOpObj(var.release(), code == CMD_PARTIAL_DERIVATIVE ? 'p' : 'd'), take()});
        break;
    case CMD_SUMMATION:
        // No select is set, so InsertTemplate picks child 1, the first placeholder after the body.
        b.made = Nary(OBJ_SUMMATION, {take(), Placeholder(), Placeholder()});
        break;
    case CMD_INDEX_PRODUCT:
        b.made = Nary(OBJ_INDEX_PRODUCT, {take(), Placeholder(), Placeholder(), Placeholder()});
        break;
    case CMD_DIFFERENCE: {
        MathObj placeholder = Placeholder();
        b.select = placeholder;
        b.made = NewDiffObj(take(), placeholder);
        break;
    }
    case CMD_LIMIT:
    case CMD_LIMIT_ABOVE:
    case CMD_LIMIT_BELOW: {
        const char direction = code == CMD_LIMIT ? ' ' : (code == CMD_LIMIT_ABOVE ? '+' : '-');
        // This must be tested before var is released. With a variable x the limit point becomes 0;
        // without one, both the variable and the point are placeholders.
        const bool found = !IsPlaceholderObj(var.get());
        b.select = var.get();
        MathObj point = found ? NewIntObj(0) : Placeholder();
        b.made = NewLimitObj(var.release(), point, take(), direction);
        break;
    }
    case CMD_DIFFERENTIAL: {
        // This template does not contain w, so w is freed here. InsertTemplate has to exclude this
        // code when it would otherwise select the old w.
        w.reset();
        MathObj placeholder = Placeholder();
        b.select = placeholder;
        b.made = Product({SpecialSymbolObj(DIFFERENTIAL_SYMBOL), placeholder});
        break;
    }
    case CMD_INTEGRAL_NO_VAR:
        b.made = Nary(OBJ_INTEGRAL, {take()});
        break;
    case CMD_DEFINITE_INTEGRAL_NO_VAR: {
        MathObj placeholder = Placeholder();
        b.select = placeholder;
        b.made = Nary(OBJ_INTEGRAL, {take(), placeholder, Placeholder()});
        break;
    }
    default:
        break;
    }
    return b;
}

// Templates are tried first. False when the code is no template, so that the key's other
// meanings are tried.
bool InsertTemplate(const SelRec& entry) {
    const int32_t code = _curKey;
    if (!IsTemplateCode(code)) {
        return false;
    }
    // A copy, because the leaf case below widens the position to be replaced while entry is const.
    SelRec target = entry;
    OwnedObj w(ExtractSelPart(entry.obj, entry.pos, false));
    if (w == nullptr) {
        if (IsLeafType(entry.obj)) {
            // With no part selected inside a leaf, the template wraps a copy of the whole leaf and
            // the target is widened to match. With x, CMD_ABS gives |x| in place of x, rather than
            // a template beside it.
            w.reset(DupObj(entry.obj));
            target.pos = SEL_WHOLE;
        } else {
            w.reset(Placeholder());
        }
    }
    // An integral's integrand stands before its differential in one product: a function's
    // name there is read as applied to the differential the next time the row is built (Undo,
    // Redo, reading the file), so the row would not stay what the key made.
    if ((code == CMD_DEFINITE_INTEGRAL || code == CMD_INDEFINITE_INTEGRAL) &&
        IsFunctionName(w.get())) {
        // Nothing has been placed yet, so putting the selection back is enough before the error
        // leaves. w still owns its part and frees it on the way out.
        ReselectObj(entry.obj, entry.pos);
        xThrowError(UsedFuncAsVarError);
    }
    const bool wIsPlaceholder = IsPlaceholderObj(w.get());
    MathObj v = nullptr;
    // Holding Shift skips the variable search for these codes, so the template gets a placeholder
    // that the user fills in.
    const bool shiftLeavesEmpty = IsTemplateWithVariable(code) && _shiftKeyDown != 0;
    if (!wIsPlaceholder && (IsLimit(code) || !shiftLeavesEmpty)) {
        v = FailingVariable(w.get());
    }
    if (v == nullptr) {
        v = Placeholder();
    }
    // Kept because BuildTemplate releases w. The pointer stays valid afterwards as part of made,
    // except for CMD_DIFFERENTIAL, which frees it.
    MathObj wObj = w.get();
    Built b = BuildTemplate(code, w, v);
    if (b.made == nullptr) {
        return false;
    }
    OwnedObj made(b.made);
    // An empty operand is selected first so that it can be filled in; otherwise the template's own
    // choice is taken. Failing both, child 1 is selected, or child 0 when there is no other: a
    // summation selects its first placeholder, while CMD_INTEGRAL_NO_VAR, with one child, selects
    // the operand.
    MathObj select = wIsPlaceholder && code != CMD_DIFFERENTIAL ? wObj : b.select;
    if (select == nullptr) {
        const int32_t count = SubObjCount(made.get());
        select = count < 2 ? GetSubObj(made.get(), 0) : GetSubObj(made.get(), 1);
    }
    ReplaceSelection(made.release(), target, select, SEL_WHOLE);
    return true;
}

void InsertByKind(const SelRec& entry) {
    bool isFunction = false;
    // A null name means that the key stands for nothing here, and only the selection is restored.
    // The name is duplicated before use, so the object returned here never enters the tree.
    MathObj name = GetNameFromKeyNum(_curKey, isFunction);
    if (name == nullptr) {
        ReselectObj(entry.obj, entry.pos);
        return;
    }
    OwnedObj copy(DupObj(name));
    if (isFunction) {
        OwnedObj part(ExtractSelPart(entry.obj, entry.pos, false));
        if (part == nullptr) {
            part.reset(Placeholder());
        }
        // Saved before part is released into the application, so that the argument can be selected
        // once it is in place.
        MathObj argument = part.get();
        MathObj applied = NewApplyObj(copy.release(), part.release());
        ReplaceSelection(applied, entry, argument, SEL_WHOLE);
        return;
    }
    MathObj made = copy.get();
    ReplaceSelection(copy.release(), entry, made, SEL_WHOLE);
}

void InsertMatrixAt(const SelRec& entry) {
    // The low byte of the key holds the size, four bits for each dimension: a low byte of 0x23
    // means 2 rows and 3 columns. The largest size is 15 by 15, and a zero in either half leaves
    // the notebook unchanged.
    const int32_t rows = (_curKey >> 4) & 0xF;
    const int32_t columns = _curKey & 0xF;
    MathObj obj = entry.obj;
    if (rows < 1 || columns < 1 || ParentOf(obj) == nullptr || IsRowObj(obj)) {
        ReselectObj(obj, entry.pos);
        return;
    }
    const bool wasPlaceholder = IsPlaceholderObj(obj);
    OwnedObj matrix(NewMatrixObj(rows, columns));
    // Starts at 1 because position 0 is kept for the object that is being replaced. A 2 by 3
    // matrix gets five placeholders here.
    for (int32_t i = 1; i < rows * columns; ++i) {
        SetSubObj(matrix.get(), i, Placeholder());
    }
    UndoNoteReplace(obj);
    // Noting may have moved obj into a given copy of a conclusion: find its place after.
    MathObj parent = ParentOf(obj);
    const int32_t at = IndexInParent(obj);
    // The old object moves into the matrix instead of being copied. It must leave the parent
    // first, which frees place `at` for the matrix itself.
    SetSubObj(matrix.get(), 0, DetachSubObj(parent, at));
    MathObj made = matrix.get();
    SetSubObj(parent, at, matrix.release());
    // A placeholder that was selected stays selected, now as the first cell. Otherwise that cell
    // is already filled and the next one is selected, if there is one.
    ReselectObj(wasPlaceholder || SubObjCount(made) < 2 ? obj : GetSubObj(made, 1), SEL_WHOLE);
    FinishReplace(made);
}

// Matrix rows and columns added at the selection; false when no matrix is there.
bool AddMatrixRowOrColumn(const SelRec& entry) {
    // Only the entry itself or its direct parent is considered; a selection deeper inside a cell
    // does not reach the matrix.
    MathObj matrix = entry.obj;
    if (ObjType(matrix) != OBJ_MATRIX) {
        matrix = ParentOf(matrix);
    }
    if (matrix == nullptr || ObjType(matrix) != OBJ_MATRIX) {
        return false;
    }
    UndoNoteReplace(matrix);
    MathObj select = nullptr;
    if (_curKey == CMD_ADD_MATRIX_COLUMN) {
        AddMatrixColumn(matrix);
        select = GetSubObj(matrix, SubObjCount(matrix) - 1);
    } else {
        // The dimensions are read before the row is added, because the old cell count is the index
        // of the first new cell: a 2 by 3 matrix selects child 6.
        const MatrixDims dims = GetMatrixDims(matrix);
        AddMatrixRow(matrix);
        select = GetSubObj(matrix, dims.rows * dims.columns);
    }
    FinishReplace(matrix);
    ReselectObj(select, SEL_WHOLE);
    return true;
}

// The number of the matrix cell at the entry, by the numbering dialog's counting.
void InsertNumbering(const SelRec& entry) {
    MathObj cell = nullptr;
    // The number of enclosing matrices to skip, counted from the inside: 0 takes the innermost and
    // 1 the one around it. If there are fewer than asked for, cell keeps the outermost one found.
    int32_t level = _numbering.depth;
    for (MathObj at = entry.obj; at != nullptr && ParentOf(at) != nullptr; at = ParentOf(at)) {
        if (ObjType(ParentOf(at)) != OBJ_MATRIX) {
            continue;
        }
        cell = at;
        if (level <= 0) {
            break;
        }
        --level;
    }
    if (cell == nullptr) {
        xThrowError(CantDoInsertIJError);
    }
    MathObj matrix = ParentOf(cell);
    const MatrixDims dims = GetMatrixDims(matrix);
    // FirstSubObjIndex is subtracted so that the cell count starts at 0 whatever stands before the
    // cells among the matrix's children.
    const int32_t index = IndexInParent(cell) - FirstSubObjIndex(matrix);
    MathObj made = NewIntObj(kCellNumber(index, dims.columns));
    ReplaceSelection(made, entry, made, SEL_WHOLE);
}

void InsertRandomReal(const SelRec& entry) {
    MathObj made = NewRealObj(NextRandomReal());
    ReplaceSelection(made, entry, made, SEL_WHOLE);
}

void InsertFunctionStatement(const SelRec& entry) {
    MathObj row = RowOf(entry.obj);
    OwnedObj part(ExtractSelPart(entry.obj, entry.pos, false));
    if (row == nullptr || part == nullptr) {
        ReselectObj(entry.obj, entry.pos);
        return;
    }
    // A function given to round (or another of these) as its argument is no value: the
    // notebook reads such an application as a product the next time the row is built (Undo,
    // Redo, reading the file), so the row would not stay what the command made.
    if (IsFunctionName(part.get())) {
        ReselectObj(entry.obj, entry.pos);
        xThrowError(UsedFuncAsVarError);
    }
    // The index is valid only for keys from CMD_FUNCTION_FIRST to CMD_FUNCTION_LAST, which
    // InsertForKey checks before calling. CMD_FUNCTION_FIRST selects 38 and the next code 37.
    const int32_t code = FUNCTION_CODES[static_cast<size_t>(_curKey - CMD_FUNCTION_FIRST)];
    OwnedObj statement(NewStatementObj(NewFunctionCallObj(code, part.release())));
    // The statement keeps its owner until the insertion has returned, so an error thrown there
    // frees the new row.
    InsertRowAfter(statement.get(), row);
    MathObj inserted = statement.release();
    FreeSteps(inserted);
    StatementFields(inserted).flags &= static_cast<uint8_t>(~STATEMENT_WORKING);
    Blk(inserted).type = OBJ_STATEMENT;
    if (_undoEachStep && !_quietEdit) {
        UndoSavePropIns(inserted);
    }
    SetNotebookChanged();
    // ManipulateCalculate is given no object, so the new row has to be the selection before it
    // runs.
    UnselectAll();
    SelectObj(inserted, SEL_WHOLE);
    // The row inserted and its calculation are one command to the user: one Undo.
    const UndoStepsJoined oneStep{UndoStepsJoined::ContinuingRecord{}};
    ManipulateCalculate();
}

void InsertNewtonSetup(const SelRec& entry) {
    MathObj row = RowOf(entry.obj);
    if (row == nullptr) {
        return;
    }
    MathObj theory = TheoryOf(row);
    // Names already declared are left as they are, so repeating the command adds another
    // NewtonSeed = 1 row but no second declaration.
    for (const char* name : {"NewtonSeed", "NewtonVar"}) {
        if (FindDecl(theory, name) == nullptr) {
            (void)DeclareVar(name, VARIABLE_KIND, theory);
            RefreshNotebook();
        }
    }
    OwnedObj statement(NewStatementObj(NewEqualObj(NewNameObj("NewtonSeed"), NewIntObj(1))));
    InsertRowAfterIndented(statement.get(), row);
    MathObj inserted = statement.release();
    UnselectAll();
    SelectObj(inserted, SEL_WHOLE);
    RefreshNotebook();
}

} // namespace

double NextRandomReal() {
    RandomPool& pool = Pool();
    // The index is not advanced here, so draws without mixing in between keep reusing one slot,
    // each starting from the value that the last one left.
    double& slot = pool.values[static_cast<size_t>(pool.index)];
    const double x = slot;
    // Keeping only the fraction brings the slot back below 1. From x = 0, exp(9.1) is about
    // 8955.29, so the next draw from this slot returns about 0.29.
    const double stirred = std::exp(x + RANDOM_STIR);
    slot = stirred - std::floor(stirred);
    return x;
}

void MixRandomPool(uint8_t byte) {
    RandomPool& pool = Pool();
    double& slot = pool.values[static_cast<size_t>(pool.index)];
    // The slot and the added amount are at most 1 each, so the sum is at most 2 and one
    // subtraction is enough: 0.9 plus byte 51 gives 1.1, stored as 0.1. A sum of exactly 1.0 is
    // kept.
    slot += static_cast<double>(byte) / BYTE_MAX;
    if (slot > 1.0) {
        slot -= 1.0;
    }
    // Moving on makes the next draw use the following slot, not the one just changed. After slot
    // 15 comes slot 0.
    pool.index = (pool.index + 1) % RANDOM_POOL_SIZE;
}

void SeedFromClock16() {
    // One pass changes each slot once and brings index back to where it started.
    for (int32_t i = 0; i < RANDOM_POOL_SIZE; ++i) {
        const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
        MixRandomPool(static_cast<uint8_t>(ticks & LOW_BYTE));
    }
}

void InsertForKey(const SelRec& entry) {
    const int32_t key = _curKey;
    // The order of these tests matters: a code of the template group that builds no template goes
    // on to the tests below, while the variable, wildcard and matrix groups end here even if
    // nothing was inserted.
    if ((key & CMD_TEMPLATE_MASK) == CMD_TEMPLATE_GROUP && InsertTemplate(entry)) {
        return;
    }
    if ((key & CMD_GROUP_MASK) == CMD_VARIABLE_KEY_GROUP) {
        InsertByKind(entry);
        return;
    }
    if ((key & CMD_GROUP_MASK) == CMD_WILDCARD_GROUP) {
        MathObj made = NewWildcardObj(static_cast<char>(key & CMD_MEMBER_MASK));
        ReplaceSelection(made, entry, made, SEL_WHOLE);
        return;
    }
    if ((key & CMD_GROUP_MASK) == CMD_MATRIX_GROUP) {
        InsertMatrixAt(entry);
        return;
    }
    switch (KeyCharClass(key)) {
    case KeyClass::NAME: {
        MathObj made = NewNameObj(std::string(1, static_cast<char>(key)));
        // The caret goes after the first character, inside the new name, rather than selecting it
        // whole; a digit is treated the same way.
        ReplaceSelection(made, entry, made, TextCaret(1));
        return;
    }
    case KeyClass::DIGIT: {
        MathObj made = NewNumTextObj(std::string(1, static_cast<char>(key)));
        ReplaceSelection(made, entry, made, TextCaret(1));
        return;
    }
    case KeyClass::OPERATOR:
        entry.insertOperator();
        return;
    case KeyClass::CLOSING:
        entry.selectAfterTerm();
        return;
    case KeyClass::OTHER:
        break;
    }
    if (key == '?') {
        MathObj made = Placeholder();
        ReplaceSelection(made, entry, made, 1);
        return;
    }
    if (seam<CommandDispatcher>().selectCommand(entry, key)) {
        return;
    }
    switch (key) {
    case CMD_SELECT_RELATION:
        entry.selectRelation();
        return;
    case CMD_ADD_MATRIX_COLUMN:
    case CMD_ADD_MATRIX_ROW:
        if (AddMatrixRowOrColumn(entry)) {
            return;
        }
        // With no matrix at the entry, the key goes on to the movement commands at the end.
        break;
    case CMD_OUTDENT:
    case CMD_INDENT: {
        // The row methods are called on a copy, because entry is const.
        SelRec row = entry;
        if (key == CMD_OUTDENT) {
            row.outdentRow();
        } else {
            row.indentRow();
        }
        return;
    }
    case CMD_RANDOM_REAL:
        InsertRandomReal(entry);
        return;
    case CMD_NUMBERING:
        InsertNumbering(entry);
        return;
    case CMD_NEWTON_SETUP:
        InsertNewtonSetup(entry);
        return;
    default:
        break;
    }
    if (key >= CMD_FUNCTION_FIRST && key <= CMD_FUNCTION_LAST) {
        InsertFunctionStatement(entry);
        return;
    }
    // Last resort: the key is tried as a movement command. If it is not one, the entry is selected
    // again, so an unknown key leaves the selection in place.
    if (!MoveSelectionCmd(key, entry.obj, entry.pos)) {
        ReselectObj(entry.obj, entry.pos);
    }
}

} // namespace qv
