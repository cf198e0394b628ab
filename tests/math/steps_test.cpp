/*
 * Checks how a chain of steps is written and read back, how answers to the big-expansion question
 * are recorded and replayed, how a chain is summed up in words, and how a remembered selection is
 * found again in a changed expression. The file tests turn a chain into text and back, or build
 * the text number by number to imitate older versions and damage. The selection tests record a
 * path in a statement row, swap the row's expression and look the path up again. Recorded answers,
 * replay state and the remembered path are globals, so tests clear or restore them around their
 * use.
 */
#include "math/steps.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "framework/compact_int.h"
#include "framework/memory_stream.h"
#include "math/numbers.h"
#include "math/questions.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/types.h"
#include "support/expr_text.h"
#include "support/math_dump.h"
#include "support/scripted_answers.h"
#include "support/thrown_code.h"

namespace qv {
namespace {

std::string WriteChain(const StepNode* first, int32_t status) {
    oOMemoryStream out(0);
    WriteStepChain(out, first, status);
    return out.takeData();
}

// The version picks the layout expected for a step: 160 has neither option byte nor answers, 161
// has both but no result mark, and 356 has all three.
StepChainRead ReadChain(const std::string& text, int32_t version) {
    oIMemoryStream in(text.data(), text.size());
    return ReadStepChain(in, version);
}

// The text of a list of numbers as the step form writes them.
std::string Numbers(std::initializer_list<int32_t> values) {
    // The numbers are joined with no separator, so the reader has to tell from each number's own
    // text where it ends.
    std::string text;
    for (const int32_t v : values) {
        text += oCompactIntText(v).view();
    }
    return text;
}

// The three steps carry different flag pairs (1,0), (0,1) and (1,1), so swapping the two flags in
// the writer or the reader alone would show. The words include both ends of the 32-bit range; the
// smallest is written as a subtraction because the literal 2147483648 does not fit an int.
std::unique_ptr<StepNode> SampleChain() {
    auto first = NewStepNode(STEP_FROM_SOURCE, 1, 0, std::vector<int32_t>{0});
    auto second =
        NewStepNode(STEP_SIMPLIFY, 0, 1, std::vector<int32_t>{0x3D02, 1, 0x2B03, -1, -1, 0xFFFF});
    // The 0 in the middle has to survive packing: 2 | (0 << 2) | (3 << 4) = 50. The list ends in a
    // nonzero answer because packed zeros at the end cannot be told from no answers.
    second->answers = {2, 0, 3};
    auto third = NewStepNode(STEP_NUM_SOLVE_BY_DROP, 1, 1,
                             std::vector<int32_t>{-2147483647 - 1, 2147483647, 31, -32, 32});
    third->resultMark = STEP_MARK_NUM_SOLVE;
    third->answers = {1};
    // Link from the back: once second has been moved into first->next it is null, and second->next
    // could no longer be reached.
    second->next = std::move(third);
    first->next = std::move(second);
    return first;
}

TEST(StepFile, WriteThenReadKeepsEveryField) {
    const auto chain = SampleChain();
    const std::string text = WriteChain(chain.get(), STEPS_STATUS_PENDING | STEPS_STATUS_FAILED);
    const StepChainRead read = ReadChain(text, 356);
    EXPECT_EQ(read.status, STEPS_STATUS_PENDING | STEPS_STATUS_FAILED);
    EXPECT_EQ(read.last, STEPS_TRAILER);
    const StepNode* a = chain.get();
    const StepNode* b = read.first.get();
    int steps = 0;
    // The loop stops at the end of the shorter chain, so a lost or an extra step is noticed only
    // by the count and the two null checks after it.
    for (; a != nullptr && b != nullptr; a = a->next.get(), b = b->next.get(), ++steps) {
        SCOPED_TRACE(steps);
        EXPECT_EQ(b->kind, a->kind);
        EXPECT_EQ(b->autoSimplify, a->autoSimplify);
        EXPECT_EQ(b->arbitraryConstants, a->arbitraryConstants);
        EXPECT_EQ(b->answers, a->answers);
        EXPECT_EQ(b->resultMark, a->resultMark);
        EXPECT_EQ(b->words, a->words);
    }
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    // A second pass writes the same text.
    EXPECT_EQ(WriteChain(read.first.get(), read.status), text);
}

TEST(StepFile, WritesOneLinePerStepAndTheTrailer) {
    auto step = NewStepNode(STEP_SIMPLIFY, 1, 0, std::vector<int32_t>{7});
    // In order: kind 1, one word, auto-simplify 1, arbitrary constants 0, packed answers 0, the
    // word 7, result mark 0, then the line end. The status stands between the end marker and the
    // trailer.
    EXPECT_EQ(WriteChain(step.get(), 0),
              Numbers({1, 1, 1, 0, 0, 7, 0}) + "}\n" + Numbers({STEPS_END, 0, STEPS_TRAILER}));
    // An empty chain still writes the end marker, its status and the trailer.
    EXPECT_EQ(WriteChain(nullptr, 1), Numbers({STEPS_END, 1, STEPS_TRAILER}));
}

// A trailer found where a step's kind or the end marker would stand is accepted as an empty chain,
// not treated as damage.
TEST(StepFile, AnEarlyTrailerEndsTheChain) {
    const StepChainRead read = ReadChain(Numbers({STEPS_TRAILER}), 356);
    EXPECT_EQ(read.first, nullptr);
    EXPECT_EQ(read.last, STEPS_TRAILER);
}

TEST(StepFile, OlderVersionsHaveNoMarkAndDefaultAnswers) {
    // Version 160: kind, count, auto-simplify, words; answers default to "every answer 1".
    const std::string text =
        Numbers({STEP_EXPAND, 2, 1, 5, 6}) + "}\n" + Numbers({STEPS_END, 0, STEPS_TRAILER});
    const StepChainRead read = ReadChain(text, 160);
    ASSERT_NE(read.first, nullptr);
    EXPECT_EQ(read.first->kind, STEP_EXPAND);
    EXPECT_EQ(read.first->autoSimplify, 1);
    EXPECT_EQ(read.first->arbitraryConstants, 0);
    EXPECT_EQ(read.first->words, (std::vector<int32_t>{5, 6}));
    EXPECT_EQ(read.first->resultMark, STEP_MARK_NONE);
    // Compared in packed form: eight answers of 1, two bits each, make up this constant, as the
    // unpacking test below confirms.
    EXPECT_EQ(PackStepAnswers(read.first->answers), OLD_FILE_ANSWERS);
    // Version 161 adds the option byte and answers, still without a result mark.
    const std::string text161 =
        Numbers({STEP_EXPAND, 1, 0, 1, 9, 4}) + "}\n" + Numbers({STEPS_END, 0, STEPS_TRAILER});
    const StepChainRead read161 = ReadChain(text161, 161);
    ASSERT_NE(read161.first, nullptr);
    EXPECT_EQ(read161.first->arbitraryConstants, 1);
    // The packed value 9 is 1 | (2 << 2), hence the answers 1 and 2.
    EXPECT_EQ(read161.first->answers, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(read161.first->words, (std::vector<int32_t>{4}));
}

TEST(StepFile, OlderPathsGetAnUntypedDescriptorPerLevel) {
    // Two child indexes, the path end, then the two position halves.
    const std::string text = Numbers({STEP_SIMPLIFY, 5, 0, 0, 0, 2, 1, -1, -1, 65535}) + "}\n" +
                             Numbers({STEPS_END, 0, STEPS_TRAILER});
    const StepChainRead read = ReadChain(text, 161);
    ASSERT_NE(read.first, nullptr);
    // Each old index gets a descriptor of -1 in front, and so does the -1 that ends the path, so
    // five words become eight. The two position halves are carried over unchanged; joined, -1 and
    // 65535 give -1, the whole object.
    EXPECT_EQ(read.first->words, (std::vector<int32_t>{-1, 2, -1, 1, -1, -1, -1, 65535}));
}

struct BadText {
    const char* name = "";
    std::string text;
};

TEST(StepFile, DamagedTextIsRefused) {
    const std::string end = Numbers({STEPS_END, 0, STEPS_TRAILER});
    // A valid ending follows the damaged step in the first three cases, so the error has to come
    // from the step itself and not from a missing trailer.
    const BadText cases[] = {
        {"count beyond the line", Numbers({1, 2147483647, 0, 0, 0, 1}) + "}\n" + end},
        {"negative count", Numbers({1, -3, 0, 0, 0}) + "}\n" + end},
        {"no result mark", Numbers({1, 1, 0, 0, 0, 4}) + "}\n" + end},
        {"cut off inside a step", Numbers({1, 3, 0, 0, 0, 4})},
        {"cut off before the trailer", Numbers({STEPS_END, 0})},
        {"no line end", Numbers({1, 0, 0, 0, 0, 0})},
        {"letter that is no number", "zz"},
        {"empty", ""},
    };
    for (const BadText& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)ReadChain(c.text, 356);
            // This records a failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "read without an error";
        } catch (const QvError& e) {
            EXPECT_EQ(e.code, oBadEncodingError);
        }
    }
}

// The first answer takes the lowest two bits: 1, 2, 3 pack to 1 + 8 + 48 = 57. Unpacking stops
// after the highest nonzero pair, which is why 0 gives an empty list while a 0 between other
// answers is kept.
TEST(StepAnswers, PackInOrderTwoBitsEach) {
    EXPECT_EQ(PackStepAnswers(std::vector<uint8_t>{}), 0);
    EXPECT_EQ(PackStepAnswers(std::vector<uint8_t>{3}), 3);
    EXPECT_EQ(PackStepAnswers(std::vector<uint8_t>{1, 2, 3}), 1 | (2 << 2) | (3 << 4));
    EXPECT_EQ(UnpackStepAnswers(1 | (3 << 4)), (std::vector<uint8_t>{1, 0, 3}));
    EXPECT_EQ(UnpackStepAnswers(0), std::vector<uint8_t>{});
    EXPECT_EQ(UnpackStepAnswers(OLD_FILE_ANSWERS), std::vector<uint8_t>(8, 1));
    // Sixteen answers fill the word; more are not kept.
    const std::vector<uint8_t> many(20, 2);
    EXPECT_EQ(UnpackStepAnswers(PackStepAnswers(many)), std::vector<uint8_t>(16, 2));
}

TEST(BigExpandQuestion, AnswersAreRecordedThenReplayedInOrder) {
    const test::ObjPtr expr = test::ReadOwned("(a+b)^9");
    // The list is global and AskBigExpand appends to it, so entries left by an earlier test would
    // spoil the comparison below.
    _stepAnswers.clear();
    uint8_t dontAsk = 0;
    {
        test::ScriptedAnswers script;
        script.expect("RunBigExpandDialog", BIG_EXPAND_NUMERICALLY, [](void* record) {
            auto* data = static_cast<BigExpandRecord*>(record);
            EXPECT_TRUE(data->numericAllowed);
            EXPECT_NE(data->expr, nullptr);
        });
        // The dialog's dontAsk is only a flag, whereas the caller's variable receives the answer
        // itself. With "No" that answer is 0, the same value as nothing remembered.
        script.expect("RunBigExpandDialog", BIG_EXPAND_NO,
                      [](void* record) { static_cast<BigExpandRecord*>(record)->dontAsk = 1; });
        EXPECT_EQ(AskBigExpand(expr.get(), &dontAsk, true), BIG_EXPAND_NUMERICALLY);
        EXPECT_EQ(dontAsk, 0);
        EXPECT_EQ(AskBigExpand(expr.get(), &dontAsk, false), BIG_EXPAND_NO);
        // "No" kept as the remembered answer is 0, which asks again next time.
        EXPECT_EQ(dontAsk, 0);
    }
    EXPECT_EQ(_stepAnswers, (std::vector<uint8_t>{2, 0}));
    {
        test::ScriptedAnswers script;
        script.expect("RunBigExpandDialog", BIG_EXPAND_YES,
                      [](void* record) { static_cast<BigExpandRecord*>(record)->dontAsk = 1; });
        EXPECT_EQ(AskBigExpand(expr.get(), &dontAsk, false), BIG_EXPAND_YES);
        EXPECT_EQ(dontAsk, BIG_EXPAND_YES);
        // Remembered: no dialog runs.
        EXPECT_EQ(AskBigExpand(expr.get(), &dontAsk, false), BIG_EXPAND_YES);
        // The script expects a single dialog, and the count confirms that the second question was
        // answered from dontAsk.
        EXPECT_EQ(script.calls().size(), 1u);
    }
    // A replay gives the recorded answers in order and repeats the last.
    _replayingSteps = true;
    // Replay takes its answers from this list by a global index, which has to start at 0. The 2 is
    // returned as recorded although these calls do not offer numeric expansion.
    _replayAnswers = {2, 0, 1};
    _replayAnswerIndex = 0;
    std::vector<int32_t> replayed;
    replayed.reserve(5);
    for (int i = 0; i < 5; ++i) {
        replayed.push_back(AskBigExpand(expr.get(), nullptr, false));
    }
    // The flag is global; left set, it would make the next test replay answers instead of running
    // its scripted dialogs.
    _replayingSteps = false;
    _stepAnswers.clear();
    EXPECT_EQ(replayed, (std::vector<int32_t>{2, 0, 1, 1, 1}));
}

// Within one command the first answer holds: a question that offers no numeric expansion
// takes "numerically" as the go-ahead, each answer the step used is recorded once, and the
// next command asks again.
TEST(BigExpandQuestion, OneCommandAsksOnce) {
    const test::ObjPtr expr = test::ReadOwned("(a+b)^9");
    _stepAnswers.clear();
    // The script outlives both command scopes, so its second answer stays unused until the next
    // command asks.
    test::ScriptedAnswers script;
    script.expect("RunBigExpandDialog", BIG_EXPAND_NUMERICALLY);
    script.expect("RunBigExpandDialog", BIG_EXPAND_NO);
    {
        // The object's lifetime marks the command, so it needs a name: an unnamed temporary would
        // be destroyed at the end of its own statement, before the first question.
        const OneBigExpandQuestion command;
        EXPECT_EQ(AskBigExpand(expr.get(), nullptr, true), BIG_EXPAND_NUMERICALLY);
        {
            // A nested scope joins the command already open. It neither asks anew nor drops the
            // held answer when it ends, as the two questions after it show.
            const OneBigExpandQuestion joined;
            EXPECT_EQ(AskBigExpand(expr.get(), nullptr, false), BIG_EXPAND_YES);
        }
        EXPECT_EQ(AskBigExpand(expr.get(), nullptr, false), BIG_EXPAND_YES);
        // The held answer is still "numerically": turning it into "yes" for the questions above
        // did not overwrite it.
        EXPECT_EQ(AskBigExpand(expr.get(), nullptr, true), BIG_EXPAND_NUMERICALLY);
        EXPECT_EQ(script.calls().size(), 1U);
    }
    // The four calls returned 2, 1, 1, 2; the repeated 1 adds no second entry.
    EXPECT_EQ(_stepAnswers, (std::vector<uint8_t>{2, 1, 2}));
    {
        const OneBigExpandQuestion next;
        EXPECT_EQ(AskBigExpand(expr.get(), nullptr, false), BIG_EXPAND_NO);
        // A held "No" counts as an answer here although its value is 0, unlike in dontAsk, where 0
        // means ask again.
        EXPECT_EQ(AskBigExpand(expr.get(), nullptr, false), BIG_EXPAND_NO);
    }
    EXPECT_EQ(script.calls().size(), 2U);
    _stepAnswers.clear();
}

TEST(StepChain, CopiesAreDeepAndLongChainsFreeWithoutRecursion) {
    const auto chain = SampleChain();
    auto copy = DupStepChain(chain.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), chain.get());
    // Writing to the copy's second step must leave the original at 0x3D02; a copy sharing nodes or
    // words would change both.
    copy->next->words[0] = 99;
    EXPECT_EQ(chain->next->words[0], 0x3D02);
    EXPECT_EQ(copy->next->answers, chain->next->answers);
    EXPECT_EQ(copy->next->next->resultMark, STEP_MARK_NUM_SOLVE);
    // A chain as long as a damaged file could make must not overflow the stack when freed.
    auto head = NewStepNode(STEP_SIMPLIFY, 0, 0, {});
    StepNode* tail = head.get();
    for (int i = 0; i < 200000; ++i) {
        tail->next = NewStepNode(STEP_SIMPLIFY, 0, 0, {});
        tail = tail->next.get();
    }
    // With plain nested unique_ptr destruction each node would free the next from inside its own
    // destructor, 200,000 calls deep. There is nothing to compare: the test passes by getting past
    // this line.
    head.reset();
}

