// Makes the starter notebooks of data/Starters/ with the program's own code: each notebook
// opens with the declarations of the built-in names it uses and a comment saying what it is
// for; its examples are statements whose conclusions the commands derive here, each after a
// "#Command" comment, so that every example is also a case of the notebook test (the test
// runner derives the conclusion again and compares it with the saved one).
//
//     make_starters STARTERS_FOLDER

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/error_stack.h"
#include "display/comment_rows.h"
#include "framework/seam.h"
#include "framework/string_resources.h"
#include "math/collect.h"
#include "math/comment_rows.h"
#include "math/expand.h"
#include "math/factor.h"
#include "math/isolate.h"
#include "math/knowledge.h"
#include "math/manip_commands.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/symbol_naming.h"
#include "math/symbols.h"
#include "math/theory.h"
#include "notebook/file_writer.h"
#include "notebook/modules.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "numeric/calc.h"
#include "support/alert_log.h"
#include "support/compiled_texts.h"
#include "support/expr_text.h"

namespace {

using Command = void (*)();

struct Example {
    const char* command; // the name the notebook test knows
    const char* expr;
};

struct Section {
    const char* text; // what the examples after it show
    std::vector<Example> examples;
};

struct Starter {
    const char* path;
    const char* purpose;
    std::vector<const char*> builtIns;
    std::vector<Section> sections;
};

Command CommandNamed(std::string_view name) {
    static const std::vector<std::pair<std::string_view, Command>> commands = {
        {"Simplify", qv::ManipSimplify},       {"Expand", qv::ManipExpand},
        {"Collect", qv::ManipCollect},         {"Factor", qv::ManipFactor},
        {"Isolate", qv::ManipIsolate},         {"MoveOver", qv::ManipMoveOver},
        {"Calculate", qv::ManipulateCalculate}};
    for (const auto& [known, command] : commands) {
        if (known == name) {
            return command;
        }
    }
    return nullptr;
}

void Declare(qv::MathObj root, std::string_view name) {
    for (const qv::SpecialSymbol& symbol : qv::SpecialSymbols()) {
        if (symbol.defaultName != nullptr && name == symbol.defaultName) {
            qv::DeclareSpecialSymbol(root, symbol.code);
            return;
        }
    }
    std::fprintf(stderr, "make_starters: no built-in named %.*s\n", static_cast<int>(name.size()),
                 name.data());
    qv::xThrowError(66129);
}

void AddComment(qv::MathObj root, const char* text) {
    qv::AppendRow(qv::NewTextComment(text, 0, qv::ORDINARY_COMMENT), root);
}

bool Make(const Starter& starter, const std::string& folder) {
    const qv::test::AlertLog alerts;
    auto notebook = std::make_unique<qv::Notebook>();
    notebook->makeCurrent();
    qv::UndoReset();
    qv::MathObj root = notebook->root;
    const char* step = "declarations";
    try {
        const qv::ErrorFrame frame;
        for (const char* name : starter.builtIns) {
            Declare(root, name);
        }
        AddComment(root, starter.purpose);
        for (const Section& section : starter.sections) {
            AddComment(root, section.text);
            std::string current;
            for (const Example& example : section.examples) {
                if (current != example.command) {
                    current = example.command;
                    AddComment(root, ("#" + current).c_str());
                }
                step = example.expr;
                qv::MathObj row = qv::NewStatementObj(qv::test::ReadExpr(example.expr));
                qv::AppendRow(row, root);
                qv::RebuildKnowledge(root);
                qv::UnselectAll();
                qv::SelectObj(qv::GetSubObj(row, 0), qv::SEL_WHOLE);
                const Command command = CommandNamed(example.command);
                if (command == nullptr) {
                    qv::xThrowError(66129);
                }
                command();
                qv::UnselectAll();
            }
        }
    } catch (const qv::QvError& e) {
        std::fprintf(stderr, "make_starters: %s: error %d at %s\n", starter.path, e.code, step);
        return false;
    }
    for (const auto& entry : alerts.entries()) {
        std::fprintf(stderr, "make_starters: %s: alert %s\n", starter.path, entry.text.c_str());
    }
    if (!alerts.entries().empty()) {
        return false;
    }
    const std::string path = folder + "/" + starter.path;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const bool saved = qv::SaveNotebook(*notebook, path.c_str(), nullptr);
    qv::UndoReset();
    notebook.reset();
    qv::ClearCurrentNotebook();
    qv::ClearCurrentTheory();
    return saved;
}

const std::vector<Starter>& Starters() {
    static const std::vector<Starter> starters = {
        {"1)_Algebra/1)_Functions_and_constants.pld",
         "The functions and constants of this notebook are the built-in ones: type sin(x), "
         "cos(x), tan(x), ln(x), exp(x), e, i or pi and the commands know them.",
         {"sin", "cos", "tan", "ln", "exp", "\xB9", "e", "i"},
         {{"Simplify knows their values:",
           {{"Simplify", "sin(0)"},
            {"Simplify", "cos(0)"},
            {"Simplify", "ln(1)"},
            {"Simplify", "exp(0)"}}},
          {"Calculate gives numbers:", {{"Calculate", "cos(0)"}, {"Calculate", "exp(1)"}}}}},
        {"1)_Algebra/3)_Factor_expand_collect.pld",
         "Rewriting polynomials: Factor, Expand and Collect.",
         {},
         {{"Factor:", {{"Factor", "x^2-1"}, {"Factor", "x^2+5*x+6"}}},
          {"Expand:", {{"Expand", "(x+1)^2"}, {"Expand", "(a+b)*(a-b)"}}},
          {"Collect:", {{"Collect", "a*x+b*x+c"}}}}},
        {"2)_Calculus/1)_Derivatives.pld",
         "Derivatives: Simplify works out the derivative of a built-in function.",
         {"sin", "cos", "exp", "ln"},
         {{"Simplify differentiates:",
           {{"Simplify", "DOverDx(x)*(x^3)"},
            {"Simplify", "DOverDx(x)*(sin(x))"},
            {"Simplify", "DOverDx(x)*(exp(x))"}}}}},
        {"2)_Calculus/2)_Integrals.pld",
         "Integrals: Simplify finds an antiderivative, with its arbitrary constant.",
         {"sin", "cos", "d"},
         {{"Indefinite integrals:",
           {{"Simplify", "Integral(x^2*d*x)"}, {"Simplify", "Integral(cos(x)*d*x)"}}}}},
    };
    return starters;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s STARTERS_FOLDER\n", argv[0]);
        return 2;
    }
    const qv::ScopedSeam<qv::StringProvider> strings(qv::test::compiledStrings());
    qv::InitNotebookModules();
    int status = 0;
    for (const Starter& starter : Starters()) {
        if (!Make(starter, argv[1])) {
            status = 1;
        }
    }
    return status;
}
