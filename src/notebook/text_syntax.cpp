/*
 * Sorts a text by one pass over its bytes that gathers counts and a score, followed by tests in a
 * fixed order: multibyte text, table data, then math, with prose as what remains. The first two
 * return at once, so a text that would satisfy several tests gets the earliest kind.
 */
#include "notebook/text_syntax.h"

#include <cstdint>

#include "x11/help.h"

namespace qv {

namespace {

constexpr std::string_view OPERATORS = "+/*^_~";
constexpr std::string_view SEPARATORS = " []{}%&\"\\|";
constexpr int32_t BAD_APOSTROPHE = 100;
constexpr int32_t ANY_PARENTHESIS = 20;
constexpr int32_t BALANCED = 100;
constexpr int32_t PRIME_PAIRS = 3;
constexpr int32_t ODD_PRIME_PAIRS = 10;
// A table holds fewer than this many characters a line.
constexpr size_t TABLE_LINE_LIMIT = 64;

bool isAsciiLetter(uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Multibyte text is told apart only where the interface's script writes it.
bool multibyteScript() {
    const char scriptClass = xHelpScriptClass();
    return scriptClass == 'j' || scriptClass == 'a';
}

} // namespace

TextSyntax GuessTextSyntax(std::string_view text) {
    TextSyntax result;
    const bool multibyte = multibyteScript();
    int32_t score = 0;
    int32_t multibyteScore = 0;
    int32_t counted = 0;
    size_t digits = 0;
    size_t lines = 0;
    bool parentheses = false;
    int32_t depth = 0;
    bool unbalanced = false;
    int32_t primePairs = 0;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        // An address ends the scan, so the counts cover only the text before it while n stays the
        // whole length. It later rules out math, but not the two earlier kinds.
        if (text.substr(i, 3) == "://") {
            result.hasAddress = true;
            break;
        }
        const auto c = static_cast<uint8_t>(text[i]);
        const uint8_t next = i + 1 < n ? static_cast<uint8_t>(text[i + 1]) : 0;
        if (multibyte) {
            const bool lead = (c >= 0x81 && c <= 0x9F) ||
                              (c >= 0xE0 && c <= 0xEF && next >= '@' && next <= '~') ||
                              (i + 1 < n && next >= 0x80 && next <= 0xFC);
            // Two other bytes cancel one matching byte, so more than a third of the bytes looked
            // at must match.
            multibyteScore += lead ? 2 : -1;
        }
        if (c == '\n' || c == '\r') {
            ++lines;
            if (c == '\r' && next == '\n') {
                ++i;
            }
            continue;
        }
        if (c >= '0' && c <= '9') {
            ++digits;
            continue;
        }
        // With the letter e uncounted, a number such as 1.5e3 can still pass as table data.
        if (isAsciiLetter(c) && c != 'e' && c != 'E') {
            ++counted;
        } else if (c == '\'') {
            ++counted;
            if (isAsciiLetter(next)) {
                ++primePairs;
            } else {
                score -= BAD_APOSTROPHE;
            }
        } else if (c == '(' || c == ')') {
            ++counted;
            parentheses = true;
            depth += c == '(' ? 1 : -1;
            // Remembered because the depth can return to zero, as it does for ")(".
            unbalanced = unbalanced || depth < 0;
        } else if (c == '?') {
            ++counted;
            if (next >= 'a' && next <= 'z') {
                ++score;
            }
        } else if (OPERATORS.find(static_cast<char>(c)) != std::string_view::npos) {
            ++counted;
            ++score;
        } else if (SEPARATORS.find(static_cast<char>(c)) != std::string_view::npos) {
            ++counted;
            --score;
        }
    }
    if (multibyte && multibyteScore > 0) {
        result.kind = 'j';
        return result;
    }
    if (counted == 0 && n < 2 * digits && n < TABLE_LINE_LIMIT * lines) {
        result.kind = 'n';
        return result;
    }
    if (parentheses) {
        score += ANY_PARENTHESIS;
        // Balanced parentheses add 120 in all; unbalanced ones take away 80.
        score += !unbalanced && depth == 0 ? BALANCED : -BALANCED;
    }
    if (primePairs > 0) {
        score += PRIME_PAIRS + (primePairs % 2 != 0 ? ODD_PRIME_PAIRS : 0);
    }
    // "a+b" scores 1 and is math; "a + b" loses 2 for its spaces, scores -1 and stays prose.
    if (score > 0 && !result.hasAddress) {
        result.kind = 't';
    }
    return result;
}

} // namespace qv
