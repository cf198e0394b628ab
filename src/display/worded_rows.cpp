#include "display/worded_rows.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/assert_log.h"
#include "display/disp_metrics.h"
#include "display/layout.h"
#include "display/notebook_fonts.h"
#include "framework/measure_port.h"
#include "framework/zone.h"
#include "math/declarations.h"
#include "math/store.h"
#include "x11/popup_field.h"
#include "x11/resources.h"

namespace qv {
namespace {

constexpr int32_t DEFAULT_TEXT_WIDTH = 600;
constexpr int32_t TEXT_WIDTH_SIXTEENTHS = 16;
constexpr int32_t DECIMAL = 10;

auto& M = _dispMetrics;

int32_t WordFont() {
    return _textFonts[1];
}

// Ascent and descent about the line's math axis, and the width.
struct Item {
    int32_t width = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
};

Item RunItem(std::string_view run) {
    if (run.empty() || _drawPane == nullptr) {
        return Item{};
    }
    oZone zone;
    const int32_t ascent = _drawPane->measureString(run, WordFont(), zone);
    const int32_t q = QuarterFontPx(1);
    return Item{_drawPane->stringWidth(run, WordFont()), ascent - q, zone.bottom - ascent + q};
}

// A choice field measures as its chosen entry's text in a frame.
Item PopupItem(const RowPopupField& field) {
    // A field whose entry is not set yet (or not in the interface file) shows empty.
    const char* label = xIsValidRid(field.item) ? xPopupItemText(field.item) : nullptr;
    const std::string_view text = label != nullptr ? label : "";
    const int32_t unit = _drawPane->resolution;
    oZone zone;
    const int32_t ascent = _drawPane->measureString(text, WordFont(), zone);
    const int32_t descent = zone.bottom - ascent;
    const int32_t height = ascent + descent + unit / 3;
    const int32_t baseline = 2 * _drawPane->scale + ascent - (ascent + descent) / 4;
    return Item{unit + _drawPane->stringWidth(text, WordFont()), baseline, height - baseline};
}

struct Line {
    int32_t x = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
    bool empty = true;
    int32_t limit = 0;
    [[nodiscard]] bool fits(const Item& item) const { return empty || x + item.width <= limit; }
    void place(const Item& item) {
        x += item.width;
        ascent = std::max(ascent, item.ascent);
        descent = std::max(descent, item.descent);
        empty = false;
    }
};

struct Slot {
    size_t end = 0;   // offset after the slot
    int32_t arg = -1; // 0-based argument
    char letter = 0;
};

// A slot at `at` ("&" digits letter), or arg -1 when the text there is no slot.
Slot ParseSlot(std::string_view text, size_t at) {
    Slot slot;
    size_t p = at + 1;
    int32_t number = 0;
    while (p < text.size() && p < at + 3 && std::isdigit(static_cast<unsigned char>(text[p]))) {
        number = number * DECIMAL + (text[p] - '0');
        ++p;
    }
    if (p == at + 1 || p >= text.size()) {
        return slot;
    }
    slot.end = p + 1;
    slot.arg = number - 1;
    slot.letter = text[p];
    return slot;
}

Item ArgItem(const Slot& slot, WordyArg& arg) {
    switch (slot.letter) {
    case 't': {
        if (arg.obj == nullptr) {
            return Item{};
        }
        SizeObj(arg.obj);
        return Item{M[M_WIDTH], M[M_BASELINE], M[M_HEIGHT] - M[M_BASELINE]};
    }
    case 'p':
        return arg.popup != nullptr ? PopupItem(*arg.popup) : Item{};
    default: {
        const int32_t cell = M[M_CELL];
        return Item{cell, cell / 2, cell - cell / 2};
    }
    }
}

// Puts a placed argument's box at x on a line whose axis is at 0.
void PlaceArg(const Slot& slot, WordyArg& arg, const Item& item, int32_t x) {
    if (slot.letter == 't' && arg.obj != nullptr) {
        OffsetObj(arg.obj, x, -Blk(arg.obj).box[4]);
        return;
    }
    arg.placed = TextBox{x, -item.ascent, x + item.width, item.descent, item.ascent, item.ascent};
}

void MoveArg(const Slot& slot, WordyArg& arg, int32_t dx, int32_t dy) {
    if (slot.letter == 't' && arg.obj != nullptr) {
        OffsetObj(arg.obj, dx, dy);
        return;
    }
    arg.placed.left += dx;
    arg.placed.right += dx;
    arg.placed.top += dy;
    arg.placed.bottom += dy;
}

bool KnownLetter(char letter) {
    return letter == 't' || letter == 'p' || letter == 'i';
}

} // namespace

int32_t _textWidth = DEFAULT_TEXT_WIDTH;

int32_t dwSize(int32_t top, const char* sentence, int32_t wrapWidth, std::span<WordyLine> lines,
               std::span<WordyArg> args) {
    if (lines.size() > static_cast<size_t>(MAX_WORDY_LINES)) {
        QV_CHECK(false, "dwSize");
    }
    if (args.size() > static_cast<size_t>(MAX_WORDY_ARGS)) {
        QV_CHECK(false, "dwSize beyond MaxArgs");
        args = args.first(MAX_WORDY_ARGS);
    }
    const std::string_view text = sentence != nullptr ? sentence : "";
    const int32_t wrap = wrapWidth > 0 ? std::max(wrapWidth, MIN_WRAP_FONTS * FontPx(0))
                                       : DEFAULT_WRAP_SCALES * M[M_SCALE];
    for (WordyLine& line : lines) {
        line = WordyLine{};
    }
    int32_t y = top;
    int32_t widest = 0;
    int32_t firstAscent = 0;
    size_t pos = 0;
    for (size_t i = 0; i < lines.size() && pos < text.size(); ++i) {
        const int32_t indent = i == 0 ? M[M_UNIT] : 2 * M[M_CELL];
        Line line;
        line.limit = i + 1 == lines.size() ? UNLIMITED_LINE_WIDTH : wrap;
        std::vector<std::pair<Slot, WordyArg*>> placed;
        const size_t lineStart = pos;
        size_t runStart = pos;
        size_t p = pos;
        bool ended = false;
        while (p < text.size() && !ended) {
            if (text[p] != '&') {
                ++p;
                continue;
            }
            const Slot slot = ParseSlot(text, p);
            if (slot.arg < 0) {
                ++p;
                continue;
            }
            const Item run = RunItem(text.substr(runStart, p - runStart));
            if (run.width > 0 && !line.fits(run)) {
                pos = runStart;
                ended = true;
                break;
            }
            line.place(run);
            if (!KnownLetter(slot.letter)) {
                const size_t from = p >= 10 ? p - 10 : 0;
                QV_CHECK(
                    false,
                    ("No letter after digit: " + std::string(text.substr(from, p - from))).c_str());
            } else if (slot.arg < static_cast<int32_t>(args.size())) {
                WordyArg& arg = args[static_cast<size_t>(slot.arg)];
                const Item item = ArgItem(slot, arg);
                if (!line.fits(item)) {
                    pos = p;
                    ended = true;
                    break;
                }
                PlaceArg(slot, arg, item, line.x);
                line.place(item);
                placed.emplace_back(slot, &arg);
            }
            p = slot.end;
            runStart = p;
        }
        if (!ended) {
            const Item run = RunItem(text.substr(runStart));
            if (run.width == 0 || line.fits(run)) {
                line.place(run);
                pos = text.size();
            } else {
                pos = runStart;
            }
        }
        for (auto& [slot, arg] : placed) {
            MoveArg(slot, *arg, indent, y + line.ascent);
        }
        lines[i] = WordyLine{static_cast<int32_t>(lineStart), y + line.ascent, y};
        y += line.ascent + line.descent + M[M_UNIT];
        widest = std::max(widest, line.x + indent);
        if (i == 0) {
            firstAscent = line.ascent;
        }
    }
    M[M_HEIGHT] = y;
    M[M_WIDTH] = widest;
    M[M_BASELINE] = firstAscent;
    return y;
}

int32_t RowWrapWidth(MathObj /*row*/) {
    // Graphs do not lay out their element rows yet, so every row wraps at the page width.
    return _textWidth * FontPx(0) / TEXT_WIDTH_SIXTEENTHS;
}

} // namespace qv
