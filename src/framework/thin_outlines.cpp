/*
 * One file-wide pointer names the port in effect; each scope saves the previous pointer and puts
 * it back, so scopes must end in reverse order of creation.
 */
#include "framework/thin_outlines.h"

#include <cstdint>

namespace qv {
namespace {

const oGraphPort* thinPort = nullptr;
uint64_t thinDrawn = 0;

} // namespace

ThinOutlines::ThinOutlines(const oGraphPort& port) noexcept
    : outer(thinPort) {
    thinPort = &port;
}

ThinOutlines::~ThinOutlines() {
    thinPort = outer;
}

bool xThinOutlines(const oGraphPort* port) noexcept {
    return port != nullptr && port == thinPort;
}

void xCountThinOutline() noexcept {
    ++thinDrawn;
}

uint64_t xThinOutlinesDrawn() noexcept {
    return thinDrawn;
}

} // namespace qv
