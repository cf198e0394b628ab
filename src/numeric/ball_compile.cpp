/*
 * Compiles an expression tree into a flat list of ball operations that can be evaluated over whole
 * intervals of one variable. A recursive walk picks a handler by object type; each handler
 * compiles its operands first and then appends its own node, so operands have lower numbers than
 * the node using them. Each node records whether it depends on the variable and whether its value
 * counts as real, and later choices rest on those two marks. A part with no ball form makes the
 * whole compilation return nothing. Names are bound and definitions followed on the way, so the
 * result depends on the calculator's current knowledge.
 */
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "math/declarations.h"
#include "math/equiv.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbols.h"
#include "math/types.h"
#include "numeric/ball_program.h"
#include "numeric/calc.h"
#include "numeric/calc_arith.h"
#include "numeric/calc_functions.h"
#include "numeric/calc_stack.h"
#include "numeric/trial_value.h"

namespace qv {

namespace {

// Definitions followed deeper than this (a chain of names) leave the expression with no ball.
constexpr int32_t DEEPEST_BALL_DEFINITION = 32;
// Integer exponents up to this size are powers by multiplication.
constexpr double LARGEST_BALL_INT_EXPONENT = 1e9;

class BallCompiler {
public:
    explicit BallCompiler(MathObj variable)
        : variable_(variable) {}

    // Returns the number of the node that stands for obj, or nothing. After nothing, the program
    // may still hold nodes of operands that did compile, so a caller must give up the whole
    // program and not try another form. Depth 0 means the integrand itself, which the product's
    // differential depends on.
    std::optional<int32_t> node(MathObj obj, int32_t depth);

    BallProgram program;

private:
    // Appends a node whose operands are already in the program. Their numbers go into kids in one
    // run, which readers find as kids[first + k]. For x + 2, with x as node 0 and 2 as node 1,
    // kids gains 0, 1 and the sum becomes node 2 with count 2. Dependence on the variable is
    // inherited here, so handlers set usesVariable only for the variable itself.
    int32_t add(BallNode n, const std::vector<int32_t>& children) {
        n.first = static_cast<int32_t>(program.kids.size());
        n.count = static_cast<int32_t>(children.size());
        for (const int32_t c : children) {
            program.kids.push_back(c);
            n.usesVariable = n.usesVariable || at(c).usesVariable;
        }
        program.nodes.push_back(n);
        return static_cast<int32_t>(program.nodes.size()) - 1;
    }
    // The reference points into a vector that add() grows, so read what is needed from it before
    // adding another node.
    [[nodiscard]] const BallNode& at(int32_t i) const {
        return program.nodes[static_cast<size_t>(i)];
    }
    bool allReal(const std::vector<int32_t>& children) const {
        for (const int32_t c : children) {
            if (!at(c).real) {
                return false;
            }
        }
        return true;
    }
    int32_t constant(double v) { return add({.op = BallOp::CONSTANT, .value = v}, {}); }
    std::optional<int32_t> children(MathObj obj, int32_t depth, BallOp op, bool mustBeReal,
                                    bool realResult);
    std::optional<int32_t> product(MathObj obj, int32_t depth);
    std::optional<int32_t> power(MathObj base, MathObj exponent, int32_t depth);
    std::optional<int32_t> variable(MathObj obj, int32_t depth);
    std::optional<int32_t> call(MathObj obj, int32_t depth);
    std::optional<int32_t> pair(MathObj argument, int32_t depth, BallOp op);
    std::optional<int32_t> list(MathObj argument, int32_t depth, BallOp op);
    std::optional<int32_t> unary(int32_t code, int32_t child);

