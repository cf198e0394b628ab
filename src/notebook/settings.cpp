/*
 * Fills a notebook's settings record with its starting values and turns the font name and sizes in
 * it into font table indexes. setDefaults runs one helper per group of fields, then measureFonts,
 * which reads what the font helper wrote and so has to come last. measureFonts also runs alone
 * when settings are applied later, so it relies on nothing but the record's own fields.
 */
#include "notebook/settings.h"

#include "base/string_resources.h"
#include "notebook/settings_fonts.h"

namespace qv {

namespace {

// The expression font follows the standard text font, at sizes derived from its size.
void SetFontDefaults(NotebookSettings& s) {
    const StandardFont standard = StandardTextFont();
    SetSettingsText(s.fontName, standard.name.c_str());
    // With a 12 point text font this gives main (36 - 7) / 2 = 14, small 12 and tiny 24 / 3 + 2 =
    // 10, each division rounding down.
    const ExprSizes sizes = StandardExprSizes(standard.size);
    s.mainSize = sizes.main;
    s.smallSize = sizes.small;
    s.tinySize = sizes.tiny;
    s.useItalics = 0;
    // An empty text still clears the whole field, so nothing of an earlier name stays behind in
    // the record.
    SetSettingsText(s.secondFontName, "");
    s.secondFontSize = 0;
}

void SetEditingDefaults(NotebookSettings& s) {
    s.showIcons = SHOW_ICONS_ALWAYS;
    s.paletteKind = 1;
    s.autoSimplify = 1;
    // ApplyNotebookSettings copies this one option into two globals, _autoCasing and
    // _arbitraryConstants.
    s.autoCasing = 1;
    s.fortranish = 1;
    s.commentWidth = DEFAULT_COMMENT_WIDTH;
    // Must stay within the 1..19 that SetDisplayPrecision accepts.
    s.displayDigits = DEFAULT_DISPLAY_DIGITS;
    s.autoCollapse = 0;
    s.subscriptCounter = DEFAULT_SUBSCRIPT_COUNTER;
    s.showRulers = 0;
    s.displayVariant = 0;
    s.autoSave = 0;
    s.guessWorkingStatements = 1;
    s.immediateRecalc = 1;
    s.enterKeyFlags = 0;
    s.useSymbolFont = 0;
}

void SetComputingDefaults(NotebookSettings& s) {
    s.numIntLevels = DEFAULT_NUM_INT_LEVELS;
    s.numIntOption = 1;
    s.numIntEpsilon = DEFAULT_NUM_INT_EPSILON;
    s.numIntEpsilon2 = DEFAULT_NUM_INT_EPSILON2;
    s.numIntEpsilonN = DEFAULT_NUM_INT_EPSILONN;
    s.showSteps = 1;
    s.autoReCompute = 1;
}

void SetKeyDefaults(NotebookSettings& s) {
    s.returnKeyCommand = DEFAULT_RETURN_KEY_COMMAND;
    s.enterKeyCommand = DEFAULT_ENTER_KEY_COMMAND;
    s.shiftReturnKeyCommand = DEFAULT_SHIFT_RETURN_KEY_COMMAND;
    s.shiftEnterKeyCommand = DEFAULT_SHIFT_ENTER_KEY_COMMAND;
}

void SetGraphDefaults(NotebookSettings& s) {
    s.pictureOnce = 0;
    s.graphRedrawOff = 0;
    // An animation frame shows its border, its number and the animated variable's value.
    s.optionByteC = 1;
    s.optionByteD = 1;
    s.optionByteE = 1;
    s.graphElementColour = DEFAULT_GRAPH_ELEMENT_COLOUR;
    s.graphSymbols = 0;
    s.blankSlots = 0;
}

void SetCopyAndPrintDefaults(NotebookSettings& s) {
    // A legend longer than 99 characters is cut, and a null one leaves the field empty.
    SetSettingsText(s.pageLegend, xGetResString(PageNumberLegendString));
    s.textCopyOptions = 0;
    s.copyDisplayedDigits = 1;
    s.psOptionA = 0;
    s.psOptionB = 0;
    s.printOption = 0;
    s.showPageBreaks = 0;
}

// Fields that are only kept and written back to files.
void SetStoredOnlyDefaults(NotebookSettings& s) {
    s.optionByteA = 1;
    s.optionByteB = 1;
    SetSettingsText(s.formatText1, DEFAULT_REAL_STEM);
    SetSettingsText(s.formatText2, DEFAULT_INT_STEM);
    SetSettingsText(s.formatText3, DEFAULT_OTHER_STEM);
    s.optionWordA = UNSET_OPTION_WORD;
    s.optionWordB = UNSET_OPTION_WORD;
    s.optionWordC = UNSET_OPTION_WORD;
    s.optionWordD = UNSET_OPTION_WORD;
    s.optionWordE = UNSET_OPTION_WORD;
    s.optionWordF = UNSET_OPTION_WORD;
    s.optionByteF = DEFAULT_OPTION_BYTE_F;
    s.optionByteG = 0;
    s.optionByteH = 0;
}

} // namespace

void NotebookSettings::setDefaults() {
    // Takes no record: it resets text styles kept outside this one.
    ResetStoredTextStyles();
    SetFontDefaults(*this);
    SetEditingDefaults(*this);
    SetComputingDefaults(*this);
    SetKeyDefaults(*this);
    SetGraphDefaults(*this);
    SetCopyAndPrintDefaults(*this);
    SetStoredOnlyDefaults(*this);
    measureFonts(/*checkScript=*/true);
}

void NotebookSettings::measureFonts(bool checkScript) {
    if (checkScript) {
        KeepFontOfInterfaceScript(fontName);
    }
    // The order fixes the index in each table: 0 main, 1 small, 2 tiny.
    const std::array<int32_t, 3> sizes = {mainSize, smallSize, tinySize};
    plainFonts = FontIndexesForSizes(fontName.data(), sizes, FontFace::PLAIN);
    // useItalics slants the variable and bold tables only; plain and symbol fonts stay upright.
    variableFonts = FontIndexesForSizes(fontName.data(), sizes,
                                        useItalics ? FontFace::ITALIC : FontFace::PLAIN);
    boldFonts = FontIndexesForSizes(fontName.data(), sizes,
                                    useItalics ? FontFace::BOLD_ITALIC : FontFace::BOLD);
    symbolFonts = FontIndexesForSizes(SYMBOL_FONT_NAME, sizes, FontFace::PLAIN);
    plainFonts = FontIndexesForSizes(fontName.data(), sizes, FontFace::PLAIN_IN_LANGUAGE);
    // Looks at the main size only, and needs plainFonts filled first.
    digitsDescend = DigitsDescendBelowBaseline(plainFonts[0]) ? 1 : 0;
}

} // namespace qv
