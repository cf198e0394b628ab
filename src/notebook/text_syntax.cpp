#include "notebook/text_syntax.h"

#include <cctype>
#include <string_view>

namespace qv {

namespace {

constexpr std::string_view OPERATOR_CHARS = "+/*^_~";
constexpr std::string_view SECOND_GROUP_CHARS = " []{}%&\"\\|";
constexpr std::string_view ADDRESS_MARK = "://";
constexpr int32_t BAD_APOSTROPHE = -100;
constexpr int32_t ANY_PARENTHESIS = 20;
constexpr int32_t BALANCED_PARENTHESES = 100;
constexpr int32_t MATH_THRESHOLD = 100;
constexpr int32_t APOSTROPHE_PAIRS = 3;
constexpr int32_t ODD_APOSTROPHE_PAIRS = 10;
constexpr int32_t DIGITS_PER_LENGTH = 2;
constexpr int32_t CHARS_PER_LINE = 64;
constexpr uint8_t LEAD_FIRST = 0x81;
constexpr uint8_t LEAD_LAST = 0x9F;
constexpr uint8_t LEAD2_FIRST = 0xE0;
constexpr uint8_t LEAD2_LAST = 0xEF;
constexpr uint8_t TRAIL_FIRST = 0x80;
constexpr uint8_t TRAIL_LAST = 0xFC;
constexpr int32_t MULTIBYTE_HIT = 2;

struct Counts {
    int32_t score = 0;
    int32_t counted = 0;
    int32_t digits = 0;
    int32_t lines = 0;
    int32_t depth = 0;
    int32_t apostrophePairs = 0;
    bool parenthesis = false;
    bool address = false;
};

bool IsLetter(uint8_t c) {
    return std::isalpha(c) != 0;
}

// Counts one character; answers how many characters it used (a CR LF is one line).
size_t CountChar(std::string_view text, size_t i, Counts& n) {
    const auto c = static_cast<uint8_t>(text[i]);
    const uint8_t next = i + 1 < text.size() ? static_cast<uint8_t>(text[i + 1]) : 0;
    if (c == '\n' || c == '\r') {
        ++n.lines;
        return c == '\r' && next == '\n' ? 2 : 1;
    }
    if (std::isdigit(c) != 0) {
        ++n.digits;
        return 1;
    }
    if (c == 'e' || c == 'E') {
        return 1;
    }
    if (IsLetter(c)) {
        ++n.counted;
    } else if (c == '\'') {
        ++n.counted;
        if (IsLetter(next)) {
            ++n.apostrophePairs;
        } else {
            n.score += BAD_APOSTROPHE;
        }
    } else if (c == '(' || c == ')') {
        ++n.counted;
        n.parenthesis = true;
        n.depth += c == '(' ? 1 : -1;
    } else if (c == '?') {
        ++n.counted;
        n.score += std::islower(next) != 0 ? 1 : 0;
    } else if (OPERATOR_CHARS.find(static_cast<char>(c)) != std::string_view::npos) {
        ++n.counted;
        ++n.score;
    } else if (SECOND_GROUP_CHARS.find(static_cast<char>(c)) != std::string_view::npos) {
        ++n.counted;
        --n.score;
    }
    return 1;
}

bool LooksMultibyte(std::string_view text) {
    int32_t total = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<uint8_t>(text[i]);
        const uint8_t next = i + 1 < text.size() ? static_cast<uint8_t>(text[i + 1]) : 0;
        const bool lead = c >= LEAD_FIRST && c <= LEAD_LAST;
        const bool lead2 = c >= LEAD2_FIRST && c <= LEAD2_LAST && next >= '@' && next <= '~';
        const bool trail = next >= TRAIL_FIRST && next <= TRAIL_LAST;
        total += lead || lead2 || trail ? MULTIBYTE_HIT : -1;
    }
    return total > 0;
}

} // namespace

TextSyntax GuessTextSyntax(std::string_view text, char scriptClass) {
    Counts n;
    size_t scanned = 0;
    for (size_t i = 0; i < text.size();) {
        if (text.substr(i, ADDRESS_MARK.size()) == ADDRESS_MARK) {
            n.address = true;
            break;
        }
        i += CountChar(text, i, n);
        scanned = i;
    }
    if ((scriptClass == 'j' || scriptClass == 'a') && LooksMultibyte(text.substr(0, scanned))) {
        return {TEXT_SYNTAX_MULTIBYTE, n.address};
    }
    const auto length = static_cast<int64_t>(text.size());
    if (n.counted == 0 && length < int64_t{DIGITS_PER_LENGTH} * n.digits &&
        length < int64_t{CHARS_PER_LINE} * n.lines) {
        return {TEXT_SYNTAX_NUMBERS, n.address};
    }
    // Any parenthesis adds a little, balanced ones (or none) a lot; the threshold is then
    // taken away, so only text whose operators outweigh its prose marks reads as math.
    int32_t score = n.score;
    score += n.parenthesis ? ANY_PARENTHESIS : 0;
    score += n.depth == 0 ? BALANCED_PARENTHESES : 0;
    score -= MATH_THRESHOLD;
    if (n.apostrophePairs > 0) {
        score += APOSTROPHE_PAIRS + (n.apostrophePairs % 2 == 1 ? ODD_APOSTROPHE_PAIRS : 0);
    }
    const bool math = score > 0 && !n.address;
    return {math ? TEXT_SYNTAX_MATH : TEXT_SYNTAX_PROSE, n.address};
}

} // namespace qv
