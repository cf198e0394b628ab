/*
 * Ranks an expression by class, from constant through variable and matrix up to operator and
 * function, and answers whether it is constant in a variable, linear in it, or commutes with
 * another expression. GetClass dispatches on the type through ClassTable, and the table's
 * functions call GetClass again on the children. The constancy and linearity walks recurse over
 * the tree and follow variable definitions, carrying one Memory per query. Linearity leans on
 * constancy for the parts that must not vary. Commutation first compares classes and then goes by
 * the type of one operand, swapping the operands where the other type has the rule.
 */
#include "math/value_class.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/assert_log.h"
#include "base/error_stack.h"
#include "math/declarations.h"
#include "math/equiv.h"
#include "math/error_obj.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/theory.h"
#include "math/type_table.h"
#include "math/types.h"

namespace qv {
namespace {

// Built-in functions of a matrix's dimensions and counts are constant whatever the matrix.
constexpr int32_t FIRST_DIMENSION_CODE = 144;
constexpr int32_t LAST_DIMENSION_CODE = 159;
// An application's one-row argument is read element by element up to this length.
constexpr int32_t MAX_ARGUMENT_LIST = 10;

// Empty text gives the null character, which ClassPatternLetter then treats like a letter outside
// its two ranges, as a variable.
char PatternLetter(MathObj obj) {
    const std::string text = ObjText(obj);
    return text.empty() ? '\0' : text[0];
}

// Starts at FirstSubObjIndex, so the head of an application is left out. With no operands the
// result is atLeast itself.
int32_t LargestChildClass(MathObj obj, int32_t atLeast) {
    int32_t best = atLeast;
    for (int32_t i = FirstSubObjIndex(obj); i < SubObjCount(obj); ++i) {
        best = std::max(best, GetClass(GetSubObj(obj, i)));
    }
    return best;
}

// --- GetClass, one entry per type ---------------------------------------------------------

using ClassFn = int32_t (*)(MathObj);

// The table's default entry. Its address also marks a type without a class, which is how
// TypeHasClass recognises one without calling it.
int32_t UnCommute(MathObj /*obj*/) {
    QV_CHECK(false, "UnCommute");
    return 0;
}
int32_t ClassConstant(MathObj /*obj*/) {
    return CLASS_CONSTANT;
}
int32_t ClassOperator(MathObj /*obj*/) {
    return CLASS_OPERATOR;
}
// A declared variable takes the kind of its declaration as its class; 0 means that no declaration
// was found.
int32_t ClassVariable(MathObj obj) {
    MathObj decl = getvardef(obj);
    return decl != nullptr ? DeclKind(decl) : 0;
}
// A name that binds as a variable is classed by its declaration, and one that binds as something
// else counts as an operator.
int32_t ClassName(MathObj obj) {
    return BindName(obj) == OBJ_VAR ? ClassVariable(obj) : CLASS_OPERATOR;
}
// Letters a to n stand for constants, o to q for operators and the rest for variables. ConstantIn
// uses the same split, so a change here also changes which patterns count as constant.
int32_t ClassPatternLetter(MathObj obj) {
    const char letter = PatternLetter(obj);
    if (letter >= 'a' && letter <= 'n') {
        return CLASS_CONSTANT;
    }
    return letter >= 'o' && letter <= 'q' ? CLASS_OPERATOR : CLASS_VARIABLE;
}
int32_t ClassLargestAtLeastOne(MathObj obj) {
    return LargestChildClass(obj, CLASS_CONSTANT);
}
int32_t ClassLargerOfTwo(MathObj obj) {
    return std::max(GetClass(Child(obj, 0)), GetClass(Child(obj, 1)));
}
int32_t ClassOfChild(MathObj obj) {
    return GetClass(Child(obj, 0));
}
// Norms and dot products turn matrices into scalars, so exactly the matrix class is lowered to
// variable; operator and function classes pass through unchanged.
int32_t ScalarOf(int32_t cls) {
    return cls == CLASS_MATRIX ? CLASS_VARIABLE : cls;
}
int32_t ClassNorm(MathObj obj) {
    return ScalarOf(ClassOfChild(obj));
}
int32_t ClassDotProduct(MathObj obj) {
    return ScalarOf(ClassLargerOfTwo(obj));
}
int32_t ClassCrossProduct(MathObj obj) {
    return std::max(ClassLargerOfTwo(obj), CLASS_MATRIX);
}
// A matrix of plain numbers still has the matrix class, while an element of a higher class raises
// the whole matrix to that class.
int32_t ClassMatrix(MathObj obj) {
    return std::max(LargestChildClass(obj, CLASS_CONSTANT), CLASS_MATRIX);
}
// Reads a matrix as a mere list of entries: the row (1, x) gives the variable class here, where
// ClassMatrix would give the matrix class.
int32_t ElementsOrClass(MathObj obj) {
    if (obj != nullptr && ObjType(obj) == OBJ_MATRIX) {
        return LargestChildClass(obj, CLASS_CONSTANT);
    }
    return GetClass(obj);
}
int32_t ClassPiecewise(MathObj obj) {
    return ElementsOrClass(Child(obj, 0));
}
int32_t ClassSubscript(MathObj obj) {
    return std::max(GetClass(Child(obj, 0)), ElementsOrClass(Child(obj, 1)));
}
// The last factor decides when it is an operator or higher, because nothing follows for it to act
// on: x times d/dx is an operator. In d/dx times x the last factor is a variable, so the operator
// before it is skipped and the product is a variable. An empty product is a constant.
int32_t ClassProduct(MathObj obj) {
    const int32_t count = SubObjCount(obj);
    const int32_t last = count > 0 ? GetClass(GetSubObj(obj, count - 1)) : 0;
    if (last >= CLASS_OPERATOR) {
        return last;
    }
    int32_t best = CLASS_CONSTANT;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t c = GetClass(GetSubObj(obj, i));
        if (c <= CLASS_MATRIX) {
            best = std::max(best, c);
        }
    }
    return best;
}
// The argument decides, not the function. For f(x, y) the argument is a one-row matrix, so its
// largest element class is taken and the application stays a variable; a row of more than 10
// elements keeps the matrix class. A subscript on the function can raise the result.
int32_t ClassApplication(MathObj obj) {
    MathObj function = Child(obj, 0);
    MathObj argument = Child(obj, 1);
    int32_t cls = GetClass(argument);
    if (argument != nullptr && ObjType(argument) == OBJ_MATRIX &&
        GetMatrixDims(argument).rows == 1 && SubObjCount(argument) <= MAX_ARGUMENT_LIST) {
        cls = LargestChildClass(argument, CLASS_CONSTANT);
    }
    if (function != nullptr && ObjType(function) == OBJ_SUBSCRIPT) {
        cls = std::max(cls, GetClass(Child(function, 1)));
    }
    return cls;
}
// Null when there is no equation, which GetClass turns into 0, so an absent bound adds nothing to
// the maximum in BoundVarClass.
MathObj RightOfEquation(MathObj obj) {
    return obj != nullptr && ObjType(obj) == OBJ_EQUAL ? Child(obj, 1) : nullptr;
}
int32_t ClassEvaluationBar(MathObj obj) {
    MathObj expr = Child(obj, 0);
    MathObj at = Child(obj, 1);
    MathObj third = Child(obj, 2);
    // Without an equation naming the variable, or with a third part that is not an equation, there
    // is no usable substitution and the expression's own class stands.
    if (at == nullptr || ObjType(at) != OBJ_EQUAL ||
        (third != nullptr && ObjType(third) != OBJ_EQUAL)) {
        return GetClass(expr);
    }
    return BoundVarClass(expr, Child(at, 0), Child(at, 1), RightOfEquation(third));
}
int32_t ClassLimit(MathObj obj) {
    return BoundVarClass(Child(obj, 0), Child(obj, 1), Child(obj, 2), nullptr);
}
int32_t ClassIndexedProduct(MathObj obj) {
    // With fewer than three parts there is no variable with a bound to account for, so the factor
    // alone decides.
    if (SubObjCount(obj) < 3) {
        return ClassOfChild(obj);
    }
    return BoundVarClass(Child(obj, 0), Child(obj, 1), Child(obj, 2), Child(obj, 3));
}

// NOLINTNEXTLINE(readability-identifier-naming): the table of its operation, as elsewhere
constexpr TypeTable<ClassFn> ClassTable =
    TypeTable<ClassFn>(&UnCommute)
        .set({OBJ_INT, OBJ_NUM_TEXT, OBJ_REAL, OBJ_PLACEHOLDER, OBJ_LESS_EQUAL, OBJ_NOT_EQUAL,
              OBJ_GREATER_EQUAL},
             &ClassConstant)
        .set({OBJ_RANGE, OBJ_DERIV_OP, OBJ_SUMMATION}, &ClassOperator)
        .set({OBJ_VAR}, &ClassVariable)
        .set({OBJ_NAME}, &ClassName)
        .set({OBJ_PATTERN}, &ClassPatternLetter)
        .set({OBJ_SUM, OBJ_NEG, OBJ_LESS, OBJ_EQUAL, OBJ_GREATER}, &ClassLargestAtLeastOne)
        .set({OBJ_QUOTIENT, OBJ_POWER, OBJ_NTH_ROOT}, &ClassLargerOfTwo)
        .set({OBJ_FACTORIAL, OBJ_SQRT, OBJ_PAREN, OBJ_CONJUGATE, OBJ_INTEGRAL}, &ClassOfChild)
        .set({OBJ_ABS}, &ClassNorm)
        .set({OBJ_DOT}, &ClassDotProduct)
        .set({OBJ_CROSS}, &ClassCrossProduct)
        .set({OBJ_MATRIX}, &ClassMatrix)
        .set({OBJ_PIECEWISE}, &ClassPiecewise)
        .set({OBJ_SUBSCRIPT}, &ClassSubscript)
        .set({OBJ_PRODUCT}, &ClassProduct)
        .set({OBJ_APPLY}, &ClassApplication)
        .set({OBJ_EVAL_BAR}, &ClassEvaluationBar)
        .set({OBJ_LIMIT}, &ClassLimit)
        .set({OBJ_INDEX_PRODUCT}, &ClassIndexedProduct);

// --- IsConstantWrt ------------------------------------------------------------------------

enum class Verdict : uint8_t { CONSTANT, NOT_CONSTANT, UNDECIDED };

// The last two definitions examined in one query, to stop at a definition cycle.
struct Memory {
    // Compared by pointer. With x defined through y and y through x, examining x stores both
    // definitions, and meeting x again finds its definition in beforeLast. Two slots cover cycles
    // of one or two definitions; CheckStackDepth bounds longer ones.
    MathObj last = nullptr;
    MathObj beforeLast = nullptr;
};

bool ConstantIn(MathObj expr, MathObj var, Memory& memory);

// A knowledge query that throws counts as a no, so an error cannot by itself make a variable
// constant; the later rules still get their turn.
template <class Fn>
bool KnowledgeSays(Fn fn) {
    try {
        return fn();
    } catch (const QvError&) {
        return false;
    }
}

// An error while fetching the definition is treated like having none.
MathObj DefinitionWithoutLookup(MathObj x) {
    try {
        return GetVarDefinition(x, /*mayLookUp=*/false, /*tablesAsNull=*/true);
    } catch (const QvError&) {
        return nullptr;
    }
}

// The order matters: the variable itself is refused first, so that a value bound to it does not
// make it constant with respect to itself. Known facts and independence come next, and the
// definition is followed last, being the costly and recursive step.
Verdict VariableRule(MathObj x, MathObj var, Memory& memory) {
    if (var != nullptr && SameObj(x, var)) {
        return Verdict::NOT_CONSTANT;
    }
    if (KnowledgeSays([x] { return IsDifferentialZero(x); }) ||
        KnowledgeSays([x] { return HasBoundValue(x); })) {
        return Verdict::CONSTANT;
    }
    if (var != nullptr && IsVarObj(var) && IndependentVars(x, var)) {
        return Verdict::CONSTANT;
    }
    MathObj definition = DefinitionWithoutLookup(x);
    if (definition == nullptr) {
        return Verdict::UNDECIDED;
    }
    if (definition == memory.last || definition == memory.beforeLast) {
        // Forgetting both definitions lets variables met later in the same query be examined
        // afresh.
        memory = Memory{};
        return Verdict::UNDECIDED;
    }
    memory.beforeLast = memory.last;
    memory.last = definition;
    try {
        CheckStackDepth(definition);
        return ConstantIn(definition, var, memory) ? Verdict::CONSTANT : Verdict::NOT_CONSTANT;
    } catch (const QvError&) {
        // ConstantVariable reads this as not constant, whereas a subscript goes on to judge its
        // parts.
        return Verdict::UNDECIDED;
    }
}

// True when `test` holds for every operand (the head of an application excluded).
bool AllChildren(MathObj expr, MathObj var, Memory& memory,
                 bool (*test)(MathObj, MathObj, Memory&)) {
    // A missing operand fails the test, and a node without operands passes it.
    for (int32_t i = FirstSubObjIndex(expr); i < SubObjCount(expr); ++i) {
        MathObj child = GetSubObj(expr, i);
        if (child == nullptr || !test(child, var, memory)) {
            return false;
        }
    }
    return true;
}

// The class is asked first, so a declared constant is constant even with respect to itself. A
// symbol with a code that is not of constant class is refused without looking for a definition.
bool ConstantVariable(MathObj expr, MathObj var, Memory& memory) {
    if (GetClass(expr) == CLASS_CONSTANT) {
        return true;
    }
    if (SymbolCodeOf(expr) != 0) {
        return false;
    }
    return VariableRule(expr, var, memory) == Verdict::CONSTANT;
}

bool ConstantApplication(MathObj expr, MathObj var, Memory& memory) {
    MathObj function = Child(expr, 0);
    const int32_t code = function != nullptr ? SymbolCodeOfBase(function) : 0;
    // Both ends are included, and the argument is not examined: a dimension of a matrix is
    // constant even if the matrix's entries contain var.
    if (code >= FIRST_DIMENSION_CODE && code <= LAST_DIMENSION_CODE) {
        return true;
    }
    MathObj argument = Child(expr, 1);
    if (argument == nullptr || !ConstantIn(argument, var, memory)) {
        return false;
    }
    // A subscripted function varies with its subscript too: f_n(2) is not constant in n although
    // its argument is.
    return function == nullptr || ObjType(function) != OBJ_SUBSCRIPT ||
           ConstantIn(Child(function, 1), var, memory);
}

using VariableRuleFn = Verdict (*)(MathObj x, MathObj var, Memory& memory);

// The verdict on a subscript before its parts are looked at: a subscripted name goes by its
// variable rule when that decides, and a subscript too deep for the stack is refused rather
// than recursed into. UNDECIDED leaves the answer to the parts.
Verdict SubscriptPrecheck(MathObj expr, MathObj var, Memory& memory, VariableRuleFn rule) {
    if (IsVarObj(expr)) {
        const Verdict verdict = rule(expr, var, memory);
        if (verdict != Verdict::UNDECIDED) {
            return verdict;
        }
    }
    try {
        CheckStackDepth(expr);
    } catch (const QvError&) {
        return Verdict::NOT_CONSTANT;
    }
    return Verdict::UNDECIDED;
}

bool ConstantSubscript(MathObj expr, MathObj var, Memory& memory) {
    const Verdict verdict = SubscriptPrecheck(expr, var, memory, VariableRule);
    if (verdict != Verdict::UNDECIDED) {
        return verdict == Verdict::CONSTANT;
    }
    return AllChildren(expr, var, memory, ConstantIn);
}

// Errs towards false: a null, a row object or an unrecognised type is not constant. Types without
// a case of their own are constant when all their operands are.
bool ConstantIn(MathObj expr, MathObj var, Memory& memory) {
    if (expr == nullptr) {
        return false;
    }
    const char type = ObjType(expr);
    if (IsRowObj(expr) || !IsObjTypeChar(type)) {
        return false;
    }
    switch (type) {
    case OBJ_INT:
    case OBJ_NUM_TEXT:
    case OBJ_REAL:
        return true;
    case OBJ_PATTERN:
        return ClassPatternLetter(expr) == CLASS_CONSTANT;
    // Refused without looking at the parts, so even the limit of a constant is not constant here.
    case OBJ_PLACEHOLDER:
    case OBJ_DERIV_OP:
    case OBJ_SUMMATION:
    case OBJ_LIMIT:
        return false;
    case OBJ_APPLY:
        return ConstantApplication(expr, var, memory);
    case OBJ_SUBSCRIPT:
        return ConstantSubscript(expr, var, memory);
    case OBJ_VAR:
        return ConstantVariable(expr, var, memory);
    case OBJ_NAME:
        if (BindName(expr) == OBJ_VAR) {
            return ConstantVariable(expr, var, memory);
        }
        // A name that does not bind as a variable is taken as constant, and the flag records that
        // the knowledge needs rebuilding.
        _knNeedsRebuild = true;
        return true;
    default:
        return AllChildren(expr, var, memory, ConstantIn);
    }
}

// --- IsLinearIn ----------------------------------------------------------------------------

bool LinearIn(MathObj expr, MathObj var, Memory& memory);

// Constant counts as linear, and otherwise a definition is tested for linearity: with y defined as
// 2 x + 1, y is linear in x. The returned CONSTANT therefore means linear.
Verdict LinearVariableRule(MathObj x, MathObj var, Memory& memory) {
    if (IsConstantWrt(x, var)) {
        return Verdict::CONSTANT;
    }
    MathObj definition = DefinitionWithoutLookup(x);
    if (definition == nullptr || definition == memory.last || definition == memory.beforeLast) {
        return Verdict::UNDECIDED;
    }
    memory.beforeLast = memory.last;
    memory.last = definition;
    try {
        CheckStackDepth(definition);
        return LinearIn(definition, var, memory) ? Verdict::CONSTANT : Verdict::NOT_CONSTANT;
    } catch (const QvError& e) {
        // An undeclared name ends the whole query, so it must get past this handler; other errors
        // leave the variable undecided.
        if (e.code == UndeclNameError) {
            throw;
        }
        return Verdict::UNDECIDED;
    }
}

// At most one factor may depend on var, and that one must be linear: 3 a x passes for x, while x x
// fails at the second factor. A null factor fails.
bool LinearProduct(MathObj expr, MathObj var, Memory& memory) {
    bool usedLinear = false;
    for (int32_t i = 0; i < SubObjCount(expr); ++i) {
        MathObj factor = GetSubObj(expr, i);
        if (factor != nullptr && IsConstantWrt(factor, var)) {
            continue;
        }
        if (usedLinear || factor == nullptr || !LinearIn(factor, var, memory)) {
            return false;
        }
        usedLinear = true;
    }
    return true;
}

bool LinearPower(MathObj expr, MathObj var, Memory& memory) {
    MathObj base = Child(expr, 0);
    MathObj exponent = Child(expr, 1);
    if (base == nullptr || exponent == nullptr || !IsConstantWrt(exponent, var)) {
        return false;
    }
    // With a constant exponent, x^0 passes as a constant, a^2 passes through its constant base and
    // x^1 passes through its linear base, while x^2 meets none of the three conditions.
    return IsZeroObj(exponent) || IsConstantWrt(base, var) ||
           (IsOneObj(exponent) && LinearIn(base, var, memory));
}

bool LinearVariable(MathObj expr, MathObj var, Memory& memory) {
    if (var != nullptr && SameObj(expr, var)) {
        return true;
    }
    // A symbol with a code is not followed to a definition, so it is linear just when it is
    // constant.
    if (SymbolCodeOf(expr) != 0) {
        return IsConstantWrt(expr, var);
    }
    return LinearVariableRule(expr, var, memory) == Verdict::CONSTANT;
}

bool LinearSubscript(MathObj expr, MathObj var, Memory& memory) {
    if (IsVarObj(expr) && var != nullptr && SameObj(expr, var)) {
        return true;
    }
    // For the linear rule, CONSTANT means linear.
    const Verdict verdict = SubscriptPrecheck(expr, var, memory, LinearVariableRule);
    if (verdict != Verdict::UNDECIDED) {
        return verdict == Verdict::CONSTANT;
    }
    // When the name as a whole decides nothing, the base may be linear but the subscript must not
    // vary with var.
    return LinearIn(Child(expr, 0), var, memory) && IsConstantWrt(Child(expr, 1), var);
}

// Types not listed are refused, even if their operands are constant; relations and absolute values
// are among them.
bool LinearIn(MathObj expr, MathObj var, Memory& memory) {
    if (expr == nullptr || IsRowObj(expr)) {
        return false;
    }
    switch (ObjType(expr)) {
    case OBJ_INT:
    case OBJ_NUM_TEXT:
    case OBJ_REAL:
        return true;
    case OBJ_SUM:
    case OBJ_LIST:
    case OBJ_NEG:
    case OBJ_RANGE:
    case OBJ_CONJUGATE:
    case OBJ_MATRIX:
    case OBJ_PAREN:
        return AllChildren(expr, var, memory, LinearIn);
    case OBJ_PRODUCT:
    case OBJ_CROSS:
    case OBJ_DOT:
        return LinearProduct(expr, var, memory);
    case OBJ_QUOTIENT:
        // x/2 is linear in x, but 2/x is not, since the denominator must be constant.
        return LinearIn(Child(expr, 0), var, memory) && IsConstantWrt(Child(expr, 1), var);
    case OBJ_FACTORIAL:
    case OBJ_SQRT:
        return IsConstantWrt(Child(expr, 0), var);
    case OBJ_NTH_ROOT:
        return IsConstantWrt(Child(expr, 0), var) && IsConstantWrt(Child(expr, 1), var);
    case OBJ_POWER:
        return LinearPower(expr, var, memory);
    case OBJ_APPLY:
        return IsConstantWrt(expr, var);
    case OBJ_SUBSCRIPT:
        return LinearSubscript(expr, var, memory);
    case OBJ_VAR:
        return LinearVariable(expr, var, memory);
    case OBJ_NAME:
        if (BindName(expr) == OBJ_VAR) {
            return LinearVariable(expr, var, memory);
        }
        _knNeedsRebuild = true;
        // ConstantIn accepts such a name as constant; here it raises an error instead, which
        // LinearVariableRule passes on to the caller.
        ThrowErrorObj(UndeclNameError, expr);
    default:
        return false;
    }
}

// --- Commutation -----------------------------------------------------------------------------

bool IsOperatorType(MathObj obj) {
    return obj != nullptr && (ObjType(obj) == OBJ_DERIV_OP || ObjType(obj) == OBJ_SUMMATION);
}

// The variable a summation runs over.
MathObj SummationVariable(MathObj sum) {
    MathObj index = Child(sum, 0);
    if (index == nullptr) {
        return nullptr;
    }
    // The index may be an equation such as i = 1, a range or the bare variable; the first two
    // carry the variable as their first part.
    if (ObjType(index) == OBJ_EQUAL || ObjType(index) == OBJ_RANGE) {
        index = Child(index, 0);
    }
    return index != nullptr && IsVarObj(index) ? index : nullptr;
}

// a is an application: b must commute with a subscript on the function and with the argument.
bool ApplicationCommutes(MathObj a, MathObj b) {
    // The head itself is not compared with b, just its subscript if it has one.
    MathObj function = Child(a, 0);
    if (function != nullptr && ObjType(function) == OBJ_SUBSCRIPT &&
        !CommutesElementwise(b, Child(function, 1))) {
        return false;
    }
    return CommutesElementwise(b, Child(a, 1));
}

// a is a subscript: b must commute with the base without being it, and with the subscript.
bool SubscriptCommutes(MathObj a, MathObj b) {
    MathObj base = Child(a, 0);
    // ObjsCommute accepts equal objects, so the case where b is the base has to be excluded
    // separately.
    if (!ObjsCommute(b, base) || SameObj(b, base)) {
        return false;
    }
    return CommutesElementwise(b, Child(a, 1));
}

// a is a derivative operator in v: it commutes with another derivative operator, with a
// summation whose parts all commute with it, and with what is constant in v.
bool DerivativeCommutes(MathObj a, MathObj b) {
    MathObj v = Child(a, 0);
    if (v == nullptr || !IsVarObj(v)) {
        return false;
    }
    if (ObjType(b) == OBJ_DERIV_OP) {
        return true;
    }
    // d/dx commutes with y when y is constant in x, but not with x itself.
    return ObjType(b) == OBJ_SUMMATION ? AllCommute(a, b) : IsConstantWrt(b, v);
}

// a is a summation over v: an operator must commute with its parts; else b is constant in v.
bool SummationCommutes(MathObj a, MathObj b) {
    MathObj v = SummationVariable(a);
    if (v == nullptr) {
        return false;
    }
    // The summation index must not occur in b as something that varies: for a sum over i, a factor
    // n can pass but i cannot.
    return IsOperatorType(b) ? AllCommute(b, a) : IsConstantWrt(b, v);
}

// Called once the classes have failed to settle the matter. Calls with the operands swapped hand
// the decision to the rule for b's type, so a case that swaps must not be answered by another that
// swaps back.
bool CommuteByTypeOfA(MathObj a, MathObj b) {
    switch (ObjType(a)) {
    case OBJ_APPLY:
        return ApplicationCommutes(a, b);
    case OBJ_SUBSCRIPT:
        return SubscriptCommutes(a, b);
    case OBJ_MATRIX:
        // Two matrices are refused before the swap, which would otherwise return to this case
        // without end.
        return ObjType(b) != OBJ_MATRIX && ObjsCommute(b, a);
    case OBJ_DERIV_OP:
        return DerivativeCommutes(a, b);
    case OBJ_SUMMATION:
        return SummationCommutes(a, b);
    case OBJ_VAR:
        // The matrix case swaps its operands and arrives here, so swapping again would loop; a
        // variable that gets this far does not commute with a matrix.
        if (ObjType(b) == OBJ_MATRIX) {
            return false;
        }
        return IsVarObj(b) ? IndependentVars(a, b) : ObjsCommute(b, a);
    case OBJ_PIECEWISE:
        return CommutesElementwise(b, Child(a, 0));
    default:
        // A node commutes when b commutes with each child; a leaf only with an operator.
        if (SubObjCount(a) > FirstSubObjIndex(a)) {
            return AllCommute(b, a);
        }
        // The swap leads to the derivative or summation rule, which asks whether the leaf is
        // constant in the operator's variable.
        return IsOperatorType(b) && ObjsCommute(b, a);
    }
}

} // namespace

