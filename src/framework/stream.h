#pragma once

// Input and output streams. Every text format of the program is read and written through
// these two families; besides characters, lines and raw bytes they carry the compact
// printable integers and the hexadecimal forms (low byte first) of the stored formats.

#include <cstddef>
#include <cstdint>

#include "framework/object.h"

namespace qv {

// getChar's result at the end of the data; every other result is a byte, 0 to 255.
constexpr int32_t END_OF_STREAM = -1;
// The line end readers fold every line end to.
constexpr int32_t LF = '\n';
// A line end of its own, or the first byte of a CR LF pair.
constexpr int32_t CR = '\r';
// The low byte of a character or value written.
constexpr uint32_t STREAM_BYTE_MASK = 0xFF;

// Two 32-bit values written one after the other in hexadecimal form.
struct HexPair {
    uint32_t first = 0;
    uint32_t second = 0;
};

class oIStream : public oObject {
public:
    oIStream() = default;
    // A stream owns what it reads or writes (a file, a buffer, put-back characters), which a
    // byte copy would share: cloning logs "stream::clone" and gives null.
    [[nodiscard]] oObject* clone() const override;

    // The next character with line ends folded to LF: 0 to 255, END_OF_STREAM at the end.
    virtual int32_t getChar() = 0;
    // Puts `ch` back so that the next getChar returns it; several put-backs come back last
    // first. END_OF_STREAM is ignored.
    virtual void unGetChar(int32_t ch) = 0;
    // Up to `length` characters through getChar, stopping at the end; the number stored.
    virtual size_t read(char* buffer, size_t length);
    // Up to `length` raw bytes without folding; the number copied. Logs where unsupported.
    virtual size_t getBinary(void* buffer, size_t length);
    // Releases what the stream reads from (a file). Throws the system error when that fails.
    virtual void close();
    // Stores characters until `delimiter` (read and dropped), `size` - 1 characters or the
    // end; terminates the buffer and returns the number stored.
    virtual int32_t getLine(char* buffer, size_t size, char delimiter);
    // One compact printable integer. A NUL or "}" is left unread and gives 0; anything else
    // that is not a number throws oBadEncodingError.
    virtual int32_t getCompactInt();
    // Reads through the next `ch` and returns it; throws oBadEncodingError at the end.
    virtual int32_t skipTo(char ch);
    // The reading position in bytes from the start. Logs where unsupported and gives 0.
    virtual int64_t tell();
    // Moves the reading position to `offset` bytes from the start. Logs where unsupported.
    virtual void seek(int64_t offset);
    // Two hexadecimal digits, high first; a character that is no digit counts as 0.
    virtual uint8_t getHex8();
    // Low byte first.
    virtual uint16_t getHex16();
    // Low half first.
    virtual uint32_t getHex32();
    virtual HexPair getHexPair();
    // Fills `buffer` byte by byte under an error frame of its own: the code thrown while
    // reading is returned, 0 when none.
    virtual int32_t getHexBuffer(void* buffer, size_t length);
};

class oOStream : public oObject {
public:
    oOStream() = default;
    // A stream owns what it reads or writes (a file, a buffer, put-back characters), which a
    // byte copy would share: cloning logs "stream::clone" and gives null.
    [[nodiscard]] oObject* clone() const override;

    // Every other output operation comes down to this one. The base class only counts.
    virtual void write(const void* data, size_t length);
    // The text without its terminator.
    virtual void puts(const char* text);
    // The low byte of `ch`.
    virtual void putc(int32_t ch);
    // C formatting, written in full.
    virtual void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual void putLine(const char* text);
    virtual void printfLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual void putCompactInt(int32_t value);
    // Two upper-case hexadecimal digits, high digit first.
    virtual void putHex8(uint8_t byte);
    // Low byte first: 0xABCD is written "CDAB".
    virtual void putHex16(uint16_t value);
    // Low half first: 0x12345678 is written "78563412".
    virtual void putHex32(uint32_t value);
    virtual void putHexPair(uint32_t first, uint32_t second);
    // Writes each byte under an error frame of its own: the code thrown while writing is
    // returned, 0 when none.
    virtual int32_t putHexBuffer(const void* data, size_t length);
    // Finishes the output. The base class has nothing to finish and logs.
    virtual void close();

    // Bytes asked to be written so far.
    [[nodiscard]] int64_t getCount() const noexcept { return count; }

protected:
    void addToCount(size_t length) noexcept { count += static_cast<int64_t>(length); }

private:
    int64_t count = 0;
};

} // namespace qv
