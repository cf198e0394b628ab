/*
 * Checks the notebook writer by building rows in memory, turning them into text, and either
 * comparing that text with fixed strings or reading it back and comparing again. Expressions are
 * parsed from short test strings, hung under a notebook's root and written singly through
 * WriteObject or as a whole file through WriteNotebookText. Further tests cover bodies scrambled
 * with a lock key, saves to disk that succeed or must leave the old file alone, and seeded random
 * notebooks whose second writing must equal the first. Much of the code works on one current
 * notebook, so a test that reads another one and then goes on with its own makes its own current
 * again.
 */
#include "notebook/file_writer.h"

#include <csignal>
#include <memory>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "editor/expr.h"
#include "editor/expr_code.h"
#include "framework/memory_stream.h"
#include "gen/rids.h"
#include "math/conclusions.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/rule_rows.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/comment_rows.h"
#include "notebook/file_fields.h"
#include "notebook/file_reader.h"
#include "notebook/graph_objects.h"
#include "notebook/lock_stream.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "support/expr_text.h"
#include "support/notebook_files.h"
#include "support/temp_folder.h"
#include "support/thrown_code.h"

namespace qv {
namespace {

using test::DescribeRows;
using test::NotebookFixtureText;
using test::ReadExpr;
using test::ReadNotebookText;
using test::WriteNotebookText;

// Gives each test an empty notebook that is already current before the test body builds its first
// row.
class NotebookFileWriter : public test::NotebookFileTest {
protected:
    NotebookFileWriter() {
        notebook = std::make_unique<Notebook>();
        notebook->makeCurrent();
    }
    // Parses the text and appends the statement as the last row of the root. The tests keep the
    // returned pointer without an OwnedObj, since the row now belongs to the tree under
    // notebook->root.
    MathObj AddStatement(const std::string& text) {
        MathObj row = NewStatementObj(ReadExpr(text));
        AppendRow(row, notebook->root);
        return row;
    }
    std::unique_ptr<Notebook> notebook;
};

// Captures the text of one object: the output is opened, written to and then taken. If
// TextConvWrite throws, the last step is never reached, so a test that expects a throw has to take
// the output itself.
std::string WriteObject(MathObj obj) {
    (void)OpenTextConvOutput();
    TextConvWrite(obj, /*asOperand=*/false);
    return TakeTextConvOutput();
}

TEST_F(NotebookFileWriter, EmptyNotebookWritesTheHeadSettingsAndEnd) {
    const std::string text = WriteNotebookText(*notebook);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. The settings that follow the matched part are left unchecked.
    EXPECT_EQ(text.rfind("~v356 200\n~w143 5 289 549 0 0 0 0 ~f", 0), 0U);
    EXPECT_EQ(text.substr(text.size() - 3), "~e\n");
    EXPECT_EQ(text.find("~A"), std::string::npos);
}

TEST_F(NotebookFileWriter, ExpressionsGetParenthesesByPrecedence) {
    // Each pair holds the typed text and the text expected back. Grouping that the operators imply
    // needs no parentheses: a-b+c already means (a-b)+c, while x^(2^3) keeps its pair. A function
    // form gets a pair when it is divided, so f(x)/2 becomes (f(x))/2.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"(a+b)*(c+d)", "(a+b)*(c+d)"},
        {"a*b+c*d", "a*b+c*d"},
        {"(x^2)^3", "(x^2)^3"},
        {"x^(2^3)", "x^(2^3)"},
        {"a-b+c", "a-b+c"},
        {"-(a+b)", "-(a+b)"},
        {"f(x)/2", "(f(x))/2"},
        {"a<=b", "a<=b"},
        {"sqrt(x+1)", "sqrt(x+1)"},
        {"Integral(x):(x):(0):(1)", "Integral(x):(x):(0):(1)"},
        // A matrix held by a row is written without its own parentheses.
        {"(1,2;3,4)", "1,2;3,4"},
        {"(1,2)*x", "(1,2)*x"},
        {"?a*?b", "?a*?b"},
        {"?", "?"},
        {"x!", "x!"},
        {"a*#b", "a*#b"},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input);
        MathObj row = AddStatement(input);
        // Child 0 of a statement row is its expression. Writing only that child keeps the row's
        // own record text out of the comparison.
        EXPECT_EQ(WriteObject(GetSubObj(row, 0)), expected);
    }
    // No row holds this number, so OwnedObj has to free it. It is built straight from the text .5
    // and must gain a leading zero when written.
    const OwnedObj half(NewNumTextObj(".5"));
    EXPECT_EQ(WriteObject(half.get()), "0.5");
}

