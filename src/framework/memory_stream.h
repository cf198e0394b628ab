#pragma once

// Streams over bytes in memory. Input reads bytes the caller keeps alive and never writes
// into them; output collects bytes in a buffer that grows geometrically.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/stream.h"

namespace qv {

// Reads `length` bytes starting at `data` (not copied; they must outlive the stream). Line
// ends fold to LF: CR LF is one LF, a lone CR and a NUL each read as LF.
class oIMemoryStream : public oIStream {
public:
    oIMemoryStream(const void* data, size_t length) noexcept;

    int32_t getChar() override;
    // Steps back over the byte just read when it reads as `ch`; otherwise `ch` is kept on a
    // small stack that is read first. Logs "unGetChar" at the start of the data.
    void unGetChar(int32_t ch) override;
    size_t getBinary(void* buffer, size_t length) override;
    int64_t tell() override;
    // Offsets outside the data are clamped to its start or end.
    void seek(int64_t offset) override;

private:
    [[nodiscard]] bool stepsBackTo(uint8_t byte) const noexcept;

    const uint8_t* start = nullptr;
    const uint8_t* position = nullptr;
    const uint8_t* end = nullptr;
    // Put-back characters that differ from the bytes they stand for; the last is read first.
    std::vector<uint8_t> pushedBack;
};

// The buffer size of a stream created with size 0.
constexpr size_t MEMORY_STREAM_DEFAULT_SIZE = 32;

// Collects the bytes unchanged. A stream is finished with takeData, not close.
class oOMemoryStream : public oOStream {
public:
    // A buffer of `initialSize` bytes, MEMORY_STREAM_DEFAULT_SIZE when 0.
    explicit oOMemoryStream(size_t initialSize);

    void write(const void* data, size_t length) override;
    // Logs "oOMemoryStream::close": a memory stream hands its bytes over with takeData.
    void close() override;
    // Makes room for `needed` more bytes: the buffer becomes `needed` + twice its old size.
    void grow(size_t needed);
    // Hands the written bytes over (c_str() ends them with a NUL) and leaves the stream empty.
    [[nodiscard]] std::string takeData();
    // The size of the buffer.
    [[nodiscard]] size_t capacity() const noexcept { return buffer.size(); }

private:
    std::vector<char> buffer;
    size_t used = 0;
};

[[nodiscard]] std::unique_ptr<oIMemoryStream> oNewIMemoryStream(const void* data, size_t length);
[[nodiscard]] std::unique_ptr<oOMemoryStream> oNewOMemoryStream(size_t initialSize);

} // namespace qv
