#pragma once

// The font families the X server offers, read from its font names when first needed, with
// the weight and slant words each family uses and the point sizes it lists. Listing every
// font takes the server milliseconds, so a lookup by name reads that family's names alone
// and the whole list waits for what needs it.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace qv {

// Display names keep at most this many characters, lookup keys at most KEY_MAX.
constexpr size_t FAMILY_DISPLAY_MAX = 30;
constexpr size_t FAMILY_KEY_MAX = 255;

struct xFontFamily {
    std::string name;              // display name: each word capitalised
    bool scalable = false;         // listed with a point size of 0 or not a number
    const char* italic = nullptr;  // slant word for italic: "o" or "i"; null when none
    const char* bold = nullptr;    // weight word for bold; null when none
    const char* regular = nullptr; // weight word for regular; null when none
    std::set<int32_t> sizes;       // point sizes in tenths of a point
};

// Families by lower-case name, in byte order; dialogs use positions in this order.
extern std::map<std::string, xFontFamily> _globalFontFamilyList;

// Reads the families from the server's font names (at most 2,048).
void xScanFontFamilies();
// Forgets every family; the next lookup reads the server's names again.
void xForgetFontFamilies() noexcept;
// The family of that name, made when new; null for an empty name.
xFontFamily* xAddFamily(std::string_view name);
// The family for a requested name: exact, else the first whose name contains or is
// contained in it, with the stand-ins for Helvetica, Courier and Times. Before the whole list
// is read, the names of the requested family are read first and the whole list only when
// the family is not among them.
[[nodiscard]] xFontFamily* xFindFamily(std::string_view name);
// The i-th family in key order (the whole list is read first); null (logged) when out of
// range.
[[nodiscard]] xFontFamily* xFamilyAt(int32_t i);
// The display name of the i-th family, empty when out of range.
[[nodiscard]] std::string xGetFontName(int32_t i);
// The position of the family whose key is exactly `name` in the whole list, -1 when none.
[[nodiscard]] int32_t xFamilyIndex(std::string_view name);
// Field `index` of an XLFD name (the text after the index-th '-'), empty when missing.
[[nodiscard]] std::string_view xXLFDField(std::string_view name, int32_t index);
// The fields of an XLFD name the font layer reads, by that index.
constexpr int32_t FIELD_FAMILY = 2;
constexpr int32_t FIELD_WEIGHT = 3;
constexpr int32_t FIELD_SLANT = 4;
constexpr int32_t FIELD_POINT_SIZE = 8;
// Lower case, cut to the key length.
[[nodiscard]] std::string xFamilyKey(std::string_view name);

// The weight and slant words families use, in the order they are tried.
[[nodiscard]] const char* xBoldWord(std::string_view word);
[[nodiscard]] const char* xRegularWord(std::string_view word);
[[nodiscard]] const char* xItalicWord(std::string_view word);

} // namespace qv