struct SummaryCase {
    const char* name = "";
    std::vector<int32_t> kinds;
    const char* summary = "";
};

// Names are joined by blanks as long as the text stays within 49 characters. At the first name
// that would pass the limit the list ends in " ...": five times "Simplify" is 5 * 8 + 4 = 44, and
// the result with the dots is 48 long. Kinds that are dropped or have no name leave no gap.
TEST(StepSummary, NamesTheManipulationsAndCutsLongLists) {
    const SummaryCase cases[] = {
        {"creation only", {STEP_FROM_SOURCE}, ""},
        {"simplify then expand", {STEP_FROM_SOURCE, STEP_SIMPLIFY, STEP_EXPAND}, "Simplify Expand"},
        {"dropped and unnamed kinds",
         {STEP_IMPLICIT, STEP_NUM_SOLVE_BY_DROP, 8},
         "Solve Numerically"},
        // 44 characters, then a blank and 8 more would pass 49.
        {"five fit, the sixth is cut",
         {1, 1, 1, 1, 1, 1, 1},
         "Simplify Simplify Simplify Simplify Simplify ..."},
        // 8 + 1 + 18 + 1 + 9 + 1 + 6 = 44; 44 + 1 + 18 > 49.
        {"cut at the name that passes",
         {1, 15, 4, 2, 15},
         "Simplify Integrate by Parts Calculate Expand ..."},
        // Exactly 49 characters fit: 39 + 1 + 9.
        {"exactly at the limit",
         {4, 4, 4, 4, 4},
         "Calculate Calculate Calculate Calculate Calculate"},
    };
    for (const SummaryCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<StepNode> head;
        // Points at the owning slot to fill next, first head and then each node's next, so the
        // first step needs no special case.
        std::unique_ptr<StepNode>* tail = &head;
        for (const int32_t kind : c.kinds) {
            *tail = NewStepNode(kind, 0, 0, {});
            tail = &(*tail)->next;
        }
        EXPECT_EQ(StepChainSummary(head.get()), c.summary);
    }
}

