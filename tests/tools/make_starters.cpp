// Makes the starter notebooks of data/Starters/ with the program's own code: each notebook
// opens with the declarations of the built-in names it uses and a comment saying what it is
// for; its examples are statements whose conclusions the commands derive here, so that every
// example is also a case of the notebook test (the test runner derives the conclusion again and
// compares it with the saved one). A case may name the part its command acts on (a row
// continuing the statement's line, as the notebook test reads it). Graph cases make the graph
// the notebook test makes again and compares. A command that leaves several conclusions cannot
// be such a case: its examples stand in a section folded under its comment, which the notebook
// test passes over.
//
// The starters are for users and hold none of the notebook test's directive comments: each
// case's directive ("#" and the command, or "@" and a plot kind) goes to the cases file, one
// line a starter, which the notebook test runner reads beside the starter.
//
//     make_starters STARTERS_FOLDER CASES_FILE

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error_stack.h"
#include "base/seam.h"
#include "base/string_resources.h"
#include "commands/manip_commands.h"
#include "commands/solve_by_factoring.h"
#include "commands/taylor.h"
#include "dispatch/modules.h"
#include "display/comment_rows.h"
#include "graph/new_graph.h"
#include "graph/plot_kinds.h"
#include "math/collect.h"
#include "math/declarations.h"
#include "math/equiv.h"
#include "math/expand.h"
#include "math/factor.h"
#include "math/isolate.h"
#include "math/knowledge.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/symbol_naming.h"
#include "math/symbols.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/comment_rows.h"
#include "notebook/file_writer.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "numeric/calc.h"
#include "support/alert_log.h"
#include "support/compiled_texts.h"
#include "support/default_answers.h"
#include "support/expr_text.h"

