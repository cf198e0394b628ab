#pragma once

// A font path listing exactly the given names, as a server's would; it remembers every
// pattern asked about.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "x11/font_names.h"

namespace qv::test {

class ListedFontNames final : public FontNameSource {
public:
    explicit ListedFontNames(std::vector<std::string> names)
        : names(std::move(names)) {}

    std::vector<std::string> listNames(const std::string& pattern, int32_t max) override {
        std::vector<std::string> out;
        for (const std::string& n : names) {
            if (static_cast<int32_t>(out.size()) < max && xFontPatternMatches(pattern, n)) {
                out.push_back(n);
            }
        }
        return out;
    }
    bool listsMatch(const std::string& pattern) override {
        asked.push_back(pattern);
        return !listNames(pattern, 1).empty();
    }

    std::vector<std::string> asked;

private:
    std::vector<std::string> names;
};

} // namespace qv::test
