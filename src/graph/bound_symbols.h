#pragma once

// Elements built for a graph name its bound symbols (left, right, west ...), which only that
// graph declares. Rebuilding knowledge on the way leaves no theory current, so each symbol
// made while a BoundsOf scope lasts makes the graph current again.

#include <cstdint>

#include "math/forward.h"

namespace qv {

class BoundsOf {
public:
    explicit BoundsOf(MathObj graph);
    ~BoundsOf();
    BoundsOf(const BoundsOf&) = delete;
    BoundsOf& operator=(const BoundsOf&) = delete;
    BoundsOf(BoundsOf&&) = delete;
    BoundsOf& operator=(BoundsOf&&) = delete;

private:
    MathObj previous_;
};

// The special symbol `code`, read in the graph of the innermost BoundsOf scope.
[[nodiscard]] MathObj BoundSymbol(int32_t code);

} // namespace qv
