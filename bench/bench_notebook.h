#pragma once

// A current notebook for the benchmarks: every built-in symbol declared under its default
// name, the scalar x declared, knowledge built. And the typical statements of the 2,000-row
// notebook that the layout and drawing benchmarks share.

#include <cstdint>
#include <memory>

#include "math/declarations.h"
#include "math/forward.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/symbol_naming.h"
#include "math/symbols.h"
#include "math/types.h"
#include "notebook/notebook.h"

namespace qv::bench {

class BenchNotebook {
public:
    BenchNotebook()
        : notebook(std::make_unique<Notebook>()) {
        notebook->makeCurrent();
        for (const SpecialSymbol& symbol : SpecialSymbols()) {
            DeclareSpecialSymbol(notebook->root, symbol.code);
        }
        DeclareVar("x", CLASS_VARIABLE, notebook->root);
        RebuildKnowledge(notebook->root);
    }
    [[nodiscard]] MathObj root() const { return notebook->root; }

private:
    std::unique_ptr<Notebook> notebook;
};

// A name bound as the evaluator binds one it meets: to its number or to its declaration.
inline MathObj BoundName(const char* text) {
    MathObj v = NewNameObj(text);
    BindNumberOrName(v);
    return v;
}

// name = low .. high: the running range of a graph's row.
inline MathObj RangeEquation(const char* name, double low, double high) {
    return NewEqualObj(BoundName(name), NewRangeObj(NewRealObj(low), NewRealObj(high)));
}

// Rows of the typical notebook.
constexpr int32_t TYPICAL_ROWS = 2000;

// The statements cycle through sums, quotients, powers, roots, matrices and calls.
inline MathObj TypicalExpression(int32_t i) {
    const auto name = [](const char* text) {
        return NewNameObj(text);
    };
    switch (i % 6) {
    case 0:
        return NewSum3Obj(NewPowerObj(name("x"), NewIntObj(2)),
                          NewProduct3Obj(NewIntObj(2), name("x"), name("y")), NewIntObj(i));
    case 1:
        return NewEqualObj(name("q"), NewQuotientObj(NewSumObj(name("a"), name("b")),
                                                     NewDiffObj(name("c"), NewIntObj(i))));
    case 2:
        return NewPowerObj(NewSumObj(name("x"), name("y")), NewSumObj(name("n"), NewIntObj(1)));
    case 3:
        return NewSumObj(NewSqrtObj(NewSumObj(NewSquareObj(name("x")), NewSquareObj(name("y")))),
                         NewRootObj(name("z"), NewIntObj(3)));
    case 4: {
        MathObj m = NewMatrixObj(2, 2);
        for (int32_t k = 0; k < 4; ++k) {
            SetSubObj(m, k, NewIntObj(i + k));
        }
        return NewEqualObj(name("M"), m);
    }
    default:
        return NewApplyObj(name("f"), NewSumObj(NewProductObj(name("a"), name("x")), name("b")));
    }
}

} // namespace qv::bench
