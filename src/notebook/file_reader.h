#pragma once

// The notebook file reader: a replay engine. It keeps an insertion point for every entry
// of the current selection, makes rows when it meets row records, selects the slot that the
// following text fills, and types every character outside a record into the selection
// through the key interpreter.

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/forward.h"
#include "math/forward.h"
#include "notebook/file_writer.h"

namespace qv {

// The deepest expression typed keys may build, counted in links from the notebook's root
// (the layout and drawing pass through the outline's theories too). A file can type any
// depth; the notebook cannot use a tree much deeper than this. Measured in the ASan test
// build on an 8 MB stack, towers x^(x^(...)) stop with an error in Simplify from about 1,400
// levels and in the layout from about 2,000 (nested parentheses from about 2,500), and the
// writer stops past 5,000. The store walks and frees trees of any depth and stops a copy too
// deep with an error.
constexpr int32_t MAX_TYPED_DEPTH = 1000;

// The stream the reader reads from (the lock stream while inside a locked part).
extern oIStream* _textInStream;
// Set while the body of a file is read: the selection holds only the reader's own places.
extern bool _readingNotebook;

// What the reads have done since the counts were last cleared. A read's cost is checked by
// these counts, not by the clock.
struct NotebookReadCounts {
    // Records read, row records and every other.
    int64_t records = 0;
    // Characters typed into the selection through the key interpreter.
    int64_t keysReplayed = 0;
};
extern NotebookReadCounts _readCounts;

struct FileVersion {
    int32_t file = 0;
    int32_t needed = 0;
};

struct FileHead {
    FileVersion version{};
    WindowFields window{};
    std::string userName;
    std::string userDetail;
};

// Reads the version numbers, shows the version alerts (66331, 66332) and sets the old-file
// state for the body.
FileVersion CheckFileVersion(oIStream& in);
// The two header texts up to the next record marker (left unread).
void ReadHeaderStrings(oIStream& in, std::string& first, std::string& second);
// The eight window fields; ranges of 0 or less read as 1.
[[nodiscard]] WindowFields ReadWindowFields(oIStream& in);
// The head of a file: 66334 for an empty one.
[[nodiscard]] FileHead ReadNotebookHead(oIStream& in);

// Reads the body from _textInStream into the current notebook at the current selection,
// then applies the settings, invalidates the notebook and clears the selection. Errors are
// passed on after the reader's state is restored.
void ReadNotebook();
// The main loop over the input, into the current selection.
void ReadIntoSelection();
// How many rows the text would add at the level it is read into: its row records outside any
// group record, found as the reader finds them (with its own framing of records and of the
// fields that may hold any byte: a comment's expression code, a skipped block, a locked part),
// without making anything. Graph elements are not rows; the count ends where the reader would
// (an end record, a malformed record).
[[nodiscard]] int32_t CountRowRecords(std::string_view text);
// Ends a lock record's decoding the input left open: _textInStream is the stream it decoded
// again. Text read into a selection calls it before its stream goes.
void EndReadLock();

// Whether opening a file keeps the notebook read so far after the body read failed with
// `code`: only in the recovery mode for damaged files, and never when the file holds records
// this program cannot keep (66366), which a partly read notebook would lose on its next save.
[[nodiscard]] bool KeepPartlyReadNotebook(int32_t code);

// Reads a whole file from `in` into `notebook` (made current, its root selected), as
// opening a file does without its window: the head, the header texts, the body; the
// changed flag is cleared. Errors are passed on.
FileHead ReadNotebookStream(oIStream& in, Notebook& notebook);

} // namespace qv
