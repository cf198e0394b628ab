/*
 * Fills and draws a list box with one row per font family, where a row number is a position in
 * _globalFontFamilyList.
 */
#include "x11/font_list_box.h"

#include "base/assert_log.h"
#include "framework/font_metrics.h"
#include "x11/font_family.h"
#include "x11/font_table.h"
#include "x11/graphics.h"
#include "x11/list_box.h"

namespace qv {

oListBox* xGetFontListBox(int32_t rid, std::string_view family) {
    // Comes before the count because xFamilyIndex reads the whole family list; counted earlier,
    // the list could hold only the families looked up so far.
    const int32_t selected = xFamilyIndex(xFamilyKey(family));
    const auto count = static_cast<int32_t>(_globalFontFamilyList.size());
    const FontLineMetrics metrics = oFontMetrics(xStdFontIndex('d'), _screenResolution);
    return xGetListBox(rid, count, selected, metrics.lineHeight + FONT_ROW_PADDING,
                       &xDrawFontListRow);
}

void xDrawFontListRow(oListBox* list, int32_t row) {
    if (list == nullptr) {
        QV_CHECK(false, "port");
        return;
    }
    // Checked here first, as xFamilyAt would log an out-of-range row.
    const xFontFamily* family = row >= 0 && static_cast<size_t>(row) < _globalFontFamilyList.size()
                                    ? xFamilyAt(row)
                                    : nullptr;
    if (family == nullptr) {
        return;
    }
    const int32_t font = xStdFontIndex('d');
    const FontLineMetrics metrics = oFontMetrics(font, _screenResolution);
    list->drawString(family->name, font, FONT_ROW_INSET, metrics.ascent + FONT_ROW_INSET);
}

} // namespace qv