    MathObj variable_;
};

// Compiles every child in order into one node. The numbers are gathered in a local list first,
// because compiling a child appends its own operands to kids and would break up this node's run.
// Order matters to the reader: a quotient's second operand is its divisor. With realResult the
// node is marked real even over operands that are not, as for an absolute value.
std::optional<int32_t> BallCompiler::children(MathObj obj, int32_t depth, BallOp op,
                                              bool mustBeReal, bool realResult) {
    std::vector<int32_t> c;
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        MathObj child = GetSubObj(obj, i);
        if (child == nullptr) {
            return std::nullopt;
        }
        const std::optional<int32_t> n = node(child, depth);
        if (!n) {
            return std::nullopt;
        }
        c.push_back(*n);
    }
    if (c.empty() || (mustBeReal && !allReal(c))) {
        return std::nullopt;
    }
    return add({.op = op, .real = realResult || allReal(c)}, c);
}

// A product ends in d x where it is the integrand: the differential's value divides every
// value the calculator takes, so the program leaves both factors out.
std::optional<int32_t> BallCompiler::product(MathObj obj, int32_t depth) {
    int32_t n = SubObjCount(obj);
    if (n >= 2) {
        MathObj d = GetSubObj(obj, n - 2);
        MathObj x = GetSubObj(obj, n - 1);
        if (d != nullptr) {
            // The name has to be bound before the test below can tell a differential from an
            // ordinary factor.
            BindNumberOrName(d);
        }
        if (d != nullptr && IsDifferentialD(d)) {
            // A differential is accepted only in the outermost product and only for the variable
            // of integration. One inside a term of a sum, or in a product within parentheses,
            // arrives with a depth above 0 and is refused.
            if (depth != 0 || x == nullptr || !IsVarObj(x) || !SameObj(x, variable_)) {
                return std::nullopt;
            }
            n -= 2;
        }
    }
    std::vector<int32_t> c;
    for (int32_t i = 0; i < n; ++i) {
        MathObj child = GetSubObj(obj, i);
        if (child == nullptr || ObjType(child) == OBJ_SUMMATION || ObjType(child) == OBJ_DERIV_OP) {
            return std::nullopt;
        }
        const std::optional<int32_t> k = node(child, depth + 1);
        if (!k) {
            return std::nullopt;
        }
        c.push_back(*k);
    }
    // The integrand was d x alone: both factors were dropped, and the integrand is 1.
    if (c.empty()) {
        return constant(1);
    }
    return add({.op = BallOp::MULTIPLY, .real = allReal(c)}, c);
}

// The value of an expression that does not depend on the variable, as the calculator gives
// it; nothing where it has none.
std::optional<ComplexValue> BallConstantValue(MathObj obj) {
    return GuardedTrial([&]() -> std::optional<ComplexValue> {
        Calc(obj);
        return PopComplex();
    });
}

// Compiles base and exponent, then picks the operation from what the exponent turned out to be.
// The exponent is compiled even when it is constant, since only its node tells whether it uses the
// variable; a constant one then stays in the program as a node nothing refers to, its value being
// stored in the power node instead.
std::optional<int32_t> BallCompiler::power(MathObj base, MathObj exponent, int32_t depth) {
    const std::optional<int32_t> b = node(base, depth + 1);
    const std::optional<int32_t> e = b ? node(exponent, depth + 1) : std::nullopt;
    if (!b || !e) {
        return std::nullopt;
    }
    const bool realBase = at(*b).real;
    if (at(*e).usesVariable) {
        // A base whose real part stays positive: the principal power, real for real values.
        if (!realBase || !at(*e).real) {
            return std::nullopt;
        }
        return add({.op = BallOp::POWER}, {*b, *e});
    }
    const std::optional<ComplexValue> p = BallConstantValue(exponent);
    if (!p || p->im != 0 || !std::isfinite(p->re)) {
        return std::nullopt;
    }
    const double x = p->re;
    // The size limit keeps the cast to int64_t in range, since every huge double equals its own
    // floor. So x^-3 becomes POWER_INT with num -3, while a whole exponent above the limit goes on
    // to the cases below.
    if (x == std::floor(x) && std::fabs(x) <= LARGEST_BALL_INT_EXPONENT) {
        return add({.op = BallOp::POWER_INT, .num = static_cast<int64_t>(x), .real = realBase},
                   {*b});
    }
    // A negative base meets the calculator's reading of the exponent as a fraction: the roots
    // of a complex base are the library's principal ones, which the calculator need not take.
    if (!realBase) {
        return std::nullopt;
    }
    const std::optional<ExponentFraction> f = NegativeBaseExponent(x);
    if (!f) {
        return add({.op = BallOp::POWER_REAL, .value = x}, {*b});
    }
    // An odd denominator leaves a negative base with a real root, an even one does not: 1/3 is
    // marked real, 1/2 is not.
    return add({.op = BallOp::POWER_FRAC, .num = f->num, .den = f->den, .real = f->den % 2 != 0},
               {*b});
}

// The variable of integration is compared first, so a symbol's meaning or a definition of the same
// name cannot replace it. After that come the known constants, then a bound value, then the
// definition, which is compiled in place and may itself contain the variable.
std::optional<int32_t> BallCompiler::variable(MathObj obj, int32_t depth) {
    if (SameObj(obj, variable_)) {
        return add({.op = BallOp::VARIABLE, .usesVariable = true}, {});
    }
    switch (SymbolCodeOf(obj)) {
    case 0:
        break;
    case PI_CODE:
        return add({.op = BallOp::PI}, {});
    case E_CODE:
        return add({.op = BallOp::E}, {});
    case DEGREE_CODE:
        return add({.op = BallOp::DEGREE}, {});
    case IMAGINARY_UNIT_CODE:
        return add({.op = BallOp::IMAGINARY, .real = false}, {});
    default:
        return std::nullopt;
    }
    if (!_calcUseDefinitions) {
        return std::nullopt;
    }
    if (HasBoundValue(obj)) {
        const std::optional<ComplexValue> v = BallConstantValue(obj);
        if (!v || v->im != 0 || !std::isfinite(v->re)) {
            return std::nullopt;
        }
        return constant(v->re);
    }
    MathObj def = GetVarDefinition(obj, true, true);
    if (def == nullptr || depth > DEEPEST_BALL_DEFINITION) {
        return std::nullopt;
    }
    // Each definition followed adds 8 to the depth, which ends circular definitions. A direct
    // chain from depth 0 is followed at depths 0, 8, 16, 24 and 32; the sixth name, at 40, is
    // refused. Ordinary nesting counts towards the same limit.
    return node(def, depth + DEEPEST_BALL_DEFINITION / 4);
}

// The functions of one argument: what each becomes, whether it takes only a real argument
// (branch cuts and the real-analytic forms mean the calculator's value for a real argument
// only) and whether a real argument may give a value that is not real.
struct BallUnaryForm {
    int32_t code;
    BallOp op;
    bool realOnly;
    bool mayTurnComplex;
};

// The array size has to grow with each row added. Order is free, as the rows are searched by code.
constexpr std::array<BallUnaryForm, 21> BALL_UNARY_FORMS = {{
    {SIN_CODE, BallOp::SIN, false, false},
    {COS_CODE, BallOp::COS, false, false},
    {TAN_CODE, BallOp::TAN, false, false},
    {CSC_CODE, BallOp::CSC, false, false},
    {SEC_CODE, BallOp::SEC, false, false},
    {COT_CODE, BallOp::COT, false, false},
    {SINH_CODE, BallOp::SINH, false, false},
    {COSH_CODE, BallOp::COSH, false, false},
    {TANH_CODE, BallOp::TANH, false, false},
    {CSCH_CODE, BallOp::CSCH, false, false},
    {SECH_CODE, BallOp::SECH, false, false},
    {COTH_CODE, BallOp::COTH, false, false},
    {EXP_CODE, BallOp::EXP, false, false},
    {ARCTAN_CODE, BallOp::ARCTAN, true, false},
    {ARSINH_CODE, BallOp::ARSINH, true, false},
    {LN_CODE, BallOp::LN, true, true},
    {LOG10_CODE, BallOp::LOG10, true, true},
    // The steps take an argument whose value may turn complex (floor(sqrt(x))): the evaluation
    // gives no value where it does, as the calculator gives none.
    {FLOOR_CODE, BallOp::FLOOR, false, false},
    {CEILING_CODE, BallOp::CEILING, false, false},
    {ROUND_CODE, BallOp::ROUND, false, false},
    {STEP_CODE, BallOp::STEP, false, false},
}};

// Marks made here decide what may be nested. ln x is marked not real, so ln(ln x) is refused,
// while ln|ln x| compiles because the absolute value is marked real again. A step function's
// result is real whatever its argument's mark.
std::optional<int32_t> BallCompiler::unary(int32_t code, int32_t child) {
    const bool real = at(child).real;
    for (const BallUnaryForm& form : BALL_UNARY_FORMS) {
        if (form.code != code) {
            continue;
        }
        if (form.realOnly && !real) {
            return std::nullopt;
        }
        const bool step = form.op == BallOp::FLOOR || form.op == BallOp::CEILING ||
                          form.op == BallOp::ROUND || form.op == BallOp::STEP;
        return add({.op = form.op, .real = step || (real && !form.mayTurnComplex)}, {child});
    }
    return std::nullopt;
}

// mod(a, b): the argument is the pair (a, b).
std::optional<int32_t> BallCompiler::pair(MathObj argument, int32_t depth, BallOp op) {
    if (ObjType(argument) != OBJ_MATRIX || SubObjCount(argument) != 2) {
        return std::nullopt;
    }
    return children(argument, depth + 1, op, false, true);
}

// min and max of a list of scalars.
std::optional<int32_t> BallCompiler::list(MathObj argument, int32_t depth, BallOp op) {
    // The matrix is taken apart here because node() has no case for one; its entries become the
    // operands directly.
    if (ObjType(argument) != OBJ_MATRIX || SubObjCount(argument) < 1) {
        return std::nullopt;
    }
    for (int32_t i = 0; i < SubObjCount(argument); ++i) {
        MathObj child = GetSubObj(argument, i);
        if (child == nullptr || ObjType(child) == OBJ_MATRIX) {
            return std::nullopt;
        }
    }
    return children(argument, depth + 1, op, false, true);
}

// Applies a built-in function to its argument. Functions taking a list branch off before the
// argument is compiled, since node() would refuse the matrix holding it. A function name without a
// symbol code gives nothing, so applications of such names are not expanded.
std::optional<int32_t> BallCompiler::call(MathObj obj, int32_t depth) {
    MathObj function = Child(obj, 0);
    MathObj argument = Child(obj, 1);
    if (function == nullptr || argument == nullptr || SubObjCount(obj) != 2) {
        return std::nullopt;
    }
    BindNumberOrName(function);
    const int32_t code = SymbolCodeOf(function);
    switch (code) {
    case 0:
        return std::nullopt;
    case MOD_CODE:
        return pair(argument, depth, BallOp::MOD);
    case MIN_CODE:
        return list(argument, depth, BallOp::MIN);
    case MAX_CODE:
        return list(argument, depth, BallOp::MAX);
    default:
        break;
    }
    const std::optional<int32_t> a = node(argument, depth + 1);
    if (!a) {
        return std::nullopt;
    }
    return unary(code, *a);
}

std::optional<int32_t> BallCompiler::node(MathObj obj, int32_t depth) {
    // A bound of 4096 levels on the recursion, far above the limit that definitions meet in
    // variable().
    if (obj == nullptr || depth > 4 * DEEPEST_BALL_DEFINITION * DEEPEST_BALL_DEFINITION) {
        return std::nullopt;
    }
    switch (ObjType(obj)) {
    case OBJ_PAREN:
        // Parentheses add no node of their own, only a level of depth.
        return SubObjCount(obj) == 1 ? node(Child(obj, 0), depth + 1) : std::nullopt;
    case OBJ_INT:
        return constant(IntObjValue(obj));
    case OBJ_REAL:
        return constant(RealObjValue(obj));
    case OBJ_NUM_TEXT:
        return constant(NumTextObjValue(obj));
    case OBJ_SUM:
        return children(obj, depth + 1, BallOp::ADD, false, false);
    case OBJ_NEG:
        return SubObjCount(obj) == 1 ? children(obj, depth + 1, BallOp::NEGATE, false, false)
                                     : std::nullopt;
    case OBJ_PRODUCT:
        return product(obj, depth);
    case OBJ_QUOTIENT:
        return SubObjCount(obj) == 2 ? children(obj, depth + 1, BallOp::DIVIDE, false, false)
                                     : std::nullopt;
    case OBJ_POWER:
        return SubObjCount(obj) == 2 && Child(obj, 0) != nullptr && Child(obj, 1) != nullptr
                   ? power(Child(obj, 0), Child(obj, 1), depth)
                   : std::nullopt;
    case OBJ_SQRT: {
        const std::optional<int32_t> c =
            SubObjCount(obj) == 1 ? node(Child(obj, 0), depth + 1) : std::nullopt;
        if (!c || !at(*c).real) {
            return std::nullopt;
        }
        // Marked not real because a negative argument gives an imaginary root. As the argument
        // must be real, sqrt(sqrt(x)) is therefore refused.
        return add({.op = BallOp::SQRT, .real = false}, {*c});
    }
    case OBJ_ABS:
        return SubObjCount(obj) == 1 ? children(obj, depth + 1, BallOp::ABS, false, true)
                                     : std::nullopt;
    case OBJ_VAR:
        return variable(obj, depth);
    case OBJ_NAME:
        return BindName(obj) == OBJ_VAR ? variable(obj, depth) : std::nullopt;
    case OBJ_APPLY:
        return call(obj, depth);
    default:
        return std::nullopt;
    }
}

} // namespace

// Returns nothing for a null argument or when some part has no ball form; the half-built program
// then goes with the compiler.
std::optional<BallProgram> CompileBallProgram(MathObj integrand, MathObj variable) {
    if (integrand == nullptr || variable == nullptr) {
        return std::nullopt;
    }
    BallCompiler compiler(variable);
    const std::optional<int32_t> root = compiler.node(integrand, 0);
    if (!root) {
        return std::nullopt;
    }
    compiler.program.root = *root;
    // A member is not moved out by a plain return, so without std::move the node and operand lists
    // would be copied.
    return std::move(compiler.program);
}

} // namespace qv
