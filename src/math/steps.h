#pragma once

// Derivation steps. A conclusion keeps the list of steps that produced it from its sources:
// which manipulation, on which remembered part of the expression, with which options and
// answers. The list lets the conclusion be derived again, travels in the notebook file and
// gives the one-line summary shown to the user.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "math/forward.h"

namespace qv {

class oIStream;
class oOStream;

// The low bits of a step kind select the manipulation; drag and drop adds STEP_BY_DROP.
constexpr int32_t STEP_KIND_MASK = 0x3FF;
constexpr int32_t STEP_BY_DROP = 1024;

constexpr int32_t STEP_SIMPLIFY = 1;
constexpr int32_t STEP_EXPAND = 2;
constexpr int32_t STEP_TRANSFORM = 3;
constexpr int32_t STEP_CALCULATE = 4;
constexpr int32_t STEP_MINI_EXPAND = 5;
constexpr int32_t STEP_COLLECT = 6;
constexpr int32_t STEP_FACTOR = 7;
constexpr int32_t STEP_ISOLATE = 9;
constexpr int32_t STEP_MOVE_OVER = 10;
constexpr int32_t STEP_COMMUTE = 11;
constexpr int32_t STEP_TAYLOR = 12;
constexpr int32_t STEP_APPLY = 13;
constexpr int32_t STEP_UNCALCULATE = 14;
constexpr int32_t STEP_INT_BY_PARTS = 15;
constexpr int32_t STEP_SUBSTITUTE = 16;
constexpr int32_t STEP_TAKE = 17;
constexpr int32_t STEP_FACTOR_NICELY = 18;
constexpr int32_t STEP_FACTOR_INSIDE_ROOT = 19;
constexpr int32_t STEP_MULTIPLY_BY_ONE = 20;
constexpr int32_t STEP_FACTOR_OVER_REALS = 21;
constexpr int32_t STEP_COMPLETE_SQUARE = 27;
constexpr int32_t STEP_SOLVE_FOR_EACH_FACTOR = 28;
constexpr int32_t STEP_SOLVE_BY_NEWTON = 29;
constexpr int32_t STEP_LIMIT_VIA_FACTOR = 30;
constexpr int32_t STEP_LIMIT_VIA_LHOPITAL = 31;
constexpr int32_t STEP_GRAB_LHS = 32;
constexpr int32_t STEP_GRAB_RHS = 33;
constexpr int32_t STEP_GRAB_EXPRESSION = 34;
constexpr int32_t STEP_GRAB_EXPRESSION_NEXT = 35;
constexpr int32_t STEP_FACTOR_PAIRS = 36;
constexpr int32_t STEP_ROW_REDUCE = 39;
constexpr int32_t STEP_INT_BY_SUBST = 46;
constexpr int32_t STEP_UNION_LIST = 47;
constexpr int32_t STEP_SORT_LIST = 48;
constexpr int32_t STEP_TABLE_TO_LIST = 49;
constexpr int32_t STEP_INTERSECT_LIST = 50;
constexpr int32_t STEP_X_GIVEN_Y_LIST = 51;
constexpr int32_t STEP_JOIN_LIST = 52;
constexpr int32_t STEP_FLATTEN_LIST = 53;
constexpr int32_t STEP_SELECT_IN_LIST = 54;
constexpr int32_t STEP_NUM_SOLVE = 55;
constexpr int32_t STEP_NUM_SOLVE_BY_DROP = STEP_NUM_SOLVE + STEP_BY_DROP;
// The last kind that names a manipulation.
constexpr int32_t LAST_NAMED_STEP = 55;
// How a conclusion came about; these have no name.
constexpr int32_t STEP_IMPLICIT = 1021;
constexpr int32_t STEP_FROM_SOURCE = 1022;
constexpr int32_t STEP_FROM_RELATION = 1023;

// Result marks of a step.
constexpr int32_t STEP_MARK_NONE = 0;
constexpr int32_t STEP_MARK_ROW_REDUCE = 1;
constexpr int32_t STEP_MARK_NUM_SOLVE = 2;

// Answers of the big-expansion question are 0 to 3; a file word holds answer i in bits
// 2i and 2i + 1, so at most this many are kept.
constexpr size_t MAX_STEP_ANSWERS = 16;
// The answers word of files written before answers were recorded: every answer 1.
constexpr int32_t OLD_FILE_ANSWERS = 0x5555;

struct StepNode {
    StepNode() = default;
    // Frees the rest of the chain without recursion, so a long chain read from a file
    // cannot exhaust the stack.
    ~StepNode();
    StepNode(const StepNode&) = delete;
    StepNode& operator=(const StepNode&) = delete;
    StepNode(StepNode&&) = delete;
    StepNode& operator=(StepNode&&) = delete;

