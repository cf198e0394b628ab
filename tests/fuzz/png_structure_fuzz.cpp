// Fuzz target for the PNG decoder that reaches the decoding itself. Random bytes almost never
// pass a PNG's signature, chunk CRCs and zlib checks, so this target reads its input as a
// recipe instead: a header (size, bit depth, colour type, interlacing) and a list of chunks,
// each written with a valid length and CRC, with the image data deflated so that the
// decoder's filtering, interlacing and conversion code meets what the recipe asks for. Every
// picture built must decode to rows that fill it, or give a PNG error (66148).

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>
#include <zlib.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "framework/png_codec.h"

namespace {

// Reads the recipe; past its end every read gives 0.
class Recipe {
public:
    explicit Recipe(std::span<const uint8_t> bytes)
        : data(bytes) {}

    uint8_t byte() { return at < data.size() ? data[at++] : 0; }
    uint32_t upTo(uint32_t limit) { return limit == 0 ? 0 : byte() % (limit + 1); }
    [[nodiscard]] bool done() const { return at >= data.size(); }
    // The next `n` bytes (fewer at the end).
    std::span<const uint8_t> take(size_t n) {
        const size_t count = std::min(n, data.size() - std::min(at, data.size()));
        const std::span<const uint8_t> piece = data.subspan(at, count);
        at += count;
        return piece;
    }

private:
    std::span<const uint8_t> data;
    size_t at = 0;
};

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(v >> shift));
    }
}

// Appends a chunk with its length and a CRC over its type and data.
void chunk(std::vector<uint8_t>& out, std::string_view type, std::span<const uint8_t> body) {
    put32(out, static_cast<uint32_t>(body.size()));
    const size_t typeAt = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), body.begin(), body.end());
    const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(4 + body.size()));
    put32(out, static_cast<uint32_t>(crc));
}

struct Header {
    uint32_t width = 1;
    uint32_t height = 1;
    uint8_t depth = 8;
    uint8_t colourType = 2;
    uint8_t interlace = 0;
};

Header readHeader(Recipe& recipe) {
    constexpr std::array<uint8_t, 5> DEPTHS = {1, 2, 4, 8, 16};
    constexpr std::array<uint8_t, 5> TYPES = {0, 2, 3, 4, 6};
    Header h;
    h.width = 1 + recipe.upTo(63);
    h.height = 1 + recipe.upTo(63);
    // Mostly the 8-bit RGB and RGBA pictures the decoder takes, so its decoding is reached;
    // now and then another depth, type or a field no valid file has, so its checks are too.
    const uint8_t odd = recipe.byte();
    const uint8_t depth = recipe.byte();
    const uint8_t type = recipe.byte();
    h.depth = odd % 4 != 0 ? 8 : DEPTHS[depth % DEPTHS.size()];
    h.colourType = odd % 4 != 0 ? (type % 2 == 0 ? 2 : 6) : TYPES[type % TYPES.size()];
    h.interlace = static_cast<uint8_t>(recipe.byte() % 2);
    if (odd == 4) {
        h.width = 0x7FFFFFFF;
    } else if (odd == 8) {
        h.depth = depth;
        h.colourType = type;
    } else if (odd == 12) {
        h.interlace = 2;
    }
    return h;
}

uint32_t channelsOf(uint8_t colourType) {
    switch (colourType) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1;
    }
}

// The bytes of raw scanlines (each with its filter byte) a picture of this header holds,
// over the seven passes when it is interlaced.
size_t rawSize(const Header& h) {
    const uint32_t width = std::min(h.width, 64U);
    const uint32_t height = std::min(h.height, 64U);
    const size_t bits = static_cast<size_t>(channelsOf(h.colourType)) * h.depth;
    const auto rows = [bits](uint32_t w, uint32_t rowCount) {
        return w == 0 ? 0 : rowCount * (1 + (w * bits + 7) / 8);
    };
    if (h.interlace == 0) {
        return rows(width, height);
    }
    constexpr std::array<std::array<uint32_t, 4>, 7> PASSES = {{{0, 0, 8, 8},
                                                                {4, 0, 8, 8},
                                                                {0, 4, 4, 8},
                                                                {2, 0, 4, 4},
                                                                {0, 2, 2, 4},
                                                                {1, 0, 2, 2},
                                                                {0, 1, 1, 2}}};
    size_t total = 0;
    for (const auto& [x0, y0, dx, dy] : PASSES) {
        const uint32_t w = width > x0 ? (width - x0 + dx - 1) / dx : 0;
        const uint32_t ht = height > y0 ? (height - y0 + dy - 1) / dy : 0;
        total += rows(w, ht);
    }
    return total;
}

std::vector<uint8_t> headerBody(const Header& h) {
    std::vector<uint8_t> body;
    put32(body, h.width);
    put32(body, h.height);
    body.insert(body.end(), {h.depth, h.colourType, 0, 0, h.interlace});
    return body;
}

