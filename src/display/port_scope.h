#pragma once

// Drawing into another port for one scope: the current port and the update box the caller
// had come back on every way out, also when the drawing is stopped by an error.

#include "display/draw.h"
#include "framework/zone.h"

namespace qv {

class DrawPortScope {
public:
    // Makes `port` current; the update box stays as it is until the caller sets it.
    explicit DrawPortScope(oGraphPort& port)
        : previous(_curPort)
        , savedUpdate(_updateBox) {
        SetCurPort(&port);
    }
    // Cannot throw: the built-in fonts were installed when `port` was made current.
    ~DrawPortScope() {
        _updateBox = savedUpdate;
        SetCurPort(previous);
    }
    DrawPortScope(const DrawPortScope&) = delete;
    DrawPortScope& operator=(const DrawPortScope&) = delete;
    DrawPortScope(DrawPortScope&&) = delete;
    DrawPortScope& operator=(DrawPortScope&&) = delete;

private:
    oGraphPort* previous = nullptr;
    oZone savedUpdate;
};

} // namespace qv
