/*
 * Integrates by parts: the selected factors of an integrand become u, the rest becomes dv, and the
 * integral is replaced by u * v minus the integral of v * du. A command run checks the selection,
 * then goes through a shared runner that prepares the row, records where the entries stand,
 * applies the transform, logs the step and selects the result. A replay skips the runner: it finds
 * the recorded entries in a conclusion and calls the same transform directly. The transform
 * therefore works from the entry list alone and edits the tree in which the entries stand.
 */
#include "commands/integrate_by_parts.h"

#include <vector>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "display/highlight.h"
#include "display/invalidate.h"
#include "framework/scoped_value.h"
#include "framework/undo_on_throw.h"
#include "math/apply.h"
#include "math/conclusions.h"
#include "math/equiv.h"
#include "math/error_obj.h"
#include "math/integration.h"
#include "math/knowledge.h"
#include "math/manip_driver.h"
#include "math/numbers.h"
#include "math/selection_hidden.h"
#include "math/simplify.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbols.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/notebook.h"
#include "x11/key_codes.h"

namespace qv {

namespace {

// Nodes a selection may lie under and still count as a factor. Denominators pass here too; the
// product check in IntByParts decides about them.
bool IsFactorLink(MathObj obj) {
    const char type = ObjType(obj);
    return type == OBJ_PRODUCT || type == OBJ_NEG || type == OBJ_QUOTIENT;
}

// Climbs from the parent, so a selected integral is not its own answer. Reaching the row first
// means there is no integral. With x selected inside sin(x), the function call on the way up is no
// factor link and the selection is refused.
MathObj IntegralAbove(MathObj selected) {
    MathObj integral = ParentOf(selected);
    while (integral != nullptr && !IsRowObj(integral) && ObjType(integral) != OBJ_INTEGRAL) {
        integral = ParentOf(integral);
    }
    if (integral == nullptr || IsRowObj(integral)) {
        ThrowErrorObj(BadIntByParts2Error, selected);
    }
    // Ends as the integral's direct child on the path; it stays the selection itself when that is
    // already a direct child.
    MathObj below = selected;
    for (MathObj o = ParentOf(selected); o != integral; o = ParentOf(o)) {
        if (!IsFactorLink(o)) {
            ThrowErrorObj(IntByPartsSelError, selected);
        }
        below = o;
    }
    // A limit is no factor of the integrand.
    if (IndexInParent(below) != 0) {
        ThrowErrorObj(IntByPartsSelError, selected);
    }
    return integral;
}

// u as one object: the single part, or the product of the parts.
MathObj ProductOfParts(std::vector<OwnedObj>& parts) {
    if (parts.size() == 1) {
        return parts.front().release();
    }
    OwnedObj product(NewNaryObj(OBJ_PRODUCT, static_cast<int32_t>(parts.size())));
    for (size_t i = 0; i < parts.size(); ++i) {
        SetSubObj(product.get(), static_cast<int32_t>(i), parts[i].release());
    }
    return product.release();
}

// Takes the selected parts out of a copy of the integrand, leaving 1 in their places: the
// parts (the last selected first) and what is left.
OwnedObj SplitIntegrand(MathObj integrand, const SelRec* entries, std::vector<OwnedObj>& parts) {
    // Entries recorded in a file may repeat or nest; taking out one would free the other.
    for (int32_t i = 0; i < MAX_SELECTIONS && entries[i].obj != nullptr; ++i) {
        for (int32_t j = 0; j < MAX_SELECTIONS && entries[j].obj != nullptr; ++j) {
            if (i != j && Encloses(entries[i].obj, entries[j].obj)) {
                ThrowErrorObj(IntByPartsSelError, entries[j].obj);
            }
        }
    }
    // The split works on a copy, so an error leaves the notebook's integrand untouched.
    OwnedObj rest(DupObj(integrand));
    // Every entry's counterpart is found before any of them is replaced.
    std::vector<SelRec> inCopy;
    for (int32_t k = 0; k < MAX_SELECTIONS && entries[k].obj != nullptr; ++k) {
        SelRec entry = entries[k];
        entry.obj = InsideObj(integrand, entries[k].obj, rest.get());
        if (entry.obj == nullptr) {
            ThrowErrorObj(IntByPartsSelError, entries[k].obj);
        }
        inCopy.push_back(entry);
    }
    for (const SelRec& entry : inCopy) {
        OwnedObj part(ExtractSelPart(entry.obj, entry.pos, /*forManipulation=*/false));
        if (part == nullptr) {
            ThrowErrorObj(IntByPartsSelError, entry.obj);
        }
        parts.insert(parts.begin(), std::move(part));
        // The whole integrand was selected, so there is no parent to write into and the owner
        // itself changes. For ln(x) the part is ln(x) and the rest is 1.
        if (entry.obj == rest.get()) {
            rest.reset(ReplaceSelPart(rest.release(), entry.pos, NewOneObj()));
            continue;
        }
        // Both are read before DetachFromParent cuts the link they depend on.
        MathObj parent = ParentOf(entry.obj);
        const int32_t index = IndexInParent(entry.obj);
        SetSubObj(parent, index,
                  ReplaceSelPart(DetachFromParent(entry.obj), entry.pos, NewOneObj()));
    }
    return rest;
}

bool HoldsIntegral(MathObj obj) {
    if (obj == nullptr) {
        return false;
    }
    if (ObjType(obj) == OBJ_INTEGRAL) {
        return true;
    }
    for (int32_t i = FirstSubObjIndex(obj); i < SubObjCount(obj); ++i) {
        if (HoldsIntegral(GetSubObj(obj, i))) {
            return true;
        }
    }
    return false;
}

// v, the integral of dv (consumed). With arbitrary constants on, v stands twice in the
// result, and each copy would get a constant of its own when simplified, so that the
// constants no longer cancel; v is then solved here once, as one antiderivative without a
// constant, and kept as the integral only when it stays unsolved.
MathObj IntegralOfRest(MathObj dv) {
    OwnedObj v(NewUnaryObj(OBJ_INTEGRAL, dv));
    if (!_arbitraryConstants) {
        return v.release();
    }
    OwnedObj solved;
    bool unsolved = false;
    {
        const ScopedValue<bool> constantsOff(_arbitraryConstants, false);
        const ScopedValue<bool> unsolvedSeen(_integralUnsolved, false);
        solved.reset(EvaluateIntegral(DupObj(v.get())));
        // Read inside the block, because leaving it restores the flag's earlier value. The tree
        // search also catches an integral left within a partly solved result.
        unsolved = _integralUnsolved || HoldsIntegral(solved.get());
    }
    if (unsolved) {
        return v.release();
    }
    return SimplifyRepeated(solved.release());
}

} // namespace

// A limit already written as x = 2 is copied as it stands; a bare 2 becomes x = 2. The caller owns
// the new object.
MathObj LimitEquation(MathObj x, MathObj limit) {
    if (limit != nullptr && ObjType(limit) == OBJ_EQUAL) {
        return DupObj(limit);
    }
    return BuildNode(NewEqualObj, OwnCopy(x), OwnCopy(limit));
}

// All entries must share one nearest integral; different integrals or an empty list throw, so
// callers need no null check.
MathObj SelectedIntegral(const SelRec* entries) {
    MathObj integral = nullptr;
    for (int32_t k = 0; k < MAX_SELECTIONS && entries[k].obj != nullptr; ++k) {
        MathObj found = IntegralAbove(entries[k].obj);
        if (integral != nullptr && found != integral) {
            ThrowErrorObj(BadIntByParts2Error, entries[k].obj);
        }
        integral = found;
    }
    if (integral == nullptr) {
        xThrowError(BadIntByParts2Error);
    }
    return integral;
}

// With x selected in x * cos(x) * dx, u is x and the rest is 1 * cos(x) * dx, whose integral is v.
// The returned difference already stands in the integral's place.
MathObj IntByParts(const SelRec* entries) {
    MathObj integral = SelectedIntegral(entries);
    const int32_t children = SubObjCount(integral);
    // An integral with one limit has no second one to evaluate the boundary term at.
    if (children == 2) {
        ThrowErrorObj(BadIntByParts2Error, integral);
    }
    MathObj integrand = Child(integral, 0);
    const OwnedObj start(Simplify(DupObj(integrand)));
    MathObj found = FindIntegrationVar(start.get());
    if (found == nullptr) {
        ThrowErrorObj(BadIntByParts2Error, integral);
    }
    const OwnedObj x(DupObj(found));
    std::vector<OwnedObj> parts;
    OwnedObj dv = SplitIntegrand(integrand, entries, parts);
    OwnedObj u(ProductOfParts(parts));
    {
        const OwnedObj back(
            Simplify(BuildNode(NewProductObj, OwnCopy(dv.get()), OwnCopy(u.get()))));
        // Rest times u must give back the integrand. If y is taken out of x / y as it stands, the
        // rest x / 1 times y is x * y, so the selection is refused.
        if (!SameObj(back.get(), start.get())) {
            ThrowErrorObj(IntByPartsSelError, integral);
        }
    }
    OwnedObj du(
        BuildNode(NewProductObj, OwnNew(SpecialSymbolObj(DIFFERENTIAL_CODE)), OwnCopy(u.get())));
    if (_autoReSimplify) {
        du.reset(SimplifyRepeated(du.release()));
        dv.reset(SimplifyRepeated(dv.release()));
        u.reset(SimplifyRepeated(u.release()));
    }
    OwnedObj v(IntegralOfRest(dv.release()));
    // u is used up here, after du was built from a copy of it. v is copied because the original
    // goes into the remaining integral.
    OwnedObj boundary(BuildNode(NewProductObj, std::move(u), OwnCopy(v.get())));
    // Child 0 is the integrand and children 1 and 2 are the limits. Limits 0 and 1 put the
    // boundary term under a bar with x = 0 and x = 1.
    if (children >= 3) {
        OwnedObj bar(NewNaryObj(OBJ_EVAL_BAR, 3));
        Blk(bar.get()).flags |= OBJ_INTEGRAL_BAR;
        SetSubObj(bar.get(), 1, LimitEquation(x.get(), Child(integral, 1)));
        SetSubObj(bar.get(), 2, LimitEquation(x.get(), Child(integral, 2)));
        SetSubObj(bar.get(), 0, boundary.release());
        boundary = std::move(bar);
    }
    // Copying the whole integral carries its limits over; only the integrand is exchanged.
    OwnedObj rest(DupObj(integral));
    SetSubObj(rest.get(), 0, BuildNode(NewProductObj, std::move(v), std::move(du)));
    MathObj result = BuildNode(NewDiffObj, std::move(boundary), std::move(rest));
    // The tree changes only here, after the checks, and nothing reads the old integral afterwards.
    ReplaceInParent(integral, result);
    return result;
}

void RunIntegralCommand(SelList& list, IntegralTransform transform, int32_t kind) {
    FinishApply();
    const SelectionHidden hidden;
    FlushKnowledgeForSelection(list);
    if (list[0].obj == nullptr) {
        return;
    }
    UnselectAll();
    // On an error the copies go (below) and the selection goes back to what it was.
    const UndoOnThrow putBack([&list] {
        ForgetRemembered();
        SetSelection(list);
    });
    try {
        ErrorFrame frame;
        PrepareManip(list.data(), {}, /*wholeRows=*/false);
        MathObj row = GetSelProp(list[0].obj);
        // Paths are recorded before the transform, while the entries still stand in the row.
        for (int32_t k = 0; k < MAX_SELECTIONS && list[static_cast<size_t>(k)].obj != nullptr;
             ++k) {
            (void)RememberPath(row, list[static_cast<size_t>(k)].obj,
                               list[static_cast<size_t>(k)].pos);
        }
        MathObj result = nullptr;
        {
            const DerivationScope derivation(row);
            result = transform(list.data());
        }
        LogStep(kind, row);
        // The entries pointed into the integral that has just been replaced.
        ClearSelList(list.data());
        SelectObj(result, SEL_WHOLE);
        InvalObj(result);
        RedrawObj(row);
        SetNotebookChanged();
    } catch (const QvError&) {
        // Runs before putBack, which acts only when the rethrow leaves the function and then
        // selects the list as this call left it.
        AbandonManip(list.data());
        throw;
    }
    RevealSelection();
}

void LocateRecordedEntries(MathObj conclusion, const StepNode& step, SelList& entries) {
    ClearSelList(entries.data());
    size_t at = 0;
    int32_t k = 0;
    while (at < step.words.size() && k < MAX_SELECTIONS) {
        const LocatedSelection located = LocateRemembered(conclusion, step.words, at);
        entries[static_cast<size_t>(k)].set(located.obj, located.position);
        ++k;
        // Keeps the list ended by an empty entry. After a full set this is index MAX_SELECTIONS,
        // so the list needs one slot beyond that number.
        entries[static_cast<size_t>(k)] = SelRec{};
        // A position that does not advance would locate the same entry again until the list is
        // full.
        if (located.next <= at) {
            break;
        }
        at = located.next;
    }
    if (k == 0) {
        ThrowErrorObj(ReManipSelectionError, conclusion);
    }
}

// False means there is nothing to do: no notebook or an empty selection. The option key is read on
// each call, so the in-place setting never carries over from an earlier command.
bool TakeCommandSelection(SelList& list) {
    _manipInPlace = _optionKeyDown != 0;
    if (CurrentNotebook() == nullptr) {
        return false;
    }
    // The integral is looked for in the selection as the rebuild leaves it.
    FlushKnowledgeForSelection(list);
    return list[0].obj != nullptr;
}

// SelectedIntegral is called first just for its errors, so a bad selection is reported before the
// runner unselects anything.
void IntByPartsCommand() {
    SelList list{};
    if (!TakeCommandSelection(list)) {
        return;
    }
    (void)SelectedIntegral(list.data());
    RunIntegralCommand(list, IntByParts, STEP_INT_BY_PARTS);
}

// The transform's result is dropped because it already stands in the conclusion; no step is logged
// and the selection is not changed here.
void ReplayIntegralStep(MathObj conclusion, const StepNode& step, IntegralTransform transform) {
    const DerivationScope scope(conclusion);
    SelList entries{};
    LocateRecordedEntries(conclusion, step, entries);
    (void)transform(entries.data());
}

void ReIntByParts(MathObj conclusion, const StepNode& step) {
    ReplayIntegralStep(conclusion, step, IntByParts);
}

} // namespace qv
