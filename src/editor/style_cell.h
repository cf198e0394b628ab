#pragma once

// The palette's style cell: one line that names the current style's font, size and faces,
// drawn in that style.

#include <cstdint>
#include <string>

#include "editor/text_style.h"
#include "framework/graph_port.h"

namespace qv {

// The line of the cell for `s`: short font name, size (points, "+n" steps, nothing when
// mixed or unchanged) and the letters of the faces that are on.
[[nodiscard]] std::string tsStyleCellText(const TextStyle& s);
// Erases the box and, when there is a current style, draws its line at 14 points (28 in the
// large palette), four units in, with its baseline three quarters down.
void tsDrawStyleCell(oGraphPort& port, const oZone& box, bool large);

} // namespace qv
