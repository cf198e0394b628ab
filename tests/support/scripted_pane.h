#pragma once

// A pane whose mouse is scripted: the pointer takes the given positions while the button is
// held, then is released at `release`. The inversions of its area are counted as the port
// records them, so a press's feedback can be checked (an even count leaves it as before).

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "framework/graph_port.h"
#include "framework/zone.h"
#include "x11/pane.h"

namespace qv::test {

class ScriptedPane final : public oPane {
public:
    ScriptedPane(std::vector<oPoint> moves, oPoint release, oZone area = oZone{0, 0, 40, 20, 0, 0})
        : moves(std::move(moves))
        , release(release) {
        bounds = area;
    }
    int32_t trackDrag(const DragCallback& move, const DragEndCallback& end,
                      const DragCallback& /*feedback*/) override {
        for (const oPoint p : moves) {
            move(p);
        }
        return end(release);
    }
    void paintPolygon(std::span<const oPoint> /*points*/, const oColor* /*fill*/, TransferMode mode,
                      int32_t /*lineWidth*/, int32_t /*shape*/) override {
        inversions += mode == TransferMode::TM_INVERT ? 1 : 0;
    }
    std::vector<oPoint> moves;
    oPoint release;
    int32_t inversions = 0;
};

} // namespace qv::test
