#pragma once

// The notebook settings the display reads, installed by SetNotebookFonts: the point sizes
// and font tables of the three size levels and the row display mode.

#include <array>
#include <cstdint>

namespace qv {

struct NotebookSettings;

// One font table index per size level.
using LevelFonts = std::array<int32_t, 3>;

// The record installed last; null before any and after its notebook is gone.
extern const NotebookSettings* _curSettingsRec;
// Point sizes of size levels 0, 1 and 2.
extern std::array<int32_t, 3> _levelSizes;
// Point sizes used before any settings were installed.
constexpr std::array<int32_t, 3> BUILT_IN_LEVEL_SIZES = {14, 10, 9};
// The family of the fonts used before any settings were installed.
constexpr const char* BUILT_IN_FONT_FAMILY = "Times";

// Operators, numbers and names of more than one letter.
extern LevelFonts _textFonts;
// Names of one letter.
extern LevelFonts _varFonts;
// Placeholders and pattern letters.
extern LevelFonts _patternFonts;
// Summation, product and integral signs, arrows, Greek letters.
extern LevelFonts _symbolFonts;
// Rows are framed with an icon notch (show-icons mode 2 or 3) or show icons only where
// graphs are (mode 4 and above).
extern bool _modeFramed;
extern bool _modeIcons;

// The row display mode of a show-icons setting: framed for 2 and 3, icons above 3. Layout,
// page breaks and printing all read the mode through this one rule.
struct DisplayMode {
    bool framed = false;
    bool icons = false;
};
[[nodiscard]] DisplayMode DisplayModeFor(int32_t showIcons);

// Installs the record's fonts and sizes for the display; answers the record.
const NotebookSettings* SetNotebookFonts(const NotebookSettings* settings);
// Called when a record is about to disappear: the display stops reading it.
void ForgetNotebookFonts(const NotebookSettings* settings);
// Before any settings were installed: the built-in sizes and fonts, once.
void InstallBuiltInFonts();

} // namespace qv
