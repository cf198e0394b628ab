#include "notebook/file_reader.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "framework/file_stream.h"
#include "framework/memory_stream.h"
#include "framework/picture_record.h"
#include "math/conclusions.h"
#include "math/declarations.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/types.h"
#include "math/walk_steps.h"
#include "notebook/comment_rows.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/selection_facts_count.h"
#include "notebook/settings.h"
#include "support/hostile_png.h"
#include "support/math_dump.h"
#include "support/notebook_files.h"
#include "support/peak_memory.h"
#include "support/temp_folder.h"
#include "support/thrown_code.h"
#include "x11/key_codes.h"

namespace qv {
namespace {

using test::DescribeRows;
using test::NotebookFixtureText;
using test::ReadNotebookText;
using test::ThrownCode;
using test::WriteNotebookText;

class NotebookFileReader : public test::NotebookFileTest {};

constexpr const char* HEAD = "~v356 200\n~w143 5 289 549 0 0 0 0 ";

// The work a read did: the reader's own counts, the objects the store's walks visited and
// the table nodes made for facts about the selected entries.
struct ReadWork {
    NotebookReadCounts counts;
    uint64_t walkSteps = 0;
    uint64_t factNodes = 0;
};

// Runs `read`, putting the code it threw (0 for none) in `code`, and answers its work.
ReadWork WorkOf(const std::function<void()>& read, int32_t& code) {
    _readCounts = NotebookReadCounts{};
    const uint64_t before = ObjWalkSteps();
    const uint64_t nodesBefore = SelectionFactNodesMade();
    code = ThrownCode(read);
    return ReadWork{_readCounts, ObjWalkSteps() - before, SelectionFactNodesMade() - nodesBefore};
}

TEST_F(NotebookFileReader, DemoFixtureReadsItsRows) {
    const auto notebook = ReadNotebookText(NotebookFixtureText("demo.pld"));
    MathObj root = notebook->root;
    EXPECT_EQ(DescribeRows(root), "0 V (' \"x\")\n"
                                  "0 A (= (' \"x\") (n \"2\"))\n"
                                  "1 C (= (+ (' \"x\") (n \"1\")) (n \"3\"))\n"
                                  "0 Q\n");
    MathObj conclusion = GetSubObj(root, 4);
    ObjHandle* list = ContingListOf(conclusion);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(ContingCount(list), 1);
    EXPECT_EQ(ContingItem(list, 0), GetSubObj(root, 3));
    EXPECT_EQ(DeclKind(GetSubObj(root, 2)), CLASS_VARIABLE);
    EXPECT_EQ(CommentFields(GetSubObj(root, 5)).kind, 'c');
    EXPECT_EQ(CommentFields(GetSubObj(root, 5)).background, NO_COMMENT_BACKGROUND);
    EXPECT_NE(CommentContent(GetSubObj(root, 5)), nullptr);
    EXPECT_FALSE(notebook->changed);
    EXPECT_TRUE(alerts.entries().empty());
}

// The locked fixture is made by the locking tool from the demo fixture.
TEST_F(NotebookFileReader, LockedFixtureReadsLikeThePlainOne) {
    const auto plain = ReadNotebookText(NotebookFixtureText("demo.pld"));
    const std::string plainRows = DescribeRows(plain->root);
    const auto locked = ReadNotebookText(NotebookFixtureText("demo_locked.pld"));
    EXPECT_TRUE(locked->locked);
    EXPECT_NE(locked->lockKey, 0);
    EXPECT_EQ(DescribeRows(locked->root), plainRows);
    ObjHandle* list = ContingListOf(GetSubObj(locked->root, 4));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ContingItem(list, 0), GetSubObj(locked->root, 3));
}

// Control and Alt held (the recovery mode for damaged files) for the guard's life.
class RecoveryKeys {
public:
    explicit RecoveryKeys(bool held) {
        _controlKeyDown = held ? 1 : 0;
        _optionKeyDown = held ? 1 : 0;
    }
    ~RecoveryKeys() {
        _controlKeyDown = 0;
        _optionKeyDown = 0;
    }
    RecoveryKeys(const RecoveryKeys&) = delete;
    RecoveryKeys& operator=(const RecoveryKeys&) = delete;
    RecoveryKeys(RecoveryKeys&&) = delete;
    RecoveryKeys& operator=(RecoveryKeys&&) = delete;
};

// The edges of the file format, one small fixture file each: what the read throws, or the
// rows it gives, the alert it shows, a fixture whose notebook writes the same text, and what
// else it must hold.
struct EdgeCase {
    const char* file;
    bool recovery;
    int32_t code;
    const char* rows;
    int32_t alert;
    const char* sameAs;
    std::function<void(const FileHead&, const Notebook&)> check;
};

TEST_F(NotebookFileReader, FormatEdgesReadAsTheFormatSays) {
    const auto window = [](int32_t top) {
        return [top](const FileHead& head, const Notebook& /*nb*/) {
            EXPECT_EQ(head.window.top, top);
            EXPECT_EQ(head.window.left, 5);
            EXPECT_EQ(head.window.height, 289);
            EXPECT_EQ(head.window.width, 549);
            EXPECT_EQ(head.window.vScroll, 0);
            EXPECT_EQ(head.window.vRange, 1);
            EXPECT_EQ(head.window.hRange, 1);
        };
    };
    const std::vector<EdgeCase> cases = {
        {"edges/empty.pld", false, BadPLPEmptyError, "", 0, nullptr, nullptr},
        {"edges/x_prefix.pld", false, 0, "0 B\n", 0, nullptr,
         [](const FileHead& head, const Notebook&) {
             EXPECT_EQ(head.version.file, 356);
         }},
        {"edges/window.pld", false, 0, "", 0, nullptr, window(143)},
        // One above the top's bound: malformed, clamped in the recovery mode.
        {"edges/window_top_above_bound.pld", false, oBadEncodingError, "", 0, nullptr, nullptr},
        {"edges/window_top_above_bound.pld", true, 0, "0 B\n", 0, nullptr, window(5000)},
        // "?" as displayed digits is the lower bound 1; Enter keys "? ? ? ?" say the rest of
        // the record is absent: default key commands and the defaults of absent tails, which
        // differ from a new notebook's where they copy and write samples.
        {"edges/settings_defaults.pld", false, 0, "0 B\n", 0, nullptr,
         [](const FileHead&, const Notebook& nb) {
             EXPECT_EQ(nb.settings.displayDigits, 1);
             EXPECT_EQ(nb.settings.returnKeyCommand, DEFAULT_RETURN_KEY_COMMAND);
             EXPECT_EQ(nb.settings.enterKeyCommand, DEFAULT_ENTER_KEY_COMMAND);
             EXPECT_EQ(nb.settings.shiftReturnKeyCommand, DEFAULT_SHIFT_RETURN_KEY_COMMAND);
             EXPECT_EQ(nb.settings.shiftEnterKeyCommand, DEFAULT_SHIFT_ENTER_KEY_COMMAND);
             EXPECT_EQ(nb.settings.autoReCompute, 1);
             EXPECT_EQ(nb.settings.immediateRecalc, 1);
             EXPECT_EQ(nb.settings.textCopyOptions, 1);
             EXPECT_EQ(nb.settings.copyDisplayedDigits, 0);
             EXPECT_EQ(nb.settings.optionByteF, 2);
         }},
        {"edges/trailer_collapsed_continuation.pld", false, 0,
         "0 A (' \"a\")\n255 A collapsed (' \"b\")\n", 0, nullptr, nullptr},
        {"edges/version_newer.pld", false, 0, "0 B\n", NewerVersionFileError, nullptr,
         [](const FileHead& head, const Notebook&) {
             EXPECT_EQ(head.version.file, 400);
             EXPECT_EQ(head.version.needed, 300);
         }},
        {"edges/version_older.pld", false, 0, "0 B\n", OlderVersionFileError, nullptr, nullptr},
        // Version 150 or less: vector products bind tighter than products while typing; the
        // current table is back after the read.
        {"edges/version_140.pld", false, 0, "0 A (* (c (' \"a\") (' \"b\")) (' \"c\"))\n", 0,
         nullptr,
         [](const FileHead&, const Notebook&) {
             EXPECT_EQ(TypePrecedence('c'), 54);
         }},
        {"edges/version_356.pld", false, 0, "0 A (c (' \"a\") (* (' \"b\") (' \"c\")))\n", 0,
         nullptr, nullptr},
        // A 3-D graph whose spin fields are both "?" stands still; 0 and 5 spin it, and it
        // becomes the graph whose turning the notebook resumes.
        {"edges/graph_3d_still.pld", false, 0, nullptr, 0, nullptr,
         [](const FileHead&, const Notebook& nb) {
             MathObj graph = GetSubObj(nb.root, FirstProp(nb.root));
             EXPECT_EQ(GraphFieldsOf(graph)->spin, (std::array<int32_t, 2>{0, 0}));
             EXPECT_EQ(nb.pendingGraphScales, nullptr);
         }},
        {"edges/graph_3d_spin.pld", false, 0, nullptr, 0, nullptr,
         [](const FileHead&, const Notebook& nb) {
             MathObj graph = GetSubObj(nb.root, FirstProp(nb.root));
             EXPECT_EQ(GraphFieldsOf(graph)->spin, (std::array<int32_t, 2>{0, 5}));
             EXPECT_EQ(nb.pendingGraphScales, graph);
         }},
        // Positions 0, 10, 5, 20: the second sample takes the mean around it and is not
        // computed, nor is the first; the others keep their points.
        {"edges/curve_samples.pld", false, 0, nullptr, 0, nullptr,
         [](const FileHead&, const Notebook& nb) {
             MathObj graph = GetSubObj(nb.root, FirstProp(nb.root));
             const ObjHandle* samples = ElemBuffer(GetSubObj(graph, FirstProp(graph)));
             ASSERT_EQ(CurveSampleCount(samples), 4);
             EXPECT_EQ(CurveSamplesState(samples), 0);
             const std::array<uint16_t, 4> positions{0, 2, 5, 20};
             const std::array<bool, 4> computed{false, false, true, true};
             for (int32_t i = 0; i < 4; ++i) {
                 const CurveSample s = GetCurveSample(samples, i);
                 EXPECT_EQ(s.parameter, positions[static_cast<size_t>(i)]) << i;
                 EXPECT_EQ((s.point.flags & POINT_COMPUTED) != 0, computed[static_cast<size_t>(i)])
                     << i;
             }
             EXPECT_EQ(GetCurveSample(samples, 3).point.at[0], 400);
         }},
        // A drawing mode of 12 would size grids of a million cells: it reads as 10, and the
        // surface made for it has a grid of 1025 x 1025.
        {"edges/graph_exponent_12.pld", false, 0, nullptr, 0, nullptr,
         [](const FileHead&, const Notebook& nb) {
             MathObj graph = GetSubObj(nb.root, FirstProp(nb.root));
             EXPECT_EQ(GraphDrawMode(graph), 10);
             const ObjHandle* grid = ElemBuffer(GetSubObj(graph, FirstProp(graph)));
             EXPECT_EQ(PlotGridRows(grid), 1025);
             EXPECT_EQ(PlotGridColumns(grid), 1025);
         }},
        // A skipped block's bytes hold a CR LF and a record marker, skipped as they stand.
        {"edges/skipped_block_crlf.pld", false, 0, "0 A (' \"a\")\n0 A (' \"b\")\n", 0, nullptr,
         nullptr},
        {"demo_crlf.pld", false, 0, nullptr, 0, "demo.pld", nullptr},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.recovery ? " (recovery)" : ""));
        const size_t alertsBefore = alerts.entries().size();
        const RecoveryKeys keys(c.recovery);
        ClearCurrentNotebook();
        auto notebook = std::make_unique<Notebook>();
        FileHead head;
        const std::string path = test::NotebookFixturePath(c.file);
        const int32_t code = ThrownCode([&] {
            oIFileStream in(path.c_str());
            head = ReadNotebookStream(in, *notebook);
        });
        EXPECT_EQ(code, c.code);
        if (code != 0 || c.code != 0) {
            continue;
        }
        if (c.rows != nullptr) {
            EXPECT_EQ(DescribeRows(notebook->root), c.rows);
        }
        const size_t shown = alerts.entries().size() - alertsBefore;
        EXPECT_EQ(shown, c.alert != 0 ? 1U : 0U);
        if (c.alert != 0 && shown == 1) {
            EXPECT_NE(alerts.entries().back().text.find(xErrorMessageText(c.alert)),
                      std::string::npos);
        }
        if (c.check) {
            c.check(head, *notebook);
        }
        if (c.sameAs != nullptr) {
            const std::string written = WriteNotebookText(*notebook);
            const auto other = ReadNotebookText(NotebookFixtureText(c.sameAs));
            EXPECT_EQ(written, WriteNotebookText(*other));
            EXPECT_EQ(DescribeRows(notebook->root), DescribeRows(other->root));
        }
    }
}

