/*
 * Records how a conclusion was derived and finds the recorded part again after its expression has
 * changed. While a command works, selection records and contingency indexes collect in one shared
 * word buffer and answers in another; logging a step moves both into a node at the end of the
 * conclusion's chain. Finding a part walks down from the row's expression, adding a cost for each
 * mismatch it bridges, and gives up past a fixed limit. The buffers, the replay state and the
 * command's answer are globals, so words left pending end up in the next step logged unless they
 * are dropped or saved first.
 */
#include "math/steps.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "base/assert_log.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "base/string_resources.h"
#include "framework/stream.h"
#include "gen/rids.h"
#include "math/conclusions.h"
#include "math/error_obj.h"
#include "math/integration.h"
#include "math/questions.h"
#include "math/simplify.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/types.h"

namespace qv {

std::vector<int32_t> _rememberBuf;
std::vector<uint8_t> _stepAnswers;
bool _replayingSteps = false;
std::optional<std::vector<int32_t>> _replayStateWords;
std::vector<uint8_t> _replayAnswers;
// Counts the questions met during a replay and may run past the end of _replayAnswers;
// AskBigExpand clamps it on reading.
size_t _replayAnswerIndex = 0;

namespace {

// Selection positions: -8 .. -1 are special places; -1 is the whole object.
constexpr int32_t FIRST_SPECIAL_POSITION = -8;
constexpr int32_t WHOLE_POSITION = -1;
// A child range keeps its start in the upper half and its end in the lower: 0x00020005 starts at 2
// and ends at 5.
constexpr int32_t HALF_SHIFT = 16;
constexpr uint32_t HALF_MASK = 0xFFFF;
// Bit 15 of the lower half is no part of the end and is masked off wherever a range is read.
constexpr int32_t RANGE_END_MASK = 0x7FFF;
// A matrix block: start row, start column, end row, end column, one byte each.
constexpr int32_t BLOCK_ROW_START_SHIFT = 24;
// For example 0x00010203 runs from row 0, column 1 to row 2, column 3.
constexpr int32_t BLOCK_COL_START_SHIFT = 16;
constexpr int32_t BLOCK_ROW_END_SHIFT = 8;
constexpr uint32_t BLOCK_BYTE = 0xFF;

// PathDescriptor packs with these two and FollowLevel unpacks with them, so they must change
// together, and files already written depend on the layout.
constexpr int32_t DESCRIPTOR_TYPE_SHIFT = 8;
constexpr int32_t DESCRIPTOR_COUNT_MASK = 0xFF;
// The end of the path part of a selection record.
constexpr int32_t PATH_END = -1;
// Files of the older form name no type or count at a level: any object goes on the path.
constexpr int32_t UNTYPED_DESCRIPTOR = -1;
// The penalty for a path whose last level is gone.
constexpr int64_t LOST_LAST_LEVEL_COST = 15;
// Children beyond this many are not re-indexed when their count changed.
constexpr int32_t MAX_RESCALED_CHILDREN = 199;

// Two bits per answer let 16 answers fill one 32-bit word; AskBigExpand masks each new answer to
// this width.
constexpr int32_t ANSWER_BITS = 2;
constexpr uint32_t ANSWER_MASK = 3;

// The string resource of each named kind, from kind 1 on; 0 for kind 8, which is unused.
constexpr std::array<int32_t, LAST_NAMED_STEP> STEP_NAME_STRINGS = {rid_SimplifyString,
                                                                    rid_ExpandString,
                                                                    rid_TransformString,
                                                                    rid_CalculateString,
                                                                    rid_MiniExpandString,
                                                                    rid_CollectString,
                                                                    rid_FactorString,
                                                                    0,
                                                                    rid_IsolateString,
                                                                    rid_MoveOverString,
                                                                    rid_CommuteString,
                                                                    rid_TaylorString,
                                                                    rid_ApplyString,
                                                                    rid_UnCalculateString,
                                                                    rid_IntByPartsString,
                                                                    rid_SubstituteString,
                                                                    rid_TakeString,
                                                                    rid_FactorNiceString,
                                                                    rid_FactorInsideRootString,
                                                                    rid_MultiplyByOneString,
                                                                    rid_FactorOverRealString,
                                                                    rid_RoundItString,
                                                                    rid_RoundItUpString,
                                                                    rid_RoundItDownString,
                                                                    rid_GetRealPartString,
                                                                    rid_GetImagPartString,
                                                                    rid_CompleteSquareString,
                                                                    rid_SolveForEachFactorString,
                                                                    rid_SolveByNewtonString,
                                                                    rid_LimitViaFactorString,
                                                                    rid_LimitViaLHopitalString,
                                                                    rid_GrabLHSString,
                                                                    rid_GrabRHSString,
                                                                    rid_GrabExpressionString,
                                                                    rid_GrabExpressionString,
                                                                    rid_FactorPairsString,
                                                                    rid_SystemToMatrixString,
                                                                    rid_MatrixToSystemString,
                                                                    rid_RowReduceString,
                                                                    rid_RowReduceFullString,
                                                                    rid_RowReduceDetString,
                                                                    rid_EigenvalueString,
                                                                    rid_EigenvectorString,
                                                                    rid_MatrixDiagonalizeString,
                                                                    rid_MatrixExpString,
                                                                    rid_IntByUSubString,
                                                                    rid_UnionListString,
                                                                    rid_SortListString,
                                                                    rid_ConvertTableToListString,
                                                                    rid_IntersectListString,
                                                                    rid_XGivenYListString,
                                                                    rid_JoinListString,
                                                                    rid_FlattenListString,
                                                                    rid_SelectInListString,
                                                                    rid_NumSolveString};

// Must be tested before a position is split into halves or bytes: -1 has every bit set and would
// read as an enormous range or block.
bool IsSpecialPosition(int32_t position) {
    return position >= FIRST_SPECIAL_POSITION && position <= WHOLE_POSITION;
}

// The two types whose selection may be a range of children, and whose children are matched by the
// position of a numeric term or factor in RescaledIndex.
bool IsSumOrProduct(MathObj obj) {
    return ObjType(obj) == OBJ_SUM || ObjType(obj) == OBJ_PRODUCT;
}

// Undoes the split made in RememberPath. The low half is masked so that its sign cannot spill
// upwards: -1 is stored as -1 and 65535 and joins to -1 again.
int32_t JoinHalves(int32_t high, int32_t low) {
    return static_cast<int32_t>((static_cast<uint32_t>(high) << HALF_SHIFT) |
                                (static_cast<uint32_t>(low) & HALF_MASK));
}

// Shifting as unsigned keeps a start row of 128 or more from turning negative; shift 0 gives the
// end column.
uint32_t BlockByte(int32_t position, int32_t shift) {
    return (static_cast<uint32_t>(position) >> shift) & BLOCK_BYTE;
}

// The position as a record stores it: whole-object selections in one form.
int32_t NormalisePosition(MathObj obj, int32_t position) {
    // A null object has no type or count to compare with, so its position is stored as given.
    if (obj == nullptr || IsSpecialPosition(position)) {
        return position;
    }
    // A block is whole when it starts at 0, 0 and its end equals the dimensions: in a matrix of 2
    // rows and 3 columns, 0x00000203 becomes -1.
    if (ObjType(obj) == OBJ_MATRIX) {
        const MatrixDims dims = GetMatrixDims(obj);
        const bool whole =
            BlockByte(position, BLOCK_ROW_START_SHIFT) == 0 &&
            BlockByte(position, BLOCK_COL_START_SHIFT) == 0 &&
            BlockByte(position, BLOCK_ROW_END_SHIFT) == static_cast<uint32_t>(dims.rows) &&
            BlockByte(position, 0) == static_cast<uint32_t>(dims.columns);
        return whole ? WHOLE_POSITION : position;
    }
    // Other types have no partial selection, so every ordinary position means the whole object.
    if (!IsSumOrProduct(obj)) {
        return WHOLE_POSITION;
    }
    // A sum of three terms selected from 0 to 3 is stored as -1. It then still means the whole sum
    // when terms are added later, where a range would be rescaled.
    const bool whole =
        (position >> HALF_SHIFT) == 0 && (position & RANGE_END_MASK) == SubObjCount(obj);
    return whole ? WHOLE_POSITION : position;
}

// --- LocateRemembered -------------------------------------------------------------------

[[noreturn]] void LostSelection(MathObj obj) {
    // The single way out for a record that cannot be matched; callers rely on it not returning.
    ThrowErrorObj(ReManipSelectionError, obj);
}

// The state of one search: a read cursor over the words, the object reached so far and the penalty
// collected. The helpers below advance it in place.
struct Locator {
    std::span<const int32_t> words;
    size_t at = 0;
    MathObj p = nullptr;
    // 64 bits: the words may come from a damaged file.
    int64_t cost = 0;
    // The count held by the last descriptor read. RescaledRange needs it after the path has ended,
    // to scale the range in the final object.
    int32_t lastCount = 0;

