/*
 * Answers font name queries from the X server through XListFonts, and matches names against
 * patterns without a server. With no display open, listNames returns an empty list, so listsMatch
 * is false.
 */
#include "x11/font_names.h"

#include <cctype>

#include <X11/Xlib.h>

#include "x11/graphics.h"

namespace qv {
namespace {

class ServerFontNames final : public FontNameSource {
public:
    std::vector<std::string> listNames(const std::string& pattern, int32_t max) override {
        std::vector<std::string> names;
        if (xgGraph.xoDisplay == nullptr) {
            return names;
        }
        int count = 0;
        char** list = XListFonts(xgGraph.xoDisplay, pattern.c_str(), max, &count);
        if (list == nullptr) {
            return names;
        }
        // The names are copied before XFreeFontNames releases Xlib's array.
        names.assign(list, list + count);
        XFreeFontNames(list);
        return names;
    }

    bool listsMatch(const std::string& pattern) override { return !listNames(pattern, 1).empty(); }
};

bool sameLetter(char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
}

} // namespace

FontNameSource& SeamDefault<FontNameSource>::instance() {
    static ServerFontNames source;
    return source;
}

// Greedy matching that backs up to the last star: linear in practice, never exponential.
bool xFontPatternMatches(const std::string& pattern, const std::string& name) {
    size_t p = 0;
    size_t n = 0;
    size_t star = std::string::npos;
    size_t resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || sameLetter(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string::npos) {
            // The last star takes in one more character and matching restarts after it: "*-r"
            // against "a-b-r" fails at "b", then matches the final "-r".
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // Once the name is used up, leftover stars match the empty rest.
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

} // namespace qv
