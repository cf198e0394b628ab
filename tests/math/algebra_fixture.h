#pragma once

// A notebook for the algebra commands (expand, collect, factor, polynomials): scalars
// a b c d k x y z n, matrices A B and every built-in symbol under its default name, with
// automatic re-simplification on. Expressions are read with their names bound.

#include <string>
#include <string_view>

#include "base/error_stack.h"
#include "math/declarations.h"
#include "math/expand.h"
#include "math/knowledge.h"
#include "math/polynomial.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"

namespace qv::test {

// Reads text with its names bound to the declarations of the current notebook.
inline MathObj ReadBound(std::string_view text) {
    MathObj obj = ReadExpr(text);
    ForEachObj(obj, [](MathObj x) {
        if (ObjType(x) == OBJ_NAME) {
            (void)BindName(x);
        }
    });
    return obj;
}

// Expected texts go through the reader and writer too; "E<code>" stands for an error.
inline std::string Normal(std::string_view text) {
    if (!text.empty() && text[0] == 'E') {
        return std::string(text);
    }
    const ObjPtr obj = ReadOwned(text);
    return WriteExpr(obj.get());
}

using AlgebraFunction = MathObj (*)(MathObj);

// fn of the text, as infix text, or "E<code>" for an error.
inline std::string Applied(AlgebraFunction fn, std::string_view text) {
    try {
        const ErrorFrame frame;
        MathObj obj = fn(ReadBound(text));
        std::string written = WriteExpr(obj);
        DisposeObj(obj);
        return written;
    } catch (const QvError& e) {
        return "E" + std::to_string(e.code);
    }
}

class AlgebraFixture : public SymbolsFixture {
public:
    ~AlgebraFixture() override {
        _autoReSimplify = false;
        _bigExpandAnswer = 0;
        _partFracAnswer = 0;
        ClearMainVar();
    }
    AlgebraFixture(const AlgebraFixture&) = delete;
    AlgebraFixture& operator=(const AlgebraFixture&) = delete;
    AlgebraFixture(AlgebraFixture&&) = delete;
    AlgebraFixture& operator=(AlgebraFixture&&) = delete;

protected:
    AlgebraFixture() {
        for (const char* name : {"a", "b", "c", "d", "k", "x", "y", "z", "n"}) {
            DeclareVar(name, CLASS_VARIABLE, root());
        }
        DeclareVar("A", CLASS_MATRIX, root());
        DeclareVar("B", CLASS_MATRIX, root());
        DeclareVar("C", CLASS_MATRIX, root());
        RebuildKnowledge(root());
        _autoReSimplify = true;
        ClearMainVar();
    }
};

} // namespace qv::test
