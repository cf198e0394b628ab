// Text wrapped into a zone: lines break at spaces and line breaks, a word wider than the
// zone is cut.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/font_metrics.h"
#include "framework/graph_port.h"
#include "framework/stream.h"

namespace qv {
namespace {

constexpr char SPACE = ' ';

bool endsRun(char c) {
    return c == '\0' || c == CR || c == LF || c == SPACE;
}

char charAt(std::string_view text, size_t pos) {
    return pos < text.size() ? text[pos] : '\0';
}

// The run [start, pos) is wider than the zone: break at its last space after the start or,
// without one, after the share of characters that fits, rounded down to an even count.
// Every line keeps at least one character, so a zone narrower than two characters still
// makes progress.
size_t overflowBreak(std::string_view text, size_t start, size_t pos, int32_t available,
                     int32_t measured) {
    for (size_t i = pos - 1; i > start; --i) {
        if (text[i] == SPACE) {
            return i;
        }
    }
    int64_t count = 0;
    if (measured > 0 && available > 0) {
        count = int64_t{available} * static_cast<int64_t>(pos - start) / measured;
        count -= count % 2;
    }
    return start + static_cast<size_t>(std::max<int64_t>(count, 1));
}

// Where the line that starts at `start` ends.
size_t findBreak(oGraphPort& port, std::string_view text, size_t start, int32_t font,
                 int32_t available) {
    for (size_t pos = start;; ++pos) {
        const char c = charAt(text, pos);
        if (!endsRun(c)) {
            continue;
        }
        const int32_t measured = port.stringWidth(text.substr(start, pos - start), font);
        if (pos > start && measured > available) {
            return overflowBreak(text, start, pos, available, measured);
        }
        if (c != SPACE) {
            return pos;
        }
    }
}

// Where the next line starts after a break at `at`: spaces are skipped, CR LF and a lone CR
// or LF are one line break, any other character begins the next line.
size_t nextLineStart(std::string_view text, size_t at) {
    switch (charAt(text, at)) {
    case SPACE:
        while (charAt(text, at) == SPACE) {
            ++at;
        }
        return at;
    case CR:
        return charAt(text, at + 1) == LF ? at + 2 : at + 1;
    case LF:
        return at + 1;
    default:
        return at;
    }
}

} // namespace

void oGraphPort::drawWrappedText(std::string_view text, int32_t font, const oZone& zone) {
    text = text.substr(0, text.find('\0'));
    const FontLineMetrics metrics = oFontMetrics(font, resolution);
    size_t start = 0;
    for (int32_t index = 0; index < WRAPPED_TEXT_MAX_LINES; ++index) {
        const size_t end = findBreak(*this, text, start, font, zone.width());
        drawString(text.substr(start, end - start), font, zone.left,
                   zone.top + metrics.ascent + index * metrics.lineHeight);
        if (end >= text.size()) {
            return;
        }
        start = nextLineStart(text, end);
    }
}

} // namespace qv
