#pragma once

// Statement rows: a given statement "A" or a conclusion "C", one child (the expression)
// and this payload.

#include <cstdint>

#include "math/forward.h"

namespace qv {

constexpr uint8_t STATEMENT_WORKING = 0x01;
constexpr uint8_t STATEMENT_OUT_OF_DATE = 0x02;
constexpr uint8_t STATEMENT_DERIVED = 0x04;

struct StatementPayload {
    // Contingency list block of a conclusion; null for a given statement. Not owned here.
    ObjHandle* contingencies = nullptr;
    // First derivation step, oldest first; null for none.
    void* steps = nullptr;
    int32_t error = 0;
    uint8_t flags = 0;
};

// A given statement holding expr, not in force.
[[nodiscard]] MathObj NewStatementObj(MathObj expr);
[[nodiscard]] StatementPayload& StatementFields(MathObj row);
// The statement's expression (child 0), or null.
[[nodiscard]] MathObj StatementExpr(MathObj row);
// Whether row is a statement or a conclusion: the rows that hold one expression.
[[nodiscard]] bool IsStatementOrConclusion(MathObj row);

} // namespace qv
