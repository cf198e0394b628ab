// Conclusions made by the manipulation commands, saved, read back and derived again after an
// edit of their source: the steps read from the file (kinds, remembered selections, recorded
// state, contingency indexes) must give what the command itself gives on the edited source.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "base/error_stack.h"
#include "base/seam.h"
#include "base/string_resources.h"
#include "commands/integrate_by_parts.h"
#include "commands/integrate_by_subst.h"
#include "commands/limit_macros.h"
#include "commands/list_commands.h"
#include "commands/manip_macros.h"
#include "commands/newton_macro.h"
#include "commands/solve_by_factoring.h"
#include "commands/substitute.h"
#include "dispatch/dispatch.h"
#include "math/declarations.h"
#include "math/grab.h"
#include "math/integration.h"
#include "math/isolate.h"
#include "math/manip_driver.h"
#include "math/manip_fixture.h"
#include "math/rederive.h"
#include "math/simplify.h"
#include "math/statement.h"
#include "math/symbols.h"
#include "math/type_chars.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "support/key_session.h"
#include "support/notebook_files.h"

namespace qv {
namespace {

constexpr int32_t IDLE_LIMIT = 50;

// A selected object: the path below the expression of the row-th statement.
struct Pick {
    int32_t row = 0;
    std::vector<int32_t> path;
};

using Command = void (*)();

struct DerivationCase {
    const char* name = "";
    std::vector<const char*> rows;
    std::vector<Pick> picks;
    Command command = nullptr;
    int32_t editedRow = 0;
    const char* edited = "";
};

void GrabLeftSide() {
    ApplyToSelections(GrabLHS, STEP_GRAB_LHS);
}

// Apply on the selected relation, both sides multiplied by 2, and Apply again to finish.
void ApplyTimesTwo() {
    DoCommand(CMD_APPLY);
    test::TypeKeys("*2");
    DoCommand(CMD_APPLY);
}

void SortSelectedList() {
    ManipSortList();
}

const std::vector<DerivationCase>& Cases() {
    static const std::vector<DerivationCase> cases = {
        {"Substitute", {"x=2", "y=x^2+x"}, {{0, {}}, {1, {1}}}, ManipSubstitute, 0, "x=3"},
        {"Union", {"p=(1,2,2)", "q=(2,3)"}, {{0, {}}, {1, {}}}, ManipUnionList, 1, "q=(3,4)"},
        {"Intersection",
         {"p=(1,2,3)", "q=(2,3)"},
         {{0, {}}, {1, {}}},
         ManipIntersectList,
         1,
         "q=(1,3)"},
        {"Sort", {"p=(3,-1,2.5)"}, {{0, {1}}}, SortSelectedList, 0, "p=(4,0,-7)"},
        {"IntegrateByParts",
         {"y=Integral(x*e^x*d*x)"},
         {{0, {1, 0, 0}}},
         IntByPartsCommand,
         0,
         "y=Integral(x*cos(x)*d*x)"},
        {"IntegrateBySubstitution",
         {"y=Integral(2*x*cos(x^2)*d*x)"},
         {{0, {1, 0, 2, 1}}},
         IntBySubstCommand,
         0,
         "y=Integral(2*x*sin(x^2)*d*x)"},
        {"LimitByLHopital",
         {"L=Limit(x):(0):(sin(x)/x)"},
         {{0, {1}}},
         LimitLHopitalCommand,
         0,
         "L=Limit(x):(0):(sin(2*x)/x)"},
        {"CompleteSquare", {"x^2+6*x+5=0"}, {{0, {}}}, CompleteSquareCommand, 0, "x^2+4*x+1=0"},
        {"GrabLeftSide", {"x^2=y+1"}, {{0, {}}}, GrabLeftSide, 0, "x^3=y+1"},
        {"Isolate", {"2*x+3=7"}, {{0, {0, 0, 1}}}, ManipIsolate, 0, "2*x+3=11"},
        {"MoveOver", {"2*x+3=7"}, {{0, {0, 1}}}, ManipMoveOver, 0, "2*x+5=7"},
        {"IsolateInCases", {"x^2=4"}, {{0, {0, 0}}}, ManipIsolate, 0, "x^2=9"},
        {"SolveByFactoring",
         {"x^2-5*x+6=0"},
         {{0, {}}},
         SolveByFactoringCommand,
         0,
         "x^2-7*x+12=0"},
        {"SolveByNewton", {"x^3-2=0"}, {{0, {}}}, SolveByNewtonCommand, 0, "x^3-3=0"},
        {"ApplyTimesTwo", {"x+1=3"}, {{0, {}}}, ApplyTimesTwo, 0, "x+1=5"},
    };
    return cases;
}

class DerivationFile : public test::ManipFixture {
public:
    ~DerivationFile() override {
        _autoReSimplify = false;
        _arbitraryConstants = false;
    }
    DerivationFile(const DerivationFile&) = delete;
    DerivationFile& operator=(const DerivationFile&) = delete;
    DerivationFile(DerivationFile&&) = delete;
    DerivationFile& operator=(DerivationFile&&) = delete;

protected:
    DerivationFile() {
        for (const SpecialSymbol& symbol : SpecialSymbols()) {
            DeclareSpecialSymbol(root(), symbol.code);
        }
        for (const char* name : {"x", "y", "p", "q", "n", "L"}) {
            (void)DeclareVar(name, CLASS_VARIABLE, root());
        }
        _autoReSimplify = true;
        // Generated constants are numbered by the notebook: a replay in the notebook read
        // back names its constant after the ones the first run made.
        notebook->settings.autoCasing = 0;
        _arbitraryConstants = false;
        SetReComputeOptions(true);
    }

