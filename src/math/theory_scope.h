#pragma once

#include "math/knowledge.h"

namespace qv {

// Makes a theory current while its rows are read or evaluated, and clears it on every way
// out, so that an error does not leave a half-built theory current.
class TheoryScope {
public:
    explicit TheoryScope(MathObj theory) { SetTheoryImmature(theory); }
    ~TheoryScope() { ClearCurrentTheory(); }
    TheoryScope(const TheoryScope&) = delete;
    TheoryScope& operator=(const TheoryScope&) = delete;
    TheoryScope(TheoryScope&&) = delete;
    TheoryScope& operator=(TheoryScope&&) = delete;
};

} // namespace qv
