#pragma once

// Unmarking: the structure around each selection goes, and what was selected stays in its
// place.

namespace qv {

// Command 0x6611 on the edit context: each record's enclosing item is replaced by the
// record's content; records inside a structure another record also unmarks unmark the
// outermost one. Records at the top level of the text change nothing.
void DoUnmark();

} // namespace qv
