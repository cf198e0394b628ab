/*
 * Breaks a sentence with objects, choice fields and icons set into it into lines, using one scan
 * both to lay it out and to find the layout again. ScanSentence takes a line at a time from
 * ScanLine, which measures runs and arguments and places them about an axis at 0; once the line's
 * ascent is known, the arguments move to their final height. dwSize must run first, because it
 * sizes and moves the objects, while DrawWordyArgs and PlaceWordyArgs only read their boxes. All
 * three use metrics from the shared array M, and dwSize also leaves its results there.
 */
#include "display/worded_rows.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/assert_log.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/layout.h"
#include "display/notebook_fonts.h"
#include "display/row_kinds.h"
#include "framework/graph_port.h"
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
// A slot names its argument in decimal digits.
constexpr int32_t SLOT_NUMBER_RADIX = 10;

int32_t WordFont() {
    return _textFonts[1];
}

// Ascent and descent about the line's math axis, and the width.
struct Item {
    int32_t width = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
};

// The ascent is counted from the math axis, which lies QuarterFontPx(1) above the text baseline,
// so that amount moves from ascent to descent and the height stays the same. A measured ascent of
// 12 in a height of 16, with a quarter of 3, gives 9 above the axis and 7 below. DrawLineItems
// adds the same quarter when it draws.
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
    // With a resolution of 72, a scale of 2 and text reaching 12 up and 4 down, the frame is 16 +
    // 24 = 40 high and its axis lies 4 + 12 - 4 = 12 below its top, which leaves 28 under it.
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
    // A leading run of text is accepted even when it is wider than the limit; sending it on would
    // only meet the same limit on the next line.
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
    // In "&12t" at offset 0 the digits give argument 11, the letter is "t" and the end is 4. "&0t"
    // gives -1 and so stays plain text, as does a "&" with no digit after it or with nothing after
    // its digits.
    Slot slot;
    size_t p = at + 1;
    int32_t number = 0;
    while (p < text.size() && p < at + 3 && std::isdigit(static_cast<unsigned char>(text[p]))) {
        number = number * SLOT_NUMBER_RADIX + (text[p] - '0');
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

// Whether a scan lays the sentence out (measuring and moving its objects) or finds again,
// for drawing, where the layout put everything (objects keep their boxes).
enum class ScanMode : uint8_t { LAYOUT = 0, DRAW = 1 };

// An object as laid out under its row: its box, widened by its parentheses.
Item LaidOutItem(MathObj obj) {
    const ObjBlock& b = Blk(obj);
    const MathObj parent = ParentOf(obj);
    const int32_t paren = parent != nullptr ? ParenWidth(parent, obj) : 0;
    const int32_t height = b.box[BOX_BOTTOM] - b.box[BOX_TOP];
    return Item{b.box[BOX_RIGHT] - b.box[BOX_LEFT] + 2 * paren, b.box[BOX_BASELINE],
                height - b.box[BOX_BASELINE]};
}

Item ArgItem(const Slot& slot, WordyArg& arg, ScanMode mode) {
    switch (slot.letter) {
    case 't': {
        if (arg.obj == nullptr) {
            return Item{};
        }
        if (mode == ScanMode::DRAW) {
            return LaidOutItem(arg.obj);
        }
        SizeObj(arg.obj);
        // SizeObj leaves its results in M, where sizing the next object overwrites them, so they
        // are copied at once.
        return Item{M[M_WIDTH], M[M_BASELINE], M[M_HEIGHT] - M[M_BASELINE]};
    }
    case 'p':
        return arg.popup != nullptr ? PopupItem(*arg.popup) : Item{};
    default: {
        const int32_t cell = M[M_CELL];
        // For an odd cell the extra pixel goes below the axis: 15 splits into 7 and 8.
        return Item{cell, cell / 2, cell - cell / 2};
    }
    }
}

// Puts a placed argument's box at x on a line whose axis is at 0.
void PlaceArg(const Slot& slot, WordyArg& arg, const Item& item, int32_t x, ScanMode mode) {
    if (slot.letter == 't' && arg.obj != nullptr) {
        if (mode == ScanMode::DRAW) {
            return;
        }
        // Moves the object up by its baseline so that its axis lands on 0; the line's real height
        // is not known until its last item is in.
        OffsetObj(arg.obj, x, -Blk(arg.obj).box[BOX_BASELINE]);
        return;
    }
    arg.placed = TextBox{x, -item.ascent, x + item.width, item.descent, item.ascent, item.ascent};
}

// Second step of the placing: adds the indent and the height of the line's axis. Objects are left
// alone in DRAW because dwSize has already moved them and a second move would add up, while fields
// and icons move in both modes since PlaceArg has just set their places afresh.
void MoveArg(const Slot& slot, WordyArg& arg, int32_t dx, int32_t dy, ScanMode mode) {
    if (slot.letter == 't' && arg.obj != nullptr) {
        if (mode == ScanMode::DRAW) {
            return;
        }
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

namespace {

// A run of text or an argument placed on a line, at x from the line's indent.
struct LineItem {
    size_t from = 0;
    size_t to = 0;
    Slot slot;
    WordyArg* arg = nullptr;
    int32_t x = 0;
};

// One line of a sentence being laid out from `start`.
struct LineScan {
    Line line;
    std::vector<std::pair<Slot, WordyArg*>> placed;
    std::vector<LineItem> items;
    size_t next = 0; // where the next line starts
};

void LogBadLetter(std::string_view text, size_t at) {
    constexpr size_t SHOWN_BEFORE = 10;
    const size_t from = at >= SHOWN_BEFORE ? at - SHOWN_BEFORE : 0;
    const std::string message =
        "No letter after digit: " + std::string(text.substr(from, at - from));
    QV_CHECK(false, message.c_str());
}

// Places runs and arguments until one does not fit on a line that has something on it.
LineScan ScanLine(std::string_view text, size_t start, int32_t limit, std::span<WordyArg> args,
                  ScanMode mode) {
    // Lines break only just before or just after a slot, so a run between two slots is never
    // split. With a limit of 110, a run of 40, an object of 50 and a run of 30 would reach 120, so
    // the last run starts the next line at its own offset.
    LineScan scan;
    scan.line.limit = limit;
    size_t runStart = start;
    for (size_t p = start; p < text.size();) {
        const Slot slot = text[p] == '&' ? ParseSlot(text, p) : Slot{};
        if (slot.arg < 0) {
            ++p;
            continue;
        }
        const Item run = RunItem(text.substr(runStart, p - runStart));
        if (run.width > 0 && !scan.line.fits(run)) {
            scan.next = runStart;
            return scan;
        }
        if (run.width > 0) {
            scan.items.push_back(LineItem{runStart, p, Slot{}, nullptr, scan.line.x});
        }
        scan.line.place(run);
        // An unknown letter is logged and its slot skipped; a number beyond the arguments is
        // skipped without a message. Either way the scan goes on behind the slot.
        if (!KnownLetter(slot.letter)) {
            LogBadLetter(text, p);
        } else if (slot.arg < static_cast<int32_t>(args.size())) {
            WordyArg& arg = args[static_cast<size_t>(slot.arg)];
            const Item item = ArgItem(slot, arg, mode);
            if (!scan.line.fits(item)) {
                // The run before the slot stays on this line; the slot is read and its argument
                // measured again on the next one.
                scan.next = p;
                return scan;
            }
            PlaceArg(slot, arg, item, scan.line.x, mode);
            scan.items.push_back(LineItem{p, slot.end, slot, &arg, scan.line.x});
            scan.line.place(item);
            scan.placed.emplace_back(slot, &arg);
        }
        p = slot.end;
        runStart = p;
    }
    const Item run = RunItem(text.substr(runStart));
    if (run.width == 0 || scan.line.fits(run)) {
        if (run.width > 0) {
            scan.items.push_back(LineItem{runStart, text.size(), Slot{}, nullptr, scan.line.x});
        }
        scan.line.place(run);
        scan.next = text.size();
    } else {
        scan.next = runStart;
    }
    return scan;
}

} // namespace

namespace {

struct SentenceScan {
    int32_t bottom = 0;
    int32_t widest = 0;
    int32_t firstAscent = 0;
};

// Lays the sentence out line by line, or (DRAW) finds the layout again and hands each line
// to `drawLine` with its indent.
template <class DrawLine>
SentenceScan ScanSentence(int32_t top, std::string_view sentence, int32_t wrapWidth,
                          std::span<WordyLine> lines, std::span<WordyArg> args, ScanMode mode,
                          int32_t inset, DrawLine&& drawLine) {
    // At a FontPx(0) of 12, a caller's width of 100 is raised to 16 * 12 = 192.
    const int32_t wrap = wrapWidth > 0 ? std::max(wrapWidth, MIN_WRAP_FONTS * FontPx(0))
                                       : DEFAULT_WRAP_SCALES * M[M_SCALE];
    // Records of lines the sentence does not reach keep their start of -1.
    std::fill(lines.begin(), lines.end(), WordyLine{});
    SentenceScan result;
    int32_t y = top;
    size_t pos = 0;
    for (size_t i = 0; i < lines.size() && pos < sentence.size(); ++i) {
        // The first line has its own indent and later ones share another; neither is taken off the
        // limit below.
        const int32_t indent = inset + (i == 0 ? M[M_UNIT] : 2 * M[M_CELL]);
        const int32_t limit = i + 1 == lines.size() ? UNLIMITED_LINE_WIDTH : wrap;
        LineScan scan = ScanLine(sentence, pos, limit, args, mode);
        // Only now is the tallest item known, so the arguments are lowered from the axis at 0 to
        // the line's own axis.
        for (auto& [slot, arg] : scan.placed) {
            MoveArg(slot, *arg, indent, y + scan.line.ascent, mode);
        }
        lines[i] = WordyLine{static_cast<int32_t>(pos), y + scan.line.ascent, y};
        drawLine(sentence, scan.items, indent, lines[i]);
        // A top of 4, an ascent of 12, a descent of 6 and a unit of 3 put the axis at 16 and the
        // next line's top at 25.
        y += scan.line.ascent + scan.line.descent + M[M_UNIT];
        result.widest = std::max(result.widest, scan.line.x + indent);
        if (i == 0) {
            result.firstAscent = scan.line.ascent;
        }
        pos = scan.next;
    }
    result.bottom = y;
    return result;
}

std::span<WordyArg> CheckedArgs(std::span<WordyArg> args) {
    // Arguments past the limit are cut off, and ScanLine then skips the slots that name them.
    if (args.size() > static_cast<size_t>(MAX_WORDY_ARGS)) {
        QV_CHECK(false, "dwSize beyond MaxArgs");
        return args.first(MAX_WORDY_ARGS);
    }
    return args;
}

void DrawLineItems(std::string_view sentence, const std::vector<LineItem>& items, int32_t indent,
                   const WordyLine& line) {
    oGraphPort& port = *_curPort;
    const int32_t x0 = M[M_ABS_LEFT] + indent;
    const int32_t y = M[M_ABS_TOP] + line.baseline;
    for (const LineItem& item : items) {
        if (item.arg == nullptr) {
            port.drawString(sentence.substr(item.from, item.to - item.from), WordFont(),
                            x0 + item.x, y + QuarterFontPx(1));
            continue;
        }
        const WordyArg& arg = *item.arg;
        if (item.slot.letter == 't' && arg.obj != nullptr) {
            DrawObj(arg.obj);
        } else if (item.slot.letter == 'p' && arg.popup != nullptr) {
            PopupField field;
            field.zone = oZone{arg.placed.left,   arg.placed.top,      arg.placed.right,
                               arg.placed.bottom, arg.placed.baseline, arg.placed.second};
            field.menuRid = arg.popup->menu;
            field.entryRid = arg.popup->item;
            field.value = arg.popup->value;
            xPopupFieldDraw(field, port, WordFont(), M[M_ABS_LEFT], M[M_ABS_TOP]);
        } else if (item.slot.letter == 'i' && arg.icon != nullptr) {
            const oZone cell =
                SetCellRect(oZone{M[M_ABS_LEFT] + arg.placed.left, y - M[M_HALF_CELL], 0, 0, 0, 0});
            DrawRowIcon(*arg.icon, cell);
        }
    }
}

} // namespace

int32_t dwSize(int32_t top, const char* text, int32_t wrapWidth, std::span<WordyLine> lines,
               std::span<WordyArg> args, int32_t inset) {
    QV_CHECK(lines.size() <= static_cast<size_t>(MAX_WORDY_LINES), "dwSize");
    const std::string_view sentence = text != nullptr ? text : "";
    const SentenceScan r = ScanSentence(
        top, sentence, wrapWidth, lines, CheckedArgs(args), ScanMode::LAYOUT, inset,
        [](std::string_view, const std::vector<LineItem>&, int32_t, const WordyLine&) {});
    // Written after the scan, because SizeObj uses the same entries of M for each object.
    M[M_HEIGHT] = r.bottom;
    M[M_WIDTH] = r.widest;
    M[M_BASELINE] = r.firstAscent;
    return r.bottom;
}

int32_t DrawWordyArgs(int32_t top, const char* text, int32_t wrapWidth, std::span<WordyLine> lines,
                      std::span<WordyArg> args, int32_t inset) {
    const std::string_view sentence = text != nullptr ? text : "";
    // DrawLineItems dereferences the port without a test of its own.
    if (_curPort == nullptr) {
        QV_CHECK(false, "DrawWordyArgs");
        return top;
    }
    return ScanSentence(top, sentence, wrapWidth, lines, CheckedArgs(args), ScanMode::DRAW, inset,
                        &DrawLineItems)
        .bottom;
}

// Rewrites `placed` of the fields and icons, which PlaceArg and MoveArg set in DRAW mode too. The
// drawing step is empty, so no port is needed.
void PlaceWordyArgs(int32_t top, const char* text, int32_t wrapWidth, std::span<WordyLine> lines,
                    std::span<WordyArg> args, int32_t inset) {
    const std::string_view sentence = text != nullptr ? text : "";
    (void)ScanSentence(
        top, sentence, wrapWidth, lines, CheckedArgs(args), ScanMode::DRAW, inset,
        [](std::string_view, const std::vector<LineItem>&, int32_t, const WordyLine&) {});
}

// Rows inside a graph wrap at the graph's frame width; others at the page width.
int32_t RowWrapWidth(MathObj row) {
    for (MathObj at = row; at != nullptr; at = ParentOf(at)) {
        if (ObjType(at) == OBJ_GRAPH_2D || ObjType(at) == OBJ_GRAPH_3D) {
            const oZone frame = seam<GraphRowKind>().frame(at);
            return (frame.right - frame.left) * FontPx(0) / TEXT_WIDTH_SIXTEENTHS - HalfFontPx(0);
        }
    }
    // Multiplies before dividing to lose less to rounding: 600 at a FontPx(0) of 12 gives 450.
    return _textWidth * FontPx(0) / TEXT_WIDTH_SIXTEENTHS;
}

} // namespace qv
