#include "framework/picture_record.h"

#include <optional>
#include <string>

#include "base/error_stack.h"
#include "framework/compact_int.h"
#include "framework/memory_stream.h"
#include "framework/png_codec.h"
#include "framework/stream.h"

namespace qv {
namespace {

constexpr int32_t BAR = '|';
constexpr uint32_t BASE = 85;
constexpr int32_t FIRST_DIGIT = '!';
constexpr int32_t LAST_GROUP_START = 'y'; // a first digit above 'y' overflows 32 bits
constexpr int32_t LAST_DIGIT = 'u';
constexpr int32_t PRINTABLE_FIRST = 33;
constexpr int32_t PRINTABLE_LAST = 126;
constexpr int32_t HIGH_BIT = 0x80;
constexpr size_t GROUP_BYTES = 4;
constexpr size_t GROUP_CHARS = 5;
constexpr int32_t MONO_BITS = 6;
constexpr int32_t MONO_OFFSET = 32;
constexpr uint8_t WHITE = 255;
constexpr int32_t INFO_UNUSED = -1;
constexpr size_t INFO_STREAM_SIZE = 30;

[[noreturn]] void badRecord() {
    xThrowError(oBadEncodingError);
}

std::string bar(std::string_view separator) {
    std::string s = "|";
    s += separator;
    s += '|';
    return s;
}

void putCompact(oOStream& out, int32_t value) {
    const CompactIntText text = oCompactIntText(value);
    out.write(text.chars.data(), text.length);
}

// The next character, skipping comments: a bar starts one that ends at the next bar or at
// the end of the input.
int32_t nextSkippingBars(oIStream& in) {
    int32_t c = in.getChar();
    while (c == BAR) {
        do {
            c = in.getChar();
        } while (c != BAR && c != END_OF_STREAM);
        if (c == END_OF_STREAM) {
            return c;
        }
        c = in.getChar();
    }
    return c;
}

// A stored byte is never "negative": the end and bytes with the high bit end a record.
bool endsRecord(int32_t c) {
    return c == END_OF_STREAM || c >= HIGH_BIT;
}

// The state of one record being read: the size from its info record and the picture once
// a data record made one.
struct Reading {
    std::optional<int32_t> width;
    std::optional<int32_t> height;
    std::optional<PictureRecord> picture;
};

void checkSize(int64_t width, int64_t height) {
    if (width <= 0 || height <= 0 || width * height > PICT_MAX_PIXELS ||
        width * height * static_cast<int64_t>(RGB_BYTES) > PICT_MAX_BYTES) {
        badRecord();
    }
}

void readInfo(Reading& r, const std::string& data) {
    oIMemoryStream in(data.data(), data.size());
    const int32_t w = in.getCompactInt();
    const int32_t h = in.getCompactInt();
    for (int i = 0; i < 3; ++i) {
        (void)in.getCompactInt();
    }
    checkSize(w, h);
    r.width = w;
    r.height = h;
}

// The size a data record's picture takes: its info record must have come first.
std::pair<int32_t, int32_t> pictureSize(const Reading& r) {
    if (!r.width || !r.height) {
        badRecord();
    }
    return {*r.width, *r.height};
}

void readMono(Reading& r, const std::string& data) {
    const auto [w, h] = pictureSize(r);
    const int64_t pixels = int64_t{w} * h;
    if (static_cast<int64_t>(data.size()) < (pixels + MONO_BITS - 1) / MONO_BITS) {
        badRecord();
    }
    PictureRecord p;
    p.width = w;
    p.height = h;
    p.monochrome = true;
    p.pixels.assign(static_cast<size_t>(pixels) * RGB_BYTES, WHITE);
    for (int64_t i = 0; i < pixels; ++i) {
        const int32_t bits =
            static_cast<unsigned char>(data[static_cast<size_t>(i / MONO_BITS)]) - MONO_OFFSET;
        if (((bits >> (i % MONO_BITS)) & 1) != 0) {
            const auto at = static_cast<size_t>(i) * RGB_BYTES;
            p.pixels[at] = p.pixels[at + 1] = p.pixels[at + 2] = 0;
        }
    }
    r.picture = std::move(p);
}

void readPng(Reading& r, const std::vector<uint8_t>& data) {
    const auto [w, h] = pictureSize(r);
    PictureRecord p;
    p.width = w;
    p.height = h;
    const size_t rowBytes = static_cast<size_t>(w) * RGB_BYTES;
    p.pixels.assign(rowBytes * static_cast<size_t>(h), 0);
    oPNGDecodeInto(p.pixels.data(), w, h, rowBytes, data);
    r.picture = std::move(p);
}

// `count` characters of a printable record, comments skipped.
std::string readPrintable(oIStream& in, int32_t count) {
    // The buffer grows with the characters read: a record that only claims a large count
    // costs nothing until its data come.
    std::string data;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t c = nextSkippingBars(in);
        if (c == END_OF_STREAM) {
            badRecord();
        }
        data += static_cast<char>(c);
    }
    return data;
}

// The first digit of a group: comments and anything outside '!'..'y' are passed over.
int32_t groupStart(oIStream& in) {
    for (;;) {
        const int32_t c = nextSkippingBars(in);
        if (c == END_OF_STREAM) {
            badRecord();
        }
        if (c >= FIRST_DIGIT && c <= LAST_GROUP_START) {
            return c;
        }
    }
}

std::vector<uint8_t> readBase85(oIStream& in, int32_t length) {
    // Grown group by group, as the data arrive, never to the declared length up front.
    std::vector<uint8_t> data;
    const auto total = static_cast<size_t>(length);
    for (size_t at = 0; at < total; at += GROUP_BYTES) {
        uint32_t value = static_cast<uint32_t>(groupStart(in) - FIRST_DIGIT);
        for (size_t k = 1; k < GROUP_CHARS; ++k) {
            const int32_t c = in.getChar();
            if (c < FIRST_DIGIT || c > LAST_DIGIT) {
                badRecord();
            }
            value = value * BASE + static_cast<uint32_t>(c - FIRST_DIGIT);
        }
        for (size_t k = 0; k < GROUP_BYTES && at + k < total; ++k) {
            data.push_back(static_cast<uint8_t>(value >> (8 * (GROUP_BYTES - 1 - k))));
        }
    }
    return data;
}

void readKnown(oIStream& in, char kind, Reading& r) {
    const int32_t declared = in.getCompactInt();
    const int32_t length = in.getCompactInt();
    if (length < 0 || declared < 0 || length > PICT_MAX_BYTES) {
        badRecord();
    }
    if (kind == PICT_PNG) {
        std::vector<uint8_t> data = readBase85(in, length);
        if (!r.picture) {
            readPng(r, data);
        }
        return;
    }
    if (declared > length) {
        badRecord();
    }
    const std::string data = readPrintable(in, declared);
    if (kind == PICT_INFO) {
        readInfo(r, data);
    } else if (!r.picture) {
        readMono(r, data);
    }
}

// Skips a record of a kind this reader does not know; false when the input ended inside.
bool skipUnknown(oIStream& in) {
    int32_t count = in.getCompactInt();
    (void)in.getCompactInt();
    while (count > 0) {
        const int32_t c = nextSkippingBars(in);
        if (endsRecord(c)) {
            return false;
        }
        if (c >= PRINTABLE_FIRST && c <= PRINTABLE_LAST) {
            --count;
        }
    }
    return true;
}

// Copies write pictures without their pixels: a whole record with only its size gives a
// blank (white) picture of that size rather than failing the whole block.
PictureRecord finish(Reading& r, bool ended) {
    if (r.picture) {
        return std::move(*r.picture);
    }
    if (!ended || !r.width || !r.height) {
        badRecord();
    }
    PictureRecord blank;
    blank.width = *r.width;
    blank.height = *r.height;
    constexpr uint8_t WHITE = 0xFF;
    blank.pixels.assign(
        static_cast<size_t>(blank.width) * static_cast<size_t>(blank.height) * RGB_BYTES, WHITE);
    return blank;
}

} // namespace

