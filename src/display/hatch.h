#pragma once

// The hatching that marks a place whose content cannot be shown yet.

#include "framework/zone.h"

namespace qv {

// Hatches the zone, inset by half a cell on each side, with lines rising to the right at
// 45 degrees, one scale apart, in the current port: placeholders of graphs that cannot be
// drawn and rows waiting to be computed again.
void HatchRect(const oZone& zone);

} // namespace qv