// Levels from the row's expression down its last operands.
int32_t LastOperandDepth(MathObj obj) {
    int32_t depth = 0;
    for (; obj != nullptr && SubObjCount(obj) > 0; obj = GetSubObj(obj, SubObjCount(obj) - 1)) {
        ++depth;
    }
    return depth;
}

std::string TowerFile(int32_t levels) {
    std::string text = std::string(HEAD) + "~A(";
    for (int32_t i = 0; i < levels; ++i) {
        text += "x^(";
    }
    text += "y" + std::string(static_cast<size_t>(levels), ')') + ")";
    return text;
}

// Typed keys can nest without end; past the depth the notebook can lay out, simplify and
// write, the file is refused instead of overflowing the stack while it is read or freed.
TEST_F(NotebookFileReader, TypedNestingDeeperThanTheNotebookCanUseIsRefused) {
    for (const std::string& text :
         {std::string(HEAD) + "~A(" + std::string(60000, '('), TowerFile(500)}) {
        ClearCurrentNotebook();
        auto notebook = std::make_unique<Notebook>();
        EXPECT_EQ(ThrownCode([&] {
                      oIMemoryStream in(text.data(), text.size());
                      (void)ReadNotebookStream(in, *notebook);
                  }),
                  oBadEncodingError);
        notebook.reset();
        ClearCurrentNotebook();
    }
}

