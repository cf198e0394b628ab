#pragma once

// Sorting pasted plain text: multibyte text, a table of numbers, math text to be read as
// notebook records, or prose.

#include <cstdint>
#include <string_view>

namespace qv {

constexpr char TEXT_SYNTAX_PROSE = 0;
constexpr char TEXT_SYNTAX_MULTIBYTE = 'j';
constexpr char TEXT_SYNTAX_NUMBERS = 'n';
constexpr char TEXT_SYNTAX_MATH = 't';

struct TextSyntax {
    char kind = TEXT_SYNTAX_PROSE;
    // The text holds "://" (a web address); the scan stopped there.
    bool hasAddress = false;
};

// `scriptClass` is the interface language's script class; the multibyte check runs only for
// "j" and "a".
[[nodiscard]] TextSyntax GuessTextSyntax(std::string_view text, char scriptClass);

} // namespace qv
