#pragma once

// The built-in table of integrals, which the engine searches for an integral its own rules
// leave unsolved. The table is built from the engine's objects and so sits above it; it
// provides itself (SeamDefault<IntegralTable>).

#include "base/seam.h"
#include "math/forward.h"

namespace qv {

class IntegralTable {
public:
    IntegralTable() = default;
    virtual ~IntegralTable() = default;
    IntegralTable(const IntegralTable&) = delete;
    IntegralTable& operator=(const IntegralTable&) = delete;
    IntegralTable(IntegralTable&&) = delete;
    IntegralTable& operator=(IntegralTable&&) = delete;

    [[nodiscard]] virtual bool built() const = 0;
    // Builds the rules and their substitutions.
    virtual void build() = 0;
    // The result of the first rule, in number order, that answers the integral (borrowed), or
    // null when none does. The result is the caller's.
    [[nodiscard]] virtual MathObj search(MathObj integral) = 0;
};

template <>
struct SeamDefault<IntegralTable> {
    static IntegralTable& instance();
};

} // namespace qv
