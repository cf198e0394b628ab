#pragma once

// The notebook settings the display reads, installed by SetNotebookFonts.

#include <array>
#include <cstdint>

namespace qv {

struct NotebookSettings;

// The record installed last; null before any and after its notebook is gone.
extern const NotebookSettings* _curSettingsRec;
// Point sizes of size levels 0, 1 and 2.
extern std::array<int32_t, 3> _levelSizes;
// Point sizes used before any settings were installed.
constexpr std::array<int32_t, 3> BUILT_IN_LEVEL_SIZES = {14, 10, 9};

// Installs the record's fonts and sizes for the display; answers the record.
const NotebookSettings* SetNotebookFonts(const NotebookSettings* settings);
// Called when a record is about to disappear: the display stops reading it.
void ForgetNotebookFonts(const NotebookSettings* settings);

} // namespace qv
