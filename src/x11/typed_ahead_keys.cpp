#include "x11/typed_ahead_keys.h"

#include <vector>

#include <X11/keysym.h>

namespace qv {
namespace {

std::vector<XEvent>& heldKeys() {
    static std::vector<XEvent> keys;
    return keys;
}

} // namespace

bool xNeverTypedAhead(XKeyEvent& key) {
    return (key.state & ControlMask) != 0 || XLookupKeysym(&key, 0) == XK_Escape;
}

void xHoldTypedKey(const XEvent& key) {
    heldKeys().push_back(key);
}

void xReaddressTypedKeys(const std::function<void(XEvent&)>& readdress) {
    for (XEvent& key : heldKeys()) {
        readdress(key);
    }
}

void xPutBackTypedKeys() {
    std::vector<XEvent> keys;
    keys.swap(heldKeys());
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        XPutBackEvent(key->xkey.display, &*key);
    }
}

} // namespace qv