// A Greek letter in a name is written as an apostrophe and the key that types it, and reads
// back as the same letter; a sign no key types is refused, naming its row.
TEST_F(NotebookFileWriter, SymbolCharactersInNamesAreWrittenAsTheirKeys) {
    // A hex escape in a C++ string takes in every hex digit that follows it. The characters after
    // these escapes are =, + or another escape; a digit or a letter from a to f there would need
    // the literal split in two.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"y=2*\xB9", "y=2*'p"},       // pi
        {"\xA8\xB9=r", "'r'p=r"},     // a name of two Greek letters
        {"x\xA0=\xCF+1", "x't='q+1"}, // theta inside a name, a lone letter
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(expected);
        MathObj row = AddStatement(input);
        const std::string written = WriteObject(GetSubObj(row, 0));
        EXPECT_EQ(written, expected);
        // Wraps the written expression in the smallest notebook the reader needs: a head, one
        // statement record and the end mark.
        auto read =
            ReadNotebookText("~v356 200\n~w143 5 289 549 0 0 0 0 ~A(" + written + ")~p0\n0 ~e\n");
        // The statement is the last child of the root, so counting from the end finds it whatever
        // children stand before the rows.
        MathObj back = GetSubObj(read->root, SubObjCount(read->root) - 1);
        EXPECT_EQ(test::WriteExpr(GetSubObj(back, 0)), test::WriteExpr(GetSubObj(row, 0)));
        // The notebook just read goes away first, then the fixture's becomes current again,
        // because the next case adds its row there.
        read.reset();
        notebook->makeCurrent();
    }
    // A sign that no key of the alternate font types has no text that reads back as it.
    MathObj row = AddStatement("y=\x84");
    // The throw leaves the capture inside WriteObject open, so the output is taken once more
    // afterwards and the partial text dropped.
    EXPECT_EQ(test::ThrownCode([&] { (void)WriteObject(GetSubObj(row, 0)); }), InternalError);
    (void)TakeTextConvOutput();
}

// A name with digits (made from expression text: typed digits end a name) is written with an
// apostrophe before each digit, and reads back as the one name, not as a product. Its
// declaration and the statement using it survive saving and reading, and the knowledge
// rebuilt from them holds no error.
TEST_F(NotebookFileWriter, NamesWithDigitsReadBackAsOneName) {
    const struct {
        const char* name;
        const char* written;
    } cases[] = {
        {"x3", "x'3"},
        {"a12b", "a'1'2b"},
        {"t'2", "t''2"}, // an apostrophe of the name's own stays before the digit's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh notebook for each case keeps the declarations of earlier cases out of the text
        // that is searched and compared below.
        notebook = std::make_unique<Notebook>();
        notebook->makeCurrent();
        (void)DeclareVar(c.name, CLASS_VARIABLE, notebook->root);
        // The result of DeclareVar is not used; the declaration is picked up as the last row of
        // the root instead.
        MathObj decl = GetSubObj(notebook->root, SubObjCount(notebook->root) - 1);
        EXPECT_EQ(WriteObject(GetSubObj(decl, 0)), c.written);
        const std::string text = WriteNotebookText(*notebook);
        EXPECT_NE(text.find(std::string("(") + c.written + ")"), std::string::npos) << text;

        auto read = ReadNotebookText(text);
        read->makeCurrent();
        MathObj back = GetSubObj(read->root, SubObjCount(read->root) - 1);
        ASSERT_EQ(ObjType(back), OBJ_DECLARATION);
        MathObj name = GetSubObj(back, 0);
        // This is where a split name would show: x'3 read as a product would give child 0 another
        // type than OBJ_NAME. The check is fatal because the next line takes the name's text.
        ASSERT_EQ(ObjType(name), OBJ_NAME) << test::WriteExpr(name);
        EXPECT_EQ(ObjText(name), c.name);
        // ThrownCode gives 0 when the call ends without throwing, so this expects the rebuild to
        // go through.
        EXPECT_EQ(test::ThrownCode([&] { RebuildKnowledge(read->root); }), 0);
        EXPECT_EQ(WriteNotebookText(*read), text);
    }
    EXPECT_TRUE(alerts.entries().empty());
}

