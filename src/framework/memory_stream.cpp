/*
 * Reads characters or raw bytes from memory, and collects written bytes in a growing buffer. On
 * input, a position moves through the caller's bytes while a stack holds put-back characters that
 * could not be undone by moving it; getChar and getBinary empty that stack first, and tell counts
 * it. On output, write calls grow when the free space is too small, and takeData ends a round by
 * handing over the bytes.
 */
#include "framework/memory_stream.h"

#include <algorithm>
#include <cstring>

#include "base/assert_log.h"
#include "base/error_stack.h"

namespace qv {
namespace {

constexpr uint8_t LF_BYTE = '\n';

} // namespace

oIMemoryStream::oIMemoryStream(const void* data, size_t length) noexcept
    : start(static_cast<const uint8_t*>(data))
    , position(start)
    , end(start + length) {
}

int32_t oIMemoryStream::getChar() {
    if (!pushedBack.empty()) {
        const uint8_t ch = pushedBack.back();
        pushedBack.pop_back();
        return ch;
    }
    if (position == end) {
        return END_OF_STREAM;
    }
    const uint8_t byte = *position++;
    if (byte == CR) {
        if (position != end && *position == LF_BYTE) {
            ++position;
        }
        return LF_BYTE;
    }
    return byte == 0 ? LF_BYTE : byte;
}

// True when the byte before the position, read on its own, gives `byte`; a CR that would
// take the following LF_BYTE with it reads as two bytes and does not count.
bool oIMemoryStream::stepsBackTo(uint8_t byte) const noexcept {
    const uint8_t previous = position[-1];
    // This position arises after a seek or getBinary, since getChar passes CR LF in one go.
    // Stepping back would make the next getChar swallow the LF as part of the pair.
    if (previous == CR && position != end && *position == LF_BYTE) {
        return false;
    }
    const uint8_t folded = (previous == CR || previous == 0) ? LF_BYTE : previous;
    return folded == byte;
}

void oIMemoryStream::unGetChar(int32_t ch) {
    if (ch == END_OF_STREAM) {
        return;
    }
    if (tell() <= 0) {
        xAssertFailed(__FILE__, __LINE__, "unGetChar");
        return;
    }
    const auto byte = static_cast<uint8_t>(static_cast<uint32_t>(ch) & STREAM_BYTE_MASK);
    // Once the stack holds anything, later put-backs must join it: it is read before the data, so
    // moving the position instead would return them in the wrong order.
    if (pushedBack.empty() && stepsBackTo(byte)) {
        --position;
        return;
    }
    pushedBack.push_back(byte);
}

size_t oIMemoryStream::getBinary(void* buffer, size_t length) {
    auto* out = static_cast<uint8_t*>(buffer);
    size_t copied = 0;
    while (copied < length && !pushedBack.empty()) {
        out[copied++] = pushedBack.back();
        pushedBack.pop_back();
    }
    // Raw bytes are copied without folding line ends, and the count falls short of length when the
    // data run out.
    const size_t fromData = std::min(length - copied, static_cast<size_t>(end - position));
    if (fromData > 0) {
        std::memcpy(out + copied, position, fromData);
    }
    position += fromData;
    return copied + fromData;
}

int64_t oIMemoryStream::tell() {
    // Every put-back character stands for one byte before the position.
    return static_cast<int64_t>(position - start) - static_cast<int64_t>(pushedBack.size());
}

void oIMemoryStream::seek(int64_t offset) {
    // Put-back characters belong to the old position, so they are dropped.
    pushedBack.clear();
    const int64_t size = end - start;
    position = start + std::clamp<int64_t>(offset, 0, size);
}

oOMemoryStream::oOMemoryStream(size_t initialSize)
    : buffer(initialSize == 0 ? MEMORY_STREAM_DEFAULT_SIZE : initialSize) {
}

void oOMemoryStream::write(const void* data, size_t length) {
    // used never exceeds the buffer size, so the subtraction cannot wrap.
    if (length > buffer.size() - used) {
        grow(length);
    }
    addToCount(length);
    if (length > 0) {
        std::memcpy(buffer.data() + used, data, length);
    }
    used += length;
}

void oOMemoryStream::close() {
    xAssertFailed(__FILE__, __LINE__, "oOMemoryStream::close");
}

void oOMemoryStream::grow(size_t needed) {
    size_t doubled = 0;
    size_t size = 0;
    // A full 32-byte buffer that needs 10 more becomes 10 + 64 = 74 bytes. Overflow in either step
    // is reported as out of memory.
    if (__builtin_mul_overflow(buffer.size(), size_t{2}, &doubled) ||
        __builtin_add_overflow(needed, doubled, &size)) {
        xThrowError(oOutOfMemoryError);
    }
    std::vector<char> larger(size);
    if (used > 0) {
        std::memcpy(larger.data(), buffer.data(), used);
    }
    // Swapped in only after the copy, so a failed allocation leaves the old bytes intact.
    buffer.swap(larger);
}

std::string oOMemoryStream::takeData() {
    // Built from the count, so embedded NULs survive. The buffer then has size 0, and the next
    // non-empty write grows it to exactly that write's length.
    std::string data(buffer.data(), used);
    buffer.clear();
    buffer.shrink_to_fit();
    used = 0;
    return data;
}

std::unique_ptr<oIMemoryStream> oNewIMemoryStream(const void* data, size_t length) {
    return std::make_unique<oIMemoryStream>(data, length);
}

std::unique_ptr<oOMemoryStream> oNewOMemoryStream(size_t initialSize) {
    return std::make_unique<oOMemoryStream>(initialSize);
}

} // namespace qv
