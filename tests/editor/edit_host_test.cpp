// The editor reaches the row it edits only through its host's seams: one recording host stands
// in for the comment rows behind all of them, and each command shows which services it asks for.

#include "editor/edit_host.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/edit_commands.h"
#include "editor/edit_lookups.h"
#include "editor/edit_owners.h"
#include "editor/edit_row_commands.h"
#include "editor/edit_undo.h"
#include "editor_fixture.h"

namespace qv::test {
namespace {

// Appends the name of each service to one list, so a test can check the order of calls across all
// four interfaces as well as their presence. The handle getters and the limit and variable lookups
// leave no entry. The public fields let a test choose the answers: joins for joinPrevious, resumes
// for resume, and the handles for the row and notebook.
class RecordingEditHost final : public EditHost,
                                public EditRowCommands,
                                public EditOwners,
                                public EditLookups {
public:
    std::vector<std::string> calls;
    bool joins = false;
    bool resumes = false;
    MathObj edited = nullptr;
    Notebook* notebook = nullptr;
    MathObj resumed = nullptr;

    void showCaret() override { calls.emplace_back("showCaret"); }
    void changed(eExpr& /*item*/) override { calls.emplace_back("changed"); }
    void end() override { calls.emplace_back("end"); }
    void leave() override { calls.emplace_back("leave"); }
    void command(int32_t code) override { calls.push_back("dispatch " + std::to_string(code)); }
    void paste() override { calls.emplace_back("paste"); }
    void toggleRulers() override { calls.emplace_back("toggleRulers"); }
    bool joinPrevious() override {
        calls.emplace_back("joinPrevious");
        return joins;
    }
    void split() override { calls.emplace_back("split"); }
    // Treats x as the one declared name; any other text counts as undeclared.
    bool isUndeclaredName(std::string_view text) override {
        calls.push_back("isUndeclaredName " + std::string(text));
        return text != "x";
    }
    void styleChanged() override { calls.emplace_back("styleChanged"); }
    MathObj editedHandle() override { return edited; }
    Notebook* notebookHandle() override { return notebook; }
    // Keeps the row it was handed, so a test can tell which row the undo wanted back.
    bool resume(MathObj row) override {
        calls.emplace_back("resume");
        resumed = row;
        return resumes;
    }
    void reveal() override { calls.emplace_back("reveal"); }
    OwnedItem limitItems(int32_t /*code*/) override { return nullptr; }
    VariableKey variableKey(int32_t /*code*/) override { return {}; }
};

// A comment-like root whose line the commands edit, with the recording host installed.
class EditHostTest : public ::testing::Test {
protected:
    // The same host object goes into four seams, one for each interface. It is declared ahead of
    // them, so they are taken down while it still exists.
    EditHostTest()
        : installed(host)
        , installedCommands(host)
        , installedOwners(host)
        , installedLookups(host) {
        eForgetUndo();
    }
    ~EditHostTest() override { eForgetUndo(); }
    EditHostTest(const EditHostTest&) = delete;
    EditHostTest& operator=(const EditHostTest&) = delete;
    EditHostTest(EditHostTest&&) = delete;
    EditHostTest& operator=(EditHostTest&&) = delete;

    [[nodiscard]] eExpr* line() const { return header->getSlot(0); }

