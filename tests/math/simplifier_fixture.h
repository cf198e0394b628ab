#pragma once

// A notebook for the simplification tests, of the engine alone and of the command: scalars
// x y z n, matrices A B and every built-in symbol under its default name, with automatic
// re-simplification on.

#include <string>
#include <string_view>

#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/simplify.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"

namespace qv::test {

class Simplifier : public SymbolsFixture {
public:
    ~Simplifier() override { _autoReSimplify = false; }
    Simplifier(const Simplifier&) = delete;
    Simplifier& operator=(const Simplifier&) = delete;
    Simplifier(Simplifier&&) = delete;
    Simplifier& operator=(Simplifier&&) = delete;

protected:
    Simplifier() {
        for (const char* name : {"x", "y", "z", "n"}) {
            DeclareVar(name, CLASS_VARIABLE, root());
        }
        DeclareVar("A", CLASS_MATRIX, root());
        DeclareVar("B", CLASS_MATRIX, root());
        RebuildKnowledge(root());
        _autoReSimplify = true;
    }
};

// Expected texts go through the reader and writer too, so they may be written freely; "E"
// and a code stands for that error.
inline std::string SimplifyNormal(std::string_view text) {
    if (!text.empty() && text[0] == 'E') {
        return std::string(text);
    }
    const ObjPtr obj = ReadOwned(text);
    return WriteExpr(obj.get());
}

} // namespace qv::test
