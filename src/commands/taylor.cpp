/*
 * Replaces an expression by the first n terms of its power series. TaylorOne takes the variable,
 * the point and n from the dialog, or from _replayStateWords when a recorded step is run again,
 * and passes them to TaylorExpand. That descends through sums, negations and constant multiples
 * and leaves the parts that need derivatives to TaylorSeries. A null point means 0 throughout. A
 * dialog run records six words which ReplayedChoice reads back by position, so the two must keep
 * the same layout.
 */
#include "commands/taylor.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/error_codes.h"
#include "commands/table_dialogs.h"
#include "framework/scoped_value.h"
#include "math/conclusions.h"
#include "math/declarations.h"
#include "math/equiv.h"
#include "math/error_obj.h"
#include "math/manip_driver.h"
#include "math/numbers.h"
#include "math/simplify.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "math/uncalculate.h"
#include "math/value_class.h"
#include "math/var_list.h"
#include "numeric/evaluate.h"
#include "x11/alert.h"

namespace qv {
namespace {

// Counts terms, not powers: the dialog shows it as a highest power of 3.
constexpr int32_t DEFAULT_TERMS = 4;
// The step's words: -1, n, the about-a-variable flag, -1, then the positions of a's and x's
// declarations among the conclusion's contingencies.
constexpr size_t STEP_WORDS = 6;

// The test is structural: x counts as present wherever a node of e is the same object by SameObj,
// even if simplifying would cancel it.
bool IsFreeOf(MathObj e, MathObj x) {
    bool found = false;
    ForEachObj(e, [&found, x](MathObj o) { found = found || SameObj(o, x); });
    return !found;
}

// A derivative with respect to x that differentiation left unevaluated.
bool HoldsDerivativeIn(MathObj e, MathObj x) {
    bool found = false;
    ForEachObj(e, [&found, x](MathObj o) {
        found = found || (ObjType(o) == OBJ_DERIV_OP && SubObjCount(o) > 0 &&
                          GetSubObj(o, 0) != nullptr && SameObj(GetSubObj(o, 0), x));
    });
    return found;
}

// The type test comes first, so GetClass is asked only about types that carry a class.
bool IsFunctionValued(MathObj e) {
    return TypeHasClass(ObjType(e)) && GetClass(e) > CLASS_OPERATOR;
}

// d/dx f, simplified once without re-simplification. Consumes f.
MathObj TaylorDerivative(MathObj f, MathObj x) {
    const ScopedValue<bool> noReSimplify(_autoReSimplify, false);
    MathObj request = BuildNode(NewProductObj,
                                OwnNew(NewDerivOpObj(DupObj(x), DERIV_KIND_DERIVATIVE)), OwnNew(f));
    return SimpOne(request);
}

// The point's value: a's value, or 0.
MathObj PointValue(MathObj a) {
    // Works on a copy, as a stays with the caller.
    return a != nullptr ? CalcToObj(DupObj(a)) : NewIntObj(0);
}

// sum over i < n of f^(i)(a) / i! (x - a)^i. Consumes f.
MathObj TaylorSeries(MathObj f, MathObj x, MathObj a, int32_t n) {
    // For sin(x) about 0 with n = 4, current runs through sin x, cos x, -sin x and -cos x, giving
    // the coefficients 0, 1, 0 and -1/6. Terms with a zero coefficient are kept here and left to
    // the simplification in TaylorOne.
    OwnedObj current(f);
    std::vector<OwnedObj> terms;
    const OwnedObj av(PointValue(a));
    for (int32_t i = 0;; ++i) {
        const OwnedObj point(a != nullptr ? DupObj(a) : NewIntObj(0));
        // The point is put into a copy, because current must keep x for the next derivative.
        MathObj at = ReplaceAllObj(DupObj(current.get()), x, point.get());
        MathObj quotient =
            BuildNode(NewQuotientObj, OwnNew(at), OwnNew(NewUnaryObj(OBJ_FACTORIAL, NewIntObj(i))));
        // The quotient is worked out as a number first and then turned back into an exact-looking
        // one.
        OwnedObj coefficient(UnCalculateObj(CalcToObj(quotient)));
        // A function (a list holding g) times a value is how the notebook writes the
        // function applied to it: the first term of such a coefficient, times (x - a)^0,
        // which simplifying keeps, would be read as the coefficient applied to 1 by the next
        // knowledge build (Redo's, the saved file's). (x - a)^0 is 1: the term is the
        // coefficient alone.
        if (i == 0 && IsFunctionValued(coefficient.get())) {
            terms.push_back(std::move(coefficient));
        } else {
            MathObj power =
                BuildNode(NewPowerObj, OwnNew(BuildNode(NewDiffObj, OwnCopy(x), OwnCopy(av.get()))),
                          OwnNew(NewIntObj(i)));
            terms.emplace_back(
                BuildNode(NewProductObj, OwnNew(coefficient.release()), OwnNew(power)));
        }
        // Tested before differentiating, so n terms cost n - 1 derivatives and the first term is
        // made even for n = 1.
        if (i + 1 >= n) {
            break;
        }
        current.reset(TaylorDerivative(current.release(), x));
        // The unevaluated derivative would spoil every later coefficient, so the series ends with
        // the terms gathered so far. There is at least one, because a term is pushed before any
        // derivative is taken.
        if (HoldsDerivativeIn(current.get(), x)) {
            (void)xErrorAlert(TaylorCutShortError);
            break;
        }
    }
    // A sum node is built only for two or more terms.
    if (terms.size() == 1) {
        return terms[0].release();
    }
    MathObj sum = NewNaryObj(OBJ_SUM, static_cast<int32_t>(terms.size()));
    for (size_t k = 0; k < terms.size(); ++k) {
        SetSubObj(sum, static_cast<int32_t>(k), terms[k].release());
    }
    return sum;
}

// Expands child `i` of e in place.
void ExpandChild(MathObj e, int32_t i, MathObj x, MathObj a, int32_t n) {
    // Detached first because TaylorExpand consumes its argument; the result, which may be the same
    // object, goes back into the same slot.
    MathObj child = DetachSubObj(e, i);
    SetSubObj(e, i, TaylorExpand(child, x, a, n));
}

// An empty a means a series about 0; n counts terms, so the highest power is n - 1.
struct TaylorChoice {
    OwnedObj x;
    OwnedObj a;
    int32_t n = DEFAULT_TERMS;
};

// The dialog; false when cancelled.
bool AskTaylor(MathObj expr, TaylorChoice& choice) {
    // The choice passed in supplies the initial rows and the term count. It is changed only after
    // the dialog is accepted, so cancelling leaves it as it was.
    TaylorRecord record;
    (void)std::snprintf(record.maxTerm.data(), record.maxTerm.size(), "%d", choice.n - 1);
    const std::vector<MathObj> vars = PrepVarList(false, false);
    record.varRow = VarListPosition(vars, choice.x.get());
    record.evalAtRow = VarListPosition(vars, choice.a.get());
    record.aboutValue = choice.a != nullptr ? 1 : 0;
    record.expression = expr;
    // The record only points at the local list, which must therefore outlive the dialog run.
    record.vars = &vars;
    if (RunTaylorDialog(record) != 1) {
        return false;
    }
    // The reverse of the n - 1 above: the text "3" gives 4 terms.
    choice.n = ClampTaylorMaxTerm(record.maxTerm.data()) + 1;
    // A row outside the list gives an empty handle, which is how TaylorOne learns that no variable
    // was chosen.
    const auto varAt = [&vars](int32_t row) {
        return row >= 0 && static_cast<size_t>(row) < vars.size()
                   ? OwnedObj(NewVarObj(vars[static_cast<size_t>(row)]))
                   : OwnedObj();
    };
    choice.a = record.aboutValue != 0 ? varAt(record.evalAtRow) : OwnedObj();
    choice.x = varAt(record.varRow);
    return true;
}

// The variable whose declaration is contingency `index` of the conclusion being derived.
OwnedObj RecordedVar(int32_t index) {
    MathObj target = CascadeTarget();
    const ObjHandle* list = target != nullptr ? ContingListOf(target) : nullptr;
    // Position -1, recorded for a series about 0, fails the range test and ends as an empty
    // handle.
    MathObj decl = index >= 0 && index < ContingCount(list) ? ContingItem(list, index) : nullptr;
    if (decl == nullptr || ObjType(decl) != OBJ_DECLARATION) {
        return OwnedObj();
    }
    return OwnedObj(NewVarObj(decl));
}

// The choice a replayed step recorded.
TaylorChoice ReplayedChoice(MathObj expr, const std::vector<int32_t>& words) {
    if (words.size() < STEP_WORDS) {
        ThrowErrorObj(ReManipSelectionError, expr);
    }
    TaylorChoice choice;
    // The count comes from stored data, so it is brought into 1..100 before use.
    choice.n = std::clamp(words[1], 1, MAX_TAYLOR_TERMS);
    choice.a = RecordedVar(words[4]);
    choice.x = RecordedVar(words[5]);
    // An empty a is accepted only when its recorded position is negative, meaning about 0. A
    // position that no longer leads to a declaration stops the replay instead of silently moving
    // the series to 0; x is required in every case.
    if (choice.x == nullptr || (words[4] >= 0 && choice.a == nullptr)) {
        ThrowErrorObj(ReManipSelectionError, expr);
    }
    if (choice.a != nullptr && SameObj(choice.a.get(), choice.x.get())) {
        (void)xErrorAlert(TaylorVarsSameError);
    }
    return choice;
}

// The -1 for no variable is what ReplayedChoice takes as a series about 0.
int32_t DeclPosition(MathObj var) {
    return var != nullptr ? ContingIndex(nullptr, getvardef(var)) : -1;
}

} // namespace

// Text without a leading number reads as 0 and becomes 1; "12abc" reads as 12. strtol answers the
// limits of long on overflow, so clamping before the cast to 32 bits yields 99 or 1 there too.
int32_t ClampTaylorMaxTerm(const char* text) {
    errno = 0;
    const long value = std::strtol(text, nullptr, 10);
    return static_cast<int32_t>(std::clamp(value, 1L, static_cast<long>(MAX_TAYLOR_TERMS - 1)));
}

// In 3 sin(x) + 5 the sum is split, 5 comes back untouched as free of x, and only sin(x) under the
// factor 3 reaches TaylorSeries. Splitting this way avoids differentiating the whole expression.
MathObj TaylorExpand(MathObj expr, MathObj x, MathObj a, int32_t n) {
    OwnedObj e(expr);
    if (IsFreeOf(e.get(), x)) {
        return e.release();
    }
    const char type = ObjType(e.get());
    const int32_t count = SubObjCount(e.get());
    if (type == OBJ_PRODUCT && count >= 2) {
        bool constant = true;
        // Every factor but the last must be constant, and only the last is expanded. A product
        // with x in an earlier factor goes to TaylorSeries as a whole.
        for (int32_t i = 0; i + 1 < count && constant; ++i) {
            constant = IsConstantWrt(GetSubObj(e.get(), i), x);
        }
        if (constant) {
            ExpandChild(e.get(), count - 1, x, a, n);
            return e.release();
        }
    } else if (type == OBJ_SUM || type == OBJ_NEG) {
        for (int32_t i = 0; i < count; ++i) {
            ExpandChild(e.get(), i, x, a, n);
        }
        // A whole power of x below n is already a finite series and stays as written, even about a
        // nonzero point. With n = 4, x^2 is kept while x^4 goes on to TaylorSeries.
        return e.release();
    } else if (type == OBJ_POWER && count == 2 && SameObj(GetSubObj(e.get(), 0), x) &&
               IsIntObj(GetSubObj(e.get(), 1)) && ObjToInt(GetSubObj(e.get(), 1)) < n) {
        return e.release();
    }
    return TaylorSeries(e.release(), x, a, n);
}

MathObj TaylorOne(MathObj expr) {
    OwnedObj e(expr);
    // An equation or other relation is refused before any question is asked.
    if (IsRelationType(e.get())) {
        ThrowErrorObj(BadTaylorError, e.get());
    }
    TaylorChoice choice;
    if (_replayStateWords.has_value()) {
        choice = ReplayedChoice(e.get(), *_replayStateWords);
    } else {
        for (;;) {
            // Each round guesses x afresh and drops a, so a rejected pair is not offered again;
            // the term count typed before is kept.
            choice.x.reset(FindVarOfClass(e.get(), nullptr, nullptr, 0, false));
            choice.a.reset();
            if (!AskTaylor(e.get(), choice)) {
                // Cancelling hands the expression back unchanged, with no words recorded.
                return e.release();
            }
            if (choice.x == nullptr) {
                (void)xErrorAlert(TaylorNoVarError);
                continue;
            }
            if (choice.a != nullptr && SameObj(choice.a.get(), choice.x.get())) {
                (void)xErrorAlert(TaylorVarsSameError);
                continue;
            }
            break;
        }
    }
    OwnedObj result(TaylorExpand(e.release(), choice.x.get(), choice.a.get(), choice.n));
    // Only a fresh choice is recorded, and only once the expansion has succeeded. For 4 terms
    // about 0, with x's declaration at position 2, the words are -1, 4, 0, -1, -1, 2.
    if (!_replayStateWords.has_value()) {
        const std::array<int32_t, STEP_WORDS> words = {-1,
                                                       choice.n,
                                                       choice.a != nullptr ? 1 : 0,
                                                       -1,
                                                       DeclPosition(choice.a.get()),
                                                       DeclPosition(choice.x.get())};
        RememberWords(words);
    }
    // Until here the series is in raw form, with factors such as (x - 0)^1 still in it.
    return SimplifyRepeated(result.release());
}

void MacCalTaylor() {
    ApplyToSelections(TaylorOne, STEP_TAYLOR);
}

} // namespace qv