// Each "x^(" adds a power and its parenthesised exponent, so 499 of them end one level under
// the limit; the writer keeps the parentheses, so the copy read back is as deep.
TEST_F(NotebookFileReader, NestingJustUnderTheLimitReadsWritesAndReadsBack) {
    const auto notebook = ReadNotebookText(TowerFile(499));
    MathObj row = GetSubObj(notebook->root, SubObjCount(notebook->root) - 1);
    EXPECT_EQ(LastOperandDepth(GetSubObj(row, 0)), 998);
    const std::string written = WriteNotebookText(*notebook);
    const auto again = ReadNotebookText(written);
    MathObj rowAgain = GetSubObj(again->root, SubObjCount(again->root) - 1);
    EXPECT_EQ(LastOperandDepth(GetSubObj(rowAgain, 0)), 998);
    EXPECT_EQ(WriteNotebookText(*again), written);
}

// Objects the store's walks may visit per key the reader replays on a full selection of 128
// entries. A key costs about 500 when each entry's liveness follows its parent links and the
// entries' places are kept through the key; a walk of the notebook per entry cost about
// 3,000,000 per key, and walking up from every entry for each other one about 360,000.
constexpr uint64_t WALKS_PER_KEY = 2000;

// Keys that double the selection up to its bound, each later key then replayed on every
// entry, in a file of 347 bytes that ends in a malformed record. Each step of a key asks
// whether every selected entry still lies in the notebook; that must not cost the size of the
// notebook, or the read takes minutes.
TEST_F(NotebookFileReader, KeysOnAFullSelectionDoNotCostTheNotebooksSize) {
    ClearCurrentNotebook();
    auto notebook = std::make_unique<Notebook>();
    const std::string path = test::NotebookFixturePath("edges/keys_on_doubling_selection.pld");
    int32_t code = 0;
    const ReadWork work = WorkOf(
        [&] {
            oIFileStream in(path.c_str());
            (void)ReadNotebookStream(in, *notebook);
        },
        code);
    EXPECT_EQ(code, oBadEncodingError);
    EXPECT_EQ(work.counts.keysReplayed, 274);
    EXPECT_LE(work.walkSteps, WALKS_PER_KEY * static_cast<uint64_t>(work.counts.keysReplayed));
    // The rows read before the malformed record stay, the last one inserted after each of
    // the 128 entries selected by then.
    const std::string rows = DescribeRows(notebook->root);
    EXPECT_EQ(rows.rfind("0 V (m 2 2 (?) (* (' \"el\") (?) (n \"274\")", 0), 0U);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 155);
    const std::string last = "\n0 A (* (' \"x\") (| (' \"p\")))";
    size_t copies = 0;
    for (size_t at = rows.find(last); at != std::string::npos; at = rows.find(last, at + 1)) {
        ++copies;
    }
    EXPECT_EQ(copies, 128U);
    ClearCurrentNotebook();
}

