/*
 * Builds a map of font families, keyed by lower-case name, from the XLFD names a FontNameSource
 * lists, and answers lookups by name or position. addFontName splits a name into fields and merges
 * them into one xFontFamily through xAddFamily. Names come for one family (readFamily) or for all
 * (xScanFontFamilies); allFamiliesRead records the latter. Reading a name twice changes nothing,
 * since sizes is a set and the first word found stays. Returned pointers lead into the map and
 * last until xForgetFontFamilies clears it.
 */
#include "x11/font_family.h"

#include <array>
#include <cctype>
#include <charconv>
#include <iterator>

#include "base/assert_log.h"
#include "x11/font_names.h"

namespace qv {

std::map<std::string, xFontFamily> _globalFontFamilyList;

namespace {

constexpr const char* ALL_FONTS = "-*-*-*-*-*-*-*-*-*-*-*-*-*-*";

constexpr std::array<const char*, 3> BOLD_WORDS = {"bold", "demi", "demibold"};
constexpr std::array<const char*, 4> REGULAR_WORDS = {"book", "medium", "regular", "light"};
constexpr std::array<const char*, 2> ITALIC_WORDS = {"o", "i"};

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Returns the table's own literal, not the argument, so the pointer stays valid after the font
// name that held the word is gone.
template <size_t N>
const char* findWord(const std::array<const char*, N>& words, std::string_view word) {
    for (const char* w : words) {
        if (sameIgnoringCase(w, word)) {
            return w;
        }
    }
    return nullptr;
}

// Only a space begins a new word: "new century schoolbook" becomes "New Century Schoolbook".
std::string displayName(std::string_view name) {
    std::string out;
    bool wordStart = true;
    for (char c : name.substr(0, FAMILY_DISPLAY_MAX)) {
        const auto u = static_cast<unsigned char>(c);
        out += static_cast<char>(wordStart ? std::toupper(u) : std::tolower(u));
        wordStart = c == ' ';
    }
    return out;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The stand-in rules for the three classic families the server may only have under other
// names.
bool standsIn(std::string_view name, std::string_view key) {
    if (name == "helvetica") {
        return contains(key, "sans") || contains(key, "clean");
    }
    if (name == "courier") {
        return contains(key, "fixed");
    }
    return name == "times" && contains(key, "bitstream");
}

void addFontName(std::string_view fontName) {
    xFontFamily* family = xAddFamily(xXLFDField(fontName, FIELD_FAMILY));
    if (family == nullptr) {
        return;
    }
    const std::string_view size = xXLFDField(fontName, FIELD_POINT_SIZE);
    int32_t tenths = 0;
    const auto parsed = std::from_chars(size.data(), size.data() + size.size(), tenths);
    // A field of "120" is stored as 12 points, while "0", "*" or an empty field marks the family
    // scalable.
    if (parsed.ec != std::errc{} || tenths <= 0) {
        family->scalable = true;
    } else {
        family->sizes.insert(tenths);
    }
    const std::string_view weight = xXLFDField(fontName, FIELD_WEIGHT);
    // The first word found wins: a family listed as demi and then bold keeps "demi".
    if (family->bold == nullptr) {
        family->bold = xBoldWord(weight);
    }
    if (family->regular == nullptr) {
        family->regular = xRegularWord(weight);
    }
    if (family->italic == nullptr) {
        family->italic = xItalicWord(xXLFDField(fontName, FIELD_SLANT));
    }
}

} // namespace

const char* xBoldWord(std::string_view word) {
    return findWord(BOLD_WORDS, word);
}

const char* xRegularWord(std::string_view word) {
    return findWord(REGULAR_WORDS, word);
}

const char* xItalicWord(std::string_view word) {
    return findWord(ITALIC_WORDS, word);
}

// Field 0 is the text before the leading dash, hence empty. In
// "-misc-times-bold-r-normal--12-120-75-75-p-67-iso8859-1" index 2 gives "times", 6 an empty field
// and 8 "120". The result is a view into `name` and must not outlive it.
std::string_view xXLFDField(std::string_view name, int32_t index) {
    size_t start = 0;
    for (int32_t i = 0; i < index; ++i) {
        const size_t dash = name.find('-', start);
        if (dash == std::string_view::npos) {
            return {};
        }
        start = dash + 1;
    }
    const size_t end = name.find('-', start);
    return name.substr(start, end == std::string_view::npos ? name.size() - start : end - start);
}

std::string xFamilyKey(std::string_view name) {
    std::string key(name.substr(0, FAMILY_KEY_MAX));
    for (char& c : key) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return key;
}

namespace {

// True once the server's whole list was read; until then a lookup reads only the names of
// the family it asks for.
bool allFamiliesRead = false;

void readAllFamilies() {
    if (!allFamiliesRead) {
        xScanFontFamilies();
    }
}

// Reads the server's names of the one family `name`: the first window needs one font, and
// listing every font takes the server milliseconds. False, reading nothing, for a name that
// cannot stand as the family field of a pattern.
bool readFamily(std::string_view name) {
    // A dash would shift the later fields, and a star or question mark would match other families
    // too.
    if (name.empty() || name.size() >= FAMILY_KEY_MAX ||
        name.find_first_of("*?-") != std::string_view::npos) {
        return false;
    }
    // The foundry star, the family and twelve more stars make up the fourteen fields of an XLFD
    // name.
    const std::string pattern = "-*-" + std::string(name) + "-*-*-*-*-*-*-*-*-*-*-*-*";
    for (const std::string& fontName : seam<FontNameSource>().listNames(pattern, FONT_LIST_MAX)) {
        addFontName(fontName);
    }
    return true;
}

xFontFamily* exactFamily(const std::string& key) {
    const auto it = _globalFontFamilyList.find(key);
    return it != _globalFontFamilyList.end() ? &it->second : nullptr;
}

} // namespace

void xScanFontFamilies() {
    // Set before the names are seen, so a server that lists none is not asked for the whole list
    // again on each lookup.
    allFamiliesRead = true;
    const std::vector<std::string> names =
        seam<FontNameSource>().listNames(ALL_FONTS, FONT_LIST_MAX);
    if (names.empty()) {
        xAssertFailed(__FILE__, __LINE__, "no fonts found");
        return;
    }
    for (const std::string& name : names) {
        addFontName(name);
    }
}

xFontFamily* xAddFamily(std::string_view name) {
    if (name.empty()) {
        return nullptr;
    }
    // try_emplace leaves a family already present untouched, so the display name comes from the
    // first spelling seen.
    auto [it, added] = _globalFontFamilyList.try_emplace(xFamilyKey(name));
    if (added) {
        it->second.name = displayName(name);
    }
    return &it->second;
}

xFontFamily* xFindFamily(std::string_view name) {
    const std::string key = xFamilyKey(name);
    if (key.empty()) {
        return nullptr;
    }
    // A family in the list holds all its names: they were read for it or with all others.
    if (xFontFamily* family = exactFamily(key)) {
        return family;
    }
    if (!allFamiliesRead) {
        // True even when the server listed nothing, so the map decides whether the family was
        // found.
        if (readFamily(name)) {
            if (xFontFamily* family = exactFamily(key)) {
                return family;
            }
        }
        // The stand-ins below are chosen among all families.
        xScanFontFamilies();
        if (xFontFamily* family = exactFamily(key)) {
            return family;
        }
    }
    // Key order decides between several candidates: with only "clean" and "lucida sans" listed,
    // "helvetica" yields "clean".
    for (auto& [familyKey, family] : _globalFontFamilyList) {
        if (contains(familyKey, key) || contains(key, familyKey) || standsIn(key, familyKey)) {
            return &family;
        }
    }
    return nullptr;
}

xFontFamily* xFamilyAt(int32_t i) {
    readAllFamilies();
    if (i < 0 || static_cast<size_t>(i) >= _globalFontFamilyList.size()) {
        xAssertFailed(__FILE__, __LINE__, "i >= 0 && i < _globalFontFamilyList.size()");
        return nullptr;
    }
    return &std::next(_globalFontFamilyList.begin(), i)->second;
}

std::string xGetFontName(int32_t i) {
    const xFontFamily* family = xFamilyAt(i);
    return family != nullptr ? family->name : std::string();
}

int32_t xFamilyIndex(std::string_view name) {
    readAllFamilies();
    // Looked up as given, without xFamilyKey, so callers must pass a lower-case key.
    const auto it = _globalFontFamilyList.find(std::string(name));
    if (it == _globalFontFamilyList.end()) {
        return -1;
    }
    return static_cast<int32_t>(std::distance(_globalFontFamilyList.begin(), it));
}

void xForgetFontFamilies() noexcept {
    _globalFontFamilyList.clear();
    // Left true, this would make later lookups search the emptied map without asking the server.
    allFamiliesRead = false;
}

} // namespace qv
