#pragma once

// Where the font layer learns which X font names exist. The program asks the X server;
// headless tests install a fixed list of names.

#include <cstdint>
#include <string>
#include <vector>

#include "base/seam.h"

namespace qv {

class FontNameSource {
public:
    FontNameSource() = default;
    virtual ~FontNameSource() = default;
    FontNameSource(const FontNameSource&) = delete;
    FontNameSource& operator=(const FontNameSource&) = delete;
    FontNameSource(FontNameSource&&) = delete;
    FontNameSource& operator=(FontNameSource&&) = delete;

    // At most `max` names matching the XLFD pattern (with * and ? wildcards).
    virtual std::vector<std::string> listNames(const std::string& pattern, int32_t max) = 0;
    // True when at least one name matches the pattern.
    virtual bool listsMatch(const std::string& pattern) = 0;
};

template <>
struct SeamDefault<FontNameSource> {
    static FontNameSource& instance();
};

// The X server's font path answers for the program.
constexpr int32_t FONT_LIST_MAX = 2048;

// Case-insensitive match of an X font name against a pattern with * and ? wildcards, as
// the server matches them.
[[nodiscard]] bool xFontPatternMatches(const std::string& pattern, const std::string& name);

} // namespace qv
