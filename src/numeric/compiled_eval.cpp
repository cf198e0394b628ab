#include "numeric/compiled_eval.h"

#include <cerrno>
#include <cmath>
#include <limits>

#include "app/error_codes.h"
#include "app/error_stack.h"
#include "math/declarations.h"
#include "math/equiv.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbols.h"
#include "numeric/calc.h"
#include "numeric/calc_arith.h"
#include "numeric/calc_functions.h"
#include "numeric/calc_stack.h"
#include "numeric/evaluate.h"

namespace qv {
namespace {

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
constexpr int32_t SPECIAL_GROUP_MASK = 0xFC0;
constexpr int32_t SPECIAL_GROUP = 0x80;
// A probe argument inside every elementary function's domain.
constexpr double PROBE = 0.5;

bool Contains(MathObj obj, MathObj var) {
    if (obj == nullptr) {
        return false;
    }
    BindNumberOrName(obj);
    if (ObjType(obj) == OBJ_VAR && SameObj(obj, var)) {
        return true;
    }
    for (int32_t i = FirstSubObjIndex(obj); i < SubObjCount(obj); ++i) {
        if (Contains(GetSubObj(obj, i), var)) {
            return true;
        }
    }
    return false;
}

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
            const Complex z = PopComplex();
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

} // namespace

std::unique_ptr<CompiledExpr> CompiledExpr::Compile(MathObj expr, MathObj var) {
    if (expr == nullptr || var == nullptr || !IsVarObj(var)) {
        return nullptr;
    }
    auto program = std::make_unique<CompiledExpr>(MakeKey{}, expr, var);
    if (!program->compile(expr)) {
        return nullptr;
    }
    // Every operation pushes at most one value.
    program->stack_.resize(program->code_.size() + 1);
    return program;
}

std::unique_ptr<CompiledExpr> CompiledExpr::ForSampling(MathObj expr, MathObj var) {
    if (expr == nullptr || var == nullptr) {
        return nullptr;
    }
    std::unique_ptr<CompiledExpr> program = IsVarObj(var) ? Compile(expr, var) : nullptr;
    if (program == nullptr) {
        // One operation that hands every point to the interpreter.
        program = std::make_unique<CompiledExpr>(MakeKey{}, expr, var);
        program->code_.push_back({Op::INTERPRET, 0, 0});
        program->stack_.resize(1);
    }
    return program;
}

bool CompiledExpr::compile(MathObj node) {
    if (node == nullptr) {
        return false;
    }
    BindNumberOrName(node);
    if (!Contains(node, var_)) {
        const ConstValue c = EvaluateConstant(node);
        if (!c.ok) {
            return false;
        }
        code_.push_back({Op::CONST, c.integer ? 1 : 0, c.value});
        return true;
    }
    const int32_t n = SubObjCount(node);
    switch (ObjType(node)) {
    case OBJ_VAR:
        code_.push_back({Op::VAR, 0, 0});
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
        code_.push_back({Op::NEG, 0, 0});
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
        if (exponent != nullptr && !Contains(exponent, var_)) {
            const ConstValue c = EvaluateConstant(exponent);
            if (c.ok && c.integer) {
                emitUnary({c.n == 2 ? Op::SQUARE : Op::POW_INT, c.n, 0});
                return true;
            }
        }
        if (!compile(exponent)) {
            return false;
        }
        code_.push_back({Op::POW_REAL, 0, 0});
        return true;
    }
    case OBJ_SQRT:
    case OBJ_ABS:
        if (n != 1 || !compile(GetSubObj(node, 0))) {
            return false;
        }
        emitUnary({ObjType(node) == OBJ_SQRT ? Op::SQRT : Op::ABS, 0, 0});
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
        emitUnary({op, code, 0});
        return true;
    }
    default:
        return false;
    }
}

// A function of the variable itself is one operation that pushes its value.
void CompiledExpr::emitUnary(Instr in) {
    if (code_.back().op == Op::VAR) {
        switch (in.op) {
        case Op::SQUARE:
            code_.back() = {Op::SQUARE_X, in.arg, 0};
            return;
        case Op::POW_INT:
            code_.back() = {Op::POW_INT_X, in.arg, 0};
            return;
        case Op::ABS:
            code_.back() = {Op::ABS_X, in.arg, 0};
            return;
        case Op::SIN:
            code_.back() = {Op::SIN_X, in.arg, 0};
            return;
        case Op::COS:
            code_.back() = {Op::COS_X, in.arg, 0};
            return;
        case Op::EXP:
            code_.back() = {Op::EXP_X, in.arg, 0};
            return;
        default:
            break;
        }
    }
    code_.push_back(in);
}

