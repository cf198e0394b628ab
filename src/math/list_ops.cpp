/*
 * Sorts, flattens, removes repeats from and combines lists held as matrices. The operations that
 * answer a list take their arguments over at once, so an early return or a throw frees them.
 * ListOp is one step of a fold: its answer is passed back as acc with the next list, a null acc
 * starts the fold, and a bare placeholder stands for an empty result and ends it. Result lists
 * grow through ListAppend from a list holding one placeholder, which the first element replaces.
 */
#include "math/list_ops.h"

#include <optional>
#include <utility>
#include <vector>

#include "base/alert.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "math/declarations.h"
#include "math/equiv.h"
#include "math/numbers.h"
#include "math/numeric_values.h"
#include "math/simplify.h"
#include "math/statement.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/types.h"

namespace qv {

namespace {

bool IsListMatrix(MathObj obj) {
    return obj != nullptr && ObjType(obj) == OBJ_MATRIX;
}

bool IsOneRowList(MathObj obj) {
    return IsListMatrix(obj) && GetMatrixDims(obj).rows == 1;
}

int32_t ElementCount(MathObj list) {
    return SubObjCount(list);
}

MathObj Element(MathObj list, int32_t i) {
    return GetSubObj(list, i);
}

// The one-element list of a placeholder, from which every result list starts.
MathObj NewPlaceholderList() {
    MathObj list = NewMatrixObj(1, 1);
    SetSubObj(list, 0, NewPlaceholderObj());
    return list;
}

MathObj NewOneElementList(MathObj element) {
    // Holding the element while the matrix is allocated frees it should NewMatrixObj throw.
    OwnedObj owned(element);
    MathObj list = NewMatrixObj(1, 1);
    SetSubObj(list, 0, owned.release());
    return list;
}

// The value of an integer or real, negated or not.
std::optional<double> NumberValue(MathObj obj) {
    double sign = 1;
    if (IsNegation(obj)) {
        // One minus is taken off, so a negated 3 gives -3, but a negation inside a negation
        // reaches the default case and has no value.
        sign = -1;
        obj = GetSubObj(obj, 0);
    }
    switch (ObjType(obj)) {
    case OBJ_INT:
        return sign * IntObjValue(obj);
    case OBJ_REAL:
        return sign * RealObjValue(obj);
    default:
        return std::nullopt;
    }
}

// A value the select operation can put into its condition: a number, negated or not.
bool IsSelectableValue(MathObj value) {
    MathObj number = IsNegation(value) ? GetSubObj(value, 0) : value;
    const char type = ObjType(number);
    // OBJ_NUM_TEXT is accepted here although NumberValue gives no double for it: the object itself
    // is put into the condition, so no double is needed.
    return type == OBJ_INT || type == OBJ_REAL || type == OBJ_NUM_TEXT;
}

// An equation with a list on the right stands for that list; anything else for itself.
OwnedObj ListOfOperand(OwnedObj operand) {
    MathObj obj = operand.get();
    if (ObjType(obj) == OBJ_EQUAL && SubObjCount(obj) == 2 && IsListMatrix(GetSubObj(obj, 1))) {
        // Detaching saves the list from being freed with the rest of the equation on return. An
        // equation with its list on the left stays whole.
        return OwnedObj(DetachSubObj(obj, 1));
    }
    return operand;
}

bool Equal(MathObj a, MathObj b) {
    return EquivObj(a, b);
}

// Appends a copy: the select operation can take one element under several conditions, and
// every appearance must be an object of its own.
void AppendCopy(OwnedObj& result, MathObj element) {
    OwnedObj copy(DupObj(element));
    result.reset(ListAppend(result.release(), copy.release()));
}

void AppendCopyUnlessContained(OwnedObj& result, MathObj element) {
    if (!ListContains(element, result.get())) {
        AppendCopy(result, element);
    }
}

// Whether the condition holds with its variable set to the element's value; null when the
// element has no real value or the condition no variable.
std::optional<bool> ConditionHolds(MathObj condition, MathObj element) {
    MathObj v = VarOfClassIn(condition, nullptr, nullptr, CLASS_VARIABLE, false);
    if (v == nullptr) {
        return std::nullopt;
    }
    // Element and condition are both worked on as copies, because ListOp tries the same ones again
    // in other pairs.
    OwnedObj value(seam<NumericValues>().toObj(DupObj(element)));
    if (value == nullptr || !IsSelectableValue(value.get())) {
        return std::nullopt;
    }
    OwnedObj instance(ReplaceAllObj(DupObj(condition), v, value.get()));
    OwnedObj outcome(seam<NumericValues>().toObj(instance.release()));
    MathObj o = outcome.get();
    if (o == nullptr) {
        // An instance without an outcome counts as not holding, so the element is just left out.
        // Answering nullopt here would make ListOp give up the whole selection.
        return false;
    }
    if (ObjType(o) == OBJ_EQUAL && SubObjCount(o) == 2) {
        // With x = 2 as the condition, the element 2 gives 2 = 2 and holds, while 3 gives 3 = 2
        // and does not. An outcome that is no two-sided equation holds if it is the number one.
        return SameObj(GetSubObj(o, 0), GetSubObj(o, 1));
    }
    return IsOneObj(o);
}

} // namespace

MathObj ReportBadListOperand(int32_t code) {
    if (_replayingSteps) {
        xThrowError(code);
    }
    (void)xErrorAlert(code);
    return nullptr;
}

MathObj SortList(MathObj obj) {
    OwnedObj owned(obj);
    if (!IsOneRowList(obj)) {
        return NewPlaceholderObj();
    }
    const int32_t n = ElementCount(obj);
    std::vector<std::pair<double, MathObj>> elements;
    elements.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const std::optional<double> value = NumberValue(Element(obj, i));
        if (!value.has_value()) {
            return NewPlaceholderObj();
        }
        // The pairs borrow their elements from obj, which must stay alive until the copies are
        // made below.
        elements.emplace_back(*value, Element(obj, i));
    }
    // Insertion sort: equal values keep their order.
    for (size_t i = 1; i < elements.size(); ++i) {
        // For 3, 1, 2 the round at i = 1 gives 1, 3, 2 and the round at i = 2 gives 1, 2, 3. The
        // comparison must stay strict, or ties such as 2 and 2.0 would change places.
        for (size_t j = i; j > 0 && elements[j - 1].first > elements[j].first; --j) {
            std::swap(elements[j - 1], elements[j]);
        }
    }
    OwnedObj sorted(NewMatrixObj(1, n));
    for (int32_t i = 0; i < n; ++i) {
        SetSubObj(sorted.get(), i, DupObj(elements[static_cast<size_t>(i)].second));
    }
    return sorted.release();
}

