#pragma once

// The per-type draw routines that fill the draw table. Each runs with the object's absolute
// box in M[15..20] and its own origin added to the draw offset; it draws the children it
// shows through DrawObj and then its own glyphs and strokes.

#include "math/forward.h"

namespace qv {

// Leaves.
void DrawNumber(MathObj obj);
void DrawName(MathObj obj);
void DrawVariable(MathObj obj);
void DrawPlaceholder(MathObj obj);
void DrawPatternLetter(MathObj obj);

// Operators and structured expressions.
void DrawOperandsOf(MathObj obj);
void DrawParenthesised(MathObj obj);
void DrawMatrix(MathObj obj);
void DrawQuotient(MathObj obj);
void DrawScripted(MathObj obj);
void DrawApplication(MathObj obj);
void DrawFactorial(MathObj obj);
void DrawConjugate(MathObj obj);
void DrawAbsolute(MathObj obj);
void DrawPiecewise(MathObj obj);
void DrawSquareRoot(MathObj obj);
void DrawRoot(MathObj obj);
void DrawIntegral(MathObj obj);
void DrawSummation(MathObj obj);
void DrawIndexProduct(MathObj obj);
void DrawLimit(MathObj obj);
void DrawEvaluationBar(MathObj obj);
void DrawDerivative(MathObj obj);

// Rows.
void DrawStatementRowType(MathObj row);
void DrawConclusionRow(MathObj row);
void DrawPageBreakRow(MathObj row);
void DrawGraphRow(MathObj row);
void DrawTableRow(MathObj row);
void DrawRootTheory(MathObj row);
void DrawSubTheory(MathObj row);
void DrawCommentRow(MathObj row);
void DrawWordedRow(MathObj row);

} // namespace qv