// What the writer gives reads back as the same expression, also where a function form stands
// inside a product that is a term of a sum.
TEST_F(NotebookFileWriter, FunctionFormsInsideProductsReadBackTheSame) {
    for (const char* input :
         {"y=x*Integral(e^x*d*x)-Integral(x*d*x)", "y=a*sqrt(x)+b", "y=2*abs(x)-abs(y)*3",
          "y=sqrt(x)+b", "y=sqrt(x)*a+b", "y=a*(x+1)+b", "y=(x+1)*2+b", "y=a*(x+1)^2+b",
          "y=-sqrt(x)+b", "y=a/sqrt(x)+b", "y=a^sqrt(x)+b", "y=a*root(x):(3)+b",
          "y=x*EvaluateAt(x^2):(x=1)-1", "y=Integral(x*d*x)*x+Integral(d*x)"}) {
        SCOPED_TRACE(input);
        MathObj row = AddStatement(input);
        const std::string written = WriteObject(GetSubObj(row, 0));
        auto read =
            ReadNotebookText("~v356 200\n~w143 5 289 549 0 0 0 0 ~A(" + written + ")~p0\n0 ~e\n");
        MathObj back = GetSubObj(read->root, SubObjCount(read->root) - 1);
        // Both trees are compared through test::WriteExpr and not through the writer under test,
        // so a grouping lost in writing shows up as a difference. The written text is printed on
        // failure.
        EXPECT_EQ(test::WriteExpr(GetSubObj(back, 0)), test::WriteExpr(GetSubObj(row, 0)))
            << written;
        read.reset();
        notebook->makeCurrent();
    }
}

TEST_F(NotebookFileWriter, LongLinesBreakAtObjectBoundaries) {
    std::string sum = "a";
    // Adds 39 terms of two characters to the first letter, which makes 79 characters, well past
    // the point where a line must break. The remainder by 26 wraps the letters round, so i = 26
    // gives a again.
    for (int i = 1; i < 40; ++i) {
        sum += std::string("+") + static_cast<char>('a' + i % 26);
    }
    AddStatement(sum);
    const std::string text = WriteNotebookText(*notebook);
    const size_t body = text.find("~A(");
    ASSERT_NE(body, std::string::npos);
    // A break is a tilde, a newline and a space. The search starts at the statement record, so
    // breaks in the settings before it do not count.
    const size_t firstBreak = text.find("~\n ", body);
    ASSERT_NE(firstBreak, std::string::npos);
    // The first break comes at the first boundary after 45 characters of the body.
    EXPECT_GE(firstBreak - body, 45U);
    // The distance is counted from the tilde of ~A(, so those three characters are part of it. The
    // range leaves room for the writer to reach the end of the object it is in before it breaks.
    EXPECT_LE(firstBreak - body, 50U);
    const auto back = ReadNotebookText(text);
    // Breaks must mean nothing to the reader: if one were taken as content, the second writing
    // would differ.
    EXPECT_EQ(WriteNotebookText(*back), text);
}

// The golden file is what the writer makes of the demo fixture; it is its own fixpoint.
TEST_F(NotebookFileWriter, DemoGoldenIsStable) {
    const auto demo = ReadNotebookText(NotebookFixtureText("demo.pld"));
    const std::string written = WriteNotebookText(*demo);
    EXPECT_EQ(written, NotebookFixtureText("demo.golden.pld"));
    const auto again = ReadNotebookText(written);
    EXPECT_EQ(WriteNotebookText(*again), written);
    // Stable text alone would not reveal something dropped by the first writing, since both later
    // texts would lack it. Comparing with the rows of the original fixture does.
    EXPECT_EQ(DescribeRows(again->root), DescribeRows(demo->root));
}

TEST_F(NotebookFileWriter, UnaddressableDependencyIsLeftOutReadably) {
    MathObj source = AddStatement("a=1");
    MathObj conclusion = AddStatement("a=1");
    txconc(conclusion, source);
    (void)ContingIndex(conclusion, source);
    // A row held by no theory cannot be addressed.
    const OwnedObj loose(NewStatementObj(ReadExpr("b")));
    (void)ContingIndex(conclusion, loose.get());
    const std::string text = WriteNotebookText(*notebook);
    // The dependency that has no address raises an alert, yet the writing goes on and still yields
    // a complete text.
    EXPECT_TRUE(test::HasAlert(alerts, TheSaveSpotError));
    EXPECT_NE(text.find("~c1\n1 -1 0 -1 "), std::string::npos);
    const auto back = ReadNotebookText(text);
    // Index 3 counts all children of the root, not only its rows; the conclusion is the second row
    // that was added.
    ObjHandle* list = ContingListOf(GetSubObj(back->root, 3));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ContingCount(list), 1);
    // Done while loose is still alive. As a local variable it is destroyed at the end of the test,
    // before the fixture's notebook and the conclusion in it.
    ZeroContings(conclusion);
}

