#pragma once

#include "math/knowledge.h"
#include "math/store.h"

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

// The same for a theory that may never have been drawn (a graph): its knowledge, missing
// until then, is built first.
class BuiltTheoryScope {
public:
    explicit BuiltTheoryScope(MathObj theory) {
        if (SubObjCount(theory) == 0 || SubObjSlots(theory)[0] == nullptr) {
            RebuildKnowledgeWithoutQuestions(theory);
        }
        SetTheoryImmature(theory);
    }
    ~BuiltTheoryScope() { ClearCurrentTheory(); }
    BuiltTheoryScope(const BuiltTheoryScope&) = delete;
    BuiltTheoryScope& operator=(const BuiltTheoryScope&) = delete;
    BuiltTheoryScope(BuiltTheoryScope&&) = delete;
    BuiltTheoryScope& operator=(BuiltTheoryScope&&) = delete;
};

// Clears the current theory on every way out of a command that makes theories current as it
// goes (a new graph and its rows), so that an error partway leaves none of them current.
class CurrentTheoryCleared {
public:
    CurrentTheoryCleared() = default;
    ~CurrentTheoryCleared() { ClearCurrentTheory(); }
    CurrentTheoryCleared(const CurrentTheoryCleared&) = delete;
    CurrentTheoryCleared& operator=(const CurrentTheoryCleared&) = delete;
    CurrentTheoryCleared(CurrentTheoryCleared&&) = delete;
    CurrentTheoryCleared& operator=(CurrentTheoryCleared&&) = delete;
};

} // namespace qv