namespace {

using Command = void (*)();

// The graph numbering the notebook test starts from, so that graphs made again match.
constexpr int32_t TEST_SUBSCRIPT_COUNTER = 100;

struct Example {
    const char* command; // the name the notebook test knows, or "@" and a plot kind
    std::string expr;
    const char* part = nullptr; // what the command acts on, when not the whole expression
};

struct Section {
    const char* text; // what the examples after it show
    std::vector<Example> examples;
    bool folded = false; // the examples are rows of the comment's group, which is collapsed
};

struct Starter {
    const char* path;
    const char* purpose;
    std::vector<const char*> builtIns;
    std::vector<Section> sections;
    std::vector<std::string> variables = {}; // declared as variables after the built-ins
};

Command CommandNamed(std::string_view name) {
    static const std::vector<std::pair<std::string_view, Command>> commands = {
        {"Simplify", qv::ManipSimplify},
        {"Expand", qv::ManipExpand},
        {"Collect", qv::ManipCollect},
        {"Factor", qv::ManipFactor},
        {"Isolate", qv::ManipIsolate},
        {"MoveOver", qv::ManipMoveOver},
        {"Calculate", qv::ManipulateCalculate},
        {"Taylor", qv::MacCalTaylor},
        {"SolveByFactoring", qv::SolveByFactoringCommand}};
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

qv::MathObj AddComment(qv::MathObj root, const char* text) {
    qv::MathObj row = qv::NewTextComment(text, 0, qv::ORDINARY_COMMENT);
    qv::AppendRow(row, root);
    return row;
}

int32_t PlotKindNamed(std::string_view name) {
    static const std::vector<std::pair<std::string_view, int32_t>> kinds = {
        {"Linear", qv::KIND_LINEAR},
        {"Polar", qv::KIND_POLAR},
        {"Parametric", qv::KIND_PARAMETRIC},
        {"Illuminated", qv::KIND_ILLUM_3D},
        {"Color", qv::KIND_COLOR_3D}};
    for (const auto& [known, kind] : kinds) {
        if (known == name) {
            return kind;
        }
    }
    qv::xThrowError(66129);
}

qv::MathObj RowAfter(qv::MathObj row) {
    const int32_t next = qv::IndexInParent(row) + 1;
    qv::MathObj parent = qv::ParentOf(row);
    return next < qv::SubObjCount(parent) ? qv::GetSubObj(parent, next) : nullptr;
}

// Makes the graph of the selection after the line that ends at `last`.
qv::MathObj MakeGraph(const Example& example, qv::MathObj last) {
    (void)qv::NewGraph(qv::WHAT_GRAPH, PlotKindNamed(example.command + 1));
    qv::MathObj graph = RowAfter(last);
    if (graph == nullptr || !qv::IsGraphObj(graph)) {
        qv::xThrowError(66129);
    }
    // The saved graph is the row the test compares with, not part of the statement's line.
    qv::Blk(graph).indent = 0;
    return graph;
}

// Runs the example's command on its statement row and answers the case's conclusion.
qv::MathObj RunExample(const Example& example, qv::MathObj row) {
    qv::UnselectAll();
    qv::MathObj expr = qv::GetSubObj(row, 0);
    qv::MathObj last = row;
    if (example.part != nullptr) {
        // The part goes on the statement's line, where the notebook test finds what to select.
        last = qv::NewStatementObj(qv::test::ReadExpr(example.part));
        qv::Blk(last).indent = qv::ROW_CONTINUES;
        qv::InsertSubObj(qv::ParentOf(row), qv::IndexInParent(row) + 1, last);
        qv::RebuildKnowledge(qv::ParentOf(row));
        if (example.command[0] == '@') {
            // A graph plots every row of the line.
            qv::SelectObj(expr, qv::SEL_WHOLE);
            qv::SelectAdd(qv::GetSubObj(last, 0), qv::SEL_WHOLE);
            return MakeGraph(example, last);
        }
        qv::MathObj inside = nullptr;
        qv::ForEachObj(expr, [&inside, last](qv::MathObj obj) {
            if (inside == nullptr && qv::EquivObj(obj, qv::GetSubObj(last, 0))) {
                inside = obj;
            }
        });
        if (inside == nullptr) {
            qv::xThrowError(66129);
        }
        qv::SelectObj(inside, qv::SEL_WHOLE);
    } else {
        qv::SelectObj(expr, qv::SEL_WHOLE);
    }
    if (example.command[0] == '@') {
        return MakeGraph(example, last);
    }
    const Command command = CommandNamed(example.command);
    if (command == nullptr) {
        qv::xThrowError(66129);
    }
    command();
    return RowAfter(last);
}

// Makes the starter in the folder and appends its cases' directives to `cases`.
bool Make(const Starter& starter, const std::string& folder, std::string& cases) {
    const qv::test::AlertLog alerts;
    // Graph requests and Taylor ask their questions; their default answers are taken.
    const qv::test::DefaultAnswers answers;
    auto notebook = std::make_unique<qv::Notebook>();
    notebook->makeCurrent();
    qv::UndoReset();
    qv::MathObj root = notebook->root;
    const char* step = "declarations";
    std::string directives;
    try {
        const qv::ErrorFrame frame;
        for (const char* name : starter.builtIns) {
            Declare(root, name);
        }
        for (const std::string& name : starter.variables) {
            (void)qv::DeclareVar(name, qv::CLASS_VARIABLE, root);
        }
        if (!starter.variables.empty()) {
            // Graphs are named from the counter: the test starts it here too.
            notebook->settings.subscriptCounter = TEST_SUBSCRIPT_COUNTER;
        }
        AddComment(root, starter.purpose);
        for (const Section& section : starter.sections) {
            qv::MathObj heading = AddComment(root, section.text);
            for (const Example& example : section.examples) {
                if (!section.folded) {
                    // Graph kinds are directives of their own; commands follow a "#".
                    const std::string command = example.command;
                    directives += " " + (command[0] == '@' ? command : "#" + command);
                }
                step = example.expr.c_str();
                qv::MathObj row = qv::NewStatementObj(qv::test::ReadExpr(example.expr));
                qv::AppendRow(row, root);
                qv::RebuildKnowledge(root);
                if (section.folded) {
                    qv::Blk(row).indent = 1;
                }
                (void)RunExample(example, row);
                qv::UnselectAll();
            }
            if (section.folded) {
                qv::Blk(heading).flags |= qv::OBJ_COLLAPSED;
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
    cases += std::string(starter.path) + directives + "\n";
    qv::UndoReset();
    notebook.reset();
    qv::ClearCurrentNotebook();
    qv::ClearCurrentTheory();
    return saved;
}

const std::string THETA(1, qv::THETA_CHAR);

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
        {"1)_Algebra/2)_Solving_equations.pld",
         "Solving equations: Move Over, Isolate and Solve by Factoring each leave the equation "
         "they make as a conclusion under the one they worked on.",
         {},
         {{"Move Over takes the selected term to the other side:",
           {{"MoveOver", "x^2+6=5*x", "5*x"}, {"MoveOver", "2*x=x+3", "x+3"}}},
          {"Isolate solves the equation for the selected name:",
           {{"Isolate", "2*x+3=7", "x"}, {"Isolate", "3*y-b=c", "y"}}},
          {"Solve by Factoring sets each factor of p = 0 to 0 and solves it; its steps are the "
           "rows under this comment (click the comment's mark to show or hide them):",
           {{"SolveByFactoring", "x^2-5*x+6=0"}, {"SolveByFactoring", "x^3-x=0"}},
           true}}},
        {"2)_Calculus/3)_Limits_and_series.pld",
         "Limits and series: Calculate finds the value of a limit; Taylor writes a function as a "
         "polynomial about a point.",
         {"sin", "exp"},
         {{"Calculate finds a limit, also where the expression has no value at the point:",
           {{"Calculate", "Limit(x):(2):(x^2+1)"}, {"Calculate", "Limit(x):(0):(sin(x)/x)"}}},
          {"Taylor series about 0:", {{"Taylor", "exp(x)"}, {"Taylor", "sin(x)"}}}}},
        {"3)_Graphs/1)_Plotting_a_function.pld",
         "Plotting a function: select an equation y = f(x) and choose Graph > 2-D; the graph "
         "comes after it.",
         {"sin"},
         {{"Graphs of functions of x:", {{"@Linear", "y=x^2"}, {"@Linear", "y=sin(x)"}}}},
         {"x", "y"}},
        {"3)_Graphs/2)_Parametric_and_polar.pld",
         "Parametric and polar curves: x and y as functions of t on one line, or r as a "
         "function of the angle.",
         {"sin", "cos"},
         {{"A parametric curve:", {{"@Parametric", "x=cos(3*t)", "y=sin(2*t)"}}},
          {"A polar curve:", {{"@Polar", "r=1+cos(" + THETA + ")"}}}},
         {"x", "y", "t", "r", THETA}},
        {"3)_Graphs/3)_Surfaces.pld",
         "Surfaces: select an equation z = f(x, y) and choose a 3-D graph.",
         {"sin", "cos"},
         {{"A saddle, lit:", {{"@Illuminated", "z=x^2-y^2"}}},
          {"A wave, coloured by height:", {{"@Color", "z=sin(x)*cos(y)"}}}},
         {"x", "y", "z"}},
    };
    return starters;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s STARTERS_FOLDER CASES_FILE\n", argv[0]);
        return 2;
    }
    const qv::ScopedSeam<qv::StringProvider> strings(qv::test::compiledStrings());
    qv::InitNotebookModules();
    int status = 0;
    std::string cases =
        "// Written by make_starters: each starter's path in the starters folder, then the\n"
        "// directive of each of its cases, in order.\n";
    for (const Starter& starter : Starters()) {
        if (!Make(starter, argv[1], cases)) {
            status = 1;
        }
    }
    std::ofstream out(argv[2], std::ios::trunc);
    out << cases;
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_starters: cannot write %s\n", argv[2]);
        status = 1;
    }
    return status;
}
