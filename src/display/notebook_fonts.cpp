#include "display/notebook_fonts.h"

#include <string_view>

#include "editor/text_style.h"
#include "notebook/settings.h"
#include "notebook/settings_fonts.h"
#include "x11/font_table.h"

namespace qv {
namespace {

bool builtInInstalled = false;

// The stored text style that follows the notebook's font family, keyed by its letter.
constexpr size_t STYLE_NOTEBOOK_FAMILY = 11;
constexpr char DEFAULT_FAMILY_LETTER = 'F';

// Text in the notebook (comments, labels) starts from the notebook's font and main size.
void CopyFontToStoredStyles(const NotebookSettings& settings) {
    const std::string_view family(settings.fontName.data());
    _storedStyles[STYLE_PLAIN].setName(family);
    _storedStyles[STYLE_PLAIN].size = settings.mainSize;
    TextStyle& familyStyle = _storedStyles[STYLE_NOTEBOOK_FAMILY];
    familyStyle.setName(family);
    const char first = family.empty() ? '\0' : family.front();
    familyStyle.keyLetter = first >= 'A' && first <= 'Z' ? first : DEFAULT_FAMILY_LETTER;
}

LevelFonts BuiltInFonts(const char* family, uint8_t style) {
    LevelFonts fonts{};
    for (size_t level = 0; level < fonts.size(); ++level) {
        fonts[level] = xFontIndexFor(family, BUILT_IN_LEVEL_SIZES[level], style);
    }
    return fonts;
}

} // namespace

const NotebookSettings* _curSettingsRec = nullptr;
// The sizes are copied, not pointed to, so they stay valid when a notebook closes.
std::array<int32_t, 3> _levelSizes = BUILT_IN_LEVEL_SIZES;
LevelFonts _textFonts{};
LevelFonts _varFonts{};
LevelFonts _patternFonts{};
LevelFonts _symbolFonts{};
bool _modeFramed = false;
bool _modeIcons = false;

DisplayMode DisplayModeFor(int32_t showIcons) {
    return DisplayMode{showIcons == SHOW_ICONS_SOMETIMES || showIcons == SHOW_ICONS_ALWAYS,
                       showIcons > SHOW_ICONS_ALWAYS};
}

const NotebookSettings* SetNotebookFonts(const NotebookSettings* settings) {
    if (settings != nullptr) {
        _curSettingsRec = settings;
        _levelSizes = {settings->mainSize, settings->smallSize, settings->tinySize};
        _textFonts = settings->plainFonts;
        _varFonts = settings->variableFonts;
        _patternFonts = settings->boldFonts;
        _symbolFonts = settings->symbolFonts;
        _modeFramed =
            settings->showIcons == SHOW_ICONS_SOMETIMES || settings->showIcons == SHOW_ICONS_ALWAYS;
        _modeIcons = settings->showIcons > SHOW_ICONS_ALWAYS;
        CopyFontToStoredStyles(*settings);
        builtInInstalled = true;
    }
    return settings;
}

void ForgetNotebookFonts(const NotebookSettings* settings) {
    if (_curSettingsRec == settings) {
        _curSettingsRec = nullptr;
        _levelSizes = BUILT_IN_LEVEL_SIZES;
        // The record's font tables must not outlive it: the built-in ones come back at the
        // next layout.
        builtInInstalled = false;
    }
}

void InstallBuiltInFonts() {
    if (builtInInstalled || _curSettingsRec != nullptr) {
        return;
    }
    builtInInstalled = true;
    _levelSizes = BUILT_IN_LEVEL_SIZES;
    // Only the pattern fonts have a prescribed built-in family; the others take the same
    // family so that nothing is measured with the table's first entry.
    _patternFonts = BuiltInFonts(BUILT_IN_FONT_FAMILY, 0);
    _textFonts = _patternFonts;
    _varFonts = BuiltInFonts(BUILT_IN_FONT_FAMILY, FONT_ITALIC);
    _symbolFonts = BuiltInFonts(SYMBOL_FONT_NAME, 0);
}

} // namespace qv
