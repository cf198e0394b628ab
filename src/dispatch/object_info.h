#pragma once

// The Get Info command: describes each selected object in a dialog (its kind, class,
// subexpressions, properties or dimensions, and a picture of it), and from there a second
// page with what the notebook knows about a variable or built-in symbol, or the rows a
// conclusion or graph depends on. This file computes what the dialogs show; the dialogs are
// run by their runners.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "math/forward.h"

namespace qv {

// Entries of the variable page: the variable itself, then what its items show in order
// (declaration, definition, range minimum, range maximum, increment, order).
constexpr int32_t INFO_VAR_ENTRIES = 7;
// Rows of the dependency page.
constexpr int32_t INFO_CONTIG_ENTRIES = 7;

// What the information dialogs show; valid while one of them is open.
struct InfoState {
    // The object described (a parenthesis looked through).
    MathObj object = nullptr;
    // More is dimmed: the object is neither a variable nor has rows it depends on.
    bool moreDisabled = true;
    // String resource naming the object's kind; 0 for none.
    int32_t typeString = 0;
    // Rows of a theory; -1 for other objects.
    int32_t propertyCount = -1;
    int32_t subexpressionCount = 0;
    int32_t matrixRows = 0;
    int32_t matrixColumns = 0;
    // The class menu entry naming the class; 0 for none.
    int32_t classItem = 0;
    // Absent entries are null.
    std::array<MathObj, INFO_VAR_ENTRIES> varPage{};
    int32_t contigCount = 0;
    std::array<MathObj, INFO_CONTIG_ENTRIES> contigPage{};
};

extern InfoState _infoState;

// Results of the information dialogs.
constexpr int32_t INFO_OK = 1;
constexpr int32_t INFO_MORE = 2;

// Fills _infoState for `obj` (the page lists stay empty until a page is filled).
void FillInfoState(MathObj obj);

// The texts of the four labels of the first dialog, formatted from the labels' own texts.
struct InfoFormats {
    std::string thisIsA;
    std::string classText;
    std::string subexpressions;
    std::string properties;
};
struct InfoTexts {
    std::string thisIsA;
    std::string classText;
    std::string subexpressions;
    std::string properties;
    bool moreEnabled = false;
};
[[nodiscard]] InfoTexts FormatInfoTexts(const InfoState& state, const InfoFormats& formats);

// Replaces each printf conversion of `format` with the next argument, an integer or a text,
// whatever the conversion letter says; "%%" is a percent sign. Missing arguments are empty.
// At most 255 characters come back. Formats come from the interface file, so a conversion
// never reads past the arguments given.
struct FormatArg {
    bool isText = false;
    long number = 0;
    std::string_view text;
};
[[nodiscard]] std::string FormatItemText(std::string_view format,
                                         std::initializer_list<FormatArg> args);

// The first dialog's labels and More button, filled by its runner while it is open.
void FillGetInfoDialog();
// The page lists, filled before a page's dialog runs.
void FillMoreVarInfo();
void FillMorePdefInfo();
void FillMoreContigInfo();

void ObjectInfoCommand();

} // namespace qv
