/*
 * Creates the white canvas widget with its colours settled beforehand where possible.
 * xCreateCanvas sets the background first, then adds the derived colours only when
 * xWhiteCanvasColours reports success. On any other visual the toolkit receives the background
 * alone.
 */
#include "x11/canvas_widget.h"

#include <array>

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <Xm/DrawingA.h>
#include <Xm/Xm.h>

#include "x11/colour_manager.h"

namespace qv {

namespace {

constexpr int32_t COMPONENT_SHIFT = 8;
constexpr unsigned short FULL = 0xFFFF;

unsigned long directPixel(const XColor& colour) {
    // X colour components have 16 bits, so the shift keeps the high byte: 0xFFFF becomes 255.
    return xPixelForRGB(colour.red >> COMPONENT_SHIFT, colour.green >> COMPONENT_SHIFT,
                        colour.blue >> COMPONENT_SHIFT);
}

} // namespace

bool xWhiteCanvasColours(unsigned long& foreground, unsigned long& topShadow,
                         unsigned long& bottomShadow) {
    if (xColourMode() != ColourMode::DIRECT) {
        return false;
    }
    XColor white{};
    white.red = FULL;
    white.green = FULL;
    white.blue = FULL;
    XColor text{};
    XColor select{};
    XColor top{};
    XColor bottom{};
    // This calls the calculation procedure currently installed in Motif, which fills in RGB values
    // and allocates no pixels. The select colour is a required output but goes unused here.
    XmGetColorCalculation()(&white, &text, &select, &top, &bottom);
    foreground = directPixel(text);
    topShadow = directPixel(top);
    bottomShadow = directPixel(bottom);
    return true;
}

Widget xCreateCanvas(Widget parent) {
    std::array<Arg, 5> args{};
    Cardinal count = 0;
    XtSetArg(args[count], XmNbackground, xWhitePixel());
    ++count;
    unsigned long foreground = 0;
    unsigned long topShadow = 0;
    unsigned long bottomShadow = 0;
    if (xWhiteCanvasColours(foreground, topShadow, bottomShadow)) {
        XtSetArg(args[count], XmNforeground, foreground);
        ++count;
        XtSetArg(args[count], XmNhighlightColor, foreground);
        ++count;
        XtSetArg(args[count], XmNtopShadowColor, topShadow);
        ++count;
        XtSetArg(args[count], XmNbottomShadowColor, bottomShadow);
        ++count;
    }
    // Only the first count entries are read, one or all five.
    return XtCreateManagedWidget("canvas", xmDrawingAreaWidgetClass, parent, args.data(), count);
}

} // namespace qv
