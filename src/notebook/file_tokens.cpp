/*
 * Reads the number and text fields of a notebook stream, one character at a time. Number fields
 * pass from ReadToken through ParseLeadingNumber to a bounds check, while text fields gather their
 * characters through TakeFieldChar under a byte capacity. The readers share lastDelimiter: each
 * stores the character that ended its field, and SkipRestOfLine relies on it to tell whether the
 * line is already used up, so it must follow the read it refers to.
 */
#include "notebook/file_tokens.h"

#include <algorithm>
#include <cctype>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "framework/stream.h"
#include "x11/key_codes.h"

namespace qv {

namespace {

constexpr int64_t DECIMAL_BASE = 10;
// Accumulation stops here: any larger value is out of every field's bounds.
constexpr int64_t VALUE_CEILING = int64_t{1} << 40;

int32_t lastDelimiter = END_OF_STREAM;

bool IsDelimiter(int32_t c) {
    return c == TOKEN_BLANK || c == TOKEN_LINE_FEED || c == END_OF_STREAM;
}

// Adds a character read to a text field of `capacity` bytes (its terminator counted). The
// stream may not end inside the field; a field too long is malformed, unless a damaged file is
// being recovered, which drops the characters beyond the capacity.
void TakeFieldChar(std::string& text, int32_t c, int32_t capacity) {
    if (c == END_OF_STREAM) {
        Malformed();
    }
    // The terminator takes one byte, so capacity 4 admits three characters: at size 3 the test 3 +
    // 1 >= 4 refuses the fourth.
    if (static_cast<int32_t>(text.size()) + 1 >= capacity) {
        if (!FileRecoveryMode()) {
            Malformed();
        }
        return;
    }
    text.push_back(static_cast<char>(c));
}

struct Parsed {
    // Set by the first digit, so a lone sign or a word leaves it false.
    bool ok = false;
    int64_t value = 0;
};

// The signed decimal number at the start of the token, up to the first character that
// cannot continue it.
Parsed ParseLeadingNumber(const std::string& token) {
    size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '-' || token[i] == '+')) {
        negative = token[i] == '-';
        ++i;
    }
    Parsed result;
    for (; i < token.size() && std::isdigit(static_cast<unsigned char>(token[i])) != 0; ++i) {
        result.ok = true;
        // The cap is applied at each digit, so the product stays near ten times 2^40 and cannot
        // overflow, however long the digit run is.
        result.value = std::min(result.value * DECIMAL_BASE + (token[i] - '0'), VALUE_CEILING);
    }
    if (negative) {
        result.value = -result.value;
    }
    return result;
}

} // namespace

void Malformed() {
    xThrowError(oBadEncodingError);
}

int32_t LastTokenDelimiter() {
    return lastDelimiter;
}

bool FileRecoveryMode() {
    return _controlKeyDown != 0 && _optionKeyDown != 0;
}

std::string ReadToken(oIStream& in, size_t limit) {
    int32_t c = in.getChar();
    while (c == TOKEN_BLANK || c == TOKEN_LINE_FEED) {
        c = in.getChar();
    }
    if (c == END_OF_STREAM) {
        Malformed();
    }
    std::string token;
    while (!IsDelimiter(c)) {
        if (token.size() < limit) {
            token.push_back(static_cast<char>(c));
        } else if (!FileRecoveryMode()) {
            Malformed();
        }
        c = in.getChar();
    }
    lastDelimiter = c;
    return token;
}

int32_t ReadLongInRange(oIStream& in, int32_t min, int32_t max) {
    return ReadNumberField(in, FieldSpec{FieldKind::LONG, min, max, 0});
}

int32_t ReadShortInRange(oIStream& in, int32_t min, int32_t max) {
    return ReadNumberField(in, FieldSpec{FieldKind::SHORT, min, max, 0});
}

int32_t ReadNumberField(oIStream& in, const FieldSpec& spec) {
    const size_t limit = spec.kind == FieldKind::LONG ? LONG_TOKEN_LIMIT : SHORT_TOKEN_LIMIT;
    const std::string token = ReadToken(in, limit);
    // Only the first character is tested. Reading index 0 relies on ReadToken returning at least
    // one character, which holds for a limit above zero.
    if (token[0] == '?') {
        return spec.min;
    }
    const Parsed parsed = ParseLeadingNumber(token);
    if (!parsed.ok) {
        if (FileRecoveryMode()) {
            return spec.min;
        }
        Malformed();
    }
    if (parsed.value < spec.min || parsed.value > spec.max) {
        if (!FileRecoveryMode()) {
            Malformed();
        }
        // With bounds 0 to 100, a value of 250 becomes 100. The clamp runs in 64 bits, before the
        // narrowing cast.
        return static_cast<int32_t>(std::clamp<int64_t>(parsed.value, spec.min, spec.max));
    }
    return static_cast<int32_t>(parsed.value);
}

std::string ReadQuotedToken(oIStream& in, int32_t capacity) {
    std::string text;
    // Only a quote ends the text: blanks and line feeds belong to it, and there is no escape for a
    // quote inside.
    for (int32_t c = in.getChar(); c != '"'; c = in.getChar()) {
        TakeFieldChar(text, c, capacity);
    }
    lastDelimiter = in.getChar();
    return text;
}

std::string ReadTextField(oIStream& in, int32_t capacity) {
    int32_t c = in.getChar();
    if (c == '"') {
        return ReadQuotedToken(in, capacity);
    }
    std::string text;
    // Leading blanks are not skipped, so a blank as the first character gives an empty text. A
    // line feed is taken into the word.
    for (; c != TOKEN_BLANK; c = in.getChar()) {
        TakeFieldChar(text, c, capacity);
    }
    lastDelimiter = TOKEN_BLANK;
    return text;
}

void SkipRestOfLine(oIStream& in) {
    if (lastDelimiter == TOKEN_LINE_FEED || lastDelimiter == END_OF_STREAM) {
        return;
    }
    for (int32_t c = in.getChar(); c != TOKEN_LINE_FEED && c != END_OF_STREAM; c = in.getChar()) {
    }
    // Also set at the end of the stream, so a repeated call returns without reading.
    lastDelimiter = TOKEN_LINE_FEED;
}

} // namespace qv
