#pragma once

// Value tables as plain text through files and the clipboard: the four buttons of a table's
// range header, and a new table made from pasted number text.

#include <string>

#include "math/forward.h"

namespace qv {

// Asks for a file with the save dialog (the proposed name is the data file name text) and
// writes the values there; an error is shown in an alert and leaves any earlier file as it
// was.
void ExportTableToFile(MathObj table);
// Writes the values to `path`: through a temporary file in the same folder that replaces
// the target only once complete. Throws on failure.
void ExportTableTo(MathObj table, const std::string& path);
// Asks for a file with the open dialog and reads its values into the table (recorded for
// Undo); an error is shown in an alert and the values read before it stay.
void ImportTableFromFile(MathObj table);
// Reads the values of the file at `path` into the table. Throws on failure.
void ImportTableFrom(MathObj table, const std::string& path);
// Puts the values on the clipboard as text.
void CopyTableToClipboard(MathObj table);
// Reads the clipboard's text into the table (recorded for Undo); nothing without text.
void PasteIntoTable(MathObj table);
// A new table from the clipboard's number text, real or else complex, inserted where the
// selection puts new rows and selected.
void PasteTableData();
// The same from text already fetched.
void PasteTableText(const std::string& text);

} // namespace qv
