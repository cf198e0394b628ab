#pragma once

// The streams of locked notebooks. Every printable character (33..126) of the locked part
// of a file is replaced by another printable character chosen by the key and by the
// character's byte offset from the start of the locked part; blanks, line ends and every
// other byte pass unchanged. Because the substitution depends on the offset alone, the
// reader may look ahead, put characters back and seek to replay a stretch as often as it
// needs.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "framework/stream.h"

namespace qv {

// Lock keys are 20-bit.
constexpr int32_t MAX_LOCK_KEY = 0xFFFFF;

// A printable character scrambled for `key` at `offset`; other characters unchanged.
[[nodiscard]] int32_t LockChar(int32_t ch, int32_t key, int64_t offset);
[[nodiscard]] int32_t UnlockChar(int32_t ch, int32_t key, int64_t offset);
// The key of a password: a fixed hash into 1..MAX_LOCK_KEY.
[[nodiscard]] int32_t LockKeyFromPassword(std::string_view password);

// Scrambles what it writes onto another stream, which it does not own.
class EnkryptStream : public oOStream {
public:
    EnkryptStream(oOStream& out, int32_t key);
    void write(const void* data, size_t length) override;
    // Ends the locked part; the wrapped stream stays open.
    void close() override;

private:
    oOStream& target;
    int32_t key = 0;
    int64_t offset = 0;
};

// Unscrambles what it reads from another stream, which it does not own. The locked part
// starts at the wrapped stream's position when the stream is made.
class DekryptStream : public oIStream {
public:
    DekryptStream(oIStream& in, int32_t key);
    int32_t getChar() override;
    // Any number of put-backs; they come back last first.
    void unGetChar(int32_t ch) override;
    // Raw bytes of the wrapped stream (skipped blocks are not scrambled).
    size_t getBinary(void* buffer, size_t length) override;
    int64_t tell() override;
    void seek(int64_t offset) override;

private:
    oIStream& source;
    int32_t key = 0;
    int64_t start = 0;
    std::vector<int32_t> pushedBack;
};

} // namespace qv
