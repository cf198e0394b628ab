#include "graph/table_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "base/string_resources.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/layout.h"
#include "display/math_text.h"
#include "display/notebook_fonts.h"
#include "framework/colour.h"
#include "framework/font_metrics.h"
#include "framework/graph_port.h"
#include "framework/measure_port.h"
#include "gen/rids.h"
#include "math/declarations.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "notebook/nice_step.h"
#include "notebook/settings.h"
#include "numeric/calc.h"
#include "numeric/value_table.h"
#include "x11/process_services.h"

namespace qv {
namespace {

// The value column holds the first (displayed digits + 9) characters of this sample.
constexpr std::string_view COLUMN_SAMPLE = "xe+0000-9.123456789012345678";
constexpr int32_t COLUMN_EXTRA_CHARACTERS = 9;
// The mini graph is (1 + 2.7 ln(count + 1)) width units wide.
constexpr double MINI_GRAPH_GROWTH = 2.7;
// With this many values or fewer each bar of the mini graph is one pixel wider.
constexpr int32_t WIDE_BAR_COUNT = 24;
// A dotted rule after every fifth value line.
constexpr int32_t RULE_EVERY = 5;
// The abort poll runs every this many values while the range of the values is found.
constexpr int32_t POLL_EVERY = 64;
// Cells are this fraction of a line high, so that neighbouring frames do not touch.
constexpr int32_t CELL_HEIGHT_NUM = 15;
constexpr int32_t CELL_HEIGHT_DEN = 16;
constexpr int32_t HEADER_BUTTON_COUNT = 4;
// The shape hint of a convex polygon.
constexpr int32_t CONVEX_SHAPE = 3;

constexpr oColor RULE_COLOUR{128, 128, 128, 255};
constexpr oColor ICON_COLOUR{22, 110, 128, 255};
constexpr oColor BAR_COLOUR{40, 40, 40, 255};

int32_t TextFont() {
    return _textFonts[0];
}

int32_t Resolution() {
    return _drawPane != nullptr ? _drawPane->resolution : 0;
}

FontLineMetrics TextMetrics() {
    return oFontMetrics(TextFont(), Resolution());
}

int32_t TableDisplayDigits() {
    const int32_t digits = _curSettingsRec != nullptr ? _curSettingsRec->displayDigits : 0;
    return digits > 0 ? digits : MAX_DISPLAY_DIGITS;
}

int32_t TextWidth(std::string_view text) {
    return PlainTextWidth(text, TextFont());
}

std::string TableResText(int32_t rid) {
    const char* text = xGetResString(rid);
    return text != nullptr ? text : "";
}

// A value as a cell shows it: the displayed digits, "?" when undefined.
std::string CellText(double v) {
    return FormatRealText(v, false, RealTextMode::DISPLAY, TableDisplayDigits());
}

// The name of the function of a heading f(x); empty for any other heading.
std::string FunctionName(MathObj heading) {
    if (heading == nullptr || ObjType(heading) != OBJ_APPLY || SubObjCount(heading) < 2) {
        return {};
    }
    MathObj function = GetSubObj(heading, 0);
    if (function != nullptr && ObjType(function) == OBJ_VAR) {
        const MathObj decl = getvardef(function);
        function = decl != nullptr && SubObjCount(decl) > 0 ? GetSubObj(decl, 0) : nullptr;
    }
    while (function != nullptr && ObjType(function) == OBJ_PAREN && SubObjCount(function) > 0) {
        function = GetSubObj(function, 0);
    }
    return function != nullptr && ObjType(function) == OBJ_NAME ? ObjText(function) : "";
}

int32_t NumberWidth(const std::string& text) {
    const size_t mark = text.find(MATH_EXPONENT_MARK);
    if (mark == std::string::npos) {
        return MathTextWidth(0, _textFonts, text);
    }
    return MathTextWidth(0, _textFonts, std::string_view(text).substr(0, mark + 1)) +
           MathTextWidth(2, _textFonts, std::string_view(text).substr(mark + 1));
}

// Draws a number's text with its glyphs on `glyphLine`, the exponent raised as numbers in
// expressions show it.
void DrawNumberText(const std::string& text, int32_t left, int32_t glyphLine) {
    TextBox box;
    box.left = left;
    box.top = glyphLine - QuarterFontPx(0);
    box.baseline = 0;
    const size_t mark = text.find(MATH_EXPONENT_MARK);
    const std::string mantissa = mark == std::string::npos ? text : text.substr(0, mark + 1);
    DrawMathText(0, _textFonts, mantissa, box);
    if (mark == std::string::npos) {
        return;
    }
    TextBox exponent = box;
    exponent.left = left + MathTextWidth(0, _textFonts, mantissa);
    exponent.baseline = -HalfFontPx(0) / 2;
    DrawMathText(2, _textFonts, std::string_view(text).substr(mark + 1), exponent);
}

// The glyph line of text in a line of height h from `top`.
int32_t GlyphLine(int32_t top, int32_t h) {
    const FontLineMetrics fm = TextMetrics();
    return top + fm.ascent + std::max(0, (h - fm.lineHeight) / 2);
}

void Frame(const oZone& zone, int32_t pen) {
    _curPort->frameZone(zone, pen, nullptr, LineStyle::DASH_SOLID, TransferMode::TM_COPY);
}

oZone Offset(const oZone& zone, int32_t dx, int32_t dy) {
    return oZone{zone.left + dx,   zone.top + dy, zone.right + dx,
                 zone.bottom + dy, zone.baseline, zone.second};
}

// The title icon: a small ruled sheet of values.
void DrawTableIcon(const oZone& z, bool statement) {
    const int32_t pen = std::max(1, z.width() / 16);
    _curPort->paintZone(z, &DEFAULT_BACK_COLOR);
    _curPort->frameZone(z, pen, &ICON_COLOUR, LineStyle::DASH_SOLID, TransferMode::TM_COPY);
    const int32_t split = z.left + z.width() * 2 / 5;
    _curPort->paintZone(oZone{split, z.top, split + pen, z.bottom, 0, 0}, &ICON_COLOUR);
    for (int32_t k = 1; k < 4; ++k) {
        const int32_t y = z.top + z.height() * k / 4;
        _curPort->paintZone(oZone{z.left, y, z.right, y + pen, 0, 0}, &ICON_COLOUR);
    }
    if (statement) {
        // The other title form marks the table as a statement of the notebook.
        _curPort->paintZone(oZone{z.left, z.top, z.right, z.top + z.height() / 4, 0, 0},
                            &ICON_COLOUR);
    }
}

// The toggle of the range header: a triangle pointing right while the header is closed and
// down while it is open, in a framed cell.
void DrawToggle(const oZone& z, bool open) {
    _curPort->paintZone(z, &DEFAULT_BACK_COLOR);
    Frame(z, M[M_HALF_PEN]);
    const int32_t inset = std::max(2, z.width() / 4);
    const int32_t l = z.left + inset;
    const int32_t t = z.top + inset;
    const int32_t r = z.right - inset;
    const int32_t b = z.bottom - inset;
    std::array<oPoint, 3> points{};
    if (open) {
        points = {oPoint{l, t}, oPoint{r, t}, oPoint{(l + r) / 2, b}};
    } else {
        points = {oPoint{l, t}, oPoint{r, (t + b) / 2}, oPoint{l, b}};
    }
    _curPort->paintPolygon(points, &DEFAULT_FORE_COLOR, TransferMode::TM_COPY, 0, CONVEX_SHAPE);
}

// Finds the minimum and maximum of the finite values (real parts of a complex table).
void FindValueRange(MathObj table) {
    TablePayload& fields = TableFields(table);
    const int32_t width = TableValueWidth(table);
    double low = _notANumber;
    double high = _notANumber;
    for (int32_t i = 0; i < fields.count; ++i) {
        if (i % POLL_EVERY == POLL_EVERY - 1) {
            xCheckAbort();
        }
        const double v = TableValues(table)[i * width];
        if (!std::isfinite(v)) {
            continue;
        }
        low = std::isnan(low) ? v : std::min(low, v);
        high = std::isnan(high) ? v : std::max(high, v);
    }
    fields.minimum = low;
    fields.maximum = high;
}

int32_t MiniGraphWidth(int32_t count) {
    const double units = 1 + MINI_GRAPH_GROWTH * std::log(static_cast<double>(count) + 1);
    return static_cast<int32_t>(HalfFontPx(0) * units);
}

} // namespace

TableLayout TableLayoutOf(MathObj table) {
    const TablePayload& fields = TableFields(table);
    const int32_t pen = Pen();
    const int32_t quarter = QuarterFontPx(0);
    const int32_t cell = M[M_CELL];
    TableLayout l;
    l.lineHeight = TextMetrics().lineHeight;
    l.margin = quarter + pen;
    // The title line: icon, words and heading, centred on one axis.
    const MathObj heading = Child(table, TABLE_HEADING);
    int32_t headHeight = 0;
    int32_t headBaseline = 0;
    int32_t headWidth = 0;
    if (heading != nullptr) {
        const ObjBlock& b = Blk(heading);
        headHeight = b.box[BOX_BOTTOM] - b.box[BOX_TOP];
        headBaseline = b.box[BOX_BASELINE];
        headWidth = b.box[BOX_RIGHT] - b.box[BOX_LEFT];
    }
    const int32_t above = std::max({headBaseline, cell / 2, l.lineHeight / 2});
    const int32_t below = std::max({headHeight - headBaseline, cell - cell / 2, l.lineHeight / 2});
    l.titleAxis = pen + above;
    l.icon = oZone{pen, l.titleAxis - cell / 2, pen + cell, l.titleAxis - cell / 2 + cell, 0, 0};
    const int32_t wordsLeft = l.icon.right + quarter;
    const int32_t headLeft = wordsLeft + TextWidth(TableResText(rid_TableWordsString)) + quarter;
    l.titleWidth = headLeft + headWidth;
    const int32_t miniWidth = fields.miniGraphWidth;
    const int32_t miniHeight = fields.miniGraphHeight;
    const int32_t miniTop = std::max(pen + 2, l.titleAxis - miniHeight / 2);
    l.miniGraph = oZone{l.titleWidth + quarter + 2, miniTop, l.titleWidth + quarter + 2 + miniWidth,
                        miniTop + miniHeight,       0,       0};
    l.toggle = oZone{l.miniGraph.right + quarter + 2,
                     l.titleAxis - cell / 2,
                     l.miniGraph.right + quarter + 2 + cell,
                     l.titleAxis - cell / 2 + cell,
                     0,
                     0};
    l.headerHeight = std::max({l.titleAxis + below, l.miniGraph.bottom, l.toggle.bottom}) + pen;
    l.width = l.toggle.right + l.margin;
    l.height = l.headerHeight;
    if ((fields.flags & TABLE_HEADER_SHOWN) == 0) {
        return l;
    }
    const int32_t h = l.lineHeight;
    l.valueColumn = fields.valueColumnWidth;
    const int32_t buttonTop = l.headerHeight + pen;
    l.buttons = oZone{l.margin, buttonTop, 0, buttonTop + h + 2 * pen, 0, 0};
    l.headerTop = l.buttons.bottom + 2 * pen;
    const int32_t labels = std::max({TextWidth(TableResText(rid_DomainString)),
                                     TextWidth(TableResText(rid_PointsString)),
                                     TextWidth(TableResText(rid_RangeString))});
    l.fieldLeft = l.margin + labels + h;
    l.throughWidth =
        std::max(TextWidth(TableResText(rid_ThruString)), TextWidth(TableResText(rid_IncString))) +
        h;
    l.ruleY = l.headerTop + 3 * h + pen;
    l.rowsTop = l.ruleY + 2 * pen;
    // The argument column shows f(x) for a heading f(x), else x alone.
    l.argumentLeft = l.margin;
    int32_t argument = l.valueColumn + h;
    const std::string name = FunctionName(heading);
    if (!name.empty()) {
        argument += MathTextWidth(0, _varFonts, name) + TextWidth("()");
    }
    l.valueLeft = l.argumentLeft + argument;
    const int32_t columns = IsComplexTable(table) ? 2 : 1;
    l.width = std::max({l.width, l.fieldLeft + 2 * l.valueColumn + l.throughWidth + l.margin,
                        l.valueLeft + columns * l.valueColumn + l.margin});
    l.buttons.right = l.width - l.margin;
    l.height = l.rowsTop + fields.count * h + l.margin;
    return l;
}

namespace {

oZone CellRectIn(const TableLayout& l, MathObj table, int32_t cell) {
    const int32_t h = l.lineHeight;
    const int32_t height = h * CELL_HEIGHT_NUM / CELL_HEIGHT_DEN;
    oZone z{};
    if (cell < 0) {
        const bool second = cell == TABLE_END_FIELD || cell == TABLE_STEP_FIELD;
        const bool lower = cell == TABLE_POINTS_FIELD || cell == TABLE_STEP_FIELD;
        z.left = l.fieldLeft + (second ? l.valueColumn + l.throughWidth : 0);
        z.top = l.headerTop + (lower ? h : 0);
    } else {
        const bool complex = IsComplexTable(table);
        const int32_t row = complex ? cell / 2 : cell;
        z.left = l.valueLeft + (complex && cell % 2 == 1 ? l.valueColumn : 0);
        z.top = l.rowsTop + row * h;
    }
    z.right = z.left + l.valueColumn;
    z.bottom = z.top + height;
    return z;
}

} // namespace

oZone TableCellRect(MathObj table, int32_t cell) {
    return CellRectIn(TableLayoutOf(table), table, cell);
}

void PlaceCellEditor(MathObj table) {
    const MathObj editor = Child(table, TABLE_CELL_EDITOR);
    if (editor == nullptr) {
        return;
    }
    const int32_t cell = TableFields(table).selectedCell;
    ObjBlock& b = Blk(editor);
    if (cell == TABLE_NO_CELL || (TableFields(table).flags & TABLE_HEADER_SHOWN) == 0) {
        b.flags |= OBJ_HIDDEN;
        return;
    }
    // Its text changes without the table being laid out again.
    b.flags &= static_cast<uint8_t>(~OBJ_LAID_OUT);
    const int32_t level = _sizeLevel;
    _sizeLevel = 0;
    SizeObj(editor);
    _sizeLevel = level;
    const oZone z = TableCellRect(table, cell);
    const int32_t top =
        z.top + std::max(0, (z.height() - (b.box[BOX_BOTTOM] - b.box[BOX_TOP])) / 2);
    OffsetObj(editor, z.left - b.box[BOX_LEFT], top - b.box[BOX_TOP]);
    // The box takes the whole cell, so that redrawing it covers every longer text.
    b.box[BOX_RIGHT] = std::max(b.box[BOX_RIGHT], z.right);
    b.flags &= static_cast<uint8_t>(~OBJ_HIDDEN);
}

TableSize SizeTable(MathObj table) {
    TablePayload& fields = TableFields(table);
    FindValueRange(table);
    fields.miniGraphWidth = MiniGraphWidth(fields.count);
    fields.miniGraphHeight = std::max(M[M_CELL] - 4, TextMetrics().lineHeight);
    const MathObj heading = Child(table, TABLE_HEADING);
    if (heading != nullptr) {
        SizeObj(heading);
    }
    // The heading is placed once the title's axis is known.
    TableLayout l = TableLayoutOf(table);
    if (heading != nullptr) {
        ObjBlock& b = Blk(heading);
        const int32_t wordsLeft = l.icon.right + QuarterFontPx(0);
        const int32_t left =
            wordsLeft + TextWidth(TableResText(rid_TableWordsString)) + QuarterFontPx(0);
        OffsetObj(heading, left - b.box[BOX_LEFT],
                  l.titleAxis - b.box[BOX_BASELINE] - b.box[BOX_TOP]);
    }
    const int32_t digits = std::min(TableDisplayDigits() + COLUMN_EXTRA_CHARACTERS,
                                    static_cast<int32_t>(COLUMN_SAMPLE.size()));
    fields.valueColumnWidth = TextWidth(COLUMN_SAMPLE.substr(0, static_cast<size_t>(digits)));
    fields.headingWidth =
        heading != nullptr ? Blk(heading).box[BOX_RIGHT] - Blk(heading).box[BOX_LEFT] : 0;
    l = TableLayoutOf(table);
    fields.titleWidth = l.titleWidth;
    fields.headerHeight = l.headerHeight;
    PlaceCellEditor(table);
    return TableSize{l.height, l.width, l.titleAxis};
}

void TableMiniGraph(MathObj table, const oZone& zone) {
    const TablePayload& fields = TableFields(table);
    const int32_t w = zone.width();
    const int32_t h = zone.height();
    const int32_t count = fields.count;
    double low = fields.minimum;
    double high = fields.maximum;
    if (std::isnan(low) || std::isnan(high)) {
        low = -1;
        high = 1;
    } else if (low == high || std::fabs(high - low) / (std::fabs(high) + std::fabs(low)) < 1e-10) {
        if (high > 0) {
            low = 0;
        } else if (low < 0) {
            high = 0;
        } else {
            low = -1;
            high = 1;
        }
    } else if (low > 0) {
        low -= (high - low) / 10;
    } else if (high < 0) {
        high += (high - low) / 10;
    }
    const double factor = h / (high - low);
    const auto yOf = [&](double v) {
        return zone.top + static_cast<int32_t>(std::floor((high - v) * factor + 0.5));
    };
    _curPort->paintZone(zone, &DEFAULT_BACK_COLOR);
    const int32_t width = TableValueWidth(table);
    const bool complex = width == 2;
    const int32_t barWidth = count <= WIDE_BAR_COUNT ? 2 : 1;
    // One bar per pixel column, from the smallest to the largest value that falls into it.
    int32_t column = -1;
    double lo = 0;
    double hi = 0;
    int32_t last = -1;
    const auto flush = [&]() {
        if (column < 0) {
            return;
        }
        oColor colour = BAR_COLOUR;
        if (complex && last >= 0) {
            const double* v = TableValues(table) + last * 2;
            const std::array<uint8_t, 3> rgb = DensityColor(v[0], v[1], false);
            colour = oColor{rgb[0], rgb[1], rgb[2], 255};
        }
        const int32_t top = std::clamp(yOf(hi), zone.top, zone.bottom - 1);
        const int32_t bottom = std::clamp(yOf(lo), zone.top, zone.bottom - 1);
        const int32_t x = std::min(column, zone.right - barWidth);
        _curPort->paintZone(oZone{x, top, x + barWidth, bottom + 1, 0, 0}, &colour);
    };
    for (int32_t i = 0; i < count; ++i) {
        const double v = TableValues(table)[i * width];
        if (!std::isfinite(v)) {
            continue;
        }
        const int64_t offset = ((int64_t{i} + 1) * w + count / 2) / count;
        const int32_t x = zone.left + static_cast<int32_t>(offset) - 1;
        if (x != column) {
            flush();
            column = x;
            lo = hi = v;
        } else {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        last = i;
    }
    flush();
    Frame(oZone{zone.left - 2, zone.top - 2, zone.right + 1, zone.bottom + 1, 0, 0}, M[M_HALF_PEN]);
}

namespace {

// A table's layout where it is drawn: its top left on the page, the pen and the line height.
struct TablePlace {
    TableLayout l;
    int32_t left = 0;
    int32_t top = 0;
    int32_t pen = 0;
    int32_t h = 0;
};

// The title line: the icon, the table's words, its heading, the mini graph and the toggle.
// True when the header is open below it.
bool DrawTableTitle(MathObj table, const TablePlace& p) {
    const TablePayload& fields = TableFields(table);
    const TableLayout& l = p.l;
    // The title line, on its own background: a selected row's highlight is inverted once
    // before the row is drawn and once after, so words drawn over the first inversion
    // would come out light on light.
    _curPort->eraseZone(oZone{p.left, p.top, p.left + l.width, p.top + l.headerHeight, 0, 0});
    DrawTableIcon(Offset(l.icon, p.left, p.top), (fields.flags & TABLE_ALT_TITLE) != 0);
    const int32_t wordsLeft = p.left + l.icon.right + QuarterFontPx(0);
    _curPort->drawString(TableResText(rid_TableWordsString), TextFont(), wordsLeft,
                         p.top + l.titleAxis + QuarterFontPx(0));
    const MathObj heading = Child(table, TABLE_HEADING);
    if (heading != nullptr) {
        DrawObj(heading);
    }
    TableMiniGraph(table, Offset(l.miniGraph, p.left, p.top));
    const bool open = (fields.flags & TABLE_HEADER_SHOWN) != 0;
    DrawToggle(Offset(l.toggle, p.left, p.top), open);
    return open;
}

// The four buttons across the box.
void DrawHeaderButtons(const TablePlace& p) {
    const oZone buttons = Offset(p.l.buttons, p.left, p.top);
    const int32_t buttonWidth = buttons.width() / HEADER_BUTTON_COUNT;
    const std::array<int32_t, HEADER_BUTTON_COUNT> labels = {rid_SaveButString, rid_LoadButString,
                                                             rid_CopyButString, rid_PasteButString};
    for (int32_t i = 0; i < HEADER_BUTTON_COUNT; ++i) {
        const oZone b{buttons.left + i * buttonWidth,
                      buttons.top,
                      buttons.left + (i + 1) * buttonWidth - p.pen,
                      buttons.bottom,
                      0,
                      0};
        Frame(b, M[M_HALF_PEN]);
        const std::string text = TableResText(labels[static_cast<size_t>(i)]);
        _curPort->drawString(text, TextFont(), b.left + (b.width() - TextWidth(text)) / 2,
                             GlyphLine(b.top + p.pen, p.h));
    }
}

// Domain, points and range, but the cell being edited.
void DrawHeaderFields(MathObj table, const TablePlace& p) {
    const TablePayload& fields = TableFields(table);
    const TableLayout& l = p.l;
    const int32_t h = p.h;
    const int32_t selected = fields.selectedCell;
    const auto field = [&](int32_t cell, double v) {
        if (cell == selected) {
            return;
        }
        const oZone z = Offset(CellRectIn(l, table, cell), p.left, p.top);
        DrawNumberText(CellText(v), z.left, GlyphLine(z.top, h));
    };
    const std::array<int32_t, 3> lineLabels = {rid_DomainString, rid_PointsString, rid_RangeString};
    const std::array<int32_t, 3> middles = {rid_ThruString, rid_IncString, rid_ThruString};
    for (size_t k = 0; k < lineLabels.size(); ++k) {
        const int32_t y = GlyphLine(p.top + l.headerTop + static_cast<int32_t>(k) * h, h);
        _curPort->drawString(TableResText(lineLabels[k]), TextFont(), p.left + l.margin, y);
        _curPort->drawString(TableResText(middles[k]), TextFont(),
                             p.left + l.fieldLeft + l.valueColumn + h / 2, y);
    }
    field(TABLE_START_FIELD, fields.start);
    field(TABLE_END_FIELD, TableEnd(table));
    field(TABLE_POINTS_FIELD, fields.count);
    field(TABLE_STEP_FIELD, fields.step);
    // The range line has no cells: "?" twice when no value is finite.
    const int32_t y = p.top + l.headerTop + 2 * h;
    DrawNumberText(CellText(fields.minimum), p.left + l.fieldLeft, GlyphLine(y, h));
    DrawNumberText(CellText(fields.maximum), p.left + l.fieldLeft + l.valueColumn + l.throughWidth,
                   GlyphLine(y, h));
}

// A value line's argument at x: as name(argument) under a function's name, else alone.
void DrawArgument(const std::string& name, const std::string& argument, int32_t x, int32_t glyph) {
    if (name.empty()) {
        DrawNumberText(argument, x, glyph);
        return;
    }
    TextBox box;
    box.left = x;
    box.top = glyph - QuarterFontPx(0);
    DrawMathText(0, _varFonts, name, box);
    x += MathTextWidth(0, _varFonts, name);
    _curPort->drawString("(", TextFont(), x, glyph);
    x += TextWidth("(");
    DrawNumberText(argument, x, glyph);
    x += NumberWidth(argument);
    _curPort->drawString(")", TextFont(), x, glyph);
}

// Value line k: its argument, its values but the cell being edited, and after every few
// lines a dotted rule.
void DrawValueLine(MathObj table, const TablePlace& p, const std::string& name, int32_t k) {
    const TablePayload& fields = TableFields(table);
    const TableLayout& l = p.l;
    const int32_t width = TableValueWidth(table);
    const int32_t y = p.top + l.rowsTop + k * p.h;
    const int32_t glyph = GlyphLine(y, p.h);
    DrawArgument(name, CellText(fields.start + k * fields.step), p.left + l.argumentLeft, glyph);
    for (int32_t part = 0; part < width; ++part) {
        const int32_t cell = k * width + part;
        if (cell == fields.selectedCell) {
            continue;
        }
        const oZone z = Offset(CellRectIn(l, table, cell), p.left, p.top);
        DrawNumberText(CellText(TableValues(table)[cell]), z.left, glyph);
    }
    if (k % RULE_EVERY == RULE_EVERY - 1 && k != fields.count - 1) {
        // Through the middle of the line's descent: clear of its digits, which stand on the
        // baseline, and of the next line's, which reach up to its top (printed fonts
        // nearly do).
        const int32_t ry = glyph + std::max(1, TextMetrics().descent / 2);
        for (int32_t dx = l.margin; dx < l.width - l.margin; dx += 2 * p.pen + 1) {
            _curPort->paintZone(oZone{p.left + dx, ry, p.left + dx + p.pen, ry + 1, 0, 0},
                                &RULE_COLOUR);
        }
    }
}

} // namespace

void DrawTable(MathObj table) {
    const TablePayload& fields = TableFields(table);
    const TableLayout l = TableLayoutOf(table);
    const TablePlace p{l, M[M_ABS_LEFT], M[M_ABS_TOP], Pen(), l.lineHeight};
    const int32_t left = p.left;
    const int32_t top = p.top;
    const int32_t h = p.h;
    if (!DrawTableTitle(table, p)) {
        return;
    }
    const oZone body{left, top + l.headerHeight, left + l.width, top + l.height, 0, 0};
    _curPort->eraseZone(body);
    Frame(oZone{left, top + l.headerHeight, left + l.width, top + l.ruleY, 0, 0}, M[M_HALF_PEN]);
    DrawHeaderButtons(p);
    DrawHeaderFields(table, p);
    _curPort->paintZone(oZone{left, top + l.ruleY, left + l.width, top + l.ruleY + p.pen, 0, 0},
                        &DEFAULT_FORE_COLOR);
    // The value lines that meet the area being drawn.
    const int32_t rowsTop = top + l.rowsTop;
    const int32_t first = std::max(0, (_updateBox.top - rowsTop) / std::max(1, h));
    const int32_t end = std::min(fields.count, (_updateBox.bottom - rowsTop) / std::max(1, h) + 1);
    const std::string name = FunctionName(Child(table, TABLE_HEADING));
    for (int32_t k = first; k < end; ++k) {
        xCheckAbort();
        DrawValueLine(table, p, name, k);
    }
    // The cell editor last, over its cell.
    const int32_t selected = fields.selectedCell;
    const MathObj editor = Child(table, TABLE_CELL_EDITOR);
    if (selected != TABLE_NO_CELL && editor != nullptr) {
        PlaceCellEditor(table);
        const oZone z = Offset(TableCellRect(table, selected), left, top);
        _curPort->eraseZone(z);
        DrawObj(editor);
    }
}

} // namespace qv
