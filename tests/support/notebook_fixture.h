#pragma once

// A current notebook for engine and notebook tests: made current with an empty undo record,
// a fresh knowledge state, alerts recorded and error messages named by their code.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "base/error_stack.h"
#include "base/string_resources.h"
#include "math/current_notebook.h"
#include "math/current_theory.h"
#include "math/declarations.h"
#include "math/document_undo.h"
#include "math/knowledge.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/symbol_naming.h"
#include "math/symbols.h"
#include "math/theory.h"
#include "support/alert_log.h"
#include "support/assertion_expectations.h"
#include "support/expr_text.h"
#include "support/scripted_answers.h"

namespace qv::test {

// Every string resource reads "#<id>", so an alert's text names its code.
class CodeTexts final : public StringProvider {
public:
    CodeTexts()
        : installed(*this) {}
    ~CodeTexts() override = default;
    CodeTexts(const CodeTexts&) = delete;
    CodeTexts& operator=(const CodeTexts&) = delete;
    CodeTexts(CodeTexts&&) = delete;
    CodeTexts& operator=(CodeTexts&&) = delete;

    const char* getString(int32_t id) override {
        auto [it, added] = texts.try_emplace(id, "#" + std::to_string(id));
        return it->second.c_str();
    }

private:
    std::map<int32_t, std::string> texts;
    ScopedSeam<StringProvider> installed;
};

inline std::string CodeText(int32_t code) {
    return "#" + std::to_string(code);
}

// The notebook a test works in. The test program provides the functions below: the tests
// that link the whole program open a notebook of the document; the engine's own tests, a
// notebook the headless host keeps.
struct ClosesNotebook {
    ClosesNotebook() = default;
    // A test may put a notebook of its own in the fixture's place.
    // NOLINTNEXTLINE(google-explicit-constructor): converts as the default deleter does
    ClosesNotebook(std::default_delete<Notebook> /*unused*/) noexcept {}
    void operator()(Notebook* notebook) const;
};
using TestNotebookPtr = std::unique_ptr<Notebook, ClosesNotebook>;

// A new notebook with a new notebook's settings, made current.
[[nodiscard]] TestNotebookPtr OpenTestNotebook();
// The notebook's theory root.
[[nodiscard]] MathObj TestNotebookRoot(const Notebook& notebook);
// No notebook is current any more.
void ForgetCurrentNotebook();

class NotebookFixture : public ::testing::Test {
public:
    ~NotebookFixture() override {
        UndoReset();
        notebook.reset();
        ForgetCurrentNotebook();
        ClearCurrentTheory();
    }
    NotebookFixture(const NotebookFixture&) = delete;
    NotebookFixture& operator=(const NotebookFixture&) = delete;
    NotebookFixture(NotebookFixture&&) = delete;
    NotebookFixture& operator=(NotebookFixture&&) = delete;

protected:
    NotebookFixture() {
        ForgetCurrentNotebook();
        ClearCurrentTheory();
        notebook = OpenTestNotebook();
        UndoReset();
        _knPending = true;
        _knNeedsRebuild = true;
        _knCheckDecls = true;
        _queryDecls = true;
    }

    [[nodiscard]] MathObj root() const { return TestNotebookRoot(*notebook); }

    // A statement row of `text` appended to the theory (the root by default).
    MathObj AddStatement(std::string_view text, MathObj theory = nullptr) {
        MathObj row = NewStatementObj(ReadExpr(text));
        AppendRow(row, theory != nullptr ? theory : root());
        return row;
    }
    // The same, brought into force.
    MathObj AddWorking(std::string_view text, MathObj theory = nullptr) {
        MathObj row = AddStatement(text, theory);
        (void)SetInForce(row, true);
        return row;
    }
    MathObj AddSubTheory(MathObj theory = nullptr) {
        MathObj sub = NewSubTheoryObj();
        AppendRow(sub, theory != nullptr ? theory : root());
        return sub;
    }
    // The expression of a statement row.
    static MathObj Expr(MathObj row) { return GetSubObj(row, 0); }

    CodeTexts texts;
    AlertLog alerts;
    TestNotebookPtr notebook;
};

// A current notebook whose root declares every built-in symbol under its default name, so
// that no naming dialog opens.
class SymbolsFixture : public NotebookFixture {
protected:
    SymbolsFixture() {
        for (const SpecialSymbol& symbol : SpecialSymbols()) {
            DeclareSpecialSymbol(root(), symbol.code);
        }
    }
};

// The same without the graph bounds (left, right, ..., radius): each graph declares those
// itself, and a graph inside a theory that declares them again meets its own names twice.
class PlotFixture : public NotebookFixture {
protected:
    static constexpr int32_t FIRST_GRAPH_BOUND = 64;
    static constexpr int32_t LAST_GRAPH_BOUND = 72;
    PlotFixture() {
        for (const SpecialSymbol& symbol : SpecialSymbols()) {
            if (symbol.code < FIRST_GRAPH_BOUND || symbol.code > LAST_GRAPH_BOUND) {
                DeclareSpecialSymbol(root(), symbol.code);
            }
        }
    }
};

} // namespace qv::test