// Lets a caller ask beforehand, since GetClass on a type without an entry fails a check.
bool TypeHasClass(char type) noexcept {
    return ClassTable[type] != &UnCommute;
}

int32_t GetClass(MathObj obj) {
    if (obj == nullptr) {
        return 0;
    }
    const int32_t cls = ClassTable[ObjType(obj)](obj);
    // Catches a table function that returned something outside the known classes, before the value
    // enters a caller's maximum.
    if (cls < CLASS_CONSTANT || cls > CLASS_FUNCTION) {
        const std::string text = std::string("GetClass:invalid '") + ObjType(obj) + "'";
        QV_CHECK(false, text.c_str());
    }
    return cls;
}

// Class of e once v has been replaced or bound. If v ranks above e, the bounds do not matter: 5 at
// x = y stays constant. If the ranks are equal and VarOfClassIn finds nothing in e, the bounds
// alone decide, so x^2 at x = 3 is then constant. Otherwise the larger of e and the bounds counts.
int32_t BoundVarClass(MathObj e, MathObj v, MathObj lo, MathObj hi) {
    const int32_t ce = GetClass(e);
    const int32_t cv = GetClass(v);
    const int32_t cb = std::max(GetClass(lo), GetClass(hi));
    if (cv > ce) {
        return ce;
    }
    if (cv == ce) {
        if (VarOfClassIn(e, v, nullptr, CLASS_VARIABLE, false) == nullptr) {
            return cb;
        }
    }
    return std::max(cb, ce);
}

