#pragma once

// Sorting plain text before it is read into a comment: multibyte text, numeric table data,
// math text or prose.

#include <string_view>

namespace qv {

struct TextSyntax {
    // 'j' multibyte text, 'n' numeric table data, 't' math text, 0 prose.
    char kind = 0;
    // The text holds "://" (a web address).
    bool hasAddress = false;
};

[[nodiscard]] TextSyntax GuessTextSyntax(std::string_view text);

} // namespace qv