// --- Locked notebooks ------------------------------------------------------------------------

constexpr int32_t TEST_KEY = 0x2A5F3;

TEST_F(NotebookFileWriter, LockedBodyReadsLikeThePlainOne) {
    AddStatement("x+1=3");
    AddStatement("(a+b)*c");
    const std::string plainText = WriteNotebookText(*notebook);
    // A key other than zero is enough to make the writer scramble the body; the notebook's locked
    // flag is still unset here and is set only on the copy that is read back.
    notebook->lockKey = TEST_KEY;
    const std::string lockedText = WriteNotebookText(*notebook);
    EXPECT_NE(lockedText.find("~k" + std::to_string(TEST_KEY) + " ?\n"), std::string::npos);
    // The first statement must not be readable in the locked text, which shows that the body
    // really went through the lock.
    EXPECT_EQ(lockedText.find("~A(x+1=3)"), std::string::npos);
    const auto plain = ReadNotebookText(plainText);
    const auto locked = ReadNotebookText(lockedText);
    EXPECT_TRUE(locked->locked);
    EXPECT_EQ(locked->lockKey, TEST_KEY);
    EXPECT_FALSE(plain->locked);
    EXPECT_EQ(DescribeRows(locked->root), DescribeRows(plain->root));
    // Written again (unlocked copy of the key), the locked notebook's file is the same.
    locked->locked = false;
    EXPECT_EQ(WriteNotebookText(*locked), lockedText);
}

// The reader replays the body from the same position for every selected entry, seeking back
// into the lock stream, whose state follows the byte offset.
TEST_F(NotebookFileWriter, LockedBodyReadsLikeThePlainOneForSeveralEntries) {
    const std::string body = "~A(a)~p0\n0 ~B?~p0\n0 ~A(b+c)~p0\n0 ";
    oOMemoryStream scrambled(0);
    {
        // The inner block ends the life of the lock stream before the scrambled bytes are taken
        // from the stream below it.
        EnkryptStream lock(scrambled, TEST_KEY);
        // The closing ~k0 record is scrambled along with the body, so the reader meets it while
        // still unlocking. The ~e after it is added in plain form, as the lock is over by then.
        lock.puts((body + "~k0 ?\n").c_str());
    }
    const std::string lockedBody =
        "~k" + std::to_string(TEST_KEY) + " ?\n" + scrambled.takeData() + "~e\n";
    // Builds a notebook with the rows p, q and r, selects the first few of them, and reads the
    // text into it as an insertion. The text carries no head of its own because the notebook
    // already exists.
    const auto readWithEntries = [&](const std::string& text, int32_t entries) {
        auto nb = ReadNotebookText(
            "~v356 200\n~w143 5 289 549 0 0 0 0 ~A(p)~p0\n0 ~A(q)~p0\n0 ~A(r)~p0\n0 ~e\n");
        nb->makeCurrent();
        UnselectAll();
        for (int32_t i = 0; i < entries; ++i) {
            SelectObj(GetSubObj(nb->root, FirstProp(nb->root) + i), SEL_WHOLE);
        }
        oIMemoryStream in(text.data(), text.size());
        // The reader takes its input from this global pointer. It is cleared again below, before
        // the local stream it points to goes out of scope.
        _textInStream = &in;
        ReadNotebook();
        _textInStream = nullptr;
        return DescribeRows(nb->root);
    };
    const std::string block = "0 A (' \"a\")\n0 B\n0 A (+ (' \"b\") (' \"c\"))\n";
    for (int32_t entries = 1; entries <= 3; ++entries) {
        SCOPED_TRACE(entries);
        const std::string plainRows = readWithEntries(body + "~e\n", entries);
        EXPECT_EQ(readWithEntries(lockedBody, entries), plainRows);
        std::string expected;
        for (const char* name : {"p", "q", "r"}) {
            expected += std::string("0 A (' \"") + name + "\")\n";
            // The letters p, q and r give 0, 1 and 2, so with two entries the block is expected
            // after p and q but not after r.
            if (name[0] - 'p' < entries) {
                expected += block;
            }
        }
        EXPECT_EQ(plainRows, expected);
    }
}

