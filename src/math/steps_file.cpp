#include "base/error_codes.h"
#include "base/error_stack.h"
#include "framework/stream.h"
#include "math/conclusions.h"
#include "math/statement.h"
#include "math/steps.h"
#include "math/store.h"

namespace qv {
namespace {

constexpr char STEP_LINE_END = '}';
// Old files stored a path of this many integers or more as bare child indexes.
constexpr int32_t OLD_PATH_MIN_COUNT = 4;
// An old path keeps its last two integers for the position halves.
constexpr int32_t OLD_PATH_POSITION_WORDS = 2;

// True when the next character ends the numbers of a step line (or the data).
bool AtLineEnd(oIStream& stream) {
    const int32_t ch = stream.getChar();
    stream.unGetChar(ch);
    return ch == STEP_LINE_END || ch == '\n' || ch == END_OF_STREAM || ch == 0;
}

// One number that must be there: a step line that ends early is damaged.
int32_t ReadNumber(oIStream& stream) {
    if (AtLineEnd(stream)) {
        xThrowError(oBadEncodingError);
    }
    return stream.getCompactInt();
}

void ReadRestOfLineNumbers(oIStream& stream, std::vector<int32_t>& words) {
    while (!AtLineEnd(stream)) {
        words.push_back(stream.getCompactInt());
    }
}

// The older form: child indexes only, each now preceded by a descriptor that names no type.
void ReadOldPath(oIStream& stream, int32_t count, std::vector<int32_t>& words) {
    for (int32_t level = 0; level < count - OLD_PATH_POSITION_WORDS; ++level) {
        const int32_t index = ReadNumber(stream);
        words.push_back(-1);
        words.push_back(index);
        if (index < 0) {
            break;
        }
    }
    ReadRestOfLineNumbers(stream, words);
}

std::unique_ptr<StepNode> ReadOneStep(oIStream& stream, int32_t kind, int32_t version) {
    auto node = std::make_unique<StepNode>();
    node->kind = kind;
    const int32_t count = ReadNumber(stream);
    if (count < 0) {
        xThrowError(oBadEncodingError);
    }
    node->autoSimplify = static_cast<uint8_t>(ReadNumber(stream) != 0);
    const bool old = version <= OLD_STEPS_VERSION;
    int32_t answers = OLD_FILE_ANSWERS;
    if (!old || version > NO_ANSWERS_VERSION) {
        node->arbitraryConstants = static_cast<uint8_t>(ReadNumber(stream) != 0);
        answers = ReadNumber(stream);
    }
    node->answers = UnpackStepAnswers(answers);
    if (old && count >= OLD_PATH_MIN_COUNT) {
        ReadOldPath(stream, count, node->words);
    } else {
        // Words are appended as they are read, so a damaged count cannot make a huge block.
        for (int32_t i = 0; i < count; ++i) {
            node->words.push_back(ReadNumber(stream));
        }
    }
    if (!old) {
        node->resultMark = ReadNumber(stream);
    }
    stream.skipTo('\n');
    return node;
}

} // namespace

void WriteStepChain(oOStream& stream, const StepNode* first, int32_t status) {
    for (const StepNode* s = first; s != nullptr; s = s->next.get()) {
        stream.putCompactInt(s->kind);
        stream.putCompactInt(static_cast<int32_t>(s->words.size()));
        stream.putCompactInt(s->autoSimplify);
        stream.putCompactInt(s->arbitraryConstants);
        stream.putCompactInt(PackStepAnswers(s->answers));
        for (const int32_t word : s->words) {
            stream.putCompactInt(word);
        }
        stream.putCompactInt(s->resultMark);
        stream.putc(STEP_LINE_END);
        stream.putc('\n');
    }
    stream.putCompactInt(STEPS_END);
    stream.putCompactInt(status);
    stream.putCompactInt(STEPS_TRAILER);
}

void WriteSteps(oOStream& stream, MathObj conclusion) {
    const StatementPayload& fields = StatementFields(conclusion);
    int32_t status = 0;
    if ((fields.flags & STATEMENT_OUT_OF_DATE) != 0) {
        status |= STEPS_STATUS_PENDING;
    }
    if (fields.error != 0) {
        status |= STEPS_STATUS_FAILED;
    }
    WriteStepChain(stream, FirstStep(conclusion), status);
}

int32_t ReadSteps(MathObj conclusion, oIStream& stream, int32_t version) {
    StepChainRead read = ReadStepChain(stream, version);
    if (read.first != nullptr) {
        AppendStep(conclusion, std::move(read.first));
    }
    StatementPayload& fields = StatementFields(conclusion);
    if ((read.status & STEPS_STATUS_PENDING) != 0) {
        fields.flags |= STATEMENT_OUT_OF_DATE;
    }
    if ((read.status & STEPS_STATUS_FAILED) != 0) {
        fields.error = SavedRemanipErrorError;
    }
    return read.last;
}

StepChainRead ReadStepChain(oIStream& stream, int32_t version) {
    StepChainRead result;
    std::unique_ptr<StepNode>* tail = &result.first;
    for (;;) {
        const int32_t kind = ReadNumber(stream);
        if (kind == STEPS_END) {
            result.status = ReadNumber(stream);
            result.last = ReadNumber(stream);
            return result;
        }
        if (kind == STEPS_TRAILER) {
            result.last = STEPS_TRAILER;
            return result;
        }
        *tail = ReadOneStep(stream, kind, version);
        tail = &(*tail)->next;
    }
}

} // namespace qv