void oWriteRawRecord(oOStream& out, std::string_view bars, char kind, std::string_view data) {
    const auto n = static_cast<int32_t>(data.size());
    out.write(bars.data(), bars.size());
    out.putc(kind);
    putCompact(out, n);
    putCompact(out, n);
    out.write(bars.data(), bars.size());
    for (size_t at = 0; at < data.size(); at += PICT_LINE_CHARS) {
        const std::string_view line = data.substr(at, PICT_LINE_CHARS);
        out.write(line.data(), line.size());
        if (at + PICT_LINE_CHARS < data.size()) {
            out.write(bars.data(), bars.size());
        }
    }
}

void oWriteBase85Record(oOStream& out, std::string_view bars, char kind,
                        std::span<const uint8_t> data) {
    const size_t groups = (data.size() + GROUP_BYTES - 1) / GROUP_BYTES;
    out.write(bars.data(), bars.size());
    out.putc(kind);
    putCompact(out, static_cast<int32_t>(GROUP_CHARS * groups));
    putCompact(out, static_cast<int32_t>(data.size()));
    out.write(bars.data(), bars.size());
    for (size_t g = 0; g < groups; ++g) {
        uint32_t value = 0;
        for (size_t k = 0; k < GROUP_BYTES; ++k) {
            const size_t at = g * GROUP_BYTES + k;
            value = (value << 8) | (at < data.size() ? data[at] : 0);
        }
        char digits[GROUP_CHARS];
        for (size_t k = GROUP_CHARS; k-- > 0;) {
            digits[k] = static_cast<char>(FIRST_DIGIT + value % BASE);
            value /= BASE;
        }
        out.write(digits, GROUP_CHARS);
        if ((g + 1) % PICT_LINE_GROUPS == 0 && g + 1 < groups) {
            out.write(bars.data(), bars.size());
        }
    }
}

void oWritePictureRecord(oOStream& out, std::string_view separator, int32_t width, int32_t height,
                         std::span<const uint8_t> png) {
    const std::string bars = bar(separator);
    oOMemoryStream info(INFO_STREAM_SIZE);
    for (int32_t v : {width, height, INFO_UNUSED, INFO_UNUSED, INFO_UNUSED}) {
        putCompact(info, v);
    }
    oWriteRawRecord(out, bars, PICT_INFO, info.takeData());
    if (!png.empty()) {
        oWriteBase85Record(out, bars, PICT_PNG, png);
    }
    out.write(bars.data(), bars.size());
    out.putc(PICT_END);
}

PictureRecord oReadPictureRecord(oIStream& in) {
    Reading r;
    for (;;) {
        const int32_t c = nextSkippingBars(in);
        if (c == PICT_END || endsRecord(c)) {
            return finish(r, /*ended=*/c == PICT_END);
        }
        if (c == PICT_INFO || c == PICT_MONO || c == PICT_PNG) {
            readKnown(in, static_cast<char>(c), r);
        } else if (!skipUnknown(in)) {
            return finish(r, /*ended=*/false);
        }
    }
}

} // namespace qv