TEST_F(NotebookFileWriter, SavingALockedNotebookTouchesNothing) {
    AddStatement("a");
    notebook->lockKey = TEST_KEY;
    // The locked state comes from reading a file that has a key; setting lockKey on a notebook in
    // memory does not set it.
    const auto locked = ReadNotebookText(WriteNotebookText(*notebook));
    ASSERT_TRUE(locked->locked);
    const test::TempFolder folder;
    const std::string path = folder.path() + "/locked.pld";
    // The file has contents beforehand, so a save that emptied it before refusing would be
    // noticed.
    folder.writeFile("locked.pld", "old contents\n");
    locked->changed = true;
    EXPECT_FALSE(SaveNotebook(*locked, path.c_str(), nullptr));
    EXPECT_TRUE(test::HasAlert(alerts, PasswordLockedError));
    EXPECT_EQ(test::readWholeFile(path).text, "old contents\n");
    EXPECT_TRUE(locked->changed);
}

// --- Saving ------------------------------------------------------------------------------------

TEST_F(NotebookFileWriter, SaveReplacesTheFileAndClearsChanged) {
    AddStatement("x=2");
    const test::TempFolder folder;
    const std::string path = folder.path() + "/saved.pld";
    // The target exists already, which makes this a test of replacing a file and not just of
    // creating one.
    folder.writeFile("saved.pld", "old\n");
    notebook->changed = true;
    ASSERT_TRUE(SaveNotebook(*notebook, path.c_str(), nullptr));
    EXPECT_FALSE(notebook->changed);
    EXPECT_EQ(test::readWholeFile(path).text, WriteNotebookText(*notebook));
}

