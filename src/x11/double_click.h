#pragma once

// Double clicks: a press pairs with the one before it when both went to the same widget,
// less than DOUBLE_CLICK_MS apart and at most DOUBLE_CLICK_SLOP pixels apart in x and in y.
// A press that completes a double click is not remembered, so a third quick press starts
// afresh.

#include <cstdint>

// Xt's and Xlib's own names, declared here so that neither reaches other headers.
struct _WidgetRec; // NOLINT(bugprone-reserved-identifier)
union _XEvent;     // NOLINT(bugprone-reserved-identifier)

namespace qv {

constexpr uint32_t DOUBLE_CLICK_MS = 250;
constexpr int32_t DOUBLE_CLICK_SLOP = 3;

// The button press `event` on `widget`; false when either is null.
[[nodiscard]] bool xIsDoubleClick(_WidgetRec* widget, const _XEvent* event);
// The same decision for a press on `window` (any identity; null gives false) at server time
// `time` (milliseconds, wrapping at 2^32) and position (x, y).
[[nodiscard]] bool xIsDoubleClickAt(const void* window, uint32_t time, int32_t x, int32_t y);

} // namespace qv
