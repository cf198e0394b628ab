#pragma once

// The settings record "~f" of notebook files, read and written through the shared field
// table.

#include "framework/forward.h"

namespace qv {

struct NotebookSettings;

// Writes "~f" and every field, ending with a line feed.
void WriteSettingsRecord(oOStream& out, const NotebookSettings& settings);
// Reads the fields after "~f" into `settings`; fields of an absent tail take their defaults.
// Throws 66129 on a malformed field and 66333 on a page legend that starts a new line.
void ReadSettingsRecord(oIStream& in, NotebookSettings& settings);

} // namespace qv