    std::unique_ptr<StepNode> next;
    int32_t kind = 0;
    uint8_t autoSimplify = 0;
    uint8_t arbitraryConstants = 0;
    // In the order they were given.
    std::vector<uint8_t> answers;
    int32_t resultMark = STEP_MARK_NONE;
    std::vector<int32_t> words;
};

[[nodiscard]] std::unique_ptr<StepNode> NewStepNode(int32_t kind, uint8_t autoSimplify,
                                                    uint8_t arbitraryConstants,
                                                    std::span<const int32_t> words);
// A deep copy of the chain from `first` on (null for null).
[[nodiscard]] std::unique_ptr<StepNode> DupStepChain(const StepNode* first);
// The answers as the file word, and back. Reading a word gives the answers up to the
// highest non-zero one.
[[nodiscard]] int32_t PackStepAnswers(std::span<const uint8_t> answers);
[[nodiscard]] std::vector<uint8_t> UnpackStepAnswers(int32_t word);

// --- The remember buffer ----------------------------------------------------------------

// Words a manipulation records while it works; LogStep moves them into the new step.
extern std::vector<int32_t> _rememberBuf;
// Answers given during the current manipulation, oldest first.
extern std::vector<uint8_t> _stepAnswers;
// Set while a conclusion is derived again: questions take their answers from the step.
extern bool _replayingSteps;
// The answers of the step being replayed and the next one to give.
extern std::vector<uint8_t> _replayAnswers;
extern size_t _replayAnswerIndex;
// While a step is applied again: the words it recorded after its selection record, where a
// macro step keeps the state it ran with (empty for steps recorded without it). No value
// outside such a replay.
extern std::optional<std::vector<int32_t>> _replayStateWords;

void RememberWords(std::span<const int32_t> words);
// Appends a selection record of obj (below row's expression; null for none) at `position`;
// nothing when row is no statement. Answers the number of words appended.
int32_t RememberPath(MathObj row, MathObj obj, int32_t position);
void ForgetRemembered();
// Hands the buffer over and empties it.
[[nodiscard]] std::vector<int32_t> SaveRemember();
// Makes a saved buffer current again; logs "RestoreRemember" when words were pending.
void RestoreRemember(std::vector<int32_t> block);

// Appends the index of source in the conclusion's contingency list (adding it there when
// absent), or -1 for a null source; nothing when the row is no conclusion.
void RememberContingency(MathObj conclusion, MathObj source);
// Moves the remembered words into a new step at the end of a conclusion's list; for any other
// row the words are only dropped.
void LogStep(int32_t kind, MathObj row);

// The descriptor word of an object: its type character above the low 8 bits of its count.
[[nodiscard]] int32_t PathDescriptor(MathObj obj);

// The answer to the big-expansion question about obj: while steps are replayed the next
// recorded answer (the last repeating); else the remembered answer when *dontAsk holds one;
// else, within a command that was answered already, that answer; else the user's, which is
// recorded for the step and remembered in *dontAsk when the user asks not to be asked again.
int32_t AskBigExpand(MathObj obj, uint8_t* dontAsk, bool numericAllowed);

// Held for the length of one command: the first answer to the big-expansion question holds
// for every later one of the command, so that work which meets many large expansions (each
// integral of a sum, each route tried for one integral) asks once. A "no" keeps the rest of
// the command's large expansions from running; a go-ahead lets them run. A scope opened
// within another belongs to the same command.
class OneBigExpandQuestion {
public:
    OneBigExpandQuestion();
    ~OneBigExpandQuestion();
    OneBigExpandQuestion(const OneBigExpandQuestion&) = delete;
    OneBigExpandQuestion& operator=(const OneBigExpandQuestion&) = delete;
    OneBigExpandQuestion(OneBigExpandQuestion&&) = delete;
    OneBigExpandQuestion& operator=(OneBigExpandQuestion&&) = delete;
};

// --- Finding a remembered selection again ----------------------------------------------

// Penalties above this mean the remembered part is not found again.
constexpr int32_t LOCATE_COST_LIMIT = 30;

struct LocatedSelection {
    MathObj obj = nullptr;
    int32_t position = -1;
    // The index of the first word after the record.
    size_t next = 0;
    int32_t cost = 0;
};

// Reads the selection record at words[start] and finds its object in the row's current
// expression, tolerating terms that appeared or went. Throws 66263 naming the object when
// the record does not fit within the cost limit.
[[nodiscard]] LocatedSelection LocateRemembered(MathObj row, std::span<const int32_t> words,
                                                size_t start);

// --- File form --------------------------------------------------------------------------

// The status word after the steps.
constexpr int32_t STEPS_STATUS_PENDING = 1;
constexpr int32_t STEPS_STATUS_FAILED = 2;
// Markers of the file form.
constexpr int32_t STEPS_END = -2;
constexpr int32_t STEPS_TRAILER = -1;
// Files up to this version store steps in the older form.
constexpr int32_t OLD_STEPS_VERSION = 161;
// Files up to this version store neither the arbitrary-constants byte nor answers.
constexpr int32_t NO_ANSWERS_VERSION = 160;

void WriteStepChain(oOStream& stream, const StepNode* first, int32_t status);

struct StepChainRead {
    std::unique_ptr<StepNode> first;
    int32_t status = 0;
    // The integer that ended the reading: -1 normally.
    int32_t last = STEPS_TRAILER;
};
// Reads the chain up to STEPS_END and the trailer; an early STEPS_TRAILER ends it. Throws
// 66129 on text that is no number list.
[[nodiscard]] StepChainRead ReadStepChain(oIStream& stream, int32_t version);
// The steps of a conclusion with its status word (pending, failed).
void WriteSteps(oOStream& stream, MathObj conclusion);
// Appends the steps read to the conclusion and applies the status word: pending marks it
// out of date, failed stores 66274. Answers the integer that ended the reading.
int32_t ReadSteps(MathObj conclusion, oIStream& stream, int32_t version);

// --- Summary ----------------------------------------------------------------------------

// Names are appended while the text stays within this many characters; then "...".
constexpr size_t STEPS_SUMMARY_LIMIT = 49;
// The string resource naming step kind 1 .. LAST_NAMED_STEP; 0 for kinds without a name.
[[nodiscard]] int32_t StepNameString(int32_t kind);
[[nodiscard]] std::string StepChainSummary(const StepNode* first);
[[nodiscard]] std::string StepsSummary(MathObj conclusion);

} // namespace qv
