#pragma once

// An integrand's expression compiled for ball arithmetic: its value over a ball of the variable
// encloses every value the expression takes there, meaning what the calculator's own evaluation
// means at each real point (a real odd root of a negative base, mod's sign, round's ties to even,
// step(0) = 1, the principal logarithm and square root of a negative number). A part with no
// ball form (a user function, Gamma, a piecewise, a table) leaves the expression with none: no
// guess stands in for it.

#include <cstdint>
#include <optional>
#include <vector>

#include "math/forward.h"
#include "numeric/arb_api.h"

namespace qv {

enum class BallOp : uint8_t {
    CONSTANT,   // a double, exactly
    PI,         // the constant pi
    E,          // the constant e
    DEGREE,     // pi / 180
    IMAGINARY,  // i
    VARIABLE,   // the integration variable
    ADD,        // the children's sum
    NEGATE,     // minus the child
    MULTIPLY,   // the children's product
    DIVIDE,     // child 0 / child 1
    POWER_INT,  // child ^ num
    POWER_FRAC, // child ^ (num / den), a negative base's sign from num and den's parity
    POWER_REAL, // child ^ value, a base that must not be negative
    POWER,      // child 0 ^ child 1, a base whose real part must be positive
    SQRT,
    ABS,
    LN,
    LOG10,
    EXP,
    SIN,
    COS,
    TAN,
    CSC,
    SEC,
    COT,
    SINH,
    COSH,
    TANH,
    CSCH,
    SECH,
    COTH,
    ARCTAN,
    ARSINH,
    FLOOR,
    CEILING,
    ROUND, // to the nearest integer, ties to even
    STEP,  // 0 below 0, 1 from 0 on
    MOD,   // child 0 - child 1 floor(child 0 / child 1)
    MIN,
    MAX,
};

struct BallNode {
    BallOp op = BallOp::CONSTANT;
    // The children: kids[first .. first + count).
    int32_t first = 0;
    int32_t count = 0;
    double value = 0;
    int64_t num = 0;
    int64_t den = 1;
    // The value is real wherever the variable is: only then do the real-analytic forms (abs,
    // floor, a real root of a negative base) and the branch cuts of the logarithm and the square
    // root mean what the calculator means.
    bool real = true;
    bool usesVariable = false;
};

struct BallProgram {
    std::vector<BallNode> nodes;
    std::vector<int32_t> kids;
    int32_t root = -1;
};

// The integrand (the product ending in d x) as a program of the variable, without the
// differential's factor; nothing where a part has no ball form. Evaluates the parts that do
// not depend on the variable (exponents, bound values) with the calculator.
[[nodiscard]] std::optional<BallProgram> CompileBallProgram(MathObj integrand, MathObj variable);

// The program's value over the ball x at prec bits; where analytic is set, a value that is not
// analytic over x (a jump, a corner, a branch cut met) is not finite. The caller guards against
// the library's aborts (ball_integral.h).
void EvaluateBall(const BallProgram& program, acb_t out, const acb_t x, bool analytic, slong prec);
// The same for the part of the program at one node.
void EvaluateBallNode(const BallProgram& program, int32_t node, acb_t out, const acb_t x,
                      bool analytic, slong prec);

// The enclosure of the program's value at the point x: each part's lower and upper end; nothing
// where the ball is not finite.
struct BallBox {
    double reLow = 0;
    double reHigh = 0;
    double imLow = 0;
    double imHigh = 0;
};
[[nodiscard]] std::optional<BallBox> BallAtPoint(const BallProgram& program, double x);

} // namespace qv
