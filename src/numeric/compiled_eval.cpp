#include "numeric/compiled_eval.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <span>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "math/declarations.h"
#include "math/equiv.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbols.h"
#include "math/types.h"
#include "numeric/calc.h"
#include "numeric/calc_arith.h"
#include "numeric/calc_functions.h"
#include "numeric/calc_stack.h"
#include "numeric/evaluate.h"

namespace qv {
namespace {

// A probe argument inside every elementary function's domain.
constexpr double PROBE = 0.5;

struct ConstValue {
    bool ok = false;
    bool integer = false;
    double value = 0;
    int32_t n = 0;
};

// The interpreter's value of a subexpression free of the variable.
ConstValue EvaluateConstant(MathObj node) {
    ConstValue v;
    try {
        const ErrorFrame frame;
        const CalcSession session(node, true);
        Calc(node);
        const char type = TopIsScalar() ? TopType() : CALC_COMPLEX;
        if (type == CALC_INT) {
            v.integer = true;
            v.n = PopInt();
            v.value = v.n;
        } else {
            const ComplexValue z = PopComplex();
            v.value = z.re;
            if (type != CALC_REAL || z.im != 0) {
                return v;
            }
        }
        session.end();
        v.ok = true;
    } catch (const QvError& e) {
        // No value: the subexpression is interpreted at each point; an interruption goes on.
        if (e.code == oUserInterruptError) {
            throw;
        }
        xClearFatalErrorFlag();
    }
    return v;
}

bool IsElementaryCode(int32_t code) {
    if (code == 0 || (code & SPECIAL_GROUP_MASK) == SPECIAL_GROUP) {
        return false;
    }
    try {
        (void)RealFunc(code, PROBE);
    } catch (const QvError&) {
        xClearFatalErrorFlag();
        return false;
    }
    return true;
}

// x^n for a real x as the interpreter multiplies it.
double IntegerPower(double base, int64_t n) {
    if (n == 0) {
        return 1;
    }
    if (n < 0) {
        base = 1 / base;
        n = -n;
    }
    return MultipliedPower(base, n);
}

// A value as the interpreter's stack holds it: an integer (a 32-bit one, with no sign on
// its zero) or a real.
struct Typed {
    double value = 0;
    bool integral = false;
};

Typed Real(double v) {
    return {v, false};
}

// An integer result, or the real it becomes when it leaves 32 bits.
Typed Whole(int64_t n) {
    if (n >= INT32_MIN && n <= INT32_MAX) {
        return {static_cast<double>(n), true};
    }
    return {static_cast<double>(n), false};
}

// A running value as a bound variable pushes it: an integer when whole.
Typed Bound(double x) {
    const double k = std::floor(x + 0.5);
    if (k == x && k >= -CALC_INT_LIMIT && k <= CALC_INT_LIMIT) {
        return Whole(static_cast<int64_t>(k));
    }
    return Real(x);
}

int64_t AsInt(const Typed& v) {
    return static_cast<int64_t>(v.value);
}

Typed TypedAdd(const Typed& s, const Typed& t) {
    if (s.integral && t.integral) {
        return Whole(AsInt(s) + AsInt(t));
    }
    return Real(s.value + t.value);
}

// t * s, the top times the one below, as the interpreter multiplies them.
Typed TypedMultiply(const Typed& t, const Typed& s) {
    if (s.integral && t.integral) {
        return Whole(AsInt(t) * AsInt(s));
    }
    return Real(t.value * s.value);
}

// s / t.
Typed TypedDivide(const Typed& s, const Typed& t) {
    if (s.integral && t.integral && t.value != 0 && AsInt(s) % AsInt(t) == 0) {
        return Whole(AsInt(s) / AsInt(t));
    }
    // Either side real, a quotient that is not whole, or a zero divisor: the real quotient
    // (an integer zero has no sign, so the infinity's sign is the dividend's).
    return Real(s.value / t.value);
}

Typed TypedNegate(const Typed& v) {
    if (v.integral) {
        return Whole(-AsInt(v));
    }
    return Real(-v.value);
}

// b^n for an integer n: 1 for n = 0, the reciprocal's power for n < 0, a real base's
// power multiplied out, an integer base's by square-and-multiply in integers.
Typed TypedPower(Typed base, int64_t n) {
    if (n == 0) {
        return Whole(1);
    }
    if (n < 0 || !base.integral) {
        return Real(IntegerPower(base.value, n));
    }
    Typed accumulator = Whole(1);
    while (n != 0) {
        if (n % 2 != 0) {
            accumulator = TypedMultiply(base, accumulator);
        }
        if (n >= 2) {
            base = TypedMultiply(base, base);
        }
        n /= 2;
    }
    return accumulator;
}

// The two ways a program runs. RealStack computes in reals only, as the interpreter does
// when no integer meets another; TypedStack keeps the interpreter's integers apart from its
// reals. Both hold their values in the program's stack (TypedStack each value's kind beside
// it) and give the operations the interpreter's results in their own arithmetic.
class RealStack {
public:
    using Value = double;
    static constexpr bool KEEPS_INTEGERS = false;

