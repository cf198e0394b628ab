#pragma once

// The notebook file writer: the head records, the settings, every row as its record, the
// text of its expressions and its trailer, the dependency records and the end record.
// `TextConvWrite` turns one math object into text and also serves the clipboard copy of
// rows.

#include <cstdint>
#include <memory>
#include <string>

#include "framework/forward.h"
#include "math/forward.h"

namespace qv {

// The window record: the view's frame on screen and its scroll state.
struct WindowFields {
    int32_t top = 143;
    int32_t left = 5;
    int32_t height = 289;
    int32_t width = 549;
    int32_t vScroll = 0;
    // Written as the scrolled extent less the visible extent (at least 0).
    int32_t vRange = 0;
    int32_t hScroll = 0;
    int32_t hRange = 0;
};

// The stream every writer writes to.
extern oOStream* _textOutStream;

// Writes a complete file to _textOutStream. window may be null (the fixed record).
void WriteNotebookHeader(const WindowFields* window, Notebook& notebook);
// Writes one object; asOperand says whether it stands inside an expression.
void TextConvWrite(MathObj obj, bool asOperand);
// Makes a new memory output stream the _textOutStream.
oOStream& OpenTextConvOutput();
// Whether reals written to the open output show the displayed digits (else full precision).
void SetTextConvDisplayedDigits(bool displayed);
// Hands over the text written since OpenTextConvOutput and ends that output.
[[nodiscard]] std::string TakeTextConvOutput();

// The version record's "needed version": 300 for a locked notebook or one holding a vector
// field, a tag, or a point set over a product or matrix; otherwise 200.
[[nodiscard]] int32_t NeededFileVersion(const Notebook& notebook);
// The program's version number from the version text "d.d.d ...": 100 d0 + 10 d2 + d4.
[[nodiscard]] int32_t ProgramFileVersion();

// Saves the notebook to path through a temporary file that replaces the target only when
// complete. A locked notebook is refused with 66348 before anything is touched. Every error
// is shown in an alert; the changed flag is cleared only on success. With `kept`, the new
// file is locked before it takes the path's name and the lock is handed to `kept` (left as it
// was on failure). Answers success.
bool SaveNotebook(Notebook& notebook, const char* path, const WindowFields* window,
                  oFileLock* kept = nullptr);

} // namespace qv
