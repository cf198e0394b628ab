#pragma once

// A current notebook for the tests of conclusions, re-derivation and the manipulation driver:
// statements typed as infix text, the selection and the driver's state reset.

#include <string>
#include <string_view>
#include <vector>

#include "base/error_stack.h"
#include "commands/manip_macros.h"
#include "math/conclusions.h"
#include "math/manip_driver.h"
#include "math/numbers.h"
#include "math/rederive.h"
#include "math/simplify.h"
#include "math/statement.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/types.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"
#include "x11/key_codes.h"

namespace qv::test {

// A step kind no command uses: replaying it leaves the remembered part as it is.
constexpr int32_t TEST_STEP_KIND = 8;

// Manipulations for the driver. Each takes ownership of its argument.
inline MathObj FiveFor(MathObj x) {
    DisposeObj(x);
    return NewIntObj(5);
}
inline MathObj Unchanged(MathObj x) {
    return x;
}
inline MathObj FiveForSums(MathObj x) {
    return ObjType(x) == '+' ? FiveFor(x) : x;
}
inline MathObj Negated(MathObj x) {
    return NewNegObj(x);
}
inline MathObj Refused(MathObj x) {
    DisposeObj(x);
    xThrowError(CantEvalFunctionError);
}

// The conclusion rows below theory, into its case sub-theories, in row order.
inline void CollectConclusions(MathObj theory, std::vector<MathObj>& out) {
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        MathObj row = GetSubObj(theory, i);
        if (ObjType(row) == OBJ_SUB_THEORY) {
            CollectConclusions(row, out);
        } else if (ObjType(row) == OBJ_CONCLUSION) {
            out.push_back(row);
        }
    }
}

class ManipFixture : public NotebookFixture {
public:
    ~ManipFixture() override {
        ResetMacroState();
        _optionKeyDown = 0;
        _cascadeTarget = nullptr;
        ForgetRemembered();
    }
    ManipFixture(const ManipFixture&) = delete;
    ManipFixture& operator=(const ManipFixture&) = delete;
    ManipFixture(ManipFixture&&) = delete;
    ManipFixture& operator=(ManipFixture&&) = delete;

protected:
    ManipFixture() {
        _optionKeyDown = 0;
        _cascadeTarget = nullptr;
        ForgetRemembered();
        ResetMacroState();
        AllocManipBuffers();
    }

    // The k-th row of the notebook that is no declaration (names get declared as the
    // knowledge is rebuilt, at the top of the notebook).
    [[nodiscard]] MathObj Row(int32_t k) const {
        for (int32_t i = ROOT_FIRST_ROW; i < SubObjCount(root()); ++i) {
            MathObj row = GetSubObj(root(), i);
            if (ObjType(row) != 'V' && k-- == 0) {
                return row;
            }
        }
        return nullptr;
    }
    [[nodiscard]] int32_t RowCount() const {
        int32_t n = 0;
        for (int32_t i = ROOT_FIRST_ROW; i < SubObjCount(root()); ++i) {
            n += ObjType(GetSubObj(root(), i)) != 'V' ? 1 : 0;
        }
        return n;
    }
    [[nodiscard]] static std::string Text(MathObj row) { return WriteExpr(StatementExpr(row)); }

    void SetReComputeOptions(bool on) {
        notebook->settings.autoReCompute = on ? 1 : 0;
        notebook->settings.immediateRecalc = on ? 1 : 0;
    }

    // Selects obj alone.
    static void SelectOnly(MathObj obj, SelPos position = SEL_WHOLE) {
        UnselectAll();
        SelectObj(obj, position);
    }

    // A conclusion of `source` made by the driver from the object at `path` below its
    // expression; answers the new row.
    MathObj Derive(MathObj source, std::initializer_list<int32_t> path,
                   ManipFunction fn = FiveFor) {
        MathObj obj = StatementExpr(source);
        for (const int32_t i : path) {
            obj = GetSubObj(obj, i);
        }
        SelectOnly(obj);
        ApplyToSelections(fn, TEST_STEP_KIND);
        return GetSubObj(ParentOf(source), IndexInParent(source) + 1);
    }

    // Replaces a given statement's expression as an edit of the user would.
    static void Edit(MathObj row, std::string_view text) {
        SetSubObj(row, 0, ReadExpr(text));
        NoteObjChanged(StatementExpr(row));
    }

    // Idle steps until the notebook has no more work, at most `limit`; answers how many did.
    int32_t IdleUntilQuiet(int32_t limit = 20) {
        int32_t steps = 0;
        while (steps < limit && ReComputeStep(*notebook)) {
            ++steps;
        }
        return steps;
    }

    // Every row of the notebook gone, nothing selected, no Undo.
    void Clear() {
        UnselectAll();
        UndoReset();
        DeleteSubObjs(root(), FirstProp(root()), SubObjCount(root()));
    }
    [[nodiscard]] std::vector<MathObj> AllConclusions() const {
        std::vector<MathObj> out;
        CollectConclusions(root(), out);
        return out;
    }
};

// A manipulation command's tests with automatic re-simplification on, as a notebook has it.
class ResimplifyingManipFixture : public ManipFixture {
public:
    ~ResimplifyingManipFixture() override { _autoReSimplify = false; }
    ResimplifyingManipFixture(const ResimplifyingManipFixture&) = delete;
    ResimplifyingManipFixture& operator=(const ResimplifyingManipFixture&) = delete;
    ResimplifyingManipFixture(ResimplifyingManipFixture&&) = delete;
    ResimplifyingManipFixture& operator=(ResimplifyingManipFixture&&) = delete;

protected:
    ResimplifyingManipFixture() { _autoReSimplify = true; }
};

} // namespace qv::test
