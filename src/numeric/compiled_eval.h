#pragma once

// A faster way to evaluate one expression at many values of one variable, as sampling
// does: an expression of real scalars, arithmetic and the elementary and special
// functions is translated once into a flat program of double operations that repeats the
// interpreter's operations in the interpreter's order. Wherever the program could not give
// the interpreter's value (a complex intermediate, a negative base, an integral point
// where the interpreter computes with integers), that point is evaluated by the
// interpreter, so every value is the interpreter's, bit for bit.

#include <cstdint>
#include <memory>
#include <vector>

#include "math/forward.h"

namespace qv {

class CompiledExpr {
    // Made only by Compile and ForSampling; the key lets them use std::make_unique.
    struct MakeKey {
        explicit MakeKey() = default;
    };

public:
    CompiledExpr(MakeKey /*key*/, MathObj expr, MathObj var)
        : expr_(expr)
        , var_(var) {}

    // The program for expr in var, or null when expr is outside what the program can do.
    // Subexpressions free of var are evaluated once, now. Both objects are borrowed and
    // must outlive the program.
    [[nodiscard]] static std::unique_ptr<CompiledExpr> Compile(MathObj expr, MathObj var);

    // The evaluator sampling uses: the program when expr compiles, else one that gives
    // every point to the interpreter. Null only without an expression or a variable.
    [[nodiscard]] static std::unique_ptr<CompiledExpr> ForSampling(MathObj expr, MathObj var);

    // The value of expr with var bound to x, as CalcReal gives it.
    [[nodiscard]] double at(double x);
    // Whether points are evaluated by a flat program (else all by the interpreter).
    [[nodiscard]] bool compiled() const {
        return !code_.empty() && code_.front().op != Op::INTERPRET;
    }
    // Points given to the interpreter so far.
    [[nodiscard]] int64_t interpretedPoints() const { return interpreted_; }

    enum class Op : uint8_t {
        CONST,
        VAR,
        ADD,
        MUL,
        DIV,
        NEG,
        POW_INT,
        POW_REAL,
        SQRT,
        ABS,
        FUNC,
        SIN,
        COS,
        EXP,
        // The binary operations with a constant or the variable as right operand.
        ADD_C,
        ADD_V,
        MUL_C,
        MUL_V,
        DIV_C,
        DIV_V,
        SQUARE,
        // The unary operations of the variable itself, pushing their value.
        SQUARE_X,
        POW_INT_X,
        ABS_X,
        SIN_X,
        COS_X,
        EXP_X,
        // Leaves the point to the interpreter.
        INTERPRET
    };
    struct Instr {
        Op op = Op::CONST;
        int32_t arg = 0;
        double value = 0;
    };

private:
    bool compile(MathObj node);
    void emitUnary(Instr in);
    void emitBinary(Op op);
    bool run(double x, double& result);
    double interpret(double x);

    MathObj expr_ = nullptr;
    MathObj var_ = nullptr;
    std::vector<Instr> code_;
    std::vector<double> stack_;
    int64_t interpreted_ = 0;
};

} // namespace qv