// A statement row of `text`, owned for the test.
test::ObjPtr Statement(std::string_view text) {
    return test::ObjPtr(NewStatementObj(test::ReadExpr(text)));
}

// Returns the object inside the tree, not a copy, so results can be compared by identity. An empty
// path gives obj itself.
MathObj Follow(MathObj obj, const std::vector<int32_t>& path) {
    for (const int32_t i : path) {
        obj = GetSubObj(obj, i);
    }
    return obj;
}

// The words RememberPath records for the object at `path` below the row's expression.
std::vector<int32_t> Remembered(MathObj row, const std::vector<int32_t>& path, int32_t position) {
    // The record is kept in a global buffer; clearing it first keeps words of an earlier case out
    // of the result.
    ForgetRemembered();
    (void)RememberPath(row, Follow(GetSubObj(row, 0), path), position);
    return SaveRemember();
}

// A negative value that cannot be a child index, so {LOST} is never mistaken for a real path.
constexpr int32_t LOST = -100;

struct LocateCase {
    const char* name = "";
    const char* before = "";
    std::vector<int32_t> path;
    // -1 selects the whole object. A range of terms is (start << 16) | end with the end excluded,
    // so (1 << 16) | 3 covers terms 1 and 2. A matrix block uses four bytes: first row, first
    // column, end row, end column.
    int32_t position = -1;
    const char* after = "";
    // The path of the object found, or {LOST} when 66263 is expected.
    std::vector<int32_t> found;
    int32_t foundPosition = -1;
    int32_t cost = 0;
};