// Runs `save` in a child process and answers whether it reported failure with the target
// unchanged in the child's view; the parent checks the file itself.
template <class Save>
bool FailsInChild(Save save) {
    // The save runs in a child so that its file size limit, ignored signal and changed user id end
    // with it. The child leaves through _exit, which runs no destructors, so the parent's
    // temporary folder is not removed by it.
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(save() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal has not exited normally and therefore counts as a failed check,
    // just like a nonzero exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(NotebookFileWriter, FailedSavesKeepTheTargetAndChanged) {
    // Gives 1 + 2999 * 2 = 5999 characters, more than the 4096 bytes the first child may write, so
    // that save breaks off partway.
    std::string big = "a";
    for (int i = 1; i < 3000; ++i) {
        big += std::string("+") + static_cast<char>('a' + i % 26);
    }
    AddStatement(big);
    const test::TempFolder folder;
    const std::string path = folder.path() + "/target.pld";
    const std::string old = "the old notebook\n";
    folder.writeFile("target.pld", old);
    notebook->changed = true;
    const auto failedSave = [&] {
        const bool saved = SaveNotebook(*notebook, path.c_str(), nullptr);
        return !saved && notebook->changed;
    };
    EXPECT_TRUE(FailsInChild([&] {
        // By default this signal ends the process when a file passes the limit. Once it is
        // ignored, the write call fails instead and the save can report it.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return failedSave();
    }));
    EXPECT_EQ(test::readWholeFile(path).text, old);
    // Without write permission on the folder no file can be created, renamed or removed in it,
    // though the target can still be read for the comparison.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
    EXPECT_TRUE(FailsInChild([&] {
        // Without the superuser's rights the folder's mode holds.
        if (::getuid() == 0 && ::setuid(65534) != 0) {
            // A child that cannot give up the superuser's rights reports a failed check, because
            // the folder's mode would not bind it.
            return false;
        }
        return failedSave();
    }));
    // The mode is restored so that the folder's files can be deleted when TempFolder cleans up.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    EXPECT_EQ(test::readWholeFile(path).text, old);
}

// --- Round trip property -------------------------------------------------------------------

// Notebooks of every row kind the reader keeps, settings at and between their bounds,
// comments, a sub-theory, a conclusion with its source, outline indents, continuations,
// collapsed and working rows, some of them locked. Expressions are operator chains
// over single-letter names and numbers, with parenthesised groups where typing rebuilds them
// (a group as the first operand, or last in the chain).
class RandomNotebook {
public:
    // The same seed repeats the same notebook with one build of the program. The standard does not
    // fix how the distribution maps numbers or in which order a call's arguments are evaluated, so
    // another compiler or library may give a different notebook for it.
    explicit RandomNotebook(uint32_t seed)
        : rng(seed) {}

    // Expects the notebook to be current and empty. Each row is appended first and then gets its
    // indent and flags. With zero rows drawn, the empty notebook is covered too.
    void fill(Notebook& nb) {
        settings(nb.settings);
        // Some notebooks are locked: their body passes through the lock stream.
        if (pick(0, 5) == 0) {
            // The key starts at 1 because 0 stands for a notebook without a lock.
            nb.lockKey = pick(1, MAX_LOCK_KEY);
        }
        const int rows = pick(0, 8);
        MathObj lastStatement = nullptr;
        int indent = 0;
        for (int i = 0; i < rows; ++i) {
            MathObj row = makeRow(lastStatement);
            AppendRow(row, nb.root);
            // At most one deeper than the row before, or continuing it.
            if (i > 0 && pick(0, 6) == 0) {
                // A continuing row leaves the indent variable alone, so the next ordinary row is
                // measured against the last row that had a real indent. After indent 2, for
                // example, it may take 0 to 3.
                Blk(row).indent = ROW_CONTINUES;
            } else {
                indent = i == 0 ? 0 : pick(0, indent + 1);
                Blk(row).indent = static_cast<uint8_t>(indent);
            }
            if (pick(0, 4) == 0) {
                Blk(row).flags |= OBJ_COLLAPSED;
            }
            if (ObjType(row) == 'A') {
                // Remembers the latest statement directly under the root, so a conclusion made
                // later has a source that stands before it. A statement inside a sub-theory is not
                // seen here.
                lastStatement = row;
                if (pick(0, 3) == 0) {
                    StatementFields(row).flags |= STATEMENT_WORKING;
                }
            }
        }
    }

private:
    // Both ends are included: pick(0, 5) == 0 holds once in six draws, and an index into a list
    // needs the size less one as its upper bound.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }

    std::string leaf() {
        static const std::vector<std::string> leaves = {"x", "y", "k", "2", "17", "0.5"};
        return leaves[static_cast<size_t>(pick(0, static_cast<int>(leaves.size()) - 1))];
    }

    // Joins leaves with random operators; one term gives a bare leaf. If ^ is drawn twice running,
    // the second becomes + and is remembered as +, so a third may be ^ again: x^y+k^2.
    std::string chain(int terms) {
        static const std::vector<std::string> ops = {"+", "-", "*", "/", "^"};
        std::string text = leaf();
        std::string last;
        for (int i = 1; i < terms; ++i) {
            std::string op = ops[static_cast<size_t>(pick(0, static_cast<int>(ops.size()) - 1))];
            // A power of a power is written with a parenthesised exponent.
            if (op == "^" && last == "^") {
                op = "+";
            }
            text += op + leaf();
            last = op;
        }
        return text;
    }

    // Up to three optional parts surround a chain, as in (x+y)*k=2*(x-17). The closing group is
    // added after the right side, so it multiplies that side when there is one.
    std::string expr() {
        std::string text = chain(pick(1, 5));
        if (pick(0, 2) == 0) {
            text = "(" + chain(pick(2, 3)) + ")*" + text;
        }
        if (pick(0, 2) == 0) {
            text += "=" + chain(pick(1, 3));
        }
        if (pick(0, 2) == 0) {
            text += "*(" + chain(pick(2, 3)) + ")";
        }
        return text;
    }

    MathObj comment() {
        static const std::vector<std::string> words = {"Hello", "Simplify", "note", "x"};
        const std::string block = "]|Expr|[#b @`b___})!# b$L\" Times^: ;,& " +
                                  words[static_cast<size_t>(pick(0, 3))] + "}  WW}]|[";
        // Comment kinds other than the ordinary one carry a header; white is above the
        // header's bound and comes back through the expression code.
        static const std::vector<char> kinds = {'c', 'a', 'k', 'z'};
        static const std::vector<int32_t> backgrounds = {NO_COMMENT_BACKGROUND, 0, 0xFFFFFF,
                                                         0x123456};
        // The bounds of these picks, and of the one for the word, are written out as 3 for lists
        // of four entries, so they have to change along with the lists.
        return NewCommentRow(etReadExprCodeBuffer(block.data(), block.size()),
                             kinds[static_cast<size_t>(pick(0, 3))],
                             backgrounds[static_cast<size_t>(pick(0, 3))]);
    }

    // A 2-D or 3-D graph of a few elements of every kind, options at their menus' values,
    // some buffers with computed samples (never the first, which reading clears).
    MathObj graph() {
        const bool solid = pick(0, 2) == 0;
        MathObj g = solid ? NewGraph3DObj(ReadExpr("-1...1"), ReadExpr("0...2"), ReadExpr("x"))
                          : NewGraphObj(ReadExpr("-3...3"), ReadExpr(chain(2) + "..." + leaf()));
        GraphFields& f = *GraphFieldsOf(g);
        f.exponent = static_cast<uint8_t>(pick(0, 5));
        // Multiplying a flag by 0 or 1 switches it on in half of the graphs; the draw request is
        // set in all of them.
        f.flags = static_cast<uint8_t>(GRAPH_DRAW_REQUESTED | (pick(0, 1) * GRAPH_DETAILS_SHOWN) |
                                       (pick(0, 1) * GRAPH_ANIMATABLE));
        f.frame = oZone{pick(-3000, 10), pick(0, 10), pick(100, 10000), pick(100, 700), 0, 0};
        SetOptionValue(f.speed, rid_AnimationSpeedMenu, pick(0, 1) == 0 ? 10 : 120);
        SetOptionValue(f.upTo, rid_AnimationUpToMenu, pick(0, 1));
        SetOptionValue(f.aspect, rid_AspectRatioMenu, pick(1, 2));
        SetOptionValue(f.cropping, rid_CroppingMenu, pick(1, 7));
        if (solid) {
            SetOptionValue(f.perspective, rid_PerspectiveMenu, pick(1, 7));
            // The second number is zeroed in about half of the solid graphs, which leaves those
            // with at most one nonzero number. The range leaves out -9999, which the writer would
            // raise to -9998.
            f.spin = {pick(-9998, 9999), pick(0, 1) * pick(-9998, 9999)};
        }
        // The elements are made with the exponent of the graph that will hold them.
        const int e = f.exponent;
        const int elems = pick(0, 4);
        for (int i = 0; i < elems; ++i) {
            MathObj elem = nullptr;
            switch (pick(0, 7)) {
            case 0:
                elem = NewLineElem(ReadExpr("(x," + chain(2) + ")"), ReadExpr("x=0...1"), e);
                SetOptionValue(ElemOptionsOf(elem)->popups[OPT_STYLE], rid_LinestyleMenu,
                               pick(1, 4));
                break;
            case 1:
                elem = NewXElem(ReadExpr("(x,0)"), ReadExpr("x=-3...3"), ReadExpr("x"), e);
                break;
            case 2:
                elem = NewRElem(ReadExpr("(x,y)"), ReadExpr("x=0...1"), ReadExpr("y=0...1"),
                                ReadExpr("0.5"));
                SetLineBuffer(elem, 0, NewCurveSamples(3));
                break;
            case 3:
                // The second expression is left out, so the writer and the reader also meet an
                // element with an absent part.
                elem = NewYElem(ReadExpr("(1,2)"), nullptr, e);
                SetOptionValue(ElemOptionsOf(elem)->popups[OPT_STEM], rid_TagStemMenu, 1);
                break;
            case 4:
                elem = NewContourElem(ReadExpr("(x,y)"), ReadExpr("x=0...1"), ReadExpr("y=0...1"),
                                      ReadExpr("x*y"), e);
                break;
            case 5:
                elem = NewFieldElem(ReadExpr("(x,y)"), ReadExpr("(y,x)"), ReadExpr("x"), e);
                break;
            case 6:
                elem = NewPointSetObj(ReadExpr("(n,n^2)"), ReadExpr("n=1...5"), ReadExpr("2"), e);
                break;
            default:
                elem = NewDataObj(ReadExpr("(x,y,x)"), ReadExpr("x=0...1"), ReadExpr("y=0...1"),
                                  ReadExpr("x"), e);
                SetOptionValue(ElemOptionsOf(elem)->popups[OPT_MAPPING], rid_ColorMappingMenu,
                               pick(1, 2));
                break;
            }
            SetColourOption(ElemOptionsOf(elem)->colour, pick(0, 0xFFFFFF));
            // The type tests come first, so the buffer of a surface, contour or grid is never
            // counted as curve samples. More than two samples means that index 1 is neither the
            // first nor the last.
            if (ObjType(elem) != OBJ_SURFACE && ObjType(elem) != OBJ_CONTOUR &&
                ObjType(elem) != OBJ_GRID_LINES && CurveSampleCount(ElemBuffer(elem)) > 2) {
                // This is a copy: the changes reach the buffer only through SetCurveSample below.
                CurveSample s = GetCurveSample(ElemBuffer(elem), 1);
                s.point.flags = POINT_COMPUTED;
                s.point.at = {static_cast<int16_t>(pick(-4096, 4096)), 7, 0};
                SetCurveSample(ElemBuffer(elem), 1, s);
            }
            AppendRow(elem, g);
        }
        if (pick(0, 1) == 0) {
            AppendRow(NewDeclObj(NewNameObj("x"), 2), g);
        }
        return g;
    }

    // Draws one of ten numbers. 6 and 7 have no case of their own and fall to the default, so
    // plain statements come up twice as often as a kind with a single number.
    MathObj makeRow(MathObj lastStatement) {
        switch (pick(0, 9)) {
        case 9:
            return graph();
        case 0:
            return NewBlankRowObj();
        case 8:
            return NewIndependenceRow(ReadExpr(pick(0, 1) == 0 ? "x" : "x,y"), pick(1, 2));
        case 1: {
            MathObj rule = NewRuleObj(ReadExpr("?a*" + chain(2)), ReadExpr(chain(3)));
            SetRuleKind(rule, pick(1, 4));
            return rule;
        }
        case 2: {
            // Adding 0 to 9 to p gives the one-letter names p to y.
            const std::string name(1, static_cast<char>('p' + pick(0, 9)));
            return NewDeclObj(NewNameObj(name), pick(1, 5));
        }
        case 3:
            return comment();
        case 4: {
            MathObj sub = NewSubTheoryObj();
            AppendRow(NewStatementObj(ReadExpr(expr())), sub);
            return sub;
        }
        case 5: {
            // Without an earlier statement there is no source to conclude from, so a blank row
            // takes the conclusion's place.
            if (lastStatement == nullptr) {
                return NewBlankRowObj();
            }
            MathObj conclusion = NewStatementObj(ReadExpr(expr()));
            txconc(conclusion, lastStatement);
            (void)ContingIndex(conclusion, lastStatement);
            return conclusion;
        }
        default:
            return NewStatementObj(ReadExpr(expr()));
        }
    }

    void settings(NotebookSettings& s) {
        for (const SettingsField& field : SettingsFields()) {
            if (field.set == nullptr) {
                continue;
            }
            // The candidates are the field's own bounds, the writer's bounds and a random value
            // between the former, each chosen once in five. The random value is drawn even when it
            // is not used. Fields without a setter are skipped above.
            const int32_t values[] = {field.spec.min, field.spec.max, field.writeMin,
                                      field.writeMax, pick(field.spec.min, field.spec.max)};
            field.set(s, values[pick(0, 4)]);
        }
        // Quotes, a backslash and a tab are characters that a quoted text must escape to survive
        // the trip; the page legend is also tried empty.
        SetSettingsText(s.fontName, pick(0, 1) == 0 ? "Times" : "Some \"odd\" font");
        SetSettingsText(s.pageLegend, pick(0, 1) == 0 ? "" : "?n of ?a \\ \"x\"\t");
    }

    // All draws come from this one generator, so adding or removing a single pick changes
    // everything drawn after it, for every seed.
    std::mt19937 rng;
};

TEST_F(NotebookFileWriter, WrittenNotebooksReadBackToTheSameText) {
    constexpr uint32_t NOTEBOOKS = 2000;
    for (uint32_t seed = 1; seed <= NOTEBOOKS; ++seed) {
        SCOPED_TRACE(seed);
        // The notebooks of the previous round are already destroyed here, so the current one is
        // cleared before the next is built.
        ClearCurrentNotebook();
        auto nb = std::make_unique<Notebook>();
        nb->makeCurrent();
        RandomNotebook(seed).fill(*nb);
        const std::string first = WriteNotebookText(*nb);
        const auto back = ReadNotebookText(first);
        EXPECT_EQ(back->locked, nb->lockKey != 0);
        const std::string second = WriteNotebookText(*back);
        // Stops at the first seed that fails, and the trace names it, so RandomNotebook can
        // rebuild that one notebook. The first writing serves as the reference because the random
        // notebook itself has no expected text.
        ASSERT_EQ(second, first);
    }
}

} // namespace
} // namespace qv
