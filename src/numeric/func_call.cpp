/*
 * Evaluates a function application on the numeric stack, leaving one entry that holds its value.
 * The function child is bound and turned into a symbol code, which sends the call to a built-in
 * function, to a logarithm or Bessel function with a subscript, to list insertion, or to a
 * definition the user wrote. Arguments are evaluated by Calc, which pushes entries that the
 * helpers pop or read in place. User functions and list insertion leave their operands on the
 * stack while the result is built above them, then remove them with DropStackEntries. For user
 * functions the shared _calcArgFrames tells the body where each parameter letter's argument lies.
 */
#include "numeric/func_call.h"

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "base/abort_poll.h"
#include "base/assert_log.h"
#include "base/error_codes.h"
#include "math/conclusions.h"
#include "math/declarations.h"
#include "math/error_obj.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbols.h"
#include "math/theory.h"
#include "math/types.h"
#include "numeric/bessel.h"
#include "numeric/calc.h"
#include "numeric/calc_arith.h"
#include "numeric/calc_functions.h"
#include "numeric/calc_matrix.h"
#include "numeric/calc_stack.h"
#include "numeric/value_table.h"

namespace qv {

namespace {

// log to the base of the subscript: the argument's logarithm over the base's.
void CalcLogWithBase(MathObj base, MathObj argument) {
    // The argument goes first because its entry type decides between complex and real arithmetic.
    // With base 2 and argument 8 the real path gives log 8 / log 2 = 3.
    Calc(argument);
    if (TopIsScalar() && TopType() == CALC_COMPLEX) {
        const ComplexValue z = PopComplex();
        Calc(base);
        const ComplexValue b = PopComplex();
        PushComplex(ComplexDiv(ComplexLog(z), ComplexLog(b)));
        return;
    }
    const double x = PopReal();
    if (x == 0) {
        PushReal(-std::numeric_limits<double>::infinity());
        return;
    }
    // The base is still unevaluated here, so pushing NaN leaves the stack balanced. A negative
    // real is not retried as complex, unlike in CalcElementary.
    if (x < 0 || std::isnan(x)) {
        PushReal(std::numeric_limits<double>::quiet_NaN());
        return;
    }
    Calc(base);
    PushReal(std::log(x) / std::log(PopReal()));
}

// Applies a one-argument built-in by its code, in real arithmetic where the argument and the
// result allow it.
void CalcElementary(int32_t code, MathObj argument) {
    Calc(argument);
    if (TopIsScalar() && TopType() == CALC_COMPLEX) {
        PushComplex(ComplexFunc(code, PopComplex()));
        return;
    }
    const double x = PopReal();
    const double y = RealFunc(code, x);
    // Only a NaN made by the function itself leads to the complex retry; an argument that was
    // already NaN stays a real NaN.
    if (std::isnan(y) && !std::isnan(x)) {
        // Outside the real domain the complex function may still have a value.
        PushComplex(ComplexFunc(code, {x, 0}));
        return;
    }
    PushReal(y);
}

// A Bessel function whose subscript gives the order; complex arguments have no value.
void CalcBesselOfOrder(int32_t code, MathObj order, MathObj argument) {
    // x is popped before the order is evaluated, so at most one operand is on the stack at a time.
    Calc(argument);
    if (TopIsScalar() && TopType() == CALC_COMPLEX) {
        (void)PopComplex();
        PushReal(std::numeric_limits<double>::quiet_NaN());
        return;
    }
    const double x = PopReal();
    Calc(order);
    const double nu = PopReal();
    switch (code) {
    case BESSEL_J_CODE:
        PushReal(BesselJ(nu, x));
        return;
    case BESSEL_Y_CODE:
        PushReal(BesselY(nu, x));
        return;
    case BESSEL_I_CODE:
        PushReal(BesselI(nu, x));
        return;
    // The caller admits only codes from BESSEL_J_CODE to BESSEL_K_CODE, so what the cases above
    // leave is taken as K.
    default:
        PushReal(BesselK(nu, x));
    }
}

// The parameter letters' frames as they were before a call, put back on every exit.
class FrameRestore {
public:
    FrameRestore()
        : saved_(_calcArgFrames) {}
    ~FrameRestore() { _calcArgFrames = saved_; }
    FrameRestore(const FrameRestore&) = delete;
    FrameRestore& operator=(const FrameRestore&) = delete;
    FrameRestore(FrameRestore&&) = delete;
    FrameRestore& operator=(FrameRestore&&) = delete;

private:
    // Pointers to stack entries, not the entries themselves; restoring them does not bring back
    // values that were dropped meanwhile.
    std::array<const uint8_t*, CALC_ARG_FRAMES> saved_{};
};

// The frame slot of a parameter letter, or -1.
int32_t FrameSlot(MathObj letter) {
    if (letter == nullptr || ObjType(letter) != OBJ_PATTERN) {
        return -1;
    }
    // Only the first character counts: 'a' gives slot 0, 'c' gives slot 2. Empty text, or a
    // character outside the CALC_ARG_FRAMES letters from 'a', gives -1.
    const std::string text = ObjText(letter);
    const int32_t slot = text.empty() ? -1 : text[0] - 'a';
    return slot >= 0 && slot < CALC_ARG_FRAMES ? slot : -1;
}

// f(argument) for a function defined by an equation f(p) = body, p a parameter letter or a
// row of them: the arguments are evaluated into entries the letters of the body read.
void CalcUserFunction(MathObj call, MathObj function, MathObj argument) {
    MathObj def = _calcUseDefinitions && IsVarObj(function)
                      ? GetVarDefinition(function, true, false)
                      : nullptr;
    // Reached also when definitions are switched off or the function is no variable. A bare name
    // is reported as undeclared, anything else as not evaluable.
    if (def == nullptr) {
        ThrowErrorObj(ObjType(function) == OBJ_NAME ? UndeclNameError : CantEvalFunctionError,
                      call);
    }
    // A value table is looked up directly, so it needs no parameter letters and no frames.
    if (ObjType(def) == OBJ_VALUE_TABLE) {
        NumTableLookup(argument, def);
        (void)ContingIndex(nullptr, def);
        return;
    }
    // The body may call the function again through Calc, so the depth is checked before this call
    // pushes anything.
    CheckStackDepth(call);
    MathObj equation = ParentOf(def);
    // The definition is the right side of its equation, so the parameters are found by going up to
    // the parent. It must be an equality of two children, with an application on the left and this
    // very definition on the right.
    MathObj left =
        equation != nullptr && ObjType(equation) == OBJ_EQUAL && SubObjCount(equation) == 2
            ? GetSubObj(equation, 0)
            : nullptr;
    if (left == nullptr || ObjType(left) != OBJ_APPLY || SubObjCount(left) != 2 ||
        GetSubObj(equation, 1) != def) {
        ThrowErrorObj(CantEvalFunctionError, def);
    }
    MathObj parameters = Unparen(GetSubObj(left, 1));
    uint8_t* before = _calcStackTop;
    // A working copy: while the arguments are evaluated, letters in them must still read the
    // caller's frames. In a call f(b, a) made inside another function's body, changing the shared
    // array at once would let the second argument read the first one's new value.
    std::array<const uint8_t*, CALC_ARG_FRAMES> frames = _calcArgFrames;
    int32_t count = 1;
    if (parameters != nullptr && ObjType(parameters) == OBJ_MATRIX) {
        MathObj args = Unparen(argument);
        if (ObjType(args) != OBJ_MATRIX) {
            ThrowErrorObj(WrongNoArgsError, call);
        }
        count = SubObjCount(args);
        // Tested before the comparison with the parameter count, so an overlong row is reported as
        // too many arguments rather than a wrong number.
        if (count > CALC_MAX_PARAMETERS) {
            ThrowErrorObj(TooManyArgsError, call);
        }
        if (count != SubObjCount(parameters)) {
            ThrowErrorObj(WrongNoArgsError, call);
        }
        for (int32_t i = 0; i < count; ++i) {
            MathObj element = GetSubObj(args, i);
            // An empty element still pushes an entry, which keeps the number of entries equal to
            // count for the drop at the end.
            if (element == nullptr) {
                PushReal(std::numeric_limits<double>::quiet_NaN());
            } else {
                Calc(element);
            }
            const int32_t slot = FrameSlot(GetSubObj(parameters, i));
            if (slot < 0) {
                ThrowErrorObj(BadDefFunctionArgumentError, left);
            }
            // The letter reads the entry just pushed, which stays in place while later arguments
            // and the body are pushed after it.
            frames[static_cast<size_t>(slot)] = _calcStackTop;
        }
    } else {
        const int32_t slot = FrameSlot(parameters);
        if (slot < 0) {
            ThrowErrorObj(BadDefFunctionArgumentError, left);
        }
        Calc(argument);
        frames[static_cast<size_t>(slot)] = _calcStackTop;
    }
    {
        // Must be built before the assignment below, since it saves the frames as they are at that
        // moment. The destructor also runs when the body throws.
        const FrameRestore restore;
        _calcArgFrames = frames;
        Calc(def);
    }
    // The stack grows towards lower addresses, so the top must now lie below where it was before
    // the arguments.
    QV_CHECK(_calcStackTop < before, "CalcUserFunction");
    // Keeps the result on top and removes the count argument entries under it.
    DropStackEntries(1, count);
    xCheckAbort();
    (void)ContingIndex(nullptr, def);
}

// Inserts v at index n of the list L, the argument (L, n, v) of a 1 x 3 row: the list's
// elements before n, v, then the rest, as one row. A placeholder list gives v alone; a
// scalar list is one element. An index outside 0 to the element count, or a list of more
// than one row, cannot be placed and is refused naming the call.
void CalcAppendList(MathObj call, MathObj argument) {
    // With list (5, 7), n = 1 and v = 9, the pushes are 5, 9, 7, which become the row (5, 9, 7).
    MathObj row = Unparen(argument);
    const bool written = row != nullptr && ObjType(row) == OBJ_MATRIX &&
                         GetMatrixDims(row).rows == 1 && GetMatrixDims(row).columns == 3;
    const CalcDims dims = written ? CalcDims{1, 3} : GetCalcDims(argument);
    if (dims.rows != 1 || dims.columns != 3) {
        ThrowErrorObj(CantEvalFunctionError, call);
    }
    const uint8_t* list = nullptr;
    const uint8_t* value = nullptr;
    int32_t index = 0;
    int32_t below = 0; // entries under the result to remove
    bool placeholder = false;
    // Evaluating the three children one by one lets the list be a row of several elements with an
    // entry of its own.
    if (written) {
        MathObj l = Unparen(GetSubObj(row, 0));
        placeholder = l != nullptr && ObjType(l) == OBJ_PLACEHOLDER;
        if (!placeholder) {
            Calc(GetSubObj(row, 0));
            list = _calcStackTop;
            ++below;
        }
        Calc(GetSubObj(row, 1));
        index = PopInt();
        Calc(GetSubObj(row, 2));
        CheckTopScalar(_calcStackTop);
        value = _calcStackTop;
        ++below;
    } else {
        // A row of three numbers: the list is a single element.
        Calc(argument);
        const uint8_t* entry = _calcStackTop;
        ++below;
        // The index is copied out and popped at once, so only the row, the list and the value
        // remain: three entries to remove.
        PushElement(entry, 1);
        index = PopInt();
        PushElement(entry, 0);
        list = _calcStackTop;
        PushElement(entry, 2);
        value = _calcStackTop;
        below += 2;
    }
    // The index has been evaluated but is not compared with any range here. The value is copied to
    // the top so that its original can be dropped like the other operands.
    if (placeholder) {
        PushElement(value, 0);
        DropStackEntries(1, below);
        return;
    }
    const EntryShape shape = EntryShapeOf(list);
    if (shape.levels == 2 && shape.rows() != 1) {
        ThrowErrorObj(CantEvalFunctionError, call);
    }
    const int32_t count = shape.levels == 0 ? 1 : shape.count();
    // An index equal to count is allowed and puts the value after the last element.
    if (index < 0 || index > count) {
        ThrowErrorObj(CantEvalFunctionError, call);
    }
    if (count + 1 > MAX_CALC_MATRIX_DIM) {
        ThrowErrorObj(MatrixTooBigError, call);
    }
    for (int32_t i = 0; i < index; ++i) {
        PushElement(list, i);
    }
    PushElement(value, 0);
    for (int32_t i = index; i < count; ++i) {
        PushElement(list, i);
    }
    BuildMatrix(1, count + 1);
    DropStackEntries(1, below);
}

} // namespace

// Dispatches on the function's symbol code; each branch that returns has pushed the value of the
// call.
void CalcFuncCall(MathObj call) {
    MathObj function = SubObjCount(call) > 0 ? GetSubObj(call, 0) : nullptr;
    MathObj argument = SubObjCount(call) > 1 ? GetSubObj(call, 1) : nullptr;
    if (function == nullptr || argument == nullptr) {
        ThrowErrorObj(CantEvalFunctionError, call);
    }
    // Binding comes before the code is read, as the lookup works on the bound symbol.
    BindNumberOrName(function);
    const int32_t code = SymbolCodeOf(function);
    // Code 0 means no built-in as a whole, but a subscripted one such as a logarithm with a base
    // is recognised by the symbol under the subscript. Other subscripted functions go on to the
    // user's definitions.
    if (code == 0) {
        if (ObjType(function) == OBJ_SUBSCRIPT && SubObjCount(function) == 2 &&
            GetSubObj(function, 0) != nullptr && GetSubObj(function, 1) != nullptr) {
            BindNumberOrName(GetSubObj(function, 0));
            const int32_t baseCode = SymbolCodeOf(GetSubObj(function, 0));
            if (baseCode == LOG10_CODE || baseCode == LN_CODE) {
                CalcLogWithBase(GetSubObj(function, 1), argument);
                return;
            }
            if (baseCode >= BESSEL_J_CODE && baseCode <= BESSEL_K_CODE) {
                CalcBesselOfOrder(baseCode, GetSubObj(function, 1), argument);
                return;
            }
        }
        CalcUserFunction(call, function, argument);
        return;
    }
    if ((code & SPECIAL_GROUP_MASK) == SPECIAL_GROUP) {
        // List insertion needs its operands unevaluated, to tell a placeholder list from a value,
        // so it is handled here; the other special functions get the whole call.
        if (code == APPEND_LIST_CODE) {
            CalcAppendList(call, argument);
            return;
        }
        CalcSpecialFunc(call, code);
        return;
    }
    CalcElementary(code, argument);
}

} // namespace qv