    // Every word is read through here, so a record cut short ends as a lost selection instead of a
    // read past the span.
    int32_t next() {
        if (at >= words.size()) {
            LostSelection(p);
        }
        return words[at++];
    }
};

// The first child of obj of `type` and its index, or {null, -1}.
std::pair<MathObj, int32_t> FirstChildOfType(MathObj obj, char type) {
    for (int32_t i = FirstSubObjIndex(obj); i < SubObjCount(obj); ++i) {
        MathObj child = GetSubObj(obj, i);
        if (child != nullptr && ObjType(child) == type) {
            return {child, i};
        }
    }
    return {nullptr, -1};
}

// The child index of the record, moved to where it should be now that p holds n children
// instead of the remembered a.
int64_t RescaledIndex(Locator& loc, int32_t a, int64_t b) {
    const int32_t n = SubObjCount(loc.p);
    // With an unchanged count, or too many children to rescale, the index stands as recorded and
    // costs nothing. It has not been checked against n here; FollowLevel does that.
    if (n > MAX_RESCALED_CHILDREN || n == a) {
        return b;
    }
    // The descriptor keeps only the low 8 bits of the count: a multiple of 256 remembered as
    // 0 gives no proportion to scale by.
    if (a == 0) {
        LostSelection(loc.p);
    }
    // A count that differs by one is often a numeric factor or term that came or went, which is
    // cheaper to bridge than a general change.
    const bool oneChanged = n == a + 1 || a == n + 1;
    if (oneChanged && IsSumOrProduct(loc.p)) {
        // The number is looked for first in a product and last in a sum, so only a product's
        // indexes shift. With a = 2 and n = 3, a numeric child 0 moves index 1 to 2 at cost 2;
        // with a = 3 and n = 2 and no number in front, index 2 moves to 1 at cost 8.
        const bool product = ObjType(loc.p) == OBJ_PRODUCT;
        MathObj boundary = GetSubObj(loc.p, product ? 0 : n - 1);
        const int64_t index = product ? b + n - a : b;
        const bool numeric = boundary != nullptr && IsNumberQuotient(boundary);
        const bool appeared = n == a + 1;
        if (appeared && numeric) {
            loc.cost += 2;
            return std::clamp<int64_t>(index, 0, n);
        }
        if (!appeared && !numeric) {
            loc.cost += 8;
            return std::clamp<int64_t>(index, 0, n);
        }
    }
    // Scales in proportion, with a / 2 added to round to the nearest. For a = 4, n = 6 and b = 1
    // this is (2 + 6) / 4 = 2.
    const int64_t scaled = (a / 2 + b * n) / a;
    // An index past the children is lost before its cost is weighed: from a damaged file it
    // may be near 2^40, and its square would overflow.
    if (scaled < 0 || scaled >= n) {
        LostSelection(loc.p);
    }
    // The penalty is largest in the middle of the children, where a proportional guess is least
    // certain, and smallest at the ends: index 2 of 6 costs 2 * 4 / 4 + 4 = 6.
    loc.cost += scaled * (n - scaled) / 4 + 4;
    return scaled;
}

// One level of the path; false when the path ends here.
bool FollowLevel(Locator& loc) {
    // Each level is a pair of words: the descriptor of the object expected here, then the index of
    // the child to enter, or PATH_END when this object is the one selected.
    const int32_t descriptor = loc.next();
    const int32_t b = loc.next();
    const auto type = static_cast<char>((descriptor >> DESCRIPTOR_TYPE_SHIFT) & 0xFF);
    const bool untyped = descriptor == UNTYPED_DESCRIPTOR;
    // An untyped level takes the present count as the remembered one, so no rescaling happens and
    // no cost arises from it.
    loc.lastCount = untyped ? SubObjCount(loc.p) : descriptor & DESCRIPTOR_COUNT_MASK;
    // Only -1 has a meaning among negative indexes; anything lower comes from a record that is not
    // well formed.
    if (b < PATH_END) {
        LostSelection(loc.p);
    }
    if (!untyped && ObjType(loc.p) != type) {
        // The expected object may have been wrapped in a new parent, such as a product that became
        // a term of a sum, so the direct children are searched too. A match at child 1 costs 4.
        const auto [child, i] = FirstChildOfType(loc.p, type);
        if (child == nullptr) {
            // The level is gone: the path ends, or the next level is tried here.
            loc.cost += b == PATH_END ? LOST_LAST_LEVEL_COST : 4 * int64_t{b} + 4;
            return b != PATH_END;
        }
        loc.p = child;
        loc.cost += 2 * int64_t{i} + 2;
    }
    // Tested only after the type search, so that the selected object itself may also be found one
    // level deeper.
    if (b == PATH_END) {
        return false;
    }
    const int64_t index = RescaledIndex(loc, loc.lastCount, b);
    // Needed even after RescaledIndex, which can hand back the recorded index unchecked or one
    // clamped to n, just past the last child.
    if (index < 0 || index >= SubObjCount(loc.p) ||
        GetSubObj(loc.p, static_cast<int32_t>(index)) == nullptr) {
        LostSelection(loc.p);
    }
    loc.p = GetSubObj(loc.p, static_cast<int32_t>(index));
    return true;
}

// Blocks are not rescaled: they either fit the present dimensions or are lost. An edge equal to
// the dimension is allowed, since a block reaching the last row or column is stored that way.
int32_t CheckedBlockPosition(const Locator& loc, int32_t position) {
    const MatrixDims dims = GetMatrixDims(loc.p);
    const auto rows = static_cast<uint32_t>(dims.rows);
    const auto columns = static_cast<uint32_t>(dims.columns);
    const bool fits = BlockByte(position, BLOCK_ROW_START_SHIFT) <= rows &&
                      BlockByte(position, BLOCK_ROW_END_SHIFT) <= rows &&
                      BlockByte(position, BLOCK_COL_START_SHIFT) <= columns &&
                      BlockByte(position, 0) <= columns;
    if (!fits) {
        LostSelection(loc.p);
    }
    return position;
}

// Scales both ends of a range as RescaledIndex scales one index, except that an end may equal n.
// With a = 4 and n = 6, the range 1 to 3 becomes 2 to 5 and costs (2 * 4 + 5 * 1) / 4 + 8 = 11.
int32_t RescaledRange(Locator& loc, int32_t position) {
    const int32_t n = SubObjCount(loc.p);
    const int32_t a = loc.lastCount;
    int64_t start = position >> HALF_SHIFT;
    int64_t end = position & RANGE_END_MASK;
    if (n != a && n <= MAX_RESCALED_CHILDREN) {
        if (a == 0) {
            LostSelection(loc.p);
        }
        start = (a / 2 + start * n) / a;
        end = (a / 2 + end * n) / a;
    }
    // Applies to unscaled ranges as well, and comes before the cost so that neither product there
    // can be negative.
    if (start < 0 || start > n || end < 0 || end > n) {
        LostSelection(loc.p);
    }
    if (n != a && n <= MAX_RESCALED_CHILDREN) {
        loc.cost += (start * (n - start) + end * (n - end)) / 4 + 8;
    }
    return static_cast<int32_t>((start << HALF_SHIFT) | end);
}

} // namespace

// --- Step nodes ----------------------------------------------------------------------------

StepNode::~StepNode() {
    // Moving from rest->next empties the node's own link before the node is deleted, so each
    // nested destructor finds no successor and returns at once.
    std::unique_ptr<StepNode> rest = std::move(next);
    while (rest != nullptr) {
        rest = std::move(rest->next);
    }
}

std::unique_ptr<StepNode> NewStepNode(int32_t kind, uint8_t autoSimplify,
                                      uint8_t arbitraryConstants, std::span<const int32_t> words) {
    auto node = std::make_unique<StepNode>();
    node->kind = kind;
    node->autoSimplify = autoSimplify;
    node->arbitraryConstants = arbitraryConstants;
    node->words.assign(words.begin(), words.end());
    return node;
}

std::unique_ptr<StepNode> DupStepChain(const StepNode* first) {
    std::unique_ptr<StepNode> head;
    // Points at the empty link that takes the next copy: first the head, then the next field of
    // the node just added. This keeps the order without walking the chain again.
    std::unique_ptr<StepNode>* tail = &head;
    for (const StepNode* s = first; s != nullptr; s = s->next.get()) {
        auto copy = NewStepNode(s->kind, s->autoSimplify, s->arbitraryConstants, s->words);
        // NewStepNode leaves answers and the result mark at their defaults, so they are copied
        // here; a field added to StepNode needs the same.
        copy->answers = s->answers;
        copy->resultMark = s->resultMark;
        *tail = std::move(copy);
        tail = &(*tail)->next;
    }
    return head;
}

// Answer i goes to bits 2i and 2i + 1, so 1 followed by 2 packs as 1 + 2 * 4 = 9. Answers after
// the sixteenth are dropped.
int32_t PackStepAnswers(std::span<const uint8_t> answers) {
    uint32_t word = 0;
    const size_t n = std::min(answers.size(), MAX_STEP_ANSWERS);
    for (size_t i = 0; i < n; ++i) {
        word |= (answers[i] & ANSWER_MASK) << (ANSWER_BITS * i);
    }
    return static_cast<int32_t>(word);
}

std::vector<uint8_t> UnpackStepAnswers(int32_t word) {
    std::vector<uint8_t> answers;
    const auto bits = static_cast<uint32_t>(word);
    // The word carries no length, so the highest non-zero pair decides it: 9 gives 1, 2, and 0
    // gives an empty list. Zeros between non-zero answers are kept.
    size_t count = 0;
    for (size_t i = 0; i < MAX_STEP_ANSWERS; ++i) {
        if (((bits >> (ANSWER_BITS * i)) & ANSWER_MASK) != 0) {
            count = i + 1;
        }
    }
    for (size_t i = 0; i < count; ++i) {
        answers.push_back(static_cast<uint8_t>((bits >> (ANSWER_BITS * i)) & ANSWER_MASK));
    }
    return answers;
}

// --- Remember buffer -----------------------------------------------------------------------

void RememberWords(std::span<const int32_t> words) {
    _rememberBuf.insert(_rememberBuf.end(), words.begin(), words.end());
}

int32_t PathDescriptor(MathObj obj) {
    // Going through unsigned char stops a type code above 127 from being sign-extended. The
    // descriptor therefore stays between 0 and 0xFFFF and cannot be mistaken for
    // UNTYPED_DESCRIPTOR.
    const auto type = static_cast<unsigned char>(ObjType(obj));
    return (int32_t{type} << DESCRIPTOR_TYPE_SHIFT) + (SubObjCount(obj) & DESCRIPTOR_COUNT_MASK);
}

int32_t RememberPath(MathObj row, MathObj obj, int32_t position) {
    if (row == nullptr || !IsStatementObj(row) || SubObjCount(row) < 1 ||
        GetSubObj(row, 0) == nullptr) {
        return 0;
    }
    MathObj expr = GetSubObj(row, 0);
    const int32_t normal = NormalisePosition(obj, position);
    // The levels from obj up to the expression, nearest first.
    std::vector<MathObj> chain;
    // The expression itself stays out of the chain because its descriptor opens the record. A null
    // obj leaves the chain empty, and the record is then four words long.
    for (MathObj o = obj; o != nullptr && o != expr; o = ParentOf(o)) {
        chain.push_back(o);
    }
    std::vector<int32_t> record;
    record.reserve(2 * chain.size() + 4);
    record.push_back(PathDescriptor(expr));
    // Written from the outermost level inwards, the order in which FollowLevel descends. If child
    // 2 of the expression is selected whole, the record is the expression's descriptor, 2, the
    // child's descriptor, -1, -1, 65535.
    for (size_t i = chain.size(); i-- > 0;) {
        record.push_back(IndexInParent(chain[i]));
        record.push_back(PathDescriptor(chain[i]));
    }
    record.push_back(PATH_END);
    record.push_back(normal >> HALF_SHIFT);
    record.push_back(static_cast<int32_t>(static_cast<uint32_t>(normal) & HALF_MASK));
    RememberWords(record);
    return static_cast<int32_t>(record.size());
}

void ForgetRemembered() {
    _rememberBuf.clear();
}

std::vector<int32_t> SaveRemember() {
    std::vector<int32_t> block = std::move(_rememberBuf);
    // A moved-from vector is only guaranteed to be valid, not empty, so it is cleared explicitly.
    _rememberBuf.clear();
    return block;
}

void RestoreRemember(std::vector<int32_t> block) {
    // The assignment below replaces the buffer, so words still pending at this point would be
    // lost.
    QV_CHECK(_rememberBuf.empty(), "RestoreRemember");
    _rememberBuf = std::move(block);
}

void RememberContingency(MathObj conclusion, MathObj source) {
    if (conclusion == nullptr || ObjType(conclusion) != OBJ_CONCLUSION) {
        return;
    }
    // A conclusion gets exactly one word here, with or without a source, so the words recorded
    // after it keep their places.
    int32_t index = -1;
    if (source != nullptr) {
        index = ContingIndex(conclusion, source);
        QV_CHECK(index >= 0, "Contingency Not Found");
    }
    RememberWords(std::span<const int32_t>(&index, 1));
}

// Closes a command's recording. Call it after everything the step should remember is in the
// buffer, since words added later belong to the next step.
void LogStep(int32_t kind, MathObj row) {
    if (row == nullptr || ObjType(row) != OBJ_CONCLUSION) {
        ForgetRemembered();
        return;
    }
    // The two option settings are captured with the step as they stand now. The words are copied
    // into the node, which is why the buffer is still emptied below.
    auto node = NewStepNode(kind, static_cast<uint8_t>(_autoReSimplify),
                            static_cast<uint8_t>(_arbitraryConstants), _rememberBuf);
    node->answers = std::move(_stepAnswers);
    _stepAnswers.clear();
    if (kind == STEP_ROW_REDUCE) {
        node->resultMark = STEP_MARK_ROW_REDUCE;
    } else if (kind == STEP_NUM_SOLVE || kind == STEP_NUM_SOLVE_BY_DROP) {
        // Solving by drag and drop has a kind of its own, 55 + 1024 = 1079, and has to be named
        // separately because the full kind is compared here.
        node->resultMark = STEP_MARK_NUM_SOLVE;
    }
    ForgetRemembered();
    AppendStep(row, std::move(node));
}

namespace {

// The commands open now (one, joined by the scopes opened within it) and the answer its
// first big-expansion question got, if any.
int32_t openCommands = 0;
// Optional rather than zero for none, because 0 is itself a possible answer.
std::optional<uint8_t> commandAnswer;

// The answer the command gave already, as the question about to be asked takes it: a
// question that offers no numeric expansion takes "numerically" as the go-ahead it is.
// Recorded for the step as well, unless the step's last answer says the same already: a
// replay repeats the last answer, and the next selection's step has none of its own yet.
int32_t CommandAnswer(bool numericAllowed) {
    // The caller must have checked that an answer is present. The stored one is left unchanged, so
    // a later question that does offer numeric expansion still gets "numerically".
    uint8_t answer = *commandAnswer;
    if (answer == BIG_EXPAND_NUMERICALLY && !numericAllowed) {
        answer = BIG_EXPAND_YES;
    }
    if (_stepAnswers.empty() || _stepAnswers.back() != answer) {
        _stepAnswers.push_back(answer);
    }
    return answer;
}

} // namespace

OneBigExpandQuestion::OneBigExpandQuestion() {
    // Only the outermost scope starts with a clean slate; an inner one raises the depth and keeps
    // the answer already given.
    if (openCommands++ == 0) {
        commandAnswer.reset();
    }
}

OneBigExpandQuestion::~OneBigExpandQuestion() {
    // The answer lasts until the outermost scope closes, so an inner scope ending early does not
    // cause a second question.
    if (--openCommands == 0) {
        commandAnswer.reset();
    }
}

int32_t AskBigExpand(MathObj obj, uint8_t* dontAsk, bool numericAllowed) {
    if (_replayingSteps) {
        // A replay never reaches the user: without recorded answers, the large expansion is
        // declined.
        if (_replayAnswers.empty()) {
            return BIG_EXPAND_NO;
        }
        // With answers 1, 2 the first call gives 1 and each later one 2. The index is clamped
        // because a replay on a changed expression can ask more often than the original run did.
        const size_t i = std::min(_replayAnswerIndex, _replayAnswers.size() - 1);
        ++_replayAnswerIndex;
        return _replayAnswers[i];
    }
    // Zero here means that nothing is remembered, so the question goes on to the next source.
    if (dontAsk != nullptr && *dontAsk != 0) {
        return *dontAsk;
    }
    if (commandAnswer) {
        return CommandAnswer(numericAllowed);
    }
    BigExpandRecord record;
    record.expr = obj;
    record.numericAllowed = numericAllowed;
    // Masked to two bits so that the answer returned now equals the one read back after packing.
    const auto answer =
        static_cast<uint8_t>(seam<Questions>().confirmBigExpand(record) & ANSWER_MASK);
    _stepAnswers.push_back(answer);
    // Outside a command scope the answer is not kept, as there would be nothing to reset it and it
    // would leak into later commands.
    if (openCommands > 0) {
        commandAnswer = answer;
    }
    if (record.dontAsk != 0 && dontAsk != nullptr) {
        *dontAsk = answer;
    }
    return answer;
}

// --- LocateRemembered ------------------------------------------------------------------------

LocatedSelection LocateRemembered(MathObj row, std::span<const int32_t> words, size_t start) {
    // The search starts at the row's expression, the object whose descriptor opens the record. A
    // null row or one without an expression is lost before any word is read.
    Locator loc;
    loc.words = words;
    loc.at = start;
    loc.p = row != nullptr && SubObjCount(row) > 0 ? GetSubObj(row, 0) : nullptr;
    if (loc.p == nullptr) {
        LostSelection(row);
    }
    // Costs only grow: a path already over the limit is lost, before a long one adds up.
    while (FollowLevel(loc)) {
        // Strictly above the limit: a total of exactly 30 is still accepted.
        if (loc.cost > LOCATE_COST_LIMIT) {
            LostSelection(loc.p);
        }
    }
    const int32_t high = loc.next();
    const int32_t low = loc.next();
    int32_t position = JoinHalves(high, low);
    // Special positions do not depend on the number of children and pass through unchanged. Blocks
    // are only checked, ranges are scaled.
    if (!IsSpecialPosition(position)) {
        if (ObjType(loc.p) == OBJ_MATRIX) {
            position = CheckedBlockPosition(loc, position);
        } else if (IsSumOrProduct(loc.p)) {
            position = RescaledRange(loc, position);
        }
    }
    // Repeated because the loop does not weigh the level that ends the path, and scaling the range
    // may have added more.
    if (loc.cost > LOCATE_COST_LIMIT) {
        LostSelection(loc.p);
    }
    // loc.at now stands just past the record, so a caller can go on with the words that follow it,
    // such as a second record.
    return LocatedSelection{loc.p, position, loc.at, static_cast<int32_t>(loc.cost)};
}

// --- Summary ---------------------------------------------------------------------------------

int32_t StepNameString(int32_t kind) {

    // Removes the drag-and-drop flag, so kind 1079 gets the same name as 55. Kinds 1021 to 1023
    // survive the mask but lie above the last named one and give 0.
    const int32_t k = kind & STEP_KIND_MASK;
    if (k < 1 || k > LAST_NAMED_STEP) {
        return 0;
    }
    return STEP_NAME_STRINGS[static_cast<size_t>(k - 1)];
}

std::string StepsSummary(MathObj conclusion) {
    return StepChainSummary(FirstStep(conclusion));
}

std::string StepChainSummary(const StepNode* first) {
    std::string text;
    for (const StepNode* s = first; s != nullptr; s = s->next.get()) {
        const int32_t id = StepNameString(s->kind);
        // Steps without a name leave no gap: they are skipped before a separating space is added.
        if (id == 0) {
            continue;
        }
        const char* name = xGetResString(id);
        const size_t length = std::strlen(name);
        if (!text.empty()) {
            text += ' ';
        }
        // The space is already counted in the text. With names of 20, 20 and 10 characters, the
        // third would make 42 + 10 = 52, over 49, so dots take its place. The dots themselves are
        // not counted and can carry the result past the limit.
        if (text.size() + length > STEPS_SUMMARY_LIMIT) {
            text += "...";
            break;
        }
        text += name;
    }
    return text;
}

} // namespace qv
