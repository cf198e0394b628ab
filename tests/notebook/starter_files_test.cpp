// The starter notebooks of data/Starters as a user meets them: opened without an alert, and
// in the functions starter the typed names are the built-in functions, so that a typed cos(0)
// calculates to 1 and the derivative of a typed sin(x) simplifies to cos(x), with no
// question about either function.

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "base/seam.h"
#include "base/string_resources.h"
#include "dispatch/dispatch.h"
#include "editor/expr.h"
#include "editor/text_items.h"
#include "math/declarations.h"
#include "math/equiv.h"
#include "math/knowledge.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/comment_rows.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "numeric/calc.h"
#include "support/alert_log.h"
#include "support/compiled_texts.h"
#include "support/expr_text.h"
#include "support/key_session.h"
#include "support/math_dump.h"
#include "support/notebook_files.h"
#include "support/scripted_answers.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace qv {
namespace {

const std::filesystem::path STARTERS =
    std::filesystem::path(qv::test::SourceFolder()) / "data/Starters";

class StarterFile : public ::testing::Test {
protected:
    ~StarterFile() override {
        UndoReset();
        notebook.reset();
        ClearCurrentNotebook();
        ClearCurrentTheory();
    }
    StarterFile() = default;
    StarterFile(const StarterFile&) = delete;
    StarterFile& operator=(const StarterFile&) = delete;
    StarterFile(StarterFile&&) = delete;
    StarterFile& operator=(StarterFile&&) = delete;

    void Open(const std::filesystem::path& path) {
        notebook = test::ReadNotebookText(test::readWholeFile(path.string()).text);
        notebook->makeCurrent();
        UndoReset();
        RebuildKnowledge(notebook->root);
    }
    // The last row, when it has the type.
    [[nodiscard]] MathObj LastRow(char type) const {
        MathObj root = notebook->root;
        MathObj row = GetSubObj(root, SubObjCount(root) - 1);
        return ObjType(row) == type ? row : nullptr;
    }
    // Types `keys` as a new statement after the last row and answers its expression.
    [[nodiscard]] MathObj Type(std::string_view keys) const {
        UnselectAll();
        test::TypeKeys(keys);
        UnselectAll();
        MathObj row = LastRow(OBJ_STATEMENT);
        return row != nullptr ? GetSubObj(row, 0) : nullptr;
    }

    ScopedSeam<StringProvider> texts{test::compiledStrings()};
    test::AlertLog alerts;
    test::ScriptedAnswers answers;
    std::unique_ptr<Notebook> notebook;
};

// Each graph of the graph starters reads the definitions that stand above it, never a later
// row's: the latest statement above the graph that defines a name is the graph's definition
// of it. In "Plotting a function" the first graph draws x^2 and the second sin x, by value.
TEST_F(StarterFile, EachGraphReadsTheDefinitionsAboveIt) {
    int32_t graphs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(STARTERS / "3)_Graphs")) {
        SCOPED_TRACE(entry.path().filename().string());
        Open(entry.path());
        MathObj root = notebook->root;
        std::vector<MathObj> above;
        for (int32_t i = FirstProp(root); i < SubObjCount(root); ++i) {
            MathObj row = GetSubObj(root, i);
            if (ObjType(row) == OBJ_STATEMENT && IsRelationType(StatementExpr(row)) &&
                ObjType(StatementExpr(row)) == OBJ_EQUAL) {
                above.push_back(row);
                continue;
            }
            if (!IsTheoryObj(row)) {
                continue;
            }
            ++graphs;
            for (size_t k = 0; k < above.size(); ++k) {
                MathObj left = GetSubObj(StatementExpr(above[k]), 0);
                bool later = false;
                for (size_t j = k + 1; j < above.size(); ++j) {
                    later = later || SameObj(left, GetSubObj(StatementExpr(above[j]), 0));
                }
                if (later || ObjType(left) != OBJ_VAR) {
                    continue;
                }
                ClearCurrentTheory();
                SetTheoryImmature(row);
                EXPECT_EQ(GetVarDefinition(left, true, false),
                          GetSubObj(StatementExpr(above[k]), 1))
                    << "graph at row " << i << ", " << test::WriteExpr(StatementExpr(above[k]));
                ClearCurrentTheory();
            }
        }
    }
    EXPECT_GE(graphs, 6);

    Open(STARTERS / "3)_Graphs/1)_Plotting_a_function.pld");
    std::vector<double> values;
    MathObj root = notebook->root;
    for (int32_t i = FirstProp(root); i < SubObjCount(root); ++i) {
        MathObj graph = GetSubObj(root, i);
        if (ObjType(graph) != OBJ_GRAPH_2D) {
            continue;
        }
        const test::ObjPtr x = test::ReadOwned("x");
        const test::ObjPtr y = test::ReadOwned("y");
        ClearCurrentTheory();
        SetTheoryImmature(graph);
        BindNumberOrName(x.get());
        BindNumberOrName(y.get());
        values.push_back(CalcAtReal(x.get(), y.get(), 0.7));
        ClearCurrentTheory();
    }
    ASSERT_EQ(values.size(), 2U);
    EXPECT_NEAR(values[0], 0.49, 1e-12);
    EXPECT_NEAR(values[1], std::sin(0.7), 1e-12);
}

