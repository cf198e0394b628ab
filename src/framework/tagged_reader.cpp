/*
 * Splits a character stream into records and dispatches each by its two-character tag through a
 * table shared by the whole program. Handlers are installed before reading; the read loop then
 * alternates between finding a tag and letting a handler, or the skipping code, consume the rest.
 * Both must leave the stream at the start of a line, where the next tag is expected. An error ends
 * the loop, and its code is thrown again once the stream has been closed.
 */
#include "framework/tagged_reader.h"

#include <array>
#include <cstdint>

#include "base/assert_log.h"
#include "base/error_stack.h"
#include "framework/stream.h"

namespace qv {
namespace {

constexpr int32_t BLANK = ' ';
constexpr int32_t TAB = '\t';
constexpr int32_t TAG_ESCAPE = '%';

struct HandlerEntry {
    int32_t first = 0;
    int32_t second = 0;
    oReaderHandler handler = nullptr;
};

struct HandlerTable {
    std::array<HandlerEntry, READER_HANDLERS_MAX> entries{};
    size_t count = 0;
};

HandlerTable table;

oReaderHandler findHandler(int32_t first, int32_t second) noexcept {
    for (size_t i = 0; i < table.count; ++i) {
        const HandlerEntry& entry = table.entries[i];
        // The first match wins, so a second handler installed for the same tag is not reached.
        if (entry.first == first && entry.second == second) {
            return entry.handler;
        }
    }
    return nullptr;
}

// Reads through the next LF; false when the data ends first (the end closes the record).
bool skipLine(oIStream& stream) {
    for (;;) {
        const int32_t ch = stream.getChar();
        if (ch == END_OF_STREAM) {
            return false;
        }
        if (ch == LF) {
            return true;
        }
    }
}

// Skips a record without a handler: its line (unless its tag already ended the line) and
// every continuation line. False at the end.
bool skipRecord(oIStream& stream, bool lineEnded) {
    for (;;) {
        if (!lineEnded && !skipLine(stream)) {
            return false;
        }
        // The flag covers only the tag's own line; each continuation line must be skipped in full.
        lineEnded = false;
        const int32_t next = stream.getChar();
        if (next == END_OF_STREAM) {
            return false;
        }
        if (next != BLANK && next != TAB) {
            // This character already belongs to the next record's tag, so it goes back for
            // readRecords.
            stream.unGetChar(next);
            return true;
        }
    }
}

void readRecords(oIStream& stream) {
    for (;;) {
        int32_t first = stream.getChar();
        // Empty lines between records are passed over, including an LF that a handler left unread.
        while (first == LF) {
            first = stream.getChar();
        }
        if (first == END_OF_STREAM) {
            return;
        }
        int32_t second = stream.getChar();
        if (second == END_OF_STREAM) {
            return;
        }
        // For "%%AB" the real tag is the pair after the escape. If the data ends there,
        // END_OF_STREAM matches no entry, since installed tags hold 0 to 255, and skipping then
        // finds the end.
        if (first == TAG_ESCAPE && second == TAG_ESCAPE) {
            first = stream.getChar();
            second = stream.getChar();
        }
        if (const oReaderHandler handler = findHandler(first, second)) {
            // A tag whose second character is LF has used up its line; skipping another would lose
            // the following record.
            handler(stream);
        } else if (!skipRecord(stream, /*lineEnded=*/second == LF)) {
            return;
        }
    }
}

} // namespace

void oResetReaderHandlers() noexcept {
    table.count = 0;
}

void oInstallReaderHandler(const char* tag, oReaderHandler handler) {
    if (table.count == READER_HANDLERS_MAX) {
        xAssertFailed(__FILE__, __LINE__, "oInstallReaderHandler()");
        return;
    }
    HandlerEntry& entry = table.entries[table.count++];
    entry.first = static_cast<unsigned char>(tag[0]);
    // The second character is looked at only when the first is not the terminator, so an empty tag
    // is not read past its end.
    entry.second = tag[0] == '\0' ? 0 : static_cast<unsigned char>(tag[1]);
    entry.handler = handler;
    if (table.count == READER_HANDLERS_MAX) {
        xAssertFailed(__FILE__, __LINE__, "oInstallReaderHandler()");
    }
}

void oReadTaggedStream(oIStream& stream) {
    int32_t code = 0;
    try {
        // The frame is confined to the try block, so it is gone before the stream is closed and
        // the code is thrown again.
        ErrorFrame frame;
        readRecords(stream);
    } catch (const QvError& e) {
        code = e.code;
    }
    if (code == 0) {
        stream.close();
        return;
    }
    // The reading error is the one the caller must see; a failure to close after it adds
    // nothing.
    try {
        stream.close();
    } catch (const QvError&) {
    }
    xThrowIfError(code);
}

} // namespace qv
