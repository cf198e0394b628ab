#pragma once

// The interface language: the languages listed in langs/listing and the link curlang.uid,
// which points at the interface file of the chosen language. A new choice takes effect at the
// next start, since the interface file is read only then.

#include <cstdint>
#include <string>
#include <vector>

#include "x11/forward.h"

namespace qv {

constexpr int32_t MAX_LANGUAGES = 64;
constexpr size_t MAX_LANGUAGE_CODE = 7;
constexpr size_t MAX_LANGUAGE_TEXT = 127;

struct LanguageEntry {
    std::string code;
    std::string file;
    // The display name followed by " (code)".
    std::string text;
};

struct LanguageList {
    std::vector<LanguageEntry> entries;
    // The row of the current language; -1 when none has been found.
    int32_t selected = -1;
};

// Makes list item `listRid` of the language dialog a list box with one row per language of
// xLanguageList(), its selected row selected, rows of the standard height drawn by
// xDrawLanguageRow. The dialog owns the list box.
oListBox* xLanguageListBox(int32_t listRid);
// The row's language name a quarter of a row from the left, its baseline at three quarters;
// rows past the list draw nothing.
void xDrawLanguageRow(oListBox* list, int32_t row);

// The list the language dialog shows, kept between runs.
[[nodiscard]] LanguageList& xLanguageList();

// Reads langs/listing of the program folder into the list and selects the current language.
// An unreadable listing keeps the list as it was; a current code that matches no line keeps
// the selection as it was.
void xRefreshLanguageList();

// The code of the language curlang.uid points at ("langs/<code>.uid"); "" when the link
// cannot be read or has another form.
[[nodiscard]] std::string xCurrentLanguageCode();

// Points curlang.uid at langs/<code>.uid. The new link is made under a temporary name and
// renamed over the old one, so a failure leaves the old link in place; returns false then,
// and also when langs/<code>.uid cannot be read (the link is left as it was).
[[nodiscard]] bool xSetLanguageLink(const std::string& code);

// The language command: shows the list, and when the user confirms a language, points the
// link at it; a link that cannot be changed is reported in an alert.
void xChangeLanguage();

} // namespace qv
