/*
 * Creates the font cursors once and hands them out by kind; before xInitCursors has run with an
 * open display, the getters answer 0.
 */
#include "x11/cursor.h"

#include <array>

#include <X11/Xlib.h>
#include <X11/cursorfont.h>

#include "x11/graphics.h"

namespace qv {
namespace {

struct Cursors {
    Cursor normal = 0;
    Cursor contextHelp = 0;
    // Kinds 5 to 8; 7 and 8 look alike but are separate cursors.
    std::array<Cursor, 4> kinds{};
};

Cursors cursors;

} // namespace

void xInitCursors() {
    Display* display = xgGraph.xoDisplay;
    // A non-zero normal cursor marks the set as made, so repeated calls create nothing.
    if (display == nullptr || cursors.normal != 0) {
        return;
    }
    cursors.normal = XCreateFontCursor(display, XC_top_left_arrow);
    cursors.contextHelp = XCreateFontCursor(display, XC_question_arrow);
    // The order must follow the kind constants, since xCursorForKind subtracts CURSOR_KIND_HAND:
    // kind 6 takes index 1, XC_fleur.
    cursors.kinds = {XCreateFontCursor(display, XC_hand2), XCreateFontCursor(display, XC_fleur),
                     XCreateFontCursor(display, XC_pencil), XCreateFontCursor(display, XC_pencil)};
}

unsigned long xNormalCursor() {
    return cursors.normal;
}

unsigned long xContextHelpCursor() {
    return cursors.contextHelp;
}

unsigned long xCursorForKind(int32_t kind) {
    if (kind < CURSOR_KIND_HAND || kind > CURSOR_KIND_PENCIL_2) {
        return cursors.normal;
    }
    return cursors.kinds[static_cast<size_t>(kind - CURSOR_KIND_HAND)];
}

} // namespace qv
