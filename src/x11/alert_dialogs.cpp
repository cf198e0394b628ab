/*
 * Keeps the text and picture id of the current alert in file-wide state shared by the fill steps
 * and the drawing handlers. The text is stored before the dialog runs, a fill step then puts it
 * into the label and notes the picture, and each later ItemDraw message draws the error parameter
 * into that picture.
 */
#include "x11/alert_dialogs.h"

#include <string>

#include "base/error_stack.h"
#include "gen/rids.h"
#include "x11/dialog.h"
#include "x11/dialog_item.h"
#include "x11/font_table.h"

namespace qv {
namespace {

std::string alertText;
// The picture of the alert that runs now.
int32_t currentAlertPicture = 0;

void fill(int32_t picture, int32_t message) {
    currentAlertPicture = picture;
    (void)xSetItemText(message, alertText.c_str());
}

} // namespace

void xSetAlertText(const char* text) {
    alertText = text != nullptr ? text : "";
    if (alertText.size() > static_cast<size_t>(ALERT_TEXT_MAX)) {
        alertText.resize(ALERT_TEXT_MAX);
    }
}

void ErrorAlertFill() {
    fill(rid_xErrorGraphic, rid_xErrorMessage);
}

void InfoAlertFill() {
    fill(rid_xInfoGraphic, rid_xInfoMessage);
}

void xAlertGraphicCB() {
    const char* parameter = xGetErrorParam();
    // The picture id is 0 until the first fill step, so a draw before then does nothing.
    if (parameter == nullptr || currentAlertPicture == 0) {
        return;
    }
    oDlgWidget* port = xGetDlgWidget(currentAlertPicture);
    if (port == nullptr) {
        return;
    }
    const int32_t font = xStdFontIndex('d');
    oZone metrics;
    const int32_t ascent = port->measureString(parameter, font, metrics);
    const int32_t textWidth = metrics.right - metrics.left;
    const int32_t textHeight = metrics.bottom - metrics.top;
    const oZone& area = port->bounds;
    // With left 10, width 100 and text width 40, x is 10 + 30 = 40. The ascent moves y from the
    // text's top to its baseline.
    const int32_t x = area.left + (area.width() - textWidth) / 2;
    const int32_t y = area.top + (area.height() - textHeight) / 2 + ascent;
    port->drawString(parameter, font, x, y);
}

void xErrorGraphicHandler(int32_t message) {
    if (message == ItemDraw) {
        xAlertGraphicCB();
    }
}

void xInfoGraphicHandler(int32_t message) {
    if (message == ItemDraw) {
        xAlertGraphicCB();
    }
}

} // namespace qv
