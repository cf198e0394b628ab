#include "notebook/settings.h"

#include "notebook/settings_fonts.h"
#include "x11/resources_strings.h"

namespace qv {

void NotebookSettings::setDefaults() {
    ResetStoredTextStyles();
    const StandardFont standard = StandardTextFont();
    SetSettingsText(fontName, standard.name.c_str());
    const ExprSizes sizes = StandardExprSizes(standard.size);
    mainSize = sizes.main;
    smallSize = sizes.small;
    tinySize = sizes.tiny;
    useItalics = 0;
    showIcons = SHOW_ICONS_ALWAYS;
    paletteKind = 1;
    optionByteA = 1;
    autoSimplify = 1;
    autoCasing = 1;
    optionByteB = 1;
    fortranish = 1;
    SetSettingsText(secondFontName, "");
    secondFontSize = 0;
    commentWidth = DEFAULT_COMMENT_WIDTH;
    displayDigits = DEFAULT_DISPLAY_DIGITS;
    autoCollapse = 0;
    SetSettingsText(formatText1, "c");
    SetSettingsText(formatText2, "n");
    subscriptCounter = DEFAULT_SUBSCRIPT_COUNTER;
    pictureOnce = 0;
    graphRedrawOff = 0;
    SetSettingsText(formatText3, "k");
    SetSettingsText(pageLegend, xGetResString(PageNumberLegendString));
    numIntLevels = DEFAULT_NUM_INT_LEVELS;
    numIntOption = 1;
    numIntEpsilon = DEFAULT_NUM_INT_EPSILON;
    numIntEpsilon2 = DEFAULT_NUM_INT_EPSILON2;
    numIntEpsilonN = DEFAULT_NUM_INT_EPSILONN;
    showSteps = 1;
    autoReCompute = 1;
    returnKeyCommand = DEFAULT_RETURN_KEY_COMMAND;
    enterKeyCommand = DEFAULT_ENTER_KEY_COMMAND;
    shiftReturnKeyCommand = DEFAULT_SHIFT_RETURN_KEY_COMMAND;
    shiftEnterKeyCommand = DEFAULT_SHIFT_ENTER_KEY_COMMAND;
    optionByteC = 1;
    optionByteD = 1;
    optionByteE = 1;
    showRulers = 0;
    displayVariant = 0;
    graphElementColour = DEFAULT_GRAPH_ELEMENT_COLOUR;
    optionWordA = UNSET_OPTION_WORD;
    autoSave = 0;
    graphSymbols = 0;
    blankSlots = 0;
    optionWordB = UNSET_OPTION_WORD;
    optionWordC = UNSET_OPTION_WORD;
    optionWordD = UNSET_OPTION_WORD;
    optionWordE = UNSET_OPTION_WORD;
    optionWordF = UNSET_OPTION_WORD;
    guessWorkingStatements = 1;
    immediateRecalc = 1;
    textCopyOptions = 0;
    enterKeyFlags = 0;
    optionByteF = DEFAULT_OPTION_BYTE_F;
    copyDisplayedDigits = 1;
    useSymbolFont = 0;
    psOptionA = 0;
    psOptionB = 0;
    optionByteG = 0;
    optionByteH = 0;
    printOption = 0;
    showPageBreaks = 0;
    measureFonts(/*checkScript=*/true);
}

void NotebookSettings::measureFonts(bool checkScript) {
    if (checkScript) {
        KeepFontOfInterfaceScript(fontName);
    }
    const std::array<int32_t, 3> sizes = {mainSize, smallSize, tinySize};
    plainFonts = FontIndexesForSizes(fontName.data(), sizes, FontFace::PLAIN);
    variableFonts = FontIndexesForSizes(fontName.data(), sizes,
                                        useItalics ? FontFace::ITALIC : FontFace::PLAIN);
    boldFonts = FontIndexesForSizes(fontName.data(), sizes,
                                    useItalics ? FontFace::BOLD_ITALIC : FontFace::BOLD);
    symbolFonts = FontIndexesForSizes(SYMBOL_FONT_NAME, sizes, FontFace::PLAIN);
    plainFonts = FontIndexesForSizes(fontName.data(), sizes, FontFace::PLAIN_IN_LANGUAGE);
    digitsDescend = DigitsDescendBelowBaseline(plainFonts[0]) ? 1 : 0;
}

} // namespace qv
