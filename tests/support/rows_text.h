#pragma once

// A notebook's rows written out, one a line, for comparing what a test did with what it
// expects: each row's type character, and a statement's or conclusion's expression after it.

#include <string>

#include "notebook/notebook.h"

namespace qv::test {

[[nodiscard]] std::string RowsText(Notebook& notebook);

} // namespace qv::test