MathObj FlattenList(MathObj obj) {
    OwnedObj owned(obj);
    MathObj list = IsStatementObj(obj) ? StatementExpr(obj) : obj;
    // Unlike the other operations this one takes a matrix of several rows; since the result is
    // built by appending, it has one row all the same.
    if (!IsListMatrix(list)) {
        // The part stays as it was: there is nothing to flatten.
        (void)ReportBadListOperand(ListNeedsMatrixError);
        return owned.release();
    }
    OwnedObj current(DupObj(list));
    for (;;) {
        OwnedObj result(NewPlaceholderList());
        bool nested = false;
        for (int32_t i = 0; i < ElementCount(current.get()); ++i) {
            MathObj e = Element(current.get(), i);
            if (!IsListMatrix(e)) {
                AppendCopy(result, e);
                continue;
            }
            for (int32_t j = 0; j < ElementCount(e); ++j) {
                AppendCopy(result, Element(e, j));
                // Elements that come out of a list are the ones that can still be lists. From {1,
                // {2, {3}}} the first pass makes 1, 2, {3} and sets nested; a second pass, if
                // allowed, makes 1, 2, 3.
                nested = nested || IsListMatrix(Element(e, j));
            }
        }
        current = std::move(result);
        if (!nested || !_autoReSimplify) {
            break;
        }
    }
    return current.release();
}

MathObj UnionOne(MathObj obj) {
    OwnedObj owned(obj);
    MathObj list = nullptr;
    MathObj variable = nullptr;
    if (IsListMatrix(obj)) {
        list = obj;
    } else if (ObjType(obj) == OBJ_EQUAL && SubObjCount(obj) == 2) {
        MathObj left = GetSubObj(obj, 0);
        MathObj right = GetSubObj(obj, 1);
        if (IsVarObj(left) || IsVarObj(right)) {
            // The left side wins when both are variables; the right one is then taken as the list
            // and fails the test below. {1, 1, 2} = x comes out as x = {1, 2}.
            variable = IsVarObj(left) ? left : right;
            list = IsVarObj(left) ? right : left;
        } else {
            list = IsListMatrix(left) ? left : right;
        }
    }
    // The list is still null if obj was neither a matrix nor an equation, and IsOneRowList answers
    // false for null.
    if (!IsOneRowList(list)) {
        return NewPlaceholderObj();
    }
    const int32_t n = ElementCount(list);
    std::vector<MathObj> kept;
    for (int32_t i = 0; i < n; ++i) {
        MathObj e = Element(list, i);
        if (e == nullptr || IsPlaceholderObj(e)) {
            return NewPlaceholderObj();
        }
        bool repeated = false;
        for (MathObj earlier : kept) {
            // Comparing with the kept elements alone is enough, since a dropped one equals one of
            // them: 2, 1, 2.0 keeps 2 and 1.
            repeated = repeated || Equal(earlier, e);
        }
        if (!repeated) {
            kept.push_back(e);
        }
    }
    OwnedObj result(NewMatrixObj(1, static_cast<int32_t>(kept.size())));
    for (size_t i = 0; i < kept.size(); ++i) {
        SetSubObj(result.get(), static_cast<int32_t>(i), DupObj(kept[i]));
    }
    if (variable == nullptr) {
        return result.release();
    }
    return BuildNode(NewEqualObj, OwnCopy(variable), std::move(result));
}

