#pragma once

// The infix expression text of notebook files, read into math objects and written back.
// Test-only: engine tests state their inputs and expectations as this text.
//
// Reading: + - * / ^ ! _ (subscript), ^* (conjugate), *# and *@ (vector products), the
// relations < = > <= <> >=, ... (range), f(x) (application), abs sqrt root Integral
// Summation PiProduct Conditional EvaluateAt Limit LimitP LimitN Derivative DOverDx POverPx
// Diff, whose children follow as (a):(b):..., matrices (a,b;c,d), ? and ?a, and a bare
// top-level list a,b. Parentheses only group (no "(" node is made); names stay unbound; a
// number becomes an integer or a real as typed number text does.
//
// Writing follows the file writer's forms and its parenthesis rule; "(" nodes write their
// inner object, reals write like integers when whole.

#include <string>
#include <string_view>

#include "math/forward.h"
#include "support/math_dump.h"

namespace qv::test {

// Throws QvError 66129 on text it cannot read. The caller owns the result.
[[nodiscard]] MathObj ReadExpr(std::string_view text);
[[nodiscard]] std::string WriteExpr(MathObj obj);
// ReadExpr, owned for the length of a test.
[[nodiscard]] ObjPtr ReadOwned(std::string_view text);
// A drawn pattern's text with each letter A and B replaced by a, b in parentheses (six
// significant digits), for patterns written with A and B as their only capitals.
[[nodiscard]] std::string WithParameters(std::string text, double a, double b);

} // namespace qv::test
