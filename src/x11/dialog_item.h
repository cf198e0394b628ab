#pragma once

// Dialog user items drawn by the program: a graph port over the item's widget, made on first
// use and kept in the widget's user data. The item's handler (from its resource record) gets
// ItemDraw after the area was erased on each expose series, and ItemHit on a button press.

#include <cstdint>

#include "x11/pane.h"

struct _WidgetRec; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv {

// Messages of item handlers.
// NOLINTBEGIN(readability-identifier-naming): the item messages keep their established names
constexpr int32_t ItemDraw = 1;
constexpr int32_t ItemHit = 2;
// NOLINTEND(readability-identifier-naming)

class oDlgWidget : public oWidget {
public:
    oDlgWidget() = default;
    ~oDlgWidget() override;
    oDlgWidget(const oDlgWidget&) = delete;
    oDlgWidget& operator=(const oDlgWidget&) = delete;
    oDlgWidget(oDlgWidget&&) = delete;
    oDlgWidget& operator=(oDlgWidget&&) = delete;

    // The pointer over the item's drawing area, in its pixels; outputs untouched when the
    // query fails or either is null.
    virtual void getPointer(int32_t* x, int32_t* y);

    int32_t itemRid = 0;
};

// The widget of dialog item `rid`, and in `kept` the program object its user data holds (null
// when none); null (logged) when the item has no widget.
[[nodiscard]] _WidgetRec* xDialogItemWidget(int32_t rid, oWidget*& kept);
// The port of the user item `rid`; null (logged) when the item has no widget.
[[nodiscard]] oDlgWidget* xGetDlgWidget(int32_t rid);
// Calls the handler of item `rid` with `message`, when it has one.
void xCallItemHandler(int32_t rid, int32_t message);
// The item whose handler runs now, so one handler can serve several items; 0 outside.
[[nodiscard]] int32_t xHandledItemRid();
// Makes the item keep its size with the program's widgets inside it.
void xKeepItemGeometry(_WidgetRec* item);
// Makes a drawing area filling `item` (any widget class), managed.
[[nodiscard]] _WidgetRec* xFillingDrawArea(_WidgetRec* item, const char* name, int32_t left,
                                           int32_t top, int32_t width, int32_t height);

} // namespace qv
