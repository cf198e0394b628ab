/*
 * Installs one settings record twice with different values, reading the shared display globals
 * after each SetNotebookFonts call to show that the second install replaces the first.
 */
#include "display/notebook_fonts.h"

#include <gtest/gtest.h>

#include "display/layout_fixture.h"
#include "editor/text_style.h"
#include "notebook/settings.h"

namespace qv {
namespace {

using test::LayoutTest;

TEST_F(LayoutTest, InstallingSettingsSetsFontsModesAndStoredStyles) {
    SetSettingsText(settings.fontName, "Times");
    settings.showIcons = SHOW_ICONS_SOMETIMES;
    SetNotebookFonts(&settings);
    EXPECT_EQ(_textFonts, test::TEXT_FONTS);
    EXPECT_EQ(_patternFonts, test::PATTERN_FONTS);
    EXPECT_TRUE(_modeFramed);
    EXPECT_FALSE(_modeIcons);
    EXPECT_EQ(_storedStyles[STYLE_PLAIN].name(), "Times");
    EXPECT_EQ(_storedStyles[STYLE_PLAIN].size, 14);
    EXPECT_EQ(_storedStyles[11].keyLetter, 'T');

    SetSettingsText(settings.fontName, "lucida");
    settings.showIcons = SHOW_ICONS_GRAPHS_ONLY;
    SetNotebookFonts(&settings);
    // The key letter of style 11 depends on the font name: 'T' after Times, 'F' after lucida.
    EXPECT_EQ(_storedStyles[11].keyLetter, 'F');
    EXPECT_FALSE(_modeFramed);
    EXPECT_TRUE(_modeIcons);
    // The stored styles are global and outlast this test, so lucida must not carry over.
    tsResetStoredStyles();
}

} // namespace
} // namespace qv
