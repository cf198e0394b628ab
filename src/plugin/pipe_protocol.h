#pragma once

// The messages the plug-in host writes into the pipe: an 8-byte header (code, instance id,
// payload length), then the payload. Host and program share one machine, so the fields are
// little-endian; they are decoded byte by byte, never through a struct.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qv {

constexpr int16_t XN_NEW_INSTANCE = 'i';
constexpr int16_t XN_SET_WINDOW = 'w';
constexpr int16_t XN_NEW_STREAM = 'n';
constexpr int16_t XN_DESTROY = 'c';
constexpr int16_t XN_QUIT = 'q';

constexpr size_t XN_HEADER_SIZE = 8;
constexpr size_t XN_WINDOW_INFO_SIZE = 20;
// A stream path holds at most 256 characters before its NUL.
constexpr size_t XN_MAX_STREAM_PATH = 256;
// No message of the protocol comes near this; a larger length means the framing is lost
// (or the host is hostile), and allocating it would only exhaust memory.
constexpr int32_t XN_MAX_PAYLOAD = 1 << 20;

// X coordinates are 16-bit: a window's position lies in this range, its width and height in
// 0..XN_COORD_MAX.
constexpr int32_t XN_COORD_MIN = INT16_MIN;
constexpr int32_t XN_COORD_MAX = INT16_MAX;

struct xnEventHeader {
    int16_t code = 0;
    int16_t id = 0;
    int32_t szData = 0;
};

struct xnWindowInfo {
    int32_t hndWindow = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct xnAttribute {
    std::string name;
    std::string value;
};

[[nodiscard]] int16_t xnReadInt16(const unsigned char* bytes) noexcept;
[[nodiscard]] int32_t xnReadInt32(const unsigned char* bytes) noexcept;
[[nodiscard]] xnEventHeader xnDecodeHeader(const unsigned char* bytes) noexcept;

// The payloads, checked against their code; nothing when the bytes do not have the layout.
// 'w': exactly 20 bytes; position and size clamped to the X range above.
[[nodiscard]] std::optional<xnWindowInfo> xnDecodeWindowInfo(std::span<const unsigned char> data);
// 'n': 1 to 257 bytes holding a NUL; the path is the text before it.
[[nodiscard]] std::optional<std::string> xnDecodeStreamPath(std::span<const unsigned char> data);
// 'i': a count >= 0, then that many name/value pairs, each length >= 1 and counting a final
// NUL, all inside the payload and nothing after them. An empty payload is a tag without
// attributes.
[[nodiscard]] std::optional<std::vector<xnAttribute>>
xnDecodeAttributes(std::span<const unsigned char> data);

// The bytes of one message, as the host writes them (tests and the stand-in host).
[[nodiscard]] std::vector<unsigned char> xnEncodeMessage(int16_t code, int16_t id,
                                                         std::span<const unsigned char> payload);
[[nodiscard]] std::vector<unsigned char> xnEncodeAttributes(const std::vector<xnAttribute>& list);
[[nodiscard]] std::vector<unsigned char> xnEncodeWindowInfo(const xnWindowInfo& info);

} // namespace qv