    RecordingEditHost host;
    ScopedSeam<EditHost> installed;
    ScopedSeam<EditRowCommands> installedCommands;
    ScopedSeam<EditOwners> installedOwners;
    ScopedSeam<EditLookups> installedLookups;
    ExprPtr header = oMake<eHeader>(plain(word("ab")), nullptr);
    EditScope scope{header.get()};
};

struct HostCase {
    const char* name = nullptr;
    int32_t code = 0;
    std::vector<std::string> calls;
};

// The row commands leave the tree alone and return 1. Selecting statements passes its own code on,
// 0x6307 being 25351, but only after the edit has ended. The other codes passed on are translated:
// 0x6101 and 0x6104 lie three apart while 30048 and 30052 lie four apart, so adding a fixed offset
// would not do.
TEST_F(EditHostTest, CommandsOfTheRowGoToTheHost) {
    const HostCase cases[] = {
        {"paste", 0x6115, {"paste"}},
        {"rulers", 0x6203, {"toggleRulers"}},
        {"a new comment splits the row", 0x6641, {"split"}},
        {"leave", 0x6302, {"leave"}},
        {"select statements ends the edit first", 0x6307, {"end", "dispatch 25351"}},
        {"first code passed on", 0x6101, {"dispatch 30048"}},
        {"last code passed on", 0x6104, {"dispatch 30052"}},
    };
    for (const HostCase& c : cases) {
        SCOPED_TRACE(c.name);
        host.calls.clear();
        EXPECT_EQ(kEditCommand(c.code, UNDO_COMMAND), 1);
        EXPECT_EQ(host.calls, c.calls);
        EXPECT_EQ(dump(line()), "S(W'ab')");
    }
}

// Pins the first call and the last two. Others may come between them, which is why the count is
// checked as a minimum.
TEST_F(EditHostTest, AnEditTellsTheHostThenShowsTheCaretAndTheStyle) {
    kEditCommand(0x0F00 + 'c', UNDO_COMMAND);
    EXPECT_EQ(dump(line()), "S(W'abc')");
    ASSERT_GE(host.calls.size(), 3U);
    EXPECT_EQ(host.calls.front(), "changed");
    EXPECT_EQ(host.calls[host.calls.size() - 2], "showCaret");
    EXPECT_EQ(host.calls.back(), "styleChanged");
}

// When the host accepts the join, the editor must leave its own text alone, so ab stays whole. In
// the second half the caret stands after a, and an ordinary Backspace leaves b.
TEST_F(EditHostTest, BackspaceAtTheStartAsksTheHostToJoinTheRows) {
    eAddSelection(line()->getSlot(0), 0, 0, 0, 0);
    host.joins = true;
    kEditCommand(0x6602, UNDO_COMMAND);
    EXPECT_EQ(dump(line()), "S(W'ab')");
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls.front(), "joinPrevious");

    // Refused, the editor's own Backspace runs; after a character it never asks.
    eAddSelection(line()->getSlot(0), 1, 1, 0, 0);
    host.joins = false;
    host.calls.clear();
    kEditCommand(0x6602, UNDO_COMMAND);
    EXPECT_EQ(dump(line()), "S(W'b')");
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "joinPrevious"), 0);
}

// An undo step belongs to the row and notebook that were current when it was recorded. Another
// notebook refuses it outright. Another row makes the editor ask the host to resume the recorded
// one; resumes is false here, so the undo fails and abc stays. With both handles matching, it
// succeeds and ends by revealing the row.
TEST_F(EditHostTest, UndoReturnsOnlyToTheHostsRowInItsNotebook) {
    // The editor only compares the handles and hands them back: stand-ins of their types.
    ObjHandle row = nullptr;
    ObjHandle otherRow = nullptr;
    std::array<int, 2> notebooks{};
    Notebook* notebook = reinterpret_cast<Notebook*>(&notebooks[0]);
    Notebook* otherNotebook = reinterpret_cast<Notebook*>(&notebooks[1]);
    host.edited = &row;
    host.notebook = notebook;
    kEditCommand(0x0F00 + 'c', UNDO_COMMAND);
    ASSERT_EQ(dump(line()), "S(W'abc')");

    host.notebook = otherNotebook;
    EXPECT_FALSE(eUndoIfCurrent());
    host.notebook = notebook;
    host.edited = &otherRow;
    host.calls.clear();
    EXPECT_FALSE(eUndoIfCurrent());
    EXPECT_EQ(host.calls, std::vector<std::string>{"resume"});
    EXPECT_EQ(host.resumed, &row);
    EXPECT_EQ(dump(line()), "S(W'abc')");

    host.edited = &row;
    host.calls.clear();
    EXPECT_TRUE(eUndoIfCurrent());
    EXPECT_EQ(dump(line()), "S(W'ab')");
    EXPECT_EQ(host.calls.back(), "reveal");
}

// The answer comes straight from the host, and each query hands over the word's whole text.
TEST_F(EditHostTest, AWordAsksTheHostWhetherItNamesADeclaredVariable) {
    EXPECT_FALSE(word("x")->isUndeclaredName());
    EXPECT_TRUE(word("ab")->isUndeclaredName());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"isUndeclaredName x", "isUndeclaredName ab"}));
}

} // namespace
} // namespace qv::test