    void ClearRows() {
        UnselectAll();
        for (int32_t i = SubObjCount(root()); i-- > FirstProp(root());) {
            if (ObjType(GetSubObj(root(), i)) != OBJ_DECLARATION) {
                DeleteSubObjs(root(), i, i + 1);
            }
        }
        UndoReset();
    }

    // The statements of the case (the edited one in place of its row when asked), the picks
    // selected and the command run.
    void Run(const DerivationCase& c, bool edited) {
        ClearRows();
        std::vector<MathObj> rows;
        for (size_t i = 0; i < c.rows.size(); ++i) {
            const bool replaced = edited && static_cast<int32_t>(i) == c.editedRow;
            rows.push_back(AddStatement(replaced ? c.edited : c.rows[i]));
        }
        RebuildKnowledge(root());
        UnselectAll();
        for (const Pick& pick : c.picks) {
            MathObj obj = StatementExpr(rows[static_cast<size_t>(pick.row)]);
            for (const int32_t i : pick.path) {
                obj = GetSubObj(obj, i);
            }
            SelectObj(obj, SEL_WHOLE);
        }
        UndoReset();
        try {
            const ErrorFrame frame;
            c.command();
        } catch (const QvError& e) {
            ADD_FAILURE() << "the command failed with " << e.code;
        }
        UnselectAll();
        UndoReset();
    }
};

// Every conclusion below the theory, in notebook order, with the error it holds.
void CollectConclusions(MathObj theory, std::vector<std::string>& out) {
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        MathObj row = GetSubObj(theory, i);
        if (ObjType(row) == OBJ_SUB_THEORY) {
            CollectConclusions(row, out);
        } else if (ObjType(row) == OBJ_CONCLUSION) {
            const int32_t error = StatementFields(row).error;
            out.push_back(test::WriteExpr(StatementExpr(row)) +
                          (error != 0 ? " error " + std::to_string(error) : ""));
        }
    }
}

std::vector<std::string> Conclusions(MathObj theory) {
    std::vector<std::string> out;
    CollectConclusions(theory, out);
    return out;
}

// The given statement that was the row-th of the case (declarations come first).
MathObj GivenRow(MathObj theory, int32_t k) {
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        MathObj row = GetSubObj(theory, i);
        if (ObjType(row) == OBJ_STATEMENT && k-- == 0) {
            return row;
        }
    }
    return nullptr;
}

// Seeds for the re-derivation fuzz target: with QV_WRITE_DERIVATION_SEEDS naming a folder,
// each case's saved notebook is written there.
void KeepSeed(const std::string& name, const std::string& text) {
    const char* folder = std::getenv("QV_WRITE_DERIVATION_SEEDS");
    if (folder == nullptr) {
        return;
    }
    std::ofstream(std::filesystem::path(folder) / (name + ".pld"), std::ios::binary) << text;
}

TEST_F(DerivationFile, ASavedConclusionDerivesAgainLikeItsCommand) {
    for (const DerivationCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        Run(c, /*edited=*/true);
        const std::vector<std::string> expected = Conclusions(root());
        ASSERT_FALSE(expected.empty());

        Run(c, /*edited=*/false);
        const std::vector<std::string> made = Conclusions(root());
        ASSERT_FALSE(made.empty());
        ASSERT_NE(made, expected) << "the edit must change the conclusions";
        // The file's own texts (its version) as the program has them, not the test's codes.
        const ScopedSeam<StringProvider> fileTexts(SeamDefault<StringProvider>::instance());
        const std::string text = test::WriteNotebookText(*notebook);
        KeepSeed(c.name, text);

        {
            auto read = test::ReadNotebookText(text);
            read->makeCurrent();
            read->settings.autoReCompute = 1;
            read->settings.immediateRecalc = 1;
            UndoReset();
            RebuildKnowledge(read->root);
            EXPECT_EQ(Conclusions(read->root), made);
            MathObj source = GivenRow(read->root, c.editedRow);
            ASSERT_NE(source, nullptr);
            Edit(source, c.edited);
            int32_t steps = 0;
            while (steps < IDLE_LIMIT && ReComputeStep(*read)) {
                ++steps;
            }
            EXPECT_LT(steps, IDLE_LIMIT);
            EXPECT_EQ(Conclusions(read->root), expected);
            UnselectAll();
            UndoReset();
        }
        notebook->makeCurrent();
        UndoReset();
    }
}

} // namespace
} // namespace qv
