/*
 * Builds PNG byte streams in memory for decoder tests. One function writes a valid header chunk
 * and then only the start of another chunk; the other walks an existing file chunk by chunk and
 * copies it, multiplying one of them. Both rely on the chunk layout of length, type, data and CRC,
 * with numbers stored high byte first.
 */
#include "support/hostile_png.h"

#include <zlib.h>

namespace qv::test {
namespace {

constexpr uint8_t SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The length, the type, the data and the CRC around every chunk.
constexpr size_t LENGTH_BYTES = 4;
constexpr size_t TYPE_BYTES = 4;
constexpr size_t CRC_BYTES = 4;

void putBigEndian(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// The caller makes sure that four bytes remain from `at`.
uint32_t bigEndianAt(const std::vector<uint8_t>& data, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        value = (value << 8) | data[at + i];
    }
    return value;
}

void putChunk(std::vector<uint8_t>& out, std::string_view type, const std::vector<uint8_t>& data) {
    putBigEndian(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> typed(type.begin(), type.end());
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    // The CRC covers the type and the data but not the length, hence the joined buffer.
    putBigEndian(out,
                 static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

} // namespace

std::vector<uint8_t> PngDeclaringHugeChunk(std::string_view type) {
    std::vector<uint8_t> out(std::begin(SIGNATURE), std::end(SIGNATURE));
    std::vector<uint8_t> header;
    putBigEndian(header, 1); // width
    putBigEndian(header, 1); // height
    header.push_back(8);     // bit depth
    header.push_back(2);     // RGB
    // Compression, filter and interlace methods, which bring the header data to the required 13
    // bytes.
    header.insert(header.end(), {0, 0, 0});
    putChunk(out, "IHDR", header);
    // No data or CRC follows the type: 8 signature + 25 header chunk + 4 length + 4 type = 41
    // bytes.
    putBigEndian(out, 0x7FFFFFFF);
    out.insert(out.end(), type.begin(), type.end());
    return out;
}

std::vector<uint8_t> PngWithTextRepeated(const std::vector<uint8_t>& png, int copies) {
    std::vector<uint8_t> out(png.begin(), png.begin() + sizeof SIGNATURE);
    bool repeated = false;
    for (size_t at = sizeof SIGNATURE; at + LENGTH_BYTES + TYPE_BYTES <= png.size();) {
        const size_t length = bigEndianAt(png, at);
        const size_t end = at + LENGTH_BYTES + TYPE_BYTES + length + CRC_BYTES;
        // A chunk that runs past the end of the input stops the copy, and it is left out.
        if (end > png.size()) {
            break;
        }
        const std::string_view type(reinterpret_cast<const char*>(png.data() + at + LENGTH_BYTES),
                                    TYPE_BYTES);
        const bool text = type == "tEXt" || type == "zTXt" || type == "iTXt";
        // Whole chunks are copied, CRC included, so each copy stays valid; later text chunks are
        // copied once.
        const int times = text && !repeated ? copies : 1;
        repeated = repeated || text;
        for (int i = 0; i < times; ++i) {
            out.insert(out.end(), png.begin() + static_cast<std::ptrdiff_t>(at),
                       png.begin() + static_cast<std::ptrdiff_t>(end));
        }
        at = end;
    }
    return out;
}

} // namespace qv::test
