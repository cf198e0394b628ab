// The program itself printing a notebook of about three pages: started with the print
// command named on its command line, File > Print chosen through the menu bar, the set-up
// dialog accepted. The stand-in command keeps what it was given; every
// page is a document of its own, and ghostscript renders each to test-output/.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "base/seam.h"
#include "base/string_resources.h"
#include "display/comment_rows.h"
#include "graph/new_graph.h"
#include "graph/plot_kinds.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbol_naming.h"
#include "math/theory.h"
#include "math/types.h"
#include "notebook/comment_rows.h"
#include "notebook/file_writer.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "numeric/value_table.h"
#include "support/command_output.h"
#include "support/compiled_texts.h"
#include "support/default_answers.h"
#include "support/expr_text.h"
#include "support/print_command.h"
#include "support/running_program.h"
#include "support/temp_folder.h"
#include "support/window_fixture.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::WaitForWindow;

// Whether a menu is posted: a pulldown is a window of the screen without a name, larger than
// the program's 5 x 5 helpers.
bool MenuPosted() {
    return test::CommandFirstLine("xwininfo -root -children | grep 'has no name' | grep -cE "
                                  "'[0-9]{3,}x[0-9]{3,}\\+' 2>/dev/null") != "0";
}

// Clicks the menu bar's first menu until it opens: the window may show before the program
// takes its clicks.
bool PostFileMenu(const std::string& window) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        test::Shell("xdotool mousemove --window " + window + " 24 16 click 1");
        std::this_thread::sleep_for(500ms);
        if (MenuPosted()) {
            return true;
        }
        std::this_thread::sleep_for(500ms);
    }
    return false;
}

// About three pages: statements, a long comment, a value table with its lines shown, a
// page-break row and the framed graph of y = x^2 after its statement.
void WriteThreePages(const std::string& path) {
    const ScopedSeam<StringProvider> strings(test::compiledStrings());
    const test::DefaultAnswers answers;
    auto notebook = std::make_unique<Notebook>();
    notebook->makeCurrent();
    UndoReset();
    MathObj root = notebook->root;
    for (const char* name : {"x", "y"}) {
        (void)DeclareVar(name, CLASS_VARIABLE, root);
    }
    // The graph's animation range runs to 2 pi: the built-in constant.
    DeclareSpecialSymbol(root, PI_CODE);
    for (int i = 0; i < 40; ++i) {
        const std::string n = std::to_string(i);
        AppendRow(NewStatementObj(test::ReadExpr(n + "+" + n + "=" + std::to_string(2 * i))), root);
    }
    std::string text;
    for (int i = 0; i < 300; ++i) {
        text += "word" + std::to_string(i % 10) + " ";
    }
    AppendRow(NewTextComment(text, 0, ORDINARY_COMMENT), root);
    const std::vector<double> values = {1, 2.5, 4, 8.25, 16, 32.5, 64, 128};
    MathObj table = NewRealTable(0, 0.5, static_cast<int32_t>(values.size()), values.data());
    TableFields(table).flags |= TABLE_HEADER_SHOWN;
    AppendRow(table, root);
    AppendRow(NewBlankRowObj(), root);
    MathObj statement = NewStatementObj(test::ReadExpr("y=x^2"));
    AppendRow(statement, root);
    RebuildKnowledge(root);
    UnselectAll();
    SelectObj(StatementExpr(statement), SEL_WHOLE);
    (void)NewGraph(WHAT_GRAPH, KIND_LINEAR);
    UnselectAll();
    MathObj graph = GetSubObj(root, IndexInParent(statement) + 1);
    ASSERT_TRUE(IsGraphObj(graph));
    if (GraphFields* fields = GraphFieldsOf(graph)) {
        fields->flags |= GRAPH_DETAILS_SHOWN;
    }
    AppendRow(NewStatementObj(test::ReadExpr("z=1")), root);
    UndoReset();
    ASSERT_TRUE(SaveNotebook(*notebook, path.c_str(), nullptr));
    notebook.reset();
    ClearCurrentNotebook();
    ClearCurrentTheory();
}

TEST(PrintProgram, FilePrintRunsTheNamedCommandOnceWithOneDocumentPerPage) {
    test::TempFolder folder{"qv-print-program"};
    const std::string file = folder.path() + "/print.pld";
    WriteThreePages(file);
    // The stand-in is first on the PATH the program inherits.
    const test::PrintCommand command;
    // The print command is the stand-in's, found on PATH.
    const test::RunningProgram program({"-nosplash", "-xrm", "*printerCommand: qv-print", file});
    const std::string window = WaitForWindow("--name", "^print.pld$");
    ASSERT_FALSE(window.empty()) << "the notebook window did not come";
    test::Shell("import -window " + window + " " + test::OutputPath("program-print-window.png"));
    // File > Print: the menu bar's first menu opened with a click, then the keyboard down its
    // items (New Notebook is where it starts; separators are passed over) to Print.
    ASSERT_TRUE(PostFileMenu(window)) << "the File menu did not open";
    test::Shell("xdotool key --delay 120 Down Down Down Down Down Down Down Down Down Return");
    const std::string setup = WaitForWindow("--classname", "^xPrinterSetupDialog_popup$");
    if (setup.empty()) {
        test::Shell("import -window root " + test::OutputPath("program-print-no-setup.png"));
        ADD_FAILURE() << test::CommandFirstLine("xwininfo -root -children | tr '\\n' ' '");
    }
    ASSERT_FALSE(setup.empty()) << "no printer set-up dialog";
    test::Shell("import -window " + setup + " " + test::OutputPath("program-print-setup.png"));
    // OK, at its place in the dialog's layout.
    test::Shell("xdotool mousemove --window " + setup + " 344 389 click 1");
    std::string runs;
    for (int i = 0; i < 300 && runs.empty(); ++i) {
        std::this_thread::sleep_for(100ms);
        runs = command.runs();
    }
    // One run, with the file as its one argument.
    ASSERT_EQ(test::CountOf(runs, "\n"), 1U) << runs;
    EXPECT_EQ(runs.rfind("1 /tmp/tps", 0), 0U) << runs;
    const std::string printed = command.kept(0);
    const size_t pages = test::CountOf(printed, "%!PS-Adobe-2.0 EPSF-1.2\n");
    EXPECT_GE(pages, 3U);
    EXPECT_EQ(test::CountOf(printed, "\nshowpage\n"), pages);
    EXPECT_EQ(
        test::RenderPages(command.keptPath(0), test::OutputPath(""), "program-print-page", 72),
        static_cast<int>(pages));
}

} // namespace
} // namespace qv