MathObj ListAppend(MathObj list, MathObj element) {
    OwnedObj ownedList(list);
    OwnedObj ownedElement(element);
    const int32_t n = ElementCount(list);
    if (n == 1 && IsPlaceholderObj(Element(list, 0))) {
        return NewOneElementList(ownedElement.release());
    }
    MathObj result = NewMatrixObj(1, n + 1);
    for (int32_t i = 0; i < n; ++i) {
        // Elements are moved, not copied, and the emptied list is freed on return, so callers must
        // go on with the answer. Counting i upwards relies on DetachSubObj leaving the slot in
        // place.
        SetSubObj(result, i, DetachSubObj(list, i));
    }
    SetSubObj(result, n, ownedElement.release());
    return result;
}

bool ListContains(MathObj element, MathObj list) {
    for (int32_t i = 0; i < ElementCount(list); ++i) {
        if (Equal(Element(list, i), element)) {
            return true;
        }
    }
    return false;
}

MathObj ListOp(MathObj acc, MathObj list, int32_t kind) {
    OwnedObj accumulated(acc);
    OwnedObj operand(list);
    // The first list is taken as it is, without any check; its form is tested when a second one is
    // combined with it. A null answer after a bad operand looks the same as no list yet, so a
    // caller must stop there or the next list would start the fold afresh.
    if (acc == nullptr) {
        return operand.release();
    }
    // An empty result is final: further lists do not change it, whatever the kind, union included.
    if (IsPlaceholderObj(acc)) {
        return accumulated.release();
    }
    accumulated = ListOfOperand(std::move(accumulated));
    operand = ListOfOperand(std::move(operand));
    // This comes before the wrapping below, which would otherwise turn a lone variable into a
    // selection condition.
    if (IsVarObj(operand.get())) {
        return accumulated.release();
    }
    if (kind == STEP_SELECT_IN_LIST && !IsListMatrix(operand.get())) {
        operand.reset(NewOneElementList(operand.release()));
    } else if (kind == STEP_X_GIVEN_Y_LIST) {
        // Repeats in y are removed so that they do not multiply the matches, while repeats in x
        // are kept. For x = {1, 2, 2} and y = {2, 2}, y becomes {2} and the result is {2, 2}.
        operand.reset(UnionOne(operand.release()));
    }
    // Both must be lists: a relation or variable read as a list of elements would give
    // nonsense, and a placeholder has no elements to combine.
    if (!IsOneRowList(operand.get()) || !IsOneRowList(accumulated.get())) {
        return ReportBadListOperand(ListNeedsMatrixError);
    }
    MathObj a = accumulated.get();
    MathObj l = operand.get();
    const int32_t accCount = ElementCount(a);
    const int32_t listCount = ElementCount(l);
    OwnedObj result(NewPlaceholderList());
    bool found = false;
    for (int32_t ri = 0; ri < listCount; ++ri) {
        MathObj r = Element(l, ri);
        for (int32_t si = 0; si < accCount; ++si) {
            MathObj s = Element(a, si);
            if (kind == STEP_UNION_LIST) {
                // The accumulated elements go in during the first round alone, ahead of the list's
                // own, which follow after the inner loop. {1, 2} with {2, 3} gives {1, 2, 3} as a
                // union and {1, 2, 2, 3} as a join.
                if (ri == 0) {
                    AppendCopyUnlessContained(result, s);
                }
                found = true;
            } else if (kind == STEP_INTERSECT_LIST) {
                // The order is that of the new list: {1, 2, 3} with {3, 2, 3} gives {3, 2}. One
                // match settles an element, hence the break.
                if (Equal(r, s)) {
                    AppendCopyUnlessContained(result, r);
                    found = true;
                    break;
                }
            } else if (kind == STEP_X_GIVEN_Y_LIST) {
                if (Equal(r, s)) {
                    AppendCopy(result, s);
                    found = true;
                }
            } else if (kind == STEP_JOIN_LIST) {
                if (ri == 0) {
                    AppendCopy(result, s);
                }
                found = true;
            } else if (kind == STEP_SELECT_IN_LIST) {
                // Here the new list holds the conditions and the accumulated one the elements. A
                // single pair that cannot be judged abandons the whole result.
                const std::optional<bool> holds = ConditionHolds(r, s);
                if (!holds.has_value()) {
                    return ReportBadListOperand(BadSelectInListError);
                }
                if (*holds) {
                    AppendCopy(result, s);
                }
                found = true;
            }
        }
        if (kind == STEP_UNION_LIST) {
            AppendCopyUnlessContained(result, r);
        } else if (kind == STEP_JOIN_LIST) {
            AppendCopy(result, r);
        }
    }
    // For intersection and x given y, found stays false when nothing matched, and the bare
    // placeholder then tells the next ListOp that the result is empty.
    if (accCount == 0 || listCount == 0 || !found) {
        return NewPlaceholderObj();
    }
    return result.release();
}

} // namespace qv
