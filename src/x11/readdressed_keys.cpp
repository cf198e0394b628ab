/*
 * Keys sent on to another window are kept track of here, so each can be turned back if that window
 * goes before the key is read. The sender saves the typed address with xKeyAddress, readdresses
 * the key, and only then notes it, because the note records the window the key now carries. At
 * dispatch the key is looked up in the shared list, its note is used up, and the old address is
 * restored if the window is going.
 */
#include "x11/readdressed_keys.h"

#include <cstddef>
#include <deque>

#include <X11/IntrinsicP.h>

namespace qv {
namespace {

struct ReaddressedKey {
    int type = 0;
    unsigned keycode = 0;
    Time time = 0;
    unsigned long serial = 0;
    Window window = 0;
    KeyAddress back;
};

// A key taken off the queue by another reader (an Escape stopping a long command) is never
// dispatched; its note is forgotten once this many newer ones came.
constexpr std::size_t READDRESSED_KEPT = 512;

std::deque<ReaddressedKey>& readdressedKeys() {
    static std::deque<ReaddressedKey> keys;
    return keys;
}

// The type is compared too, so a key's press and its release need a note each.
bool NoteMatches(const ReaddressedKey& note, const XKeyEvent& key) {
    return note.type == key.type && note.keycode == key.keycode && note.time == key.time &&
           note.serial == key.serial && note.window == key.window;
}

} // namespace

KeyAddress xKeyAddress(const XKeyEvent& key) {
    return {key.window, key.subwindow, key.x, key.y};
}

void xAddressKey(XKeyEvent& key, const KeyAddress& address) {
    key.window = address.window;
    key.subwindow = address.subwindow;
    key.x = address.x;
    key.y = address.y;
}

void xNoteReaddressedKey(const XKeyEvent& key, const KeyAddress& back) {
    auto& keys = readdressedKeys();
    if (keys.size() >= READDRESSED_KEPT) {
        keys.pop_front();
    }
    keys.push_back({key.type, key.keycode, key.time, key.serial, key.window, back});
}

// A window still has its widget while the toolkit is part way through destroying it, so the flag
// is checked on the widget and on its parents. With no widget the loop does not run and the last
// line answers true.
bool xWindowGoing(Display* display, Window window) {
    Widget widget = XtWindowToWidget(display, window);
    for (Widget w = widget; w != nullptr; w = XtParent(w)) {
        if (w->core.being_destroyed != 0) {
            return true;
        }
    }
    return widget == nullptr;
}

void xReturnKeyWhereWindowGone(XEvent& event) {
    if ((event.type != KeyPress && event.type != KeyRelease) || readdressedKeys().empty()) {
        return;
    }
    auto& keys = readdressedKeys();
    for (auto note = keys.begin(); note != keys.end(); ++note) {
        if (!NoteMatches(*note, event.xkey)) {
            continue;
        }
        // Copied out first, since erasing the note would leave a reference to it dangling.
        const KeyAddress back = note->back;
        keys.erase(note);
        if (xWindowGoing(event.xany.display, event.xkey.window)) {
            xAddressKey(event.xkey, back);
        }
        return;
    }
}

} // namespace qv