bool IsConstantWrt(MathObj expr, MathObj var) {
    // Starts with an empty memory, so definitions seen by an enclosing query do not affect this
    // one.
    Memory memory;
    return ConstantIn(expr, var, memory);
}

bool IsLinearIn(MathObj expr, MathObj var) {
    Memory memory;
    return LinearIn(expr, var, memory);
}

bool ObjsCommute(MathObj a, MathObj b) {
    if (a == nullptr || b == nullptr) {
        return true;
    }
    // A scalar and a matrix stay below the threshold and commute at once, while two matrices reach
    // it and need the rules by type. Equal objects commute whatever their class.
    if (GetClass(a) + GetClass(b) < CLASS_MATRIX + CLASS_MATRIX || SameObj(a, b)) {
        return true;
    }
    return CommuteByTypeOfA(a, b);
}

// Null children are skipped here, whereas AllChildren fails on them, and an object without
// operands commutes with x.
bool AllCommute(MathObj x, MathObj obj) {
    for (int32_t i = FirstSubObjIndex(obj); i < SubObjCount(obj); ++i) {
        MathObj child = GetSubObj(obj, i);
        if (child != nullptr && !ObjsCommute(x, child)) {
            return false;
        }
    }
    return true;
}

// Argument lists and multiple subscripts are stored as matrices, so x is compared with each entry;
// taken as a whole, the list would bring in the rule for matrices.
bool CommutesElementwise(MathObj x, MathObj obj) {
    if (obj != nullptr && ObjType(obj) == OBJ_MATRIX) {
        return AllCommute(x, obj);
    }
    return ObjsCommute(x, obj);
}

} // namespace qv