// The words of a comment, joined by spaces.
std::string CommentWordsOf(MathObj row) {
    const eExpr* content = CommentContent(row);
    std::string text;
    for (int32_t i = 0; content != nullptr && i < content->slotCount(); ++i) {
        if (const auto* word = dynamic_cast<const eWord*>(content->getSlot(i))) {
            text += text.empty() ? "" : " ";
            text += word->text();
        }
    }
    return text;
}

// A starter is for users: none of its comments is a directive of the notebook test ("#" and a
// command, "@" and a plot kind), which would show as a stray line above its examples.
TEST_F(StarterFile, NoStarterShowsANotebookTestDirective) {
    int32_t comments = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(STARTERS)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        SCOPED_TRACE(entry.path().string());
        Open(entry.path());
        MathObj root = notebook->root;
        for (int32_t i = FirstProp(root); i < SubObjCount(root); ++i) {
            MathObj row = GetSubObj(root, i);
            if (ObjType(row) != OBJ_COMMENT) {
                continue;
            }
            const std::string words = CommentWordsOf(row);
            ++comments;
            EXPECT_FALSE(words.empty()) << "comment at row " << i;
            EXPECT_FALSE(words.starts_with("#") || words.starts_with("@")) << words;
        }
    }
    // Each starter says what it is for and heads its sections.
    EXPECT_GE(comments, 18);
}

TEST_F(StarterFile, EveryStarterOpensWithoutAnAlert) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(STARTERS)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    // Three folders of three notebooks, only notebook files among them.
    EXPECT_EQ(files.size(), 9U);
    for (const std::filesystem::path& path : files) {
        SCOPED_TRACE(path.string());
        EXPECT_EQ(path.extension(), ".pld");
        const size_t before = alerts.entries().size();
        Open(path);
        EXPECT_GT(SubObjCount(notebook->root), FirstProp(notebook->root));
        EXPECT_EQ(alerts.entries().size(), before);
    }
}

// The derivative starter's rows read back as written: d/dx applied to an expression, the
// operator holding only its variable, and no placeholder anywhere in the rows.
TEST_F(StarterFile, TheDerivativesReadAsTheOperatorAppliedToTheirExpression) {
    Open(STARTERS / "2)_Calculus/1)_Derivatives.pld");
    MathObj root = notebook->root;
    std::vector<std::string> rows;
    for (int32_t i = FirstProp(root); i < SubObjCount(root); ++i) {
        MathObj row = GetSubObj(root, i);
        if (ObjType(row) == OBJ_STATEMENT || ObjType(row) == OBJ_CONCLUSION) {
            rows.push_back(test::DumpObj(GetSubObj(row, 0)));
        }
    }
    const std::vector<std::string> expected = {
        "(* (p u (v x)) (^ (v x) (i 3)))",
        "(= (* (p u (v x)) (^ (v x) (i 3))) (* (i 3) (^ (v x) (i 2))))",
        "(* (p u (v x)) (; (v sin) (v x)))",
        "(= (* (p u (v x)) (; (v sin) (v x))) (; (v cos) (v x)))",
        "(* (p u (v x)) (; (v exp) (v x)))",
        "(= (* (p u (v x)) (; (v exp) (v x))) (; (v exp) (v x)))",
    };
    EXPECT_EQ(rows, expected);
}

TEST_F(StarterFile, TypedFunctionsAreTheBuiltInOnes) {
    Open(STARTERS / "1)_Algebra/1)_Functions_and_constants.pld");
    MathObj cosine = Type("cos(0)");
    ASSERT_NE(cosine, nullptr);
    SelectObj(cosine, SEL_WHOLE);
    DoCommand(CMD_CALCULATE);
    MathObj value = LastRow(OBJ_CONCLUSION);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(test::DumpObj(GetSubObj(GetSubObj(value, 0), 1)), "(i 1)");

    // x is new to the notebook: it is asked about as a variable; sin is not asked about.
    answers.expect("RunDeclareNormalDialog", 2);
    MathObj sine = Type("sin(x)");
    ASSERT_NE(sine, nullptr);
    SelectObj(sine, SEL_WHOLE);
    DoCommand(CMD_TOTAL_DERIVATIVE);
    test::TypeKeys("x");
    MathObj row = LastRow(OBJ_STATEMENT);
    ASSERT_NE(row, nullptr);
    UnselectAll();
    SelectObj(GetSubObj(row, 0), SEL_WHOLE);
    DoCommand(CMD_SIMPLIFY);
    MathObj derivative = LastRow(OBJ_CONCLUSION);
    ASSERT_NE(derivative, nullptr);
    EXPECT_EQ(test::DumpObj(GetSubObj(GetSubObj(derivative, 0), 1)), "(; (v cos) (v x))");
    EXPECT_EQ(answers.calls().size(), 1U);
    EXPECT_TRUE(alerts.entries().empty());
}

} // namespace
} // namespace qv
