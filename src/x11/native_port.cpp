#include "x11/native_port.h"

#include "framework/colour.h"
#include "framework/zone.h"

namespace qv {

void oNativePort::drawRotatedString(std::string_view /*text*/, int32_t /*font*/, int32_t /*x*/,
                                    int32_t /*y*/, int32_t /*angle*/) {
}

void oNativePort::drawAsianString(std::string_view /*text*/, int32_t /*font*/, int32_t /*x*/,
                                  int32_t /*y*/) {
}

void oNativePort::eraseZone(const oZone& zone) {
    paintZone(zone, &backColor);
}

void oNativePort::setColors(const oColor* fore, const oColor* back) {
    foreColor = oForeOrDefault(fore);
    backColor = oBackOrDefault(back);
}

} // namespace qv
