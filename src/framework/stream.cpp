/*
 * Supplies the shared behaviour of both stream families, so that a concrete stream has little to
 * add. Input operations are built on getChar, and output operations hand their bytes to write.
 * Wider hexadecimal forms are composed from narrower ones, down to single bytes, and reading
 * mirrors writing in its order. Operations that need a real source or target log an assertion in
 * the base classes. The hexadecimal buffer calls turn a thrown QvError into a returned code, while
 * other operations let it pass.
 */
#include "framework/stream.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/assert_log.h"
#include "base/error_stack.h"
#include "framework/compact_int.h"

namespace qv {
namespace {

constexpr uint32_t NIBBLE_BITS = 4;
constexpr uint32_t NIBBLE_MASK = 0xF;
constexpr uint32_t BYTE_BITS = 8;
constexpr uint32_t HALF_BITS = 16;
constexpr uint32_t HALF_MASK = 0xFFFF;
// The value of the hexadecimal digits A and a.
constexpr int32_t HEX_DIGIT_A_VALUE = 10;
constexpr std::array<char, 16> HEX_DIGITS = {'0', '1', '2', '3', '4', '5', '6', '7',
                                             '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};

// A character that is no hexadecimal digit counts as 0.
uint32_t hexDigitValue(int32_t ch) noexcept {
    if (ch >= '0' && ch <= '9') {
        return static_cast<uint32_t>(ch - '0');
    }
    if (ch >= 'A' && ch <= 'F') {
        return static_cast<uint32_t>(ch - 'A' + HEX_DIGIT_A_VALUE);
    }
    if (ch >= 'a' && ch <= 'f') {
        return static_cast<uint32_t>(ch - 'a' + HEX_DIGIT_A_VALUE);
    }
    // END_OF_STREAM is negative and ends up here too, so hexadecimal input that stops early reads
    // as zeros instead of raising an error.
    return 0;
}

std::string formatText(const char* format, va_list args) {
    va_list measure;
    // Formatting uses up a va_list, so the measuring pass works on a copy and leaves `args` intact
    // for the second pass.
    va_copy(measure, args);
    const int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // A negative result is a formatting error; it gives the same empty text as a format that
    // produces nothing.
    if (needed <= 0) {
        return {};
    }
    std::string text(static_cast<size_t>(needed), '\0');
    // The string's own terminator slot receives vsnprintf's NUL.
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

} // namespace

// ---- input ----

oObject* oIStream::clone() const {
    xAssertFailed(__FILE__, __LINE__, "stream::clone");
    return nullptr;
}

size_t oIStream::read(char* buffer, size_t length) {
    size_t stored = 0;
    while (stored < length) {
        const int32_t ch = getChar();
        if (ch < 0) {
            break;
        }
        buffer[stored++] = static_cast<char>(ch);
    }
    return stored;
}

size_t oIStream::getBinary(void* /*buffer*/, size_t /*length*/) {
    xAssertFailed(__FILE__, __LINE__, "oIStream::getBinary");
    return 0;
}

void oIStream::close() {
}

int32_t oIStream::getLine(char* buffer, size_t size, char delimiter) {
    // Without room even for the terminator, the buffer is left untouched and nothing is read.
    if (size == 0) {
        return 0;
    }
    // The delimiter is compared as a byte, like every character getChar returns.
    const int32_t stop = static_cast<unsigned char>(delimiter);
    size_t stored = 0;
    // One place stays reserved for the terminator. With size 4 the loop stops after three
    // characters, and whatever follows, even the delimiter, is left for the next read.
    while (stored + 1 < size) {
        const int32_t ch = getChar();
        if (ch == END_OF_STREAM || ch == stop) {
            break;
        }
        buffer[stored++] = static_cast<char>(ch);
    }
    buffer[stored] = '\0';
    return static_cast<int32_t>(stored);
}

int32_t oIStream::getCompactInt() {
    return oReadCompactInt(*this);
}

int32_t oIStream::skipTo(char ch) {
    // Where plain char is signed, byte 0xE9 would be -23 and never equal the 233 that getChar
    // returns; the cast makes both sides agree.
    const int32_t target = static_cast<unsigned char>(ch);
    for (;;) {
        const int32_t read = getChar();
        if (read == END_OF_STREAM) {
            xThrowError(oBadEncodingError);
        }
        if (read == target) {
            return read;
        }
    }
}

int64_t oIStream::tell() {
    xAssertFailed(__FILE__, __LINE__, "oIStream::tell");
    return 0;
}

void oIStream::seek(int64_t /*offset*/) {
    xAssertFailed(__FILE__, __LINE__, "oIStream::seek");
}

uint8_t oIStream::getHex8() {
    // The two reads are separate statements because the operands of | have no fixed evaluation
    // order. For "4F" this gives 4 and 15, joined as 0x4F.
    const uint32_t high = hexDigitValue(getChar());
    const uint32_t low = hexDigitValue(getChar());
    return static_cast<uint8_t>((high << NIBBLE_BITS) | low);
}

uint16_t oIStream::getHex16() {
    // From "CDAB" the first byte is 0xCD and the second 0xAB, giving 0xABCD.
    const uint32_t low = getHex8();
    const uint32_t high = getHex8();
    return static_cast<uint16_t>(low | (high << BYTE_BITS));
}

uint32_t oIStream::getHex32() {
    const uint32_t low = getHex16();
    const uint32_t high = getHex16();
    return low | (high << HALF_BITS);
}

HexPair oIStream::getHexPair() {
    HexPair pair;
    pair.first = getHex32();
    pair.second = getHex32();
    return pair;
}

int32_t oIStream::getHexBuffer(void* buffer, size_t length) {
    // A frame that cannot be opened is the caller's error, not one of this read.
    ErrorFrame frame;
    auto* bytes = static_cast<uint8_t*>(buffer);
    try {
        for (size_t i = 0; i < length; ++i) {
            // Bytes decoded before an error stay in the buffer; the returned code does not tell
            // how many there are.
            bytes[i] = getHex8();
        }
    } catch (const QvError& e) {
        // Only QvError becomes a code; an exception of another type leaves the function.
        return e.code;
    }
    return 0;
}

// ---- output ----

oObject* oOStream::clone() const {
    xAssertFailed(__FILE__, __LINE__, "stream::clone");
    return nullptr;
}

void oOStream::write(const void* /*data*/, size_t length) {
    // The count is private and advances only through addToCount, so an override of write must call
    // that or this version for getCount to stay right.
    addToCount(length);
}

void oOStream::puts(const char* text) {
    write(text, std::strlen(text));
}

void oOStream::putc(int32_t ch) {
    // Masking first makes negative values well defined: -1 is written as byte 0xFF.
    const auto byte = static_cast<char>(static_cast<uint32_t>(ch) & STREAM_BYTE_MASK);
    write(&byte, 1);
}

void oOStream::printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The whole text is built in memory before writing, so its length is not bounded by a fixed
    // buffer.
    const std::string text = formatText(format, args);
    va_end(args);
    write(text.data(), text.size());
}

void oOStream::putLine(const char* text) {
    puts(text);
    putc(LF);
}

void oOStream::printfLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = formatText(format, args);
    va_end(args);
    // The text and its line end go out as two writes; if the first throws, no LF follows.
    write(text.data(), text.size());
    putc(LF);
}

void oOStream::putCompactInt(int32_t value) {
    const CompactIntText text = oCompactIntText(value);
    write(text.chars.data(), text.length);
}

void oOStream::putHex8(uint8_t byte) {
    // The high digit comes from the upper four bits: 0x4F becomes '4' and then 'F'. The masks keep
    // both indexes within the 16 entries.
    const std::array<char, 2> digits = {HEX_DIGITS[(byte >> NIBBLE_BITS) & NIBBLE_MASK],
                                        HEX_DIGITS[byte & NIBBLE_MASK]};
    write(digits.data(), digits.size());
}

void oOStream::putHex16(uint16_t value) {
    putHex8(static_cast<uint8_t>(value & STREAM_BYTE_MASK));
    putHex8(static_cast<uint8_t>(value >> BYTE_BITS));
}

void oOStream::putHex32(uint32_t value) {
    putHex16(static_cast<uint16_t>(value & HALF_MASK));
    putHex16(static_cast<uint16_t>(value >> HALF_BITS));
}

void oOStream::putHexPair(uint32_t first, uint32_t second) {
    putHex32(first);
    putHex32(second);
}

int32_t oOStream::putHexBuffer(const void* data, size_t length) {
    // A frame that cannot be opened is the caller's error, not one of this write.
    ErrorFrame frame;
    const auto* bytes = static_cast<const uint8_t*>(data);
    try {
        for (size_t i = 0; i < length; ++i) {
            // Digits handed to write before a failure are not taken back.
            putHex8(bytes[i]);
        }
    } catch (const QvError& e) {
        return e.code;
    }
    return 0;
}

void oOStream::close() {
    xAssertFailed(__FILE__, __LINE__, "stream::close");
}

} // namespace qv
