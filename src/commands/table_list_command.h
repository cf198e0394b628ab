#pragma once

// Convert Table to List: the value table of the first selection entry becomes a new given
// statement v = (values) after it. No derivation step is recorded.

namespace qv {

void MacListConvertTableToList();

} // namespace qv
