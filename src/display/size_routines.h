#pragma once

// The per-type size routines that fill the size table. Each lays out the children it shows,
// moves them into place and leaves the object's measure in M[0], M[5], M[10].

#include "math/forward.h"

namespace qv {

// Leaves.
void SizeNumber(MathObj obj);
void SizeName(MathObj obj);
void SizeVariable(MathObj obj);
void SizePlaceholder(MathObj obj);
void SizePatternLetter(MathObj obj);

// Operators and structured expressions.
void SizeOperands(MathObj obj);
void SizeParenthesised(MathObj obj);
void SizeQuotient(MathObj obj);
void SizePower(MathObj obj);
void SizeSubscript(MathObj obj);
void SizeApplication(MathObj obj);
void SizeFactorial(MathObj obj);
void SizeConjugate(MathObj obj);
void SizeAbsolute(MathObj obj);
void SizePiecewise(MathObj obj);
void SizeSquareRoot(MathObj obj);
void SizeRoot(MathObj obj);
void SizeIntegral(MathObj obj);
void SizeSummation(MathObj obj);
void SizeIndexProduct(MathObj obj);
void SizeLimit(MathObj obj);
void SizeEvaluationBar(MathObj obj);
void SizeDerivative(MathObj obj);
void SizeMatrix(MathObj obj);

// Rows.
void SizeStatementRow(MathObj row);
void SizeConclusionRow(MathObj row);
void SizePageBreakRow(MathObj row);
void SizeGraphRow(MathObj row);
void SizeTableRow(MathObj row);
void SizeRootTheory(MathObj row);
void SizeSubTheory(MathObj row);
void SizeCommentRow(MathObj row);
void SizeWordedRow(MathObj row);

// The default entry: logs "UnSize" and lays out nothing.
void UnSize(MathObj obj);

} // namespace qv
