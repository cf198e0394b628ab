#pragma once

// A reader for line-oriented files made of records, each introduced by a two-character tag
// at the start of a line (optionally preceded by "%%"). Users install one handler per tag and
// hand over a stream; each record goes to the handler of its tag, which reads the rest of the
// record. A record without a handler is skipped together with its continuation lines (lines
// that begin with a blank or a tab).

#include <cstddef>

namespace qv {

class oIStream;

// Reads its record from the stream, which stands just after the tag.
using oReaderHandler = void (*)(oIStream& stream);

// The handler table holds at most this many entries.
constexpr size_t READER_HANDLERS_MAX = 64;

void oResetReaderHandlers() noexcept;
// Appends a handler for the first two characters of `tag`. Filling the last entry logs
// "oInstallReaderHandler()"; an installation beyond it is refused and logged the same way.
void oInstallReaderHandler(const char* tag, oReaderHandler handler);
// Reads every record of `stream`, then closes it, also when a handler or the stream throws;
// that code is then passed on to the caller. The end of the data also ends a record.
void oReadTaggedStream(oIStream& stream);

} // namespace qv