    explicit RealStack(double* base)
        : top(base) {}
    void push(double v) { *top++ = v; }
    double pop() { return *--top; }

    static double constant(const CompiledExpr::Instr& in) { return in.value; }
    static double coefficient(const CompiledExpr::Term& t) { return t.coefficient; }
    static double running(double x) { return x; }
    static double real(double v) { return v; }
    static double realOf(double v) { return v; }
    static double truth(bool holds) { return holds ? 1.0 : 0.0; }
    static double add(double s, double t) { return s + t; }
    // t * s, the top times the one below.
    static double multiply(double t, double s) { return t * s; }
    static double divide(double s, double t) { return s / t; }
    static double negate(double v) { return -v; }
    // x^2 as the evaluator's square-and-multiply gives it: (x x) 1.
    static double square(double v) { return v * v; }
    static double power(double v, int64_t n) { return IntegerPower(v, n); }

private:
    double* top = nullptr;
};

class TypedStack {
public:
    using Value = Typed;
    static constexpr bool KEEPS_INTEGERS = true;

    TypedStack(double* base, uint8_t* kinds)
        : top(base)
        , kind(kinds) {}
    void push(Typed v) {
        *top++ = v.value;
        *kind++ = v.integral ? 1 : 0;
    }
    Typed pop() {
        --top;
        --kind;
        return {*top, *kind != 0};
    }

