#pragma once

// A current notebook for the benchmarks: every built-in symbol declared under its default
// name, the scalar x declared, knowledge built.

#include <memory>

#include "math/declarations.h"
#include "math/forward.h"
#include "math/knowledge.h"
#include "math/symbol_naming.h"
#include "math/symbols.h"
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

} // namespace qv::bench