// When names were added, index i of n terms is scaled to m terms as (n/2 + i*m)/n in integers,
// which rounds to the nearest. The cost grows with the new index times its distance from the end,
// so a guess in the middle of a long sum is dearest: 14 is still accepted, 91 is not. A number
// that merely appeared at the end keeps the index and costs 2.
TEST(LocateRemembered, FindsTheRememberedPartAtItsCost) {
    const LocateCase cases[] = {
        {"unchanged", "a+b+c", {2}, -1, "a+b+c", {2}, -1, 0},
        {"a number appeared at the end", "a+b+c", {2}, -1, "a+b+c+2", {2}, -1, 2},
        {"a negated number appeared", "a+b+c", {2}, -1, "a+b+c+(-2)", {2}, -1, 2},
        // (3/2 + 2*4)/3 = 3, and 3*(4-3)/4 + 4 = 4.
        {"a name appeared at the end", "a+b+c", {2}, -1, "a+b+c+d", {3}, -1, 4},
        // (1 + 2*6)/3 = 4, and 4*2/4 + 4 = 6.
        {"several names appeared", "a+b+c", {2}, -1, "a+b+c+d+e+f", {4}, -1, 6},
        // Clamped to index 2 of 2 terms: past the end.
        {"the last name went", "a+b+c", {2}, -1, "a+b", {LOST}},
        // The term that now ends the sum is no number: one went, the index stays.
        {"a number went", "a+b+2", {1}, -1, "a+b", {1}, -1, 8},
        {"a coefficient appeared in front", "x*y*z", {1}, -1, "2*x*y*z", {2}, -1, 2},
        {"a factor went in front", "x*y*z", {2}, -1, "y*z", {1}, -1, 8},
        {"a level that is gone is skipped", "y=x+1", {1, 0}, -1, "y=x", {1}, -1, 4},
        {"another leaf stands in", "y=x+1", {1, 0}, -1, "y=z*2+1", {1, 0, 0}, -1, 2},
        {"the whole expression", "y=x+1", {}, -1, "y=x+2", {}, -1, 0},
        // Start (2 + 1*8)/4 = 2, end (2 + 3*8)/4 = 6, cost (2*6 + 6*2)/4 + 8 = 14.
        {"a range in a grown sum",
         "a+b+c+d",
         {},
         (1 << 16) | 3,
         "a+b+c+d+e+f+g+h",
         {},
         (2 << 16) | 6,
         14},
        {"a range in an unchanged sum",
         "a+b+c+d",
         {},
         (1 << 16) | 3,
         "a+b+c+d",
         {},
         (1 << 16) | 3,
         0},
        // (3/2 + 2*40)/3 = 27, cost 27*13/4 + 4 = 91.
        {"too far off",
         "a+b+c",
         {2},
         -1,
         "a+b+c+d+e+f+g+h+i+j+k+l+m+n+o+p+q+r+s+t+u+v+w+x+y+z+aa+ab+ac+ad+ae+af+ag+ah+ai+aj+ak+al+"
         "am+an",
         {LOST}},
        {"a block past the rows", "(1,2;3,4)", {}, (1 << 24) | (2 << 8) | 1, "(1,2)", {LOST}},
        {"a block that still fits",
         "(1,2;3,4)",
         {},
         (1 << 24) | (2 << 8) | 1,
         "(5,6;7,8)",
         {},
         (1 << 24) | (2 << 8) | 1,
         0},
    };
    for (const LocateCase& c : cases) {
        SCOPED_TRACE(c.name);
        const test::ObjPtr row = Statement(c.before);
        const std::vector<int32_t> words = Remembered(row.get(), c.path, c.position);
        // The path is recorded before this swap, so the words alone have to lead to the part in
        // the new expression.
        SetSubObj(row.get(), 0, test::ReadExpr(c.after));
        try {
            const LocatedSelection at = LocateRemembered(row.get(), words, 0);
            // Reaching this line means something was found. If the case expected a loss, the
            // assertion leaves the whole test, and later cases do not run.
            ASSERT_NE(c.found, std::vector<int32_t>{LOST}) << "found " << test::DumpObj(at.obj);
            EXPECT_EQ(at.obj, Follow(GetSubObj(row.get(), 0), c.found)) << test::DumpObj(at.obj);
            EXPECT_EQ(at.position, c.foundPosition);
            EXPECT_EQ(at.cost, c.cost);
            // The lookup has to use up exactly the words of this record.
            EXPECT_EQ(at.next, words.size());
        } catch (const QvError& e) {
            EXPECT_EQ(c.found, std::vector<int32_t>{LOST});
            EXPECT_EQ(e.code, ReManipSelectionError);
        }
    }
}