// A right operand that is a constant or the variable is folded into the operation.
void CompiledExpr::emitBinary(Op op) {
    Instr& last = code_.back();
    if (last.op == Op::CONST || last.op == Op::VAR) {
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
    code_.push_back({op, 0, 0});
}

// False where the interpreter would leave real arithmetic.
bool CompiledExpr::run(double x, double& result) {
    double* top = stack_.data();
    for (const Instr& in : code_) {
        switch (in.op) {
        case Op::INTERPRET:
            return false;
        case Op::CONST:
            *top++ = in.value;
            break;
        case Op::VAR:
            *top++ = x;
            break;
        case Op::ADD:
            --top;
            top[-1] = top[-1] + top[0];
            break;
        case Op::MUL:
            --top;
            top[-1] = top[0] * top[-1];
            break;
        case Op::DIV:
            --top;
            top[-1] = top[-1] / top[0];
            break;
        case Op::ADD_C:
            top[-1] = top[-1] + in.value;
            break;
        case Op::ADD_V:
            top[-1] = top[-1] + x;
            break;
        case Op::MUL_C:
            top[-1] = in.value * top[-1];
            break;
        case Op::MUL_V:
            top[-1] = x * top[-1];
            break;
        case Op::DIV_C:
            top[-1] = top[-1] / in.value;
            break;
        case Op::DIV_V:
            top[-1] = top[-1] / x;
            break;
        case Op::NEG:
            top[-1] = -top[-1];
            break;
        case Op::SQUARE:
            // x^2 as the evaluator's square-and-multiply gives it: (x x) 1.
            top[-1] = top[-1] * top[-1];
            break;
        case Op::POW_INT:
            top[-1] = IntegerPower(top[-1], in.arg);
            break;
        case Op::SQUARE_X:
            *top++ = x * x;
            break;
        case Op::POW_INT_X:
            *top++ = IntegerPower(x, in.arg);
            break;
        case Op::ABS_X:
            *top++ = std::fabs(x);
            break;
        case Op::SIN_X:
            *top++ = std::sin(x);
            break;
        case Op::COS_X:
            *top++ = std::cos(x);
            break;
        case Op::EXP_X:
            *top++ = std::exp(x);
            break;
        case Op::POW_REAL: {
            --top;
            const double b = top[-1];
            if (!(b >= 0)) {
                return false;
            }
            errno = 0;
            const double r = std::pow(b, top[0]);
            if (errno != 0) {
                return false;
            }
            top[-1] = r;
            break;
        }
        case Op::SQRT: {
            const double v = top[-1];
            if (std::isnan(v)) {
                top[-1] = NOT_A_NUMBER;
            } else if (v >= 0) {
                top[-1] = std::sqrt(v);
            } else {
                return false;
            }
            break;
        }
        case Op::ABS:
            top[-1] = std::fabs(top[-1]);
            break;
        case Op::SIN:
            top[-1] = std::sin(top[-1]);
            break;
        case Op::COS:
            top[-1] = std::cos(top[-1]);
            break;
        case Op::EXP:
            // An overflow is the library's infinity, as in the evaluator.
            top[-1] = std::exp(top[-1]);
            break;
        case Op::FUNC: {
            const double v = top[-1];
            const double y = RealFunc(in.arg, v);
            if (std::isnan(y) && !std::isnan(v)) {
                return false;
            }
            top[-1] = y;
            break;
        }
        }
    }
    result = top[-1];
    return true;
}

double CompiledExpr::interpret(double x) {
    ++interpreted_;
    BindVarReal(var_, x);
    struct Unbind {
        MathObj var;
        ~Unbind() {
            try {
                UnbindVar(var);
            } catch (const QvError&) {
                // The binding was made above; nothing is left to undo.
            }
        }
    } const unbind{var_};
    return CalcReal(expr_);
}

double CompiledExpr::at(double x) {
    // At a whole number the interpreter computes with integers; leave those points to it.
    if (std::fabs(x) <= CALC_INT_LIMIT && static_cast<double>(static_cast<int64_t>(x)) == x) {
        return interpret(x);
    }
    double result = 0;
    if (run(x, result)) {
        return result;
    }
    return interpret(x);
}

} // namespace qv
