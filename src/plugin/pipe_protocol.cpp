/*
 * Turns the payloads and headers of pipe messages into values and back into bytes. The xnRead
 * functions check no bounds, so each payload decoder tests lengths before it reads, and returns
 * nothing on a bad layout instead of a partial result. The encoders append through putInt16 and
 * putInt32, which use the same byte order as the readers. No state is kept between calls.
 */
#include "plugin/pipe_protocol.h"

#include <algorithm>
#include <cstring>

namespace qv {
namespace {

// Only the low 16 bits are kept, low byte first: 300 is 0x012C and becomes 2C 01.
void putInt16(std::vector<unsigned char>& out, int32_t value) {
    const auto bits = static_cast<uint16_t>(value);
    out.push_back(static_cast<unsigned char>(bits & 0xFFU));
    out.push_back(static_cast<unsigned char>(bits >> 8U));
}

void putInt32(std::vector<unsigned char>& out, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (unsigned shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<unsigned char>((bits >> shift) & 0xFFU));
    }
}

// One length-prefixed, NUL-terminated string of an attribute list at `pos`; moves past it.
std::optional<std::string> takeCountedString(std::span<const unsigned char> data, size_t& pos) {
    // pos never passes the end of data, so this unsigned subtraction can't wrap.
    if (data.size() - pos < 2) {
        return std::nullopt;
    }
    const int16_t length = xnReadInt16(&data[pos]);
    pos += 2;
    // The sign is tested before the cast: a prefix of FF FF reads as -1, which would turn into a
    // huge size_t. Zero fails too, as it leaves no room for the NUL.
    if (length < 1 || static_cast<size_t>(length) > data.size() - pos) {
        return std::nullopt;
    }
    const auto size = static_cast<size_t>(length);
    // This NUL also keeps the string constructor below from reading beyond the field.
    if (data[pos + size - 1] != 0) {
        return std::nullopt;
    }
    // The text is what a C string reader would see: up to the first NUL.
    std::string text(reinterpret_cast<const char*>(&data[pos]));
    // Moves by the declared size, not by the text's length: a field of 4 bytes holding "a", NUL,
    // "b", NUL yields "a", yet the next prefix is still found.
    pos += size;
    return text;
}

} // namespace

int16_t xnReadInt16(const unsigned char* bytes) noexcept {
    return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8U)));
}

int32_t xnReadInt32(const unsigned char* bytes) noexcept {
    // Each byte is widened to unsigned before its shift, since a high byte of 0x80 or more shifted
    // as int would run into the sign bit.
    const uint32_t bits =
        static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8U) |
        (static_cast<uint32_t>(bytes[2]) << 16U) | (static_cast<uint32_t>(bytes[3]) << 24U);
    return static_cast<int32_t>(bits);
}

// Needs XN_HEADER_SIZE readable bytes. The length is passed on as read, possibly negative, so the
// caller has to check its range.
xnEventHeader xnDecodeHeader(const unsigned char* bytes) noexcept {
    return {xnReadInt16(bytes), xnReadInt16(bytes + 2), xnReadInt32(bytes + 4)};
}

std::optional<xnWindowInfo> xnDecodeWindowInfo(std::span<const unsigned char> data) {
    if (data.size() != XN_WINDOW_INFO_SIZE) {
        return std::nullopt;
    }
    // Positions and sizes are clamped to what an X window can have, so that no sum made of
    // them later (a right edge, a layout depth) can overflow.
    auto position = [](int32_t v) {
        return std::clamp(v, XN_COORD_MIN, XN_COORD_MAX);
    };
    auto size = [](int32_t v) {
        return std::clamp(v, 0, XN_COORD_MAX);
    };
    // The exact size test above covers these five reads at offsets 0 to 16. The handle is an
    // identifier and stays unclamped; a width of -5 becomes 0 and one of 40000 becomes 32767.
    return xnWindowInfo{xnReadInt32(&data[0]), position(xnReadInt32(&data[4])),
                        position(xnReadInt32(&data[8])), size(xnReadInt32(&data[12])),
                        size(xnReadInt32(&data[16]))};
}

std::optional<std::string> xnDecodeStreamPath(std::span<const unsigned char> data) {
    // The search for a NUL bounds the string built below. A payload of a single NUL passes and
    // gives an empty path.
    if (data.empty() || data.size() > XN_MAX_STREAM_PATH + 1 ||
        std::memchr(data.data(), 0, data.size()) == nullptr) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(data.data()));
}

std::optional<std::vector<xnAttribute>> xnDecodeAttributes(std::span<const unsigned char> data) {
    std::vector<xnAttribute> list;
    if (data.empty()) {
        return list;
    }
    if (data.size() < 2) {
        return std::nullopt;
    }
    const int16_t count = xnReadInt16(data.data());
    if (count < 0) {
        return std::nullopt;
    }
    size_t pos = 2;
    // The count reserves no memory: a claim of 1000 pairs with no bytes behind it fails at the
    // first name.
    for (int16_t index = 0; index < count; ++index) {
        std::optional<std::string> name = takeCountedString(data, pos);
        if (!name) {
            return std::nullopt;
        }
        std::optional<std::string> value = takeCountedString(data, pos);
        if (!value) {
            return std::nullopt;
        }
        list.push_back({std::move(*name), std::move(*value)});
    }
    if (pos != data.size()) {
        return std::nullopt;
    }
    return list;
}

std::vector<unsigned char> xnEncodeMessage(int16_t code, int16_t id,
                                           std::span<const unsigned char> payload) {
    std::vector<unsigned char> out;
    putInt16(out, code);
    putInt16(out, id);
    // The length covers the payload alone, so a 20-byte payload makes a 28-byte message.
    putInt32(out, static_cast<int32_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

std::vector<unsigned char> xnEncodeAttributes(const std::vector<xnAttribute>& list) {
    std::vector<unsigned char> out;
    putInt16(out, static_cast<int32_t>(list.size()));
    for (const xnAttribute& attribute : list) {
        for (const std::string* text : {&attribute.name, &attribute.value}) {
            // The length includes the NUL, as takeCountedString expects: "a" is written as 02 00
            // 61 00.
            putInt16(out, static_cast<int32_t>(text->size() + 1));
            out.insert(out.end(), text->begin(), text->end());
            out.push_back(0);
        }
    }
    return out;
}

std::vector<unsigned char> xnEncodeWindowInfo(const xnWindowInfo& info) {
    std::vector<unsigned char> out;
    // The order has to match the offsets in xnDecodeWindowInfo; five fields of 4 bytes make
    // XN_WINDOW_INFO_SIZE.
    for (const int32_t field : {info.hndWindow, info.x, info.y, info.width, info.height}) {
        putInt32(out, field);
    }
    return out;
}

} // namespace qv
