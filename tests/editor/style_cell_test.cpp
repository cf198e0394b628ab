// The line the palette's style cell shows for a style: short font name, size and the faces
// that are on.

#include "editor/style_cell.h"

#include <string>

#include <gtest/gtest.h>

#include "editor/text_style.h"

namespace qv::test {
namespace {

TextStyle Style(const char* name, int32_t size, bool bold, bool italic) {
    TextStyle s = tsUnchangedStyle();
    s.fields.fill(FIELD_OFF);
    s.flags = 0;
    s.setName(name);
    s.size = size;
    s.fields[FIELD_BOLD] = bold ? FIELD_ON : FIELD_OFF;
    s.setItalicMode(italic ? ITALIC_ON : ITALIC_UPRIGHT);
    return s;
}

TEST(StyleCell, NamesFontSizeAndFacesOn) {
    struct Case {
        TextStyle style;
        std::string shown;
    };
    const Case cases[] = {
        {Style("Times", 12, true, false), "Times 12 B"},
        {Style("Helvetica", 9, true, true), "Helvetica 9 BI"},
        {Style("Courier", 10, false, false), "Courier 10 "},
        // Steps up and down the size ladder are signed; a mixed size shows nothing.
        {Style("Times", SIZE_UNCHANGED + 2, false, true), "Times +2 I"},
        {Style("Times", SIZE_UNCHANGED - 3, false, false), "Times -3 "},
        {Style("Times", SIZE_MIXED, true, false), "Times  B"},
        // Long names are shortened as the cell's width asks; a mixed name is empty.
        {Style("NewCenturySchlbk-Roman", 14, false, false), "NewCen..-Roman 14 "},
        {Style(FONT_MIXED, 12, false, false), " 12 "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tsStyleCellText(c.style), c.shown) << c.shown;
    }
}

} // namespace
} // namespace qv::test
