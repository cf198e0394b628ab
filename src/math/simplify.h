#pragma once

// The simplifier: rewrites a math object into the engine's simplified form, one routine per
// object type. Every operation takes ownership of the object passed in and answers the
// object to use from then on (which may be the same handle).

#include <functional>

#include "math/forward.h"

namespace qv {

// Subscripts count from 1.
constexpr int32_t INDEX_ORIGIN = 1;
// SimplifyRepeated stops after this many passes.
constexpr int32_t MAX_SIMPLIFY_PASSES = 10;

// Automatic re-simplification: the current notebook's setting, copied here when a notebook
// becomes current and while a derivation is replayed with the setting it was made with.
// NOLINTNEXTLINE(readability-identifier-naming,bugprone-reserved-identifier): an established name
extern bool _autoReSimplify;

// Forces automatic re-simplification on for a scope and puts the old setting back.
class AutoSimplifyForced {
public:
    AutoSimplifyForced()
        : saved(_autoReSimplify) {
        _autoReSimplify = true;
    }
    ~AutoSimplifyForced() { _autoReSimplify = saved; }
    AutoSimplifyForced(const AutoSimplifyForced&) = delete;
    AutoSimplifyForced& operator=(const AutoSimplifyForced&) = delete;
    AutoSimplifyForced(AutoSimplifyForced&&) = delete;
    AutoSimplifyForced& operator=(AutoSimplifyForced&&) = delete;

private:
    bool saved = false;
};

// One pass: the type's routine, then the user's simplification rules.
[[nodiscard]] MathObj SimpOne(MathObj obj);
// The general entry every subsystem uses: one pass.
[[nodiscard]] MathObj Simplify(MathObj obj);
// Passes while the result changes, at most 10, when automatic re-simplification is on;
// obj untouched when it is off.
[[nodiscard]] MathObj SimplifyRepeated(MathObj obj);
// SimplifyRepeated whose result, when its last pass gave it back exactly and it holds no
// integral, a repeated simplification running around this one takes as final as soon as a
// pass yields it, instead of simplifying it once more only to find it unchanged.
[[nodiscard]] MathObj SimplifyToSettled(MathObj obj);
// What the Simplify command applies: repeated passes when automatic re-simplification is
// on, one pass otherwise.
[[nodiscard]] MathObj SimplifyForCommand(MathObj obj);
// Flattens a product and folds its numbers into one coefficient, without sorting.
[[nodiscard]] MathObj SimpOrderOnly(MathObj obj);
// fn(obj), then every child from the first child slot on, recursively (top-down).
[[nodiscard]] MathObj MapSubObjs(MathObj obj, const std::function<MathObj(MathObj)>& fn);
// A constant evaluated numerically and turned back into an exact object; unchanged when it
// cannot be.
[[nodiscard]] MathObj SimpNumericConst(MathObj obj);

} // namespace qv