    static Typed constant(const CompiledExpr::Instr& in) { return {in.value, in.arg == 1}; }
    static Typed coefficient(const CompiledExpr::Term& t) { return {t.coefficient, t.integer}; }
    static Typed running(double x) { return Bound(x); }
    static Typed real(double v) { return Real(v); }
    // The functions take an integer as the real of its value: a whole running value is
    // that real without a sign on its zero.
    static double realOf(Typed v) { return v.value; }
    static Typed truth(bool holds) { return Whole(holds ? 1 : 0); }
    static Typed add(Typed s, Typed t) { return TypedAdd(s, t); }
    static Typed multiply(Typed t, Typed s) { return TypedMultiply(t, s); }
    static Typed divide(Typed s, Typed t) { return TypedDivide(s, t); }
    static Typed negate(Typed v) { return TypedNegate(v); }
    static Typed square(Typed v) { return TypedPower(v, 2); }
    static Typed power(Typed v, int64_t n) { return TypedPower(v, n); }

private:
    double* top = nullptr;
    uint8_t* kind = nullptr;
};

// c x^k as the operations a term replaces computed it: the variable, its square or its
// power, times the coefficient.
template <class Stack>
typename Stack::Value TermValue(const CompiledExpr::Term& t, typename Stack::Value x) {
    const typename Stack::Value p = t.power == 1   ? x
                                    : t.power == 2 ? Stack::square(x)
                                                   : Stack::power(x, t.power);
    return Stack::multiply(Stack::coefficient(t), p);
}

// The largest power a run of terms takes from its chain of squares: 2^(SQUARES - 1).
constexpr int32_t SQUARES = 32;

// A run of terms at x in reals, added to `sum` (or, without one, summed from the first). The
// powers come from one chain of squares, x, x^2, x^4, ..., made once up to the run's largest
// (kept with its first term), and each power is multiplied out of the squares of its
// exponent's bits from the lowest, as the interpreter's square-and-multiply forms it: every
// value is the interpreter's.
double RealTerms(std::span<const CompiledExpr::Term> run, double x, const double* sum) {
    std::array<double, SQUARES> squares; // NOLINT(cppcoreguidelines-pro-type-member-init)
    squares[0] = x;
    for (int32_t j = 1; j < run.front().squares; ++j) {
        squares[static_cast<size_t>(j)] =
            squares[static_cast<size_t>(j - 1)] * squares[static_cast<size_t>(j - 1)];
    }
    double total = sum != nullptr ? *sum : 0;
    for (size_t i = 0; i < run.size(); ++i) {
        auto bits = static_cast<uint32_t>(run[i].power);
        // The first bit's square times the interpreter's 1 is that square itself.
        double p = squares[static_cast<size_t>(std::countr_zero(bits))];
        bits &= bits - 1;
        while (bits != 0) {
            p = squares[static_cast<size_t>(std::countr_zero(bits))] * p;
            bits &= bits - 1;
        }
        const double term = run[i].coefficient * p;
        total = i == 0 && sum == nullptr ? term : total + term;
    }
    return total;
}

// The binary operations of the two values on top: s + t, t * s and s / t.
template <CompiledExpr::Op OP, class Stack>
[[gnu::always_inline]] inline void PushBinary(Stack& stack) {
    using Op = CompiledExpr::Op;
    using Value = typename Stack::Value;
    const Value t = stack.pop();
    const Value s = stack.pop();
    if constexpr (OP == Op::ADD) {
        stack.push(Stack::add(s, t));
    } else if constexpr (OP == Op::MUL) {
        stack.push(Stack::multiply(t, s));
    } else {
        stack.push(Stack::divide(s, t));
    }
}

// The operations that cannot leave the stack's arithmetic, each with its step: a constant or
// a running value pushed, the top changed by a constant, a running value or an integer power,
// the two on top combined, and |x|, sin, cos and exp (reals throughout) of a running value or
// of the top. One case each in the run's switch: a step that switched on the operation again
// would cost every instruction a second jump, a fifth of the sampling's speed.
// clang-format off
#define QV_STRAIGHT_STEPS(X)                                                                       \
    X(CONST,     stack.push(Stack::constant(in)))                                                  \
    X(VAR,       stack.push(running(in)))                                                          \
    X(ADD,       PushBinary<Op::ADD>(stack))                                                       \
    X(MUL,       PushBinary<Op::MUL>(stack))                                                       \
    X(DIV,       PushBinary<Op::DIV>(stack))                                                       \
    X(ADD_C,     stack.push(Stack::add(stack.pop(), Stack::constant(in))))                         \
    X(ADD_V,     stack.push(Stack::add(stack.pop(), running(in))))                                 \
    X(MUL_C,     stack.push(Stack::multiply(Stack::constant(in), stack.pop())))                    \
    X(MUL_V,     stack.push(Stack::multiply(running(in), stack.pop())))                            \
    X(DIV_C,     stack.push(Stack::divide(stack.pop(), Stack::constant(in))))                      \
    X(DIV_V,     stack.push(Stack::divide(stack.pop(), running(in))))                              \
    X(NEG,       stack.push(Stack::negate(stack.pop())))                                           \
    X(SQUARE,    stack.push(Stack::square(stack.pop())))                                           \
    X(POW_INT,   stack.push(Stack::power(stack.pop(), in.arg)))                                    \
    X(SQUARE_X,  stack.push(Stack::square(running(in))))                                           \
    X(POW_INT_X, stack.push(Stack::power(running(in), in.arg)))                                    \
    X(ABS_X,     stack.push(Stack::real(std::fabs(Stack::realOf(running(in))))))                   \
    X(SIN_X,     stack.push(Stack::real(std::sin(Stack::realOf(running(in))))))                    \
    X(COS_X,     stack.push(Stack::real(std::cos(Stack::realOf(running(in))))))                    \
    X(EXP_X,     stack.push(Stack::real(std::exp(Stack::realOf(running(in))))))
#define QV_STRAIGHT_STEPS_OF_TOP(X)                                                                \
    X(ABS,       stack.push(Stack::real(std::fabs(Stack::realOf(stack.pop())))))                   \
    X(SIN,       stack.push(Stack::real(std::sin(Stack::realOf(stack.pop())))))                    \
    X(COS,       stack.push(Stack::real(std::cos(Stack::realOf(stack.pop())))))                    \
    /* An overflow is the library's infinity, as in the evaluator. */                              \
    X(EXP,       stack.push(Stack::real(std::exp(Stack::realOf(stack.pop())))))
// clang-format on
#define QV_STRAIGHT_STEP_CASE(op, step)                                                            \
    case Op::op:                                                                                   \
        step;                                                                                      \
        break;

// A run of terms of a running value, pushed or added to the top.
template <class Stack, class Running>
[[gnu::always_inline]] inline void
PushTerms(const CompiledExpr::Instr& in, std::span<const CompiledExpr::Term> terms,
          const double* values, const Running& running, Stack& stack) {
    using Value = typename Stack::Value;
    const auto run = terms.subspan(static_cast<size_t>(in.arg), static_cast<size_t>(in.target));
    const bool adding = in.op == CompiledExpr::Op::ADD_TERMS_X;
    if constexpr (Stack::KEEPS_INTEGERS) {
        Value sum = adding ? stack.pop() : TermValue<Stack>(run[0], running(in));
        for (size_t i = adding ? 0 : 1; i < run.size(); ++i) {
            sum = Stack::add(sum, TermValue<Stack>(run[i], running(in)));
        }
        stack.push(sum);
    } else {
        const double below = adding ? stack.pop() : 0;
        stack.push(RealTerms(run, values[in.var], adding ? &below : nullptr));
    }
}

// b^e for the two values on top; false for a negative base or a power out of range.
template <class Stack>
[[gnu::always_inline]] inline bool PushRealPower(Stack& stack) {
    using Value = typename Stack::Value;
    const Value exponent = stack.pop();
    const Value base = stack.pop();
    if constexpr (Stack::KEEPS_INTEGERS) {
        if (exponent.integral) {
            // An integer exponent is a power by multiplication to the interpreter.
            stack.push(Stack::power(base, AsInt(exponent)));
            return true;
        }
    }
    const double b = Stack::realOf(base);
    if (!(b >= 0)) {
        return false;
    }
    errno = 0;
    const double r = std::pow(b, Stack::realOf(exponent));
    if (errno != 0) {
        return false;
    }
    stack.push(Stack::real(r));
    return true;
}

// The square root of the top, false where it leaves the reals (the interpreter goes on in
// complex numbers).
template <class Stack>
[[gnu::always_inline]] inline bool PushRealSquareRoot(Stack& stack) {
    const double v = Stack::realOf(stack.pop());
    if (std::isnan(v)) {
        stack.push(Stack::real(std::numeric_limits<double>::quiet_NaN()));
    } else if (v >= 0) {
        stack.push(Stack::real(std::sqrt(v)));
    } else {
        return false;
    }
    return true;
}

// A function of the top, false where it leaves the reals.
template <class Stack>
[[gnu::always_inline]] inline bool PushRealFunction(const CompiledExpr::Instr& in, Stack& stack) {
    const double v = Stack::realOf(stack.pop());
    const double y = RealFunc(in.arg, v);
    if (std::isnan(y) && !std::isnan(v)) {
        return false;
    }
    stack.push(Stack::real(y));
    return true;
}

// 1 or 0 as the comparison of the two values on top holds, undefined when a side is.
template <class Stack>
[[gnu::always_inline]] inline void PushRelation(const CompiledExpr::Instr& in, Stack& stack) {
    const double right = Stack::realOf(stack.pop());
    const double left = Stack::realOf(stack.pop());
    if (std::isnan(left) || std::isnan(right)) {
        stack.push(Stack::real(_notANumber));
    } else {
        stack.push(Stack::truth(RelationHolds(static_cast<char>(in.arg), left, right)));
    }
}

// Where a branch goes on from `next` by the condition on top: an undefined one to its
// target, a false one to its argument.
template <class Stack>
[[gnu::always_inline]] inline const CompiledExpr::Instr*
Branch(const CompiledExpr::Instr* code, const CompiledExpr::Instr& in,
       const CompiledExpr::Instr* next, Stack& stack) {
    const double c = Stack::realOf(stack.pop());
    if (std::isnan(c)) {
        return code + in.target;
    }
    return c == 0 ? code + in.arg : next;
}

// Runs the program on `stack`, leaving its results at the bottom of the stack, as the
// interpreter computes in the stack's arithmetic. Its steps above are inlined into the loop
// by force: called, each would take the stack through memory. False where the interpreter would
// leave that arithmetic (a complex intermediate, a negative base).
template <class Stack>
bool RunProgram(std::span<const CompiledExpr::Instr> program,
                std::span<const CompiledExpr::Term> terms, const double* values, Stack stack) {
    using Op = CompiledExpr::Op;
    const auto running = [values](const CompiledExpr::Instr& in) {
        return Stack::running(values[in.var]);
    };
    const CompiledExpr::Instr* const code = program.data();
    const CompiledExpr::Instr* const stop = code + program.size();
    const CompiledExpr::Instr* pc = code;
    while (pc != stop) {
        const CompiledExpr::Instr& in = *pc++;
        switch (in.op) {
        case Op::INTERPRET:
            return false;
            QV_STRAIGHT_STEPS(QV_STRAIGHT_STEP_CASE)
        case Op::TERMS_X:
        case Op::ADD_TERMS_X:
            PushTerms(in, terms, values, running, stack);
            break;
        case Op::POW_REAL:
            if (!PushRealPower(stack)) {
                return false;
            }
            break;
        case Op::SQRT:
            if (!PushRealSquareRoot(stack)) {
                return false;
            }
            break;
            QV_STRAIGHT_STEPS_OF_TOP(QV_STRAIGHT_STEP_CASE)
        case Op::FUNC:
            if (!PushRealFunction(in, stack)) {
                return false;
            }
            break;
        case Op::RELATION:
            PushRelation(in, stack);
            break;
        case Op::BRANCH:
            pc = Branch(code, in, pc, stack);
            break;
        case Op::JUMP:
            pc = code + in.arg;
            break;
        }
    }
    return true;
}

#undef QV_STRAIGHT_STEP_CASE
#undef QV_STRAIGHT_STEPS
#undef QV_STRAIGHT_STEPS_OF_TOP

} // namespace

std::unique_ptr<CompiledExpr> CompiledExpr::Compile(MathObj expr, std::span<const MathObj> vars,
                                                    int32_t dimension) {
    if (expr == nullptr || vars.empty() || std::ssize(vars) > MAX_VARIABLES || dimension < 1 ||
        dimension > MAX_DIMENSION) {
        return nullptr;
    }
    for (MathObj var : vars) {
        if (var == nullptr || !IsVarObj(var)) {
            return nullptr;
        }
    }
    auto program = std::make_unique<CompiledExpr>(MakeKey{}, expr, vars, dimension);
    BindNumberOrName(expr);
    if (dimension == 1) {
        if (!program->compile(expr)) {
            return nullptr;
        }
    } else {
        // A vector written out, in either orientation; its components are evaluated in
        // order, as the interpreter builds the vector.
        if (ObjType(expr) != OBJ_MATRIX) {
            return nullptr;
        }
        const MatrixDims dims = GetMatrixDims(expr);
        if (dims.rows * dims.columns != dimension || (dims.rows != 1 && dims.columns != 1)) {
            return nullptr;
        }
        for (int32_t i = 0; i < dimension; ++i) {
            if (!program->compile(GetSubObj(expr, i))) {
                return nullptr;
            }
        }
    }
    // Every operation pushes at most one value.
    program->stack_.resize(program->code_.size() + 1);
    program->integral_.resize(program->stack_.size());
    program->fuseTerms();
    program->typed_ = program->needsTypes();
    return program;
}

std::unique_ptr<CompiledExpr> CompiledExpr::Compile(MathObj expr, MathObj var) {
    return Compile(expr, std::span<const MathObj>(&var, 1), 1);
}

std::unique_ptr<CompiledExpr> CompiledExpr::ForSampling(MathObj expr, std::span<const MathObj> vars,
                                                        int32_t dimension) {
    if (expr == nullptr || vars.empty() || std::ssize(vars) > MAX_VARIABLES || dimension < 1 ||
        dimension > MAX_DIMENSION) {
        return nullptr;
    }
    for (MathObj var : vars) {
        if (var == nullptr) {
            return nullptr;
        }
    }
    std::unique_ptr<CompiledExpr> program = Compile(expr, vars, dimension);
    if (program == nullptr) {
        // One operation that hands every point to the interpreter.
        program = std::make_unique<CompiledExpr>(MakeKey{}, expr, vars, dimension);
        program->code_.push_back({Op::INTERPRET, 0, 0, 0, 0});
        program->stack_.resize(1);
    }
    return program;
}

std::unique_ptr<CompiledExpr> CompiledExpr::ForSampling(MathObj expr, MathObj var) {
    return ForSampling(expr, std::span<const MathObj>(&var, 1), 1);
}

CompiledExpr::CompiledExpr(MakeKey /*key*/, MathObj expr, std::span<const MathObj> vars,
                           int32_t dimension)
    : expr_(expr)
    , vars_(vars.begin(), vars.end())
    , dimension_(dimension) {
}

int32_t CompiledExpr::variableIndex(MathObj obj) const {
    if (ObjType(obj) != OBJ_VAR) {
        return -1;
    }
    for (size_t i = 0; i < vars_.size(); ++i) {
        if (SameObj(obj, vars_[i])) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

bool CompiledExpr::containsVariable(MathObj obj) const {
    if (obj == nullptr) {
        return false;
    }
    BindNumberOrName(obj);
    if (variableIndex(obj) >= 0) {
        return true;
    }
    for (int32_t i = FirstSubObjIndex(obj); i < SubObjCount(obj); ++i) {
        if (containsVariable(GetSubObj(obj, i))) {
            return true;
        }
    }
    return false;
}

bool CompiledExpr::compile(MathObj node) {
    if (node == nullptr) {
        return false;
    }
    BindNumberOrName(node);
    if (!containsVariable(node)) {
        const ConstValue c = EvaluateConstant(node);
        if (!c.ok) {
            return false;
        }
        code_.push_back({Op::CONST, 0, c.integer ? 1 : 0, 0, c.value});
        return true;
    }
    const int32_t n = SubObjCount(node);
    switch (ObjType(node)) {
    case OBJ_VAR:
        code_.push_back({Op::VAR, static_cast<uint8_t>(variableIndex(node)), 0, 0, 0});
        return true;
    case OBJ_PAREN:
        return n == 1 && compile(GetSubObj(node, 0));
    case OBJ_SUM:
        if (n == 0 || !compile(GetSubObj(node, 0))) {
            return false;
        }
        for (int32_t i = 1; i < n; ++i) {
            if (!compile(GetSubObj(node, i))) {
                return false;
            }
            emitBinary(Op::ADD);
        }
        return true;
    case OBJ_PRODUCT:
        // Products multiply from the last factor to the first. Operators, summations and
        // differentials among the factors are left to the interpreter.
        for (int32_t i = 0; i < n; ++i) {
            MathObj f = GetSubObj(node, i);
            if (f == nullptr || ObjType(f) == OBJ_DERIV_OP || ObjType(f) == OBJ_SUMMATION ||
                IsDifferentialD(f)) {
                return false;
            }
        }
        if (n == 0 || !compile(GetSubObj(node, n - 1))) {
            return false;
        }
        for (int32_t i = n - 2; i >= 0; --i) {
            if (!compile(GetSubObj(node, i))) {
                return false;
            }
            emitBinary(Op::MUL);
        }
        return true;
    case OBJ_NEG:
        if (n != 1 || !compile(GetSubObj(node, 0))) {
            return false;
        }
        code_.push_back({Op::NEG, 0, 0, 0, 0});
        return true;
    case OBJ_QUOTIENT:
        if (n != 2 || !compile(GetSubObj(node, 0)) || !compile(GetSubObj(node, 1))) {
            return false;
        }
        emitBinary(Op::DIV);
        return true;
    case OBJ_POWER: {
        if (n != 2 || !compile(GetSubObj(node, 0))) {
            return false;
        }
        MathObj exponent = GetSubObj(node, 1);
        if (exponent != nullptr && !containsVariable(exponent)) {
            const ConstValue c = EvaluateConstant(exponent);
            if (c.ok && c.integer) {
                emitUnary({c.n == 2 ? Op::SQUARE : Op::POW_INT, 0, c.n, 0, 0});
                return true;
            }
        }
        if (!compile(exponent)) {
            return false;
        }
        code_.push_back({Op::POW_REAL, 0, 0, 0, 0});
        return true;
    }
    case OBJ_SQRT:
    case OBJ_ABS:
        if (n != 1 || !compile(GetSubObj(node, 0))) {
            return false;
        }
        emitUnary({ObjType(node) == OBJ_SQRT ? Op::SQRT : Op::ABS, 0, 0, 0, 0});
        return true;
    case OBJ_APPLY: {
        MathObj f = n == 2 ? GetSubObj(node, 0) : nullptr;
        if (f == nullptr) {
            return false;
        }
        BindNumberOrName(f);
        const int32_t code = SymbolCodeOf(f);
        if (!IsElementaryCode(code) || !compile(GetSubObj(node, 1))) {
            return false;
        }
        // The commonest functions are called directly, as the catalog's evaluator calls them.
        const Op op = code == SIN_CODE   ? Op::SIN
                      : code == COS_CODE ? Op::COS
                      : code == EXP_CODE ? Op::EXP
                                         : Op::FUNC;
        emitUnary({op, 0, code, 0, 0});
        return true;
    }
    case OBJ_LESS:
    case OBJ_GREATER:
    case OBJ_LESS_EQUAL:
    case OBJ_GREATER_EQUAL:
        return compileRelation(node);
    case OBJ_PIECEWISE:
        return compilePiecewise(node);
    default:
        return false;
    }
}

bool CompiledExpr::compileRelation(MathObj node) {
    if (SubObjCount(node) != 2 || !compile(GetSubObj(node, 0)) || !compile(GetSubObj(node, 1))) {
        return false;
    }
    code_.push_back({Op::RELATION, 0, ObjType(node), 0, 0});
    return true;
}

// Row by row: the condition, a branch past the row when it is false, the value and a jump
// to the end. Without a true condition, or at an undefined one, the value is undefined.
bool CompiledExpr::compilePiecewise(MathObj node) {
    MathObj m = SubObjCount(node) >= 1 ? GetSubObj(node, 0) : nullptr;
    if (m == nullptr || ObjType(m) != OBJ_MATRIX || GetMatrixDims(m).columns != 2) {
        // The interpreter reports the malformed definition.
        return false;
    }
    const int32_t rows = GetMatrixDims(m).rows;
    std::vector<size_t> branches;
    std::vector<size_t> jumps;
    for (int32_t i = 0; i < rows; ++i) {
        if (!compile(GetSubObj(m, 2 * i + 1))) {
            return false;
        }
        branches.push_back(code_.size());
        code_.push_back({Op::BRANCH, 0, 0, 0, 0});
        if (!compile(GetSubObj(m, 2 * i))) {
            return false;
        }
        jumps.push_back(code_.size());
        code_.push_back({Op::JUMP, 0, 0, 0, 0});
        code_[branches.back()].arg = static_cast<int32_t>(code_.size());
    }
    const auto undefined = static_cast<int32_t>(code_.size());
    code_.push_back({Op::CONST, 0, 0, 0, _notANumber});
    const auto end = static_cast<int32_t>(code_.size());
    for (const size_t b : branches) {
        code_[b].target = undefined;
    }
    for (const size_t j : jumps) {
        code_[j].arg = end;
    }
    // The value is not one operation's: nothing may be folded into the last one.
    barrier_ = code_.size();
    return true;
}

// Whether the last operation stands alone as the operand, so it may take in the next.
bool CompiledExpr::foldable() const {
    return !code_.empty() && code_.size() > barrier_;
}

// A function of a variable itself is one operation that pushes its value.
void CompiledExpr::emitUnary(Instr in) {
    if (foldable() && code_.back().op == Op::VAR) {
        Instr& last = code_.back();
        switch (in.op) {
        case Op::SQUARE:
            last = {Op::SQUARE_X, last.var, in.arg, 0, 0};
            return;
        case Op::POW_INT:
            last = {Op::POW_INT_X, last.var, in.arg, 0, 0};
            return;
        case Op::ABS:
            last = {Op::ABS_X, last.var, in.arg, 0, 0};
            return;
        case Op::SIN:
            last = {Op::SIN_X, last.var, in.arg, 0, 0};
            return;
        case Op::COS:
            last = {Op::COS_X, last.var, in.arg, 0, 0};
            return;
        case Op::EXP:
            last = {Op::EXP_X, last.var, in.arg, 0, 0};
            return;
        default:
            break;
        }
    }
    code_.push_back(in);
}

// A right operand that is a constant or a variable is folded into the operation.
void CompiledExpr::emitBinary(Op op) {
    Instr& last = code_.back();
    if (foldable() && (last.op == Op::CONST || last.op == Op::VAR)) {
        const bool constant = last.op == Op::CONST;
        switch (op) {
        case Op::ADD:
            last.op = constant ? Op::ADD_C : Op::ADD_V;
            return;
        case Op::MUL:
            last.op = constant ? Op::MUL_C : Op::MUL_V;
            return;
        case Op::DIV:
            last.op = constant ? Op::DIV_C : Op::DIV_V;
            return;
        default:
            break;
        }
    }
    code_.push_back({op, 0, 0, 0, 0});
}

namespace {

// The power of the variable an operation pushes: the variable itself, its square or a
// positive whole power; 0 for any other operation.
int32_t PowerOfVariable(const CompiledExpr::Instr& in) {
    using Op = CompiledExpr::Op;
    switch (in.op) {
    case Op::VAR:
        return 1;
    case Op::SQUARE_X:
        return 2;
    case Op::POW_INT_X:
        return in.arg >= 1 ? in.arg : 0;
    default:
        return 0;
    }
}

} // namespace

// Terms c x^k (a power of a variable times a constant) and the sums of such terms are one
// operation: a polynomial is then one dispatch per point instead of three per term. Only
// straight-line programs are rewritten, where no jump can land between the operations.
void CompiledExpr::fuseTerms() {
    if (std::any_of(code_.begin(), code_.end(),
                    [](const Instr& in) { return in.op == Op::BRANCH || in.op == Op::JUMP; })) {
        return;
    }
    std::vector<Instr> fused;
    fused.reserve(code_.size());
    for (const Instr& in : code_) {
        const int32_t power = fused.empty() ? 0 : PowerOfVariable(fused.back());
        if (in.op == Op::MUL_C && power != 0) {
            const uint8_t var = fused.back().var;
            fused.back() = {Op::TERMS_X, var, static_cast<int32_t>(terms_.size()), 1, 0};
            // The squares x^(2^j) its power takes, up to its highest bit.
            const auto squares = static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(power)));
            terms_.push_back({in.value, power, in.arg == 1, squares});
            continue;
        }
        if (in.op == Op::ADD && fused.size() >= 2 && fused.back().op == Op::TERMS_X &&
            fused.back().target == 1) {
            const Instr term = fused.back();
            fused.pop_back();
            Instr& before = fused.back();
            if ((before.op == Op::TERMS_X || before.op == Op::ADD_TERMS_X) &&
                before.var == term.var && before.arg + before.target == term.arg) {
                ++before.target;
                Term& first = terms_[static_cast<size_t>(before.arg)];
                first.squares = std::max(first.squares, terms_.back().squares);
            } else {
                fused.push_back({Op::ADD_TERMS_X, term.var, term.arg, 1, 0});
            }
            continue;
        }
        fused.push_back(in);
    }
    code_.swap(fused);
}

// Whether the interpreter may keep integers apart from reals at a point whose running
// values are none of them whole: when two values it holds as integers (whole constants, a
// relation's truth, a zeroth power) meet in arithmetic, or an integer exponent is computed.
// The running values are taken as reals; a piecewise value may be integral when any row's is.
bool CompiledExpr::needsTypes() const {
    std::vector<uint8_t> stack;
    std::vector<uint8_t> joined(code_.size() + 1, 0);
    const auto pop = [&stack] {
        const bool integral = !stack.empty() && stack.back() != 0;
        if (!stack.empty()) {
            stack.pop_back();
        }
        return integral;
    };
    for (size_t pc = 0; pc < code_.size(); ++pc) {
        const Instr& in = code_[pc];
        switch (in.op) {
        case Op::INTERPRET:
            return false;
        case Op::CONST:
            stack.push_back(in.arg == 1 ? 1 : 0);
            break;
        case Op::VAR:
        case Op::ABS_X:
        case Op::SIN_X:
        case Op::COS_X:
        case Op::EXP_X:
            stack.push_back(0);
            break;
        case Op::SQUARE_X:
        case Op::POW_INT_X:
            stack.push_back(in.arg == 0 ? 1 : 0);
            break;
        case Op::ADD:
        case Op::MUL:
        case Op::DIV: {
            const bool right = pop();
            const bool left = pop();
            if (left && right) {
                return true;
            }
            stack.push_back(0);
            break;
        }
        case Op::ADD_C:
        case Op::MUL_C:
        case Op::DIV_C:
            if (pop() && in.arg == 1) {
                return true;
            }
            stack.push_back(0);
            break;
        case Op::NEG:
        case Op::SQUARE:
            if (pop()) {
                return true;
            }
            stack.push_back(0);
            break;
        case Op::POW_INT:
            if (pop() && in.arg != 0) {
                return true;
            }
            stack.push_back(in.arg == 0 ? 1 : 0);
            break;
        case Op::POW_REAL: {
            const bool exponent = pop();
            (void)pop();
            if (exponent) {
                return true;
            }
            stack.push_back(0);
            break;
        }
        case Op::RELATION:
            (void)pop();
            (void)pop();
            stack.push_back(1);
            break;
        case Op::TERMS_X:
            // Each power is real at such a point, so every product and sum is.
            stack.push_back(0);
            break;
        case Op::ADD_TERMS_X:
            (void)pop();
            stack.push_back(0);
            break;
        case Op::BRANCH:
            (void)pop();
            break;
        case Op::JUMP:
            joined[static_cast<size_t>(in.arg)] |= pop() ? 1 : 0;
            break;
        default:
            // The operations that leave one real in place of their operand.
            (void)pop();
            stack.push_back(0);
            break;
        }
        // A piecewise value ends here: it may be any row's.
        if (joined[pc + 1] != 0 && !stack.empty()) {
            stack.back() = 1;
        }
    }
    return false;
}

void CompiledExpr::interpret(const double* values, double* out) {
    ++interpreted_;
    struct Unbind {
        std::span<const MathObj> vars;
        size_t bound = 0;
        ~Unbind() {
            for (size_t i = 0; i < bound; ++i) {
                try {
                    UnbindVar(vars[i]);
                } catch (const QvError&) {
                    // The binding was made below; nothing is left to undo.
                }
            }
        }
    } unbind{vars_, 0};
    for (size_t i = 0; i < vars_.size(); ++i) {
        BindVarReal(vars_[i], values[i]);
        unbind.bound = i + 1;
    }
    switch (dimension_) {
    case 2: {
        const Vec2 v = CalcVector2(expr_);
        out[0] = v.x;
        out[1] = v.y;
        return;
    }
    case 3: {
        const Vec3 v = CalcVector3(expr_);
        out[0] = v.x;
        out[1] = v.y;
        out[2] = v.z;
        return;
    }
    default:
        out[0] = CalcReal(expr_);
    }
}

void CompiledExpr::evaluate(const double* values, double* out) {
    // At a whole number the interpreter computes with integers: the typed run repeats that.
    bool typed = typed_;
    for (size_t i = 0; i < vars_.size(); ++i) {
        const double x = values[i];
        if (std::fabs(x) <= CALC_INT_LIMIT && static_cast<double>(static_cast<int64_t>(x)) == x) {
            typed = true;
        }
    }
    const bool ran =
        typed ? RunProgram(code_, terms_, values, TypedStack(stack_.data(), integral_.data()))
              : RunProgram(code_, terms_, values, RealStack(stack_.data()));
    if (!ran) {
        interpret(values, out);
        return;
    }
    for (int32_t i = 0; i < dimension_; ++i) {
        out[i] = stack_[static_cast<size_t>(i)];
    }
}

double CompiledExpr::at(double x) {
    double out[MAX_DIMENSION] = {0, 0, 0};
    const double values[MAX_VARIABLES] = {x, 0, 0};
    evaluate(values, out);
    return out[0];
}

} // namespace qv
