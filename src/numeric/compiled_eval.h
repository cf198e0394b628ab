#pragma once

// A faster way to evaluate one expression at many points, as sampling does: an expression
// of real scalars, arithmetic, the elementary and special functions, relations and
// piecewise definitions, in up to three running variables, is translated once into a flat
// program of double operations that repeats the interpreter's operations in the
// interpreter's order. A 2- or 3-vector is one program per component. Subexpressions free
// of the running variables (graph bounds, a family member, an animation value, definitions)
// are evaluated once, when the program is built, so a program is rebuilt whenever those may
// have changed. Where the interpreter computes with integers (a whole running value, whole
// constants, a relation's truth), a typed run of the same program repeats its integer
// arithmetic: exact results, a zero without sign, a power by multiplication. Wherever the
// program could not give the interpreter's value (a complex intermediate, a negative base),
// that point is evaluated by the interpreter, so every value is the interpreter's, bit for
// bit.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "math/forward.h"

namespace qv {

class CompiledExpr {
    // Made only by Compile and ForSampling; the key lets them use std::make_unique.
    struct MakeKey {
        explicit MakeKey() = default;
    };

public:
    static constexpr int32_t MAX_VARIABLES = 3;
    static constexpr int32_t MAX_DIMENSION = 3;

    CompiledExpr(MakeKey /*key*/, MathObj expr, std::span<const MathObj> vars, int32_t dimension);

    // The program for expr in the running variables, giving `dimension` values (1: a
    // scalar as CalcReal gives it; 2 or 3: a vector as CalcVector2 or CalcVector3 gives
    // it), or null when expr is outside what the program can do. The objects are borrowed
    // and must outlive the program.
    [[nodiscard]] static std::unique_ptr<CompiledExpr>
    Compile(MathObj expr, std::span<const MathObj> vars, int32_t dimension = 1);
    [[nodiscard]] static std::unique_ptr<CompiledExpr> Compile(MathObj expr, MathObj var);

    // The evaluator sampling uses: the program when expr compiles, else one that gives
    // every point to the interpreter. Null only without an expression, without variables,
    // with too many or with a dimension other than 1 to 3.
    [[nodiscard]] static std::unique_ptr<CompiledExpr>
    ForSampling(MathObj expr, std::span<const MathObj> vars, int32_t dimension = 1);
    [[nodiscard]] static std::unique_ptr<CompiledExpr> ForSampling(MathObj expr, MathObj var);

    // The scalar value with the one running variable bound to x.
    [[nodiscard]] double at(double x);
    // The value at values[i] for variable i, written to out[0 .. dimension-1]. Both
    // arrays hold at least as many entries as there are variables and components. The
    // interpreter's errors propagate.
    void evaluate(const double* values, double* out);

    [[nodiscard]] int32_t dimension() const { return dimension_; }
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
        // The binary operations with a constant or a variable as right operand.
        ADD_C,
        ADD_V,
        MUL_C,
        MUL_V,
        DIV_C,
        DIV_V,
        SQUARE,
        // The unary operations of a variable itself, pushing their value.
        SQUARE_X,
        POW_INT_X,
        ABS_X,
        SIN_X,
        COS_X,
        EXP_X,
        // A run of terms c x^k of one variable (terms_[arg .. arg+target-1]): TERMS_X pushes
        // their sum, ADD_TERMS_X adds it to the top, each term added in turn as the
        // operations it replaces added it.
        TERMS_X,
        ADD_TERMS_X,
        // A comparison (arg: its object type): 1, 0, or undefined when a side is.
        RELATION,
        // Pops a condition: undefined goes to `target`, false to `arg`, true on.
        BRANCH,
        // Goes on at `arg`.
        JUMP,
        // Leaves the point to the interpreter.
        INTERPRET
    };
    struct Instr {
        Op op = Op::CONST;
        // The running variable an operation reads.
        uint8_t var = 0;
        int32_t arg = 0;
        int32_t target = 0;
        double value = 0;
    };

    // A term c x^k of a run (k >= 1); `integer` when the interpreter holds c as an integer.
    struct Term {
        double coefficient = 0;
        int32_t power = 1;
        bool integer = false;
        // The squares of the variable the power takes (its bit width); a run's first term
        // holds the most any of its terms takes.
        int32_t squares = 1;
    };

    // The operations a point runs through (for tests).
    [[nodiscard]] size_t operations() const { return code_.size(); }

private:
    bool compile(MathObj node);
    void fuseTerms();
    bool compilePiecewise(MathObj node);
    bool compileRelation(MathObj node);
    [[nodiscard]] bool foldable() const;
    void emitUnary(Instr in);
    void emitBinary(Op op);
    [[nodiscard]] bool needsTypes() const;
    void interpret(const double* values, double* out);
    [[nodiscard]] bool containsVariable(MathObj obj) const;
    [[nodiscard]] int32_t variableIndex(MathObj obj) const;

    MathObj expr_ = nullptr;
    std::vector<MathObj> vars_;
    int32_t dimension_ = 1;
    std::vector<Instr> code_;
    std::vector<Term> terms_;
    std::vector<double> stack_;
    // Beside stack_ in a typed run: whether the value is an integer to the interpreter.
    std::vector<uint8_t> integral_;
    // Whether values the interpreter keeps as integers may meet at points that are not
    // whole, so every point takes the typed run.
    bool typed_ = false;
    // Operations before this index are jump targets' predecessors: never folded into.
    size_t barrier_ = 0;
    int64_t interpreted_ = 0;
};

} // namespace qv
