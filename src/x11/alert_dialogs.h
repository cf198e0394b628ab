#pragma once

// The error and information alerts' side of the X layer: the alert text, the fill steps the
// alert runners call, and the drawing of the error parameter in the alert's picture.

#include <cstdint>

namespace qv {

// The alert text keeps at most this many characters.
constexpr int32_t ALERT_TEXT_MAX = 255;

// Keeps the text the next alert shows.
void xSetAlertText(const char* text);
// Fill steps: make the alert's picture the current alert port and put the text into the
// message label.
void ErrorAlertFill();
void InfoAlertFill();
// Draws the armed error parameter centred in the current alert's picture.
void xAlertGraphicCB();
// Item handlers of the two alert pictures.
void xErrorGraphicHandler(int32_t message);
void xInfoGraphicHandler(int32_t message);

} // namespace qv