// The low byte of 256 is 0, and scaling an index or a range divides by the remembered count. Both
// kinds of selection are tried, and both must end as lost instead of dividing by zero.
TEST(LocateRemembered, ARememberedCountOfZeroIsNotDividedBy) {
    // 256 terms keep a count of 0 in the descriptor's low byte.
    MathObj sum = NewNaryObj('+', 256);
    for (int32_t i = 0; i < 256; ++i) {
        SetSubObj(sum, i, NewIntObj(i));
    }
    const test::ObjPtr row(NewStatementObj(sum));
    const std::vector<int32_t> term = Remembered(row.get(), {10}, -1);
    const std::vector<int32_t> range = Remembered(row.get(), {}, (3 << 16) | 9);
    SetSubObj(row.get(), 0, test::ReadExpr("a+b+c+d+e+f+g+h+i+j+k+l"));
    for (const auto& words : {term, range}) {
        try {
            (void)LocateRemembered(row.get(), words, 0);
            ADD_FAILURE() << "found";
        } catch (const QvError& e) {
            EXPECT_EQ(e.code, ReManipSelectionError);
        }
    }
}

// The scaled index is about 4 * 2^31 = 2^33, and its product with the distance from the end about
// 2^66, past the 2^63 limit of a signed 64-bit integer. The index therefore has to be refused
// before its cost is worked out.
TEST(LocateRemembered, AHugeRememberedIndexIsLostWithoutOverflow) {
    // Scaled from 3 terms to 12, index 2^31 - 1 lands near 2^33; weighing its distance from
    // the end would overflow 64 bits.
    const test::ObjPtr row = Statement("a+b+c");
    std::vector<int32_t> words = Remembered(row.get(), {2}, -1);
    ASSERT_GE(words.size(), 2u);
    // Makes sure that the second word really is the child index before it is overwritten.
    ASSERT_EQ(words[1], 2);
    words[1] = INT32_MAX;
    SetSubObj(row.get(), 0, test::ReadExpr("a+b+c+d+e+f+g+h+i+j+k+l"));
    EXPECT_EQ(test::ThrownCode([&] { (void)LocateRemembered(row.get(), words, 0); }),
              ReManipSelectionError);
    // The same from a file of the older form, and on a relation, which is no sum.
    const test::ObjPtr relation = Statement("a<b");
    // A descriptor put together by hand: the type character above the low byte, the count in it.
    const std::vector<int32_t> older = {(int32_t{'<'} << 8) | 1, INT32_MAX, -1, -1};
    EXPECT_EQ(test::ThrownCode([&] { (void)LocateRemembered(relation.get(), older, 0); }),
              ReManipSelectionError);
}

