/*
 * Keeps two lists: events held while a question runs, and notes of keys put back after one.
 * xHoldTypedKey fills the first, xPutBackTypedKeys empties it into Xlib's queue and can fill the
 * second, and xPutBackAfterQuestion finds a key's note there and removes it.
 */
#include "x11/typed_ahead_keys.h"

#include <cstddef>
#include <deque>
#include <vector>

#include <X11/keysym.h>

namespace qv {
namespace {

std::vector<XEvent>& heldKeys() {
    static std::vector<XEvent> keys;
    return keys;
}

// Keys put back after a question, until read; a key taken off the queue by another reader is
// forgotten once this many newer ones came.
constexpr std::size_t AFTER_QUESTION_KEPT = 256;

std::deque<XKeyEvent>& afterQuestionKeys() {
    static std::deque<XKeyEvent> keys;
    return keys;
}

} // namespace

bool xNeverTypedAhead(XKeyEvent& key) {
    // Index 0 is the keysym without modifiers, so Shift with Escape counts too.
    return (key.state & ControlMask) != 0 || XLookupKeysym(&key, 0) == XK_Escape;
}

void xHoldTypedKey(const XEvent& key) {
    heldKeys().push_back(key);
}

void xReaddressTypedKeys(const std::function<void(XEvent&)>& readdress) {
    // The callback must not hold another key: growing the vector would invalidate this loop.
    for (XEvent& key : heldKeys()) {
        readdress(key);
    }
}

void xPutBackTypedKeys(bool afterQuestion) {
    std::vector<XEvent> keys;
    keys.swap(heldKeys());
    // XPutBackEvent pushes onto the head, so the newest goes first: A, B, C are pushed as C, B, A
    // and read as A, B, C.
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        XPutBackEvent(key->xkey.display, &*key);
    }
    auto& noted = afterQuestionKeys();
    for (const XEvent& key : keys) {
        if (!afterQuestion) {
            break;
        }
        if (noted.size() >= AFTER_QUESTION_KEPT) {
            noted.pop_front();
        }
        noted.push_back(key.xkey);
    }
}

bool xPutBackAfterQuestion(const XKeyEvent& key) {
    auto& noted = afterQuestionKeys();
    for (auto note = noted.begin(); note != noted.end(); ++note) {
        if (note->type == key.type && note->keycode == key.keycode && note->time == key.time &&
            note->serial == key.serial && note->window == key.window) {
            noted.erase(note);
            return true;
        }
    }
    return false;
}

} // namespace qv
