// Copy and paste between two instances of the program under one display: this test program
// is instance A, with its notebook window; instance B is the program itself, started on a
// notebook file, typed into with xdotool and saved, its file read back. The clipboard peer
// reads what A offers and takes the selection from it.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

#include "base/command_codes.h"
#include "dispatch/dispatch.h"
#include "dispatch/file_commands.h"
#include "display/file_view.h"
#include "editor/expr.h"
#include "editor/expr_code.h"
#include "math/conclusions.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "notebook/comment_rows.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "support/clipboard_peer.h"
#include "support/command_output.h"
#include "support/expr_text.h"
#include "support/notebook_files.h"
#include "support/pointer_actions.h"
#include "support/question_windows.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"
#include "support/wait_bound.h"
#include "support/window_fixture.h"
#include "x11/clipboard.h"
#include "x11/graphics.h"
#include "x11/window.h"
#include "x11/window_port.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::Peer;
using test::PeerResult;
using test::runPeer;
using test::Settle;
using test::Shell;

const std::string PROGRAM = qv::test::ProgramFolder() + "/quorvane";
// Instance B's notebook: one statement, its window away from A's.
const std::string B_NOTEBOOK = "~v356 200\n~w700 40 400 300 0 0 0 0 ~A(b=0)~p0\n0 ~e\n";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Instance B: the program on its own notebook file, killed when the test ends.
class InstanceB {
public:
    InstanceB()
        : file(folder.path() + "/b.pld") {
        folder.writeFile("b.pld", B_NOTEBOOK);
        pid = fork();
        if (pid == 0) {
            setenv("HOME", home.path().c_str(), 1);
            // The toolkit keeps memory for the life of the process.
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            std::vector<char*> argv{const_cast<char*>(PROGRAM.c_str()),
                                    const_cast<char*>("-nosplash"), const_cast<char*>(file.c_str()),
                                    nullptr};
            execv(PROGRAM.c_str(), argv.data());
            _exit(127);
        }
        // The window is looked for while A keeps answering its own events.
        const auto until = std::chrono::steady_clock::now() + test::WAIT_BOUND;
        while (window.empty() && std::chrono::steady_clock::now() < until) {
            test::pumpEvents(100);
            window =
                test::CommandFirstLine("xdotool search --onlyvisible --name '^b.pld$' 2>/dev/null");
        }
        Settle();
    }
    ~InstanceB() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    InstanceB(const InstanceB&) = delete;
    InstanceB& operator=(const InstanceB&) = delete;
    InstanceB(InstanceB&&) = delete;
    InstanceB& operator=(InstanceB&&) = delete;

    // Keys typed into B's window; A answers B's requests for the clipboard meanwhile.
    void keys(const std::string& keys) const {
        test::WhileHandling("windowfocus --sync " + window + " key --delay 80 " + keys);
    }
    // Each of `count` questions B asks (it declares the names of its notebook) answered with
    // Return once it shows: a Return typed ahead of its question would reach the notebook, or
    // be refused while B waits for the clipboard.
    static void answerQuestions(int count) {
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(
                test::AnswerQuestion("^Declare.*_popup$", "Return", [] { test::pumpEvents(50); }))
                << "question " << i + 1 << " of " << count;
        }
    }
    // B saves its notebook; its file is read back once written whole. A Save typed while B
    // still waits for the clipboard's data is refused there, as every key then: it is typed
    // again until the file changes.
    std::string saved() const {
        const std::string before = ReadFile(file);
        const auto until = std::chrono::steady_clock::now() + test::WAIT_BOUND;
        std::string after = before;
        while (std::chrono::steady_clock::now() < until) {
            keys("ctrl+s");
            const auto retry = std::chrono::steady_clock::now() + SAVE_RETRY;
            while (std::chrono::steady_clock::now() < std::min(retry, until)) {
                test::pumpEvents(100);
                after = ReadFile(file);
                if (after != before && after.ends_with("~e\n")) {
                    return after;
                }
            }
        }
        return after;
    }

    // How long a Save is given before it is typed again, B being sanitized on a loaded machine.
    static constexpr std::chrono::seconds SAVE_RETRY{15};

    test::TempFolder folder{"qv-instance-b"};
    test::TempFolder home{"qv-instance-b-home"};
    std::string file;
    std::string window;
    pid_t pid = -1;
};

std::string StatementsOf(MathObj root) {
    std::string text;
    for (int32_t i = FirstSubObjIndex(root); i < SubObjCount(root); ++i) {
        const MathObj row = GetSubObj(root, i);
        if (ObjType(row) == OBJ_STATEMENT || ObjType(row) == OBJ_CONCLUSION) {
            text += std::string(ObjType(row) == OBJ_CONCLUSION ? "C " : "S ") +
                    test::WriteExpr(StatementExpr(row)) + "\n";
        }
    }
    return text;
}

