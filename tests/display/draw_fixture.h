#pragma once

// Drawing on the recording port: a laid-out object drawn at the origin, its port calls read
// back as text lines.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "display/draw.h"
#include "display/layout.h"
#include "display/layout_fixture.h"
#include "framework/zone.h"
#include "support/recording_port.h"

namespace qv::test {

// How many recorded lines start with prefix.
inline size_t CountStarting(const std::vector<std::string>& lines, const std::string& prefix) {
    return static_cast<size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// A port of PortSize square, current for the test, with nothing outside the update box.
template <int32_t PortSize>
class RecordedDrawTest : public LayoutTest {
protected:
    RecordedDrawTest() {
        SetCurPort(&port);
        _updateBox = oZone{-PortSize, -PortSize, PortSize, PortSize, 0, 0};
    }
    ~RecordedDrawTest() override {
        _curPort = nullptr;
        _drawOffset = oPoint{};
    }
    RecordedDrawTest(const RecordedDrawTest&) = delete;
    RecordedDrawTest& operator=(const RecordedDrawTest&) = delete;
    RecordedDrawTest(RecordedDrawTest&&) = delete;
    RecordedDrawTest& operator=(RecordedDrawTest&&) = delete;

    // Lays obj out at level 0 and records its drawing.
    const std::vector<std::string>& Draw(MathObj obj) {
        ResizeObj(obj, 0);
        port.clear();
        DrawObjAtOrigin(obj);
        return port.lines();
    }

    RecordingPort port{PortSize, PortSize, RESOLUTION_96_DPI};
};

} // namespace qv::test