TEST(LocateRemembered, OlderPathsFollowTheChildIndexes) {
    // Child 1 of the equation, then child 0 of the sum; position whole.
    const std::string text = Numbers({STEP_SIMPLIFY, 5, 0, 0, 0, 1, 0, -1, -1, 65535}) + "}\n" +
                             Numbers({STEPS_END, 0, STEPS_TRAILER});
    const StepChainRead read = ReadChain(text, 161);
    ASSERT_NE(read.first, nullptr);
    const test::ObjPtr row = Statement("y=a+b");
    const LocatedSelection at = LocateRemembered(row.get(), read.first->words, 0);
    EXPECT_EQ(test::DumpObj(at.obj), "(' \"a\")");
    EXPECT_EQ(at.position, -1);
    // Descriptors of -1 name no type or count, yet following them costs nothing.
    EXPECT_EQ(at.cost, 0);
}

TEST(LocateRemembered, ATruncatedRecordIsLost) {
    const test::ObjPtr row = Statement("a+b");
    std::vector<int32_t> words = Remembered(row.get(), {1}, -1);
    // Removes the low half of the position. The last check starts at the end of the words, where
    // there is no record at all; both must throw instead of reading past the end.
    words.pop_back();
    EXPECT_THROW((void)LocateRemembered(row.get(), words, 0), QvError);
    EXPECT_THROW((void)LocateRemembered(row.get(), words, words.size()), QvError);
}