class ClipboardInstances : public test::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        DoCommand(CMD_FILE_NEW);
        Settle();
        view = _frontFileView;
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override {
        xClipboardShutdown();
        WindowFixture::TearDown();
    }
    // A statement of A typed with the keys.
    MathObj typeStatement(const std::string& text) const {
        XSetInputFocus(xgGraph.xoDisplay,
                       XtWindow(dynamic_cast<oWindow*>(view->parent)->port()->drawArea()),
                       RevertToParent, CurrentTime);
        test::pumpEvents(50);
        const uint64_t mark = test::KeysRead();
        Shell("xdotool type --delay 40 '" + text + "'");
        EXPECT_TRUE(test::WaitUntilIdle(mark, text.size())) << "the keys never came";
        Settle();
        return GetSubObj(view->notebook->root, SubObjCount(view->notebook->root) - 1);
    }
    // What B's saved file holds, read without disturbing A's notebook.
    std::string rowsOfB(const InstanceB& b) const {
        const std::string text = b.saved();
        std::string rows;
        {
            const std::unique_ptr<Notebook> read = test::ReadNotebookText(text);
            rows = StatementsOf(read->root);
            for (int32_t i = FirstSubObjIndex(read->root); i < SubObjCount(read->root); ++i) {
                const MathObj row = GetSubObj(read->root, i);
                if (ObjType(row) == OBJ_COMMENT) {
                    rows += "Q " +
                            etExprCodeText(static_cast<const eString&>(*CommentContent(row)), "",
                                           ExprBackground{}, false, false) +
                            "\n";
                }
                if (ObjType(row) == OBJ_CONCLUSION) {
                    const ObjHandle* list = ContingListOf(row);
                    const int32_t count = list != nullptr ? ContingCount(list) : 0;
                    const MathObj source = count > 0 ? ContingItem(list, 0) : nullptr;
                    rows += "depends on " +
                            (source != nullptr ? test::WriteExpr(StatementExpr(source))
                                               : std::string("nothing")) +
                            "\n";
                }
            }
        }
        view->notebook->makeCurrent();
        return rows;
    }

    FileView* view = nullptr;
};

TEST_F(ClipboardInstances, APartCopiedInOneInstancePastesInTheOtherAsAStatementAndAsItems) {
    const MathObj row = typeStatement("x+1");
    UnselectAll();
    SelectObj(StatementExpr(row), SEL_WHOLE);
    DoCommand(CMD_COPY);
    // The peer sees the targets in ascending atom order.
    const PeerResult targets = runPeer({"targets"});
    std::istringstream lines(targets.out);
    std::vector<std::string> names;
    std::vector<unsigned long> atoms;
    std::string name;
    unsigned long value = 0;
    while (lines >> name >> value) {
        names.push_back(name);
        atoms.push_back(value);
    }
    EXPECT_TRUE(std::is_sorted(atoms.begin(), atoms.end()));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"QV_EXPRESSION", "STRING", "TEXT", "UTF8_STRING"}));
    EXPECT_EQ(runPeer({"get", "STRING"}).out, "x+1");

    InstanceB b;
    ASSERT_FALSE(b.window.empty()) << "instance B shows no window";
    // Pasted with nothing selected, the part is a new statement of B. B asks to declare the
    // names of its notebook, and each question is answered.
    b.keys("ctrl+v");
    InstanceB::answerQuestions(2);
    std::string rows = rowsOfB(b);
    EXPECT_EQ(rows, "S b=0\nS x+1\n");
    // In a new comment of B the expression code wins: the part's items.
    b.keys("KP_Enter ctrl+v");
    rows = rowsOfB(b);
    EXPECT_NE(rows.find("Q "), std::string::npos) << rows;
    EXPECT_NE(rows.find(" x"), std::string::npos) << rows;
    EXPECT_NE(rows.find(",K"), std::string::npos) << rows;
    test::Screenshot("clip-instances-comment.png");
}

TEST_F(ClipboardInstances, AStatementAndItsConclusionCopiedTogetherKeepTheirDependency) {
    const MathObj source = typeStatement("a=1");
    Shell("xdotool key Return");
    Settle();
    const MathObj conclusion = typeStatement("a=1");
    ASSERT_NE(source, conclusion);
    txconc(conclusion, source);
    (void)ContingIndex(conclusion, source);
    UnselectAll();
    SelectObj(source, SEL_WHOLE);
    SelectObj(conclusion, SEL_WHOLE);
    DoCommand(CMD_COPY);
    InstanceB b;
    ASSERT_FALSE(b.window.empty()) << "instance B shows no window";
    // B asks to declare the names of its notebook.
    b.keys("ctrl+v");
    InstanceB::answerQuestions(2);
    EXPECT_EQ(rowsOfB(b), "S b=0\nS a=1\nC a=1\ndepends on a=1\n");
}

TEST_F(ClipboardInstances, AnotherOwnerEmptiesTheStoreAndTheNextPasteAsksIt) {
    const MathObj row = typeStatement("y");
    UnselectAll();
    SelectObj(StatementExpr(row), SEL_WHOLE);
    DoCommand(CMD_COPY);
    Peer owner({"serve", "z+2"});
    ASSERT_TRUE(owner.waitFor("owned"));
    Settle();
    UnselectAll();
    DoCommand(CMD_PASTE);
    Settle();
    EXPECT_EQ(StatementsOf(view->notebook->root), "S y\nS z+2\n");
}

} // namespace
} // namespace qv