// Raw scanlines for the header: filter bytes and samples from the recipe, deflated into one
// zlib stream. Now and then the amount is cut short or padded, as in damaged files.
std::vector<uint8_t> imageData(const Header& h, Recipe& recipe) {
    const size_t exact = rawSize(h);
    const uint8_t damage = recipe.byte();
    const size_t wanted = damage % 4 != 0   ? exact
                          : damage % 8 == 0 ? exact / 2
                                            : exact + 1 + recipe.upTo(8);
    const size_t rowBytes =
        std::max<size_t>(1, (std::min(h.width, 64U) * channelsOf(h.colourType) * h.depth + 7) / 8);
    std::vector<uint8_t> raw(wanted);
    for (size_t i = 0; i < raw.size(); ++i) {
        const uint8_t b = recipe.byte();
        raw[i] = i % (rowBytes + 1) == 0 ? static_cast<uint8_t>(b % 6) : b;
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()),
                  Z_BEST_SPEED) != Z_OK) {
        return {};
    }
    packed.resize(packedSize);
    return packed;
}

std::vector<uint8_t> palette(Recipe& recipe) {
    std::vector<uint8_t> entries(3 * (1 + recipe.upTo(255)));
    for (uint8_t& e : entries) {
        e = recipe.byte();
    }
    return entries;
}

// Adds the chunks the rest of the recipe asks for, then IEND.
void chunks(std::vector<uint8_t>& png, const Header& h, Recipe& recipe) {
    const std::vector<uint8_t> data = imageData(h, recipe);
    // The image data may come split over several IDAT chunks.
    const size_t parts = 1 + recipe.upTo(3);
    const size_t part = data.size() / parts + 1;
    bool dataWritten = false;
    while (!recipe.done()) {
        switch (recipe.byte() % 7) {
        case 0:
            chunk(png, "PLTE", palette(recipe));
            break;
        case 1: {
            const std::span<const uint8_t> transparency = recipe.take(recipe.upTo(16));
            chunk(png, "tRNS", transparency);
            break;
        }
        case 2: {
            std::vector<uint8_t> text = {'E', 'x', 'p', 'r', 'E', 'n', 'c',
                                         'o', 'd', 'i', 'n', 'g', 0};
            const std::span<const uint8_t> more = recipe.take(recipe.upTo(32));
            text.insert(text.end(), more.begin(), more.end());
            chunk(png, "tEXt", text);
            break;
        }
        case 3:
            if (!dataWritten) {
                for (size_t at = 0; at < data.size(); at += part) {
                    chunk(png, "IDAT",
                          std::span<const uint8_t>(data).subspan(at,
                                                                 std::min(part, data.size() - at)));
                }
                dataWritten = true;
            }
            break;
        case 4: {
            const std::span<const uint8_t> unknown = recipe.take(recipe.upTo(16));
            chunk(png, "quIr", unknown);
            break;
        }
        case 5: {
            // A chunk declaring far more than the file holds: refused without its length
            // ever being allocated. Nothing can follow it.
            constexpr std::array<std::string_view, 4> TYPES = {"tEXt", "zTXt", "iTXt", "quIr"};
            const uint8_t shift = static_cast<uint8_t>(recipe.upTo(23));
            put32(png, 0x7FFFFFFFU >> shift);
            const std::string_view type = TYPES[recipe.byte() % TYPES.size()];
            png.insert(png.end(), type.begin(), type.end());
            const std::span<const uint8_t> rest = recipe.take(recipe.upTo(64));
            png.insert(png.end(), rest.begin(), rest.end());
            return;
        }
        default:
            break;
        }
    }
    if (!dataWritten) {
        chunk(png, "IDAT", data);
    }
    chunk(png, "IEND", {});
}

std::vector<uint8_t> build(Recipe& recipe) {
    constexpr std::array<uint8_t, 8> SIGNATURE = {137, 80, 78, 71, 13, 10, 26, 10};
    std::vector<uint8_t> png(SIGNATURE.begin(), SIGNATURE.end());
    const Header h = readHeader(recipe);
    chunk(png, "IHDR", headerBody(h));
    chunks(png, h, recipe);
    return png;
}

void expectDecodedOrPngError(const std::vector<uint8_t>& png) {
    try {
        const qv::ErrorFrame frame;
        const qv::PngPicture picture = qv::oPNGDecode(png);
        if (picture.pixels.size() != picture.rowBytes * static_cast<size_t>(picture.height)) {
            std::abort();
        }
        // Decoding into a picture of the size it states must give the same success.
        std::vector<uint8_t> rows(static_cast<size_t>(picture.width) * 3 *
                                  static_cast<size_t>(picture.height));
        qv::oPNGDecodeInto(rows.data(), picture.width, picture.height,
                           static_cast<size_t>(picture.width) * 3, png);
    } catch (const qv::QvError& e) {
        if (e.code != qv::oPNGError) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Recipe recipe(std::span<const uint8_t>(data, size));
    expectDecodedOrPngError(build(recipe));
    return 0;
}