// Keys typed on many entries each nested deep in its own row: every entry's edit must not
// check each other entry by walking up from it.
TEST_F(NotebookFileReader, KeysOnManyDeepEntriesDoNotCostEntriesSquaredTimesDepth) {
    std::string text = NotebookFixtureText("edges/keys_on_doubling_selection.pld");
    text.resize(text.rfind("~A(") + 3);
    text += std::string(200, '(');
    ClearCurrentNotebook();
    auto notebook = std::make_unique<Notebook>();
    int32_t code = 0;
    const ReadWork work = WorkOf(
        [&] {
            oIMemoryStream in(text.data(), text.size());
            (void)ReadNotebookStream(in, *notebook);
        },
        code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(work.counts.keysReplayed, 471);
    EXPECT_LE(work.walkSteps, WALKS_PER_KEY * static_cast<uint64_t>(work.counts.keysReplayed));
    // Each of the 128 entries got its own row holding the 200 nested parentheses.
    int32_t deepRows = 0;
    for (int32_t i = FirstProp(notebook->root); i < SubObjCount(notebook->root); ++i) {
        MathObj row = GetSubObj(notebook->root, i);
        if (ObjType(row) == OBJ_STATEMENT && LastOperandDepth(GetSubObj(row, 0)) == 200) {
            ++deepRows;
        }
    }
    EXPECT_EQ(deepRows, 128);
    notebook.reset();
    ClearCurrentNotebook();
}

// The outer parentheses of a row slot delimit it; everything between is typed, so typed
// parentheses stay and a ":" after the closing one moves on to the next slot.
TEST_F(NotebookFileReader, SlotParenthesesAreDelimiters) {
    struct Case {
        const char* body;
        const char* rows;
    };
    const std::vector<Case> cases = {
        {"~A(x=2)~p0\n0 ~e\n", "0 A (= (' \"x\") (n \"2\"))\n"},
        {"~A((a+b)*c)~p0\n0 ~e\n", "0 A (* (( (+ (' \"a\") (' \"b\"))) (' \"c\"))\n"},
        {"~He(?a*(?b+?c)):(?a*?b+?a*?c)~p0\n0 ~e\n",
         "0 H (* (` a) (( (+ (` b) (` c)))) (+ (* (` a) (` b)) (* (` a) (` c)))\n"},
        {"~Ax=2~p0\n0 ~e\n", "0 A (= (' \"x\") (n \"2\"))\n"},
        {"~V?c0 (k)~p0\n0 ~e\n", "0 V (' \"k\")\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const auto notebook = ReadNotebookText(std::string(HEAD) + c.body);
        EXPECT_EQ(DescribeRows(notebook->root), c.rows);
    }
}

// The older precedence table of old files is left behind also when their read fails.
TEST_F(NotebookFileReader, AFailedOldFileReadRestoresTheCurrentPrecedence) {
    EXPECT_EQ(ThrownCode([] { (void)ReadNotebookText("~v140\n~w143 5 289 549 0 0 0 0 ~A(a)~E"); }),
              oBadEncodingError);
    EXPECT_EQ(TypePrecedence('c'), 54);
}

TEST_F(NotebookFileReader, TrailerLimitsIndentAndKeepsContinuations) {
    const auto notebook = ReadNotebookText(
        std::string(HEAD) + "~A(a)~p1\n3 ~A(b)~p0\n1 ~A(c)~p1\n5 ~A(d)~p0\n255 ~e\n");
    EXPECT_EQ(DescribeRows(notebook->root), "0 A (' \"a\")\n"
                                            "1 A (' \"b\")\n"
                                            "2 A (' \"c\")\n"
                                            "255 A (' \"d\")\n");
}

TEST_F(NotebookFileReader, SubTheoriesNestAndClose) {
    const auto notebook =
        ReadNotebookText(std::string(HEAD) + "~T~A(a)~p0\n0 ~T~t~p0\n1 ~t~p0\n0 ~A(b)~p0\n0 ~e\n");
    MathObj root = notebook->root;
    EXPECT_EQ(DescribeRows(root), "0 T\n0 A (' \"b\")\n");
    MathObj sub = GetSubObj(root, 2);
    EXPECT_EQ(DescribeRows(sub), "0 A (' \"a\")\n1 T\n");
    EXPECT_EQ(SubObjCount(GetSubObj(sub, 2)), FirstProp(GetSubObj(sub, 2)));
}

TEST_F(NotebookFileReader, BadSecondDependencyKeepsTheFirst) {
    const auto notebook =
        ReadNotebookText(std::string(HEAD) + "~A(a)~p0\n0 ~A(b)~p0\n0 ~A(c)~p0\n0 ~c2\n"
                                             "2 -1 0 -1 9 -1 ~c1\n1 -1 0 -1 ~e\n");
    MathObj root = notebook->root;
    const auto count = [root](int32_t row) {
        ObjHandle* list = ContingListOf(GetSubObj(root, row));
        return list != nullptr ? ContingCount(list) : -1;
    };
    EXPECT_EQ(count(4), 1);
    EXPECT_EQ(count(3), 1);
    int32_t contingencyAlerts = 0;
    for (const auto& entry : alerts.entries()) {
        contingencyAlerts +=
            entry.text.find(xErrorMessageText(ContingencyBugError)) != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(contingencyAlerts, 1);
}

TEST_F(NotebookFileReader, MalformedRecordsAreRefused) {
    const std::vector<const char*> bodies = {
        "~E",                                        // a letter that names no record
        "~\n~e\n",                                   // a continuation without its blank
        "~A(a)~p4\n0 ~e\n",                          // trailer flags above 3
        "~A(a)~p0\n256 ~e\n",                        // indent above 255
        "~B?~p0\n0 ~d~e\n",                          // a statement flag on a blank row
        "~k0 ?\n~e\n",                               // closing a locked part never opened
        "~A(a)~p0\n0 ~c1\n0 -1 5 -1 ~c1\n7 -1 ~e\n", // a conclusion path beyond the rows
        "~A(a)~p0\n0 ~c30001\n",                     // a count above its bound
        "~P9 abcdefghi~e\n",                         // a skipped block below its least size
        "~P20 short",                                // a skipped block longer than the file
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        EXPECT_EQ(ThrownCode([body] { (void)ReadNotebookText(std::string(HEAD) + body); }),
                  oBadEncodingError);
    }
}

TEST_F(NotebookFileReader, DeepPathsAndTheoriesAreBounded) {
    std::string path;
    for (int i = 0; i < 300; ++i) {
        path += "0 ";
    }
    EXPECT_EQ(ThrownCode([&] {
                  (void)ReadNotebookText(std::string(HEAD) + "~A(a)~p0\n0 ~c0\n" + path +
                                         "-1 ~e\n");
              }),
              oBadEncodingError);
    std::string nested;
    for (int i = 0; i < 300; ++i) {
        nested += "~T";
    }
    EXPECT_EQ(ThrownCode([&] { (void)ReadNotebookText(std::string(HEAD) + nested); }),
              oBadEncodingError);
}

// Graphs, plot elements and samples cannot be kept yet:
// the file is refused naming what it holds, also in the recovery mode for damaged files
// (whose clamping still applies before the record), the file stays as it was and opening
// keeps no partly read notebook.
// Damage keeps the notebook read so far in the recovery mode only; a feature the program
// cannot keep never does.
TEST_F(NotebookFileReader, OnlyTheRecoveryModeKeepsAPartlyReadNotebook) {
    EXPECT_FALSE(KeepPartlyReadNotebook(NotYetImplementedError));
    EXPECT_FALSE(KeepPartlyReadNotebook(oBadEncodingError));
    const RecoveryKeys keys(true);
    EXPECT_TRUE(KeepPartlyReadNotebook(oBadEncodingError));
}

// Reading with two entries selected inserts every row twice, once after each entry.
TEST_F(NotebookFileReader, TwoSelectedEntriesGetEveryRow) {
    auto notebook = ReadNotebookText(std::string(HEAD) + "~A(a)~p0\n0 ~A(b)~p0\n0 ~e\n");
    MathObj root = notebook->root;
    notebook->makeCurrent();
    UnselectAll();
    SelectObj(GetSubObj(root, 2), SEL_WHOLE);
    SelectObj(GetSubObj(root, 3), SEL_WHOLE);
    const std::string more = "~B?~p0\n0 ~T~t~p0\n0 ~e\n";
    oIMemoryStream in(more.data(), more.size());
    _textInStream = &in;
    ReadNotebook();
    _textInStream = nullptr;
    EXPECT_EQ(DescribeRows(root), "0 A (' \"a\")\n0 B\n0 T\n0 A (' \"b\")\n0 B\n0 T\n");
}

TEST_F(NotebookFileReader, EmptySelectionAppendsAfterTheLastRow) {
    auto notebook = ReadNotebookText(std::string(HEAD) + "~A(a)~p0\n0 ~e\n");
    notebook->makeCurrent();
    UnselectAll();
    const std::string more = "~B?~p0\n0 ~e\n";
    oIMemoryStream in(more.data(), more.size());
    _textInStream = &in;
    ReadNotebook();
    _textInStream = nullptr;
    EXPECT_EQ(DescribeRows(notebook->root), "0 A (' \"a\")\n0 B\n");
}

// Objects the store's walks may visit per object of the notebook read: the keys the reader
// types look only around their entries, and the notebook as a whole is invalidated once when
// the read is over (it was walked four times over, twice by each of two callers).
constexpr uint64_t WALK_STEPS_PER_OBJECT = 2;
// Each key learns the facts of the object it leaves selected and drops those of the one it
// replaced: a node made per key and freed by the next was a tenth of a typed row's work.
constexpr uint64_t FACT_NODES_PER_READ = 8;

// A notebook of typical rows: the walks of a read grow with the notebook, a fixed few times
// it, and its keys reuse the nodes of the facts they keep.
TEST_F(NotebookFileReader, AReadWalksTheNotebookAFixedFewTimes) {
    constexpr int32_t ROWS = 2000;
    std::string text = HEAD;
    for (int32_t i = 1; i <= ROWS; ++i) {
        const std::string n = std::to_string(i);
        text += "~A(x+" + n + "=" + n + "*y)~p0\n0 ";
    }
    text += "~e\n";
    ClearCurrentNotebook();
    auto notebook = std::make_unique<Notebook>();
    int32_t code = 0;
    const ReadWork work = WorkOf(
        [&] {
            oIMemoryStream in(text.data(), text.size());
            (void)ReadNotebookStream(in, *notebook);
        },
        code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(SubObjCount(notebook->root) - FirstProp(notebook->root), ROWS);
    uint64_t objects = 0;
    ForEachObj(notebook->root, [&objects](MathObj /*obj*/) { ++objects; });
    EXPECT_LE(work.walkSteps, WALK_STEPS_PER_OBJECT * objects);
    EXPECT_GT(work.counts.keysReplayed, ROWS * 10);
    EXPECT_LE(work.factNodes, FACT_NODES_PER_READ);
    notebook.reset();
    ClearCurrentNotebook();
}

// A comment whose picture holds a PNG of 41 bytes declaring a 2 GB chunk: reading the
// notebook refuses the picture without ever holding more than a few MB.
TEST_F(NotebookFileReader, APictureDeclaringAHugeChunkCostsLittleMemory) {
    if (!test::CanWatchPeakMemory()) {
        GTEST_SKIP() << "peak memory is counted through the address sanitizer";
    }
    const auto withPicture = [](const std::vector<uint8_t>& png) {
        oOMemoryStream record(0);
        oWritePictureRecord(record, "\n", 1, 1, png);
        std::string text = NotebookFixtureText("demo.pld");
        const size_t at = text.find("Hello}");
        EXPECT_NE(at, std::string::npos);
        text.insert(at, "`g" + record.takeData() + "}");
        return text;
    };
    const std::string text = withPicture(test::PngDeclaringHugeChunk("tEXt"));
    std::unique_ptr<Notebook> notebook;
    int32_t code = 0;
    const size_t peak =
        test::PeakMemoryOf([&] { code = ThrownCode([&] { notebook = ReadNotebookText(text); }); });
    EXPECT_LT(peak, size_t{64} << 20);
    // The picture's own error, as for any damaged picture.
    EXPECT_EQ(code, oPNGError);
    EXPECT_LT(text.size(), 400U);
}

// Comments written by hand with a ":" typed into their text keep it: the notebook saves each
// back as it reads it, and a second save changes nothing. Where ":" and what followed it also
// spelt a font record ("rows: typical": ": " chooses font 0), the ":" and the blank after it
// were dropped and the comment's item count changed at each save, or the notebook could not
// be read. The font records the program writes stay records.
TEST_F(NotebookFileReader, HandWrittenCommentsWithAColonSaveBackWithTheirText) {
    struct Case {
        const char* name;
        const char* items; // the display string's items, before its "}"
        const char* text;
    };
    const Case cases[] = {
        {"naming the font in use", "\" Times^: ;,& rows: typical", "rows: typical"},
        {"before any font was chosen", "\" Times^;,& a: b", "a: b"},
        {"with no font defined", ";,& a: b", "a: b"},
        {"naming no font", "\" Times^: ;,& x:!y", "x: y"},
        {"naming no font in two groups", "\" Times^: ;,& ratio:bad", "ratio:bad"},
        {"naming fonts defined first, never chosen", "\" Times^\"!Courier^:!;,& alpha: beta x:!y",
         "alpha: beta x: y"},
        {"font records as the program writes them", "\" Times^: ;,& a\"!Courier^:!b: c", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file =
            std::string(HEAD) + "~Q\n]|Expr|[#b @`b___})#! b$L" + c.items + "}  WW}]|[~p0\n0 ~e\n";
        std::string saved;
        std::string savedAgain;
        const int32_t code = ThrownCode([&] {
            const auto first = ReadNotebookText(file);
            ASSERT_EQ(SubObjCount(first->root), FirstProp(first->root) + 1);
            EXPECT_EQ(CommentFirstLine(GetSubObj(first->root, FirstProp(first->root))), c.text);
            saved = WriteNotebookText(*first);
            const auto second = ReadNotebookText(saved);
            EXPECT_EQ(CommentFirstLine(GetSubObj(second->root, FirstProp(second->root))), c.text);
            savedAgain = WriteNotebookText(*second);
        });
        EXPECT_EQ(code, 0);
        EXPECT_EQ(savedAgain, saved);
    }
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// The count a paste checks before it reads: rows at the level read into, never the rows of
// a group, a graph's elements or what a comment's expression code happens to hold.
TEST(CountRowRecords, CountsTheRowsAtTheLevelReadInto) {
    struct Case {
        const char* text;
        int32_t rows;
    };
    const Case cases[] = {
        {"", 0},
        {"~", 0},
        {"~A(x=1)~p0\n0 ", 1},
        {"~A(x=1)~p0\n0 ~B~p0\n0 ~Q]|Expr|[~A~A~T]|[~p0\n0 ", 3},
        // A group is one row however many it holds; after its end the count goes on.
        {"~T~A(x=1)~p0\n0 ~A(y=2)~p0\n0 ~t~A(z=3)~p0\n0 ", 2},
        {"~T~T~A~t~A~t~A", 2},
        // A graph and its elements: one row.
        {"~G~L~X~Y~R~p0\n0 ", 1},
        // Whole-notebook records are not rows.
        {"~v356 200\n~w1 2 3 4 0 0 0 0 ~k0\n~e\n", 0},
        // Expression code outside a comment record is typed, so it hides nothing, closed or not.
        {"~A]|Expr|[~A~A", 3},
        {"~A]|Expr|[~A]|[~B]|Expr|[~A~B", 5},
        // A comment's code is read as code: what it holds is no row.
        {"~Q]|Expr|[(!\" ab~A]|[~p0\n0 ~A", 2},
        // The reader stops at an end record and at a malformed record.
        {"~A~e ~A~B", 1},
        {"~A~z~A~B", 1},
        // A skipped block's bytes are not read; the older record marker opens a record too.
        {"~P12 ~A~A~A~A~A~A~B", 1},
        {"\xFF"
         "A~A",
         2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CountRowRecords(c.text), c.rows) << c.text;
    }
    std::string many;
    for (int32_t i = 0; i < 100'000; ++i) {
        many += "~A(x=1)~p0\n0 ";
    }
    EXPECT_EQ(CountRowRecords(many), 100'000);
}

} // namespace
} // namespace qv