struct PathCase {
    const char* name = "";
    const char* expr = "";
    std::vector<int32_t> path;
    int32_t position = -1;
    int32_t stored = -1;
};

// Selections that cover everything are stored as -1, so equal selections give equal records: 3 of
// 3 terms, or 2 rows by 2 columns of a 2 by 2 matrix. A range of letters within a name also
// becomes the whole name, but a place beside it (-4) is kept.
TEST(RememberPath, StoresWholeSelectionsInOneForm) {
    const PathCase cases[] = {
        {"every term of a sum", "a+b+c", {}, 3, -1},
        {"some terms of a sum", "a+b+c", {}, (1 << 16) | 3, (1 << 16) | 3},
        {"letters of a name", "abc+d", {0}, (1 << 16) | 2, -1},
        {"the place after a name", "abc+d", {0}, -4, -4},
        {"the whole matrix block", "(1,2;3,4)", {}, (2 << 8) | 2, -1},
        {"part of a matrix", "(1,2;3,4)", {}, (2 << 8) | 1, (2 << 8) | 1},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        const test::ObjPtr row = Statement(c.expr);
        const std::vector<int32_t> words = Remembered(row.get(), c.path, c.position);
        // Two words per level, two for the end of the path and two for the position halves.
        ASSERT_EQ(words.size(), 4 + 2 * c.path.size());
        EXPECT_EQ(words[0], PathDescriptor(GetSubObj(row.get(), 0)));
        const int32_t high = words[words.size() - 2];
        const int32_t low = words[words.size() - 1];
        // Joined as unsigned values, because the high half may be negative and a negative number
        // should not be shifted left.
        EXPECT_EQ(
            static_cast<int32_t>((static_cast<uint32_t>(high) << 16) | static_cast<uint32_t>(low)),
            c.stored);
    }
}

TEST(RememberPath, OnlyStatementsAreRemembered) {
    const test::ObjPtr expr = test::ReadOwned("a+b");
    // Cleared first, so that the empty buffer below shows that this call added nothing.
    ForgetRemembered();
    EXPECT_EQ(RememberPath(expr.get(), expr.get(), -1), 0);
    EXPECT_TRUE(_rememberBuf.empty());
}

} // namespace
} // namespace qv
