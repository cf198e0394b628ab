#include "math/steps.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "app/error_codes.h"
#include "app/error_stack.h"
#include "framework/compact_int.h"
#include "framework/memory_stream.h"
#include "framework/seam.h"
#include "x11/resources_strings.h"

namespace qv {
namespace {

std::string WriteChain(const StepNode* first, int32_t status) {
    oOMemoryStream out(0);
    WriteStepChain(out, first, status);
    return out.takeData();
}

StepChainRead ReadChain(const std::string& text, int32_t version) {
    oIMemoryStream in(text.data(), text.size());
    return ReadStepChain(in, version);
}

// The text of a list of numbers as the step form writes them.
std::string Numbers(std::initializer_list<int32_t> values) {
    std::string text;
    for (const int32_t v : values) {
        text += oCompactIntText(v).view();
    }
    return text;
}

std::unique_ptr<StepNode> SampleChain() {
    auto first = NewStepNode(STEP_FROM_SOURCE, 1, 0, std::vector<int32_t>{0});
    auto second =
        NewStepNode(STEP_SIMPLIFY, 0, 1, std::vector<int32_t>{0x3D02, 1, 0x2B03, -1, -1, 0xFFFF});
    second->answers = {2, 0, 3};
    auto third = NewStepNode(STEP_NUM_SOLVE_BY_DROP, 1, 1,
                             std::vector<int32_t>{-2147483647 - 1, 2147483647, 31, -32, 32});
    third->resultMark = STEP_MARK_NUM_SOLVE;
    third->answers = {1};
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
    EXPECT_EQ(WriteChain(step.get(), 0),
              Numbers({1, 1, 1, 0, 0, 7, 0}) + "}\n" + Numbers({STEPS_END, 0, STEPS_TRAILER}));
    EXPECT_EQ(WriteChain(nullptr, 1), Numbers({STEPS_END, 1, STEPS_TRAILER}));
}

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
    EXPECT_EQ(PackStepAnswers(read.first->answers), OLD_FILE_ANSWERS);
    // Version 161 adds the option byte and answers, still without a result mark.
    const std::string text161 =
        Numbers({STEP_EXPAND, 1, 0, 1, 9, 4}) + "}\n" + Numbers({STEPS_END, 0, STEPS_TRAILER});
    const StepChainRead read161 = ReadChain(text161, 161);
    ASSERT_NE(read161.first, nullptr);
    EXPECT_EQ(read161.first->arbitraryConstants, 1);
    EXPECT_EQ(read161.first->answers, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(read161.first->words, (std::vector<int32_t>{4}));
}

TEST(StepFile, OlderPathsGetAnUntypedDescriptorPerLevel) {
    // Two child indexes, the path end, then the two position halves.
    const std::string text = Numbers({STEP_SIMPLIFY, 5, 0, 0, 0, 2, 1, -1, -1, 65535}) + "}\n" +
                             Numbers({STEPS_END, 0, STEPS_TRAILER});
    const StepChainRead read = ReadChain(text, 161);
    ASSERT_NE(read.first, nullptr);
    EXPECT_EQ(read.first->words, (std::vector<int32_t>{-1, 2, -1, 1, -1, -1, -1, 65535}));
}

struct BadText {
    const char* name = "";
    std::string text;
};

TEST(StepFile, DamagedTextIsRefused) {
    const std::string end = Numbers({STEPS_END, 0, STEPS_TRAILER});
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
            ADD_FAILURE() << "read without an error";
        } catch (const QvError& e) {
            EXPECT_EQ(e.code, oBadEncodingError);
        }
    }
}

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

TEST(StepChain, CopiesAreDeepAndLongChainsFreeWithoutRecursion) {
    const auto chain = SampleChain();
    auto copy = DupStepChain(chain.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), chain.get());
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
    head.reset();
}

// Step names as the English interface texts give them.
class StepNames final : public StringProvider {
public:
    const char* getString(int32_t id) override {
        static const std::map<int32_t, std::string> names = {{65658, "Simplify"},
                                                             {65659, "Expand"},
                                                             {65661, "Calculate"},
                                                             {65702, "Integrate by Parts"},
                                                             {65712, "Solve Numerically"}};
        const auto it = names.find(id);
        return it == names.end() ? "" : it->second.c_str();
    }
};

struct SummaryCase {
    const char* name = "";
    std::vector<int32_t> kinds;
    const char* summary = "";
};

TEST(StepSummary, NamesTheManipulationsAndCutsLongLists) {
    StepNames names;
    ScopedSeam<StringProvider> seam(names);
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
        std::unique_ptr<StepNode>* tail = &head;
        for (const int32_t kind : c.kinds) {
            *tail = NewStepNode(kind, 0, 0, {});
            tail = &(*tail)->next;
        }
        EXPECT_EQ(StepChainSummary(head.get()), c.summary);
    }
}

} // namespace
} // namespace qv
