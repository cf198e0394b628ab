// Layout and drawing of editor items: the template rules as pure functions of their
// contents' measures, strings and paragraphs on the fixed-metrics port, and the strokes
// templates send to a recording port.

#include "editor/layout.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ios>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/fence_kind.h"
#include "editor/paragraph.h"
#include "editor/ruler.h"
#include "editor/template_geometry.h"
#include "editor_fixture.h"
#include "support/fixed_metrics.h"
#include "support/recording_port.h"

namespace qv::test {
namespace {

class Layout : public ::testing::Test {
protected:
    void SetUp() override {
        tsResetStoredStyles();
        eSetDrawOptions(0, 0, 0, 0);
    }
    void TearDown() override { eSetDrawOptions(0, 0, 0, 0); }

    FixedMeasurePort fixed;
};

// Lines of the recording that contain every one of the given fragments.
int countLines(const RecordingPort& port, const std::vector<std::string>& fragments) {
    return static_cast<int>(std::count_if(
        port.lines().begin(), port.lines().end(), [&fragments](const std::string& line) {
            return std::all_of(fragments.begin(), fragments.end(), [&line](const std::string& f) {
                return line.find(f) != std::string::npos;
            });
        }));
}

const eChildMetrics CELL{10, 14, 11, 11, 12};

TEST_F(Layout, FenceGlyphWidths) {
    const std::vector<std::pair<int32_t, int32_t>> table = {
        {1, 4}, {2, 7}, {3, 4}, {4, 3}, {8, 6}, {10, 5}, {5, 3}, {6, 3}, {7, 3}, {9, 3}, {0, 0}};
    for (const auto& [kind, width] : table) {
        EXPECT_EQ(eFenceGlyphWidth(20, 12, kind), width) << "kind " << kind;
    }
}

TEST_F(Layout, StackedFractionPlacesBarOnTheReferenceLine) {
    const eTemplateGeometry g =
        eFractionGeometry({{10, 14, 11, 11, 12}, {20, 14, 11, 11, 12}}, FRACTION_STACKED);
    EXPECT_EQ(g.height, 33);
    EXPECT_EQ(g.width, 23);
    EXPECT_EQ(g.referenceLine, 16);
    EXPECT_EQ(g.at[0], (oPoint{6, 0}));
    EXPECT_EQ(g.at[1], (oPoint{1, 19}));
}

TEST_F(Layout, VerticalFencesSpanTheirContentOrTheSize) {
    const eChildMetrics narrow{8, 14, 11, 11, 12};
    const eChildMetrics wide{30, 14, 11, 11, 12};
    // A brace above: as wide as the content, or s when narrower; the content goes below the
    // glyph. A brace below: the content stays at the top.
    const int32_t above = FenceOptionWord({FenceKind::BRACES, FenceKind::NONE, true});
    const int32_t below = FenceOptionWord({FenceKind::NONE, FenceKind::BRACES, true});
    EXPECT_EQ(eFenceGeometry({narrow}, above).width, 12);
    EXPECT_EQ(eFenceGeometry({wide}, above).width, 30);
    const int32_t brace = eFenceGlyphWidth(30, 12, 2);
    const int32_t g = 1;
    EXPECT_EQ(eFenceGeometry({wide}, above).at[0], (oPoint{0, brace + 2 * g}));
    EXPECT_EQ(eFenceGeometry({wide}, below).at[0], (oPoint{0, 2 * g}));
    EXPECT_EQ(eFenceGeometry({wide}, below).height, 14 + brace + 4 * g);
}

// The option word as files store it: the opening kind in the high nibble of the low byte, the
// closing kind in the low nibble, bit 8 for a vertical fence; every word unpacks to what made it.
TEST_F(Layout, FenceOptionWordsKeepTheStoredLayout) {
    EXPECT_EQ(FENCE_PARENTHESES, 0x11);
    EXPECT_EQ(FenceOptionWord(FenceKind::SQUARE_BRACKETS), 0x77);
    EXPECT_EQ(FenceOptionWord({FenceKind::BRACES, FenceKind::NONE, true}), 0x120);
    EXPECT_EQ(FenceOptionWord({FenceKind::NONE, FenceKind::DOUBLE_VERTICAL_BAR, false}), 0x0A);
    for (int32_t word = 0; word < 0x200; ++word) {
        EXPECT_EQ(FenceOptionWord(UnpackFenceOption(word)), word) << std::hex << word;
    }
    EXPECT_EQ(UnpackFenceOption(0x175),
              (FenceOption{FenceKind::SQUARE_BRACKETS, FenceKind::FLOOR, true}));
}

TEST_F(Layout, NarrowArrowAndSpreadOverstrikeAndTallRootIndex) {
    const eChildMetrics base{40, 14, 11, 11, 12};
    // An arrow mark with bit 6 is drawn s / 2 wide; its layout keeps the base's width.
    EXPECT_EQ(eMarkGeometry({base}, 4 | 0x40).width, 40);
    // A mark below keeps the base's reference line; above moves it down by D.
    EXPECT_EQ(eMarkGeometry({base}, 4 | 0x20).referenceLine, 11);
    EXPECT_GT(eMarkGeometry({base}, 4).referenceLine, 11);
    // With structure marks an overstrike is half as large again and spreads its contents.
    const eChildMetrics a{10, 14, 11, 11, 12};
    const eChildMetrics b{6, 10, 8, 8, 12};
    const eTemplateGeometry plainOver = eOverstrikeGeometry({a, b}, false);
    const eTemplateGeometry spread = eOverstrikeGeometry({a, b}, true);
    EXPECT_EQ(spread.width, plainOver.width + plainOver.width / 2);
    EXPECT_EQ(spread.height, plainOver.height + plainOver.height / 2);
    EXPECT_EQ(spread.at[1], (oPoint{spread.width - 6, 0}));
    // An index taller than half the radicand: height 2 (T + index height), T = 2t.
    const eTemplateGeometry root = eRootGeometry({{10, 14, 11, 11, 12}, {6, 20, 15, 15, 8}});
    EXPECT_EQ(root.height, 2 * (2 + 20));
}

TEST_F(Layout, PlainMatrixGrid) {
    const eGridGeometry g = eMatrixGrid({CELL, CELL, CELL, CELL}, 2, 2);
    EXPECT_EQ(g.height, 34);
    EXPECT_EQ(g.width, 28);
    EXPECT_EQ(g.at[3], (oPoint{16, 18}));
    // Reference line between the rows: (bottom of cell (0,0) + top of cell (1,0)) / 2.
    EXPECT_EQ((g.at[0].y + CELL.height + g.at[2].y) / 2, 16);
}

TEST_F(Layout, PlainMatrixLaysOutItsCells) {
    auto m = oMake<eSimpMatrix>(2, 2);
    for (int32_t i = 0; i < 4; ++i) {
        m->setSlot(i, plain(word("ab")));
    }
    eLayoutIn(*m, *fixed.port, 0, 0, 0, 0);
    // Cells of 12 wide, 12 high, reference line 3 at size 12: e 1, D 9+1+1, U 3+1+0, C 16.
    EXPECT_EQ(m->boxWidth(), 32);
    EXPECT_EQ(m->boxHeight(), 30);
    EXPECT_EQ(m->getSlot(3)->boxLeft, 18);
    EXPECT_EQ(m->getSlot(3)->boxTop, 19 - 3);
}

TEST_F(Layout, ScriptRaiseAndDrop) {
    EXPECT_EQ(eScriptRaise({0, 0, 10, 0, 12}), 2);
    EXPECT_EQ(eScriptDrop({0, 14, 0, 11, 12}), 11);
}

TEST_F(Layout, ScriptsStartAnEighthAfterTheBase) {
    const eChildMetrics base{12, 12, 3, 9, 12};
    const eChildMetrics script{6, 8, 2, 6, 8};
    const eTemplateGeometry g = eScriptGeometry({base, script, script}, 0, 0);
    EXPECT_EQ(g.at[1].x, 12 + 1);
    EXPECT_EQ(g.at[2].x, 12 + 1);
    // The base ink's extra pulls the subscript left.
    const eTemplateGeometry pulled = eScriptGeometry({base, script, script}, 0, 3);
    EXPECT_EQ(pulled.at[1].x, 12 + 1 - 3);
    EXPECT_EQ(pulled.at[2].x, 12 + 1);
}

TEST_F(Layout, SumCentresLimitsAndPutsTheOperandAfterThem) {
    // Option 14: operand, base, limits, no right scripts.
    const eChildMetrics operand{30, 12, 3, 9, 12};
    const eChildMetrics base{8, 12, 3, 9, 8};
    const eChildMetrics wide{20, 8, 2, 6, 8};
    const eTemplateGeometry g = eScriptGeometry({operand, base, {6, 8, 2, 6, 8}, wide}, 14, 0);
    EXPECT_EQ(g.at[1].x, (20 - 8) / 2);
    EXPECT_EQ(g.at[2].x, (20 - 6) / 2);
    EXPECT_EQ(g.at[3].x, 0);
    EXPECT_EQ(g.at[0].x, 20 + 12 / 4);
}

TEST_F(Layout, TensorKeepsOnlyEightIndexFlags) {
    const eChildMetrics base{12, 12, 3, 9, 12};
    const eChildMetrics index{6, 8, 2, 6, 8};
    eSlotMetrics slots(10, index);
    slots[0] = base;
    // Bit 9 lies beyond the option byte: slot 9 is a lower index like slot 8.
    const eTemplateGeometry g = eTensorGeometry(slots, (1 << 9) | (1 << 1));
    EXPECT_EQ(g.at[9].y, g.at[8].y);
    EXPECT_LT(g.at[1].y, g.at[8].y);
}

TEST_F(Layout, LinkedStringsShareHeightAndReferenceLine) {
    auto root = plain(oMake<eFraction>(plain(word("a")), plain(word("b"))), word("c"));
    auto fraction = static_cast<eFraction*>(root->getSlot(0));
    auto other = plain(word("word"));
    auto* numerator = static_cast<eString*>(fraction->getSlot(0));
    numerator->joinRing(other.get());
    auto pair = plain(std::move(root), std::move(other));
    eLayoutIn(*pair, *fixed.port, 0, 0, 0, 0);
    const eExpr* a = static_cast<eString*>(pair->getSlot(0))->getSlot(0)->getSlot(0);
    const eExpr* b = pair->getSlot(1);
    EXPECT_EQ(a->boxHeight(), b->boxHeight());
    EXPECT_EQ(a->referenceLine, b->referenceLine);
}

TEST_F(Layout, EmptyStringWithAndWithoutStructureMarks) {
    auto s = plain();
    eLayoutIn(*s, *fixed.port, 0, 0, 0, 0);
    EXPECT_EQ(s->boxWidth(), 0);
    EXPECT_EQ(s->boxHeight(), 0);
    eLayoutIn(*s, *fixed.port, 1, 0, 0, 0);
    EXPECT_EQ(s->boxWidth(), 12);
    EXPECT_EQ(s->referenceLine, 6);
    EXPECT_EQ(s->boxHeight(), 12);
}

TEST_F(Layout, DoubleSizeDoublesUpToTheLargestSize) {
    const std::vector<std::pair<int32_t, int32_t>> table = {{12, 24}, {48, 89}};
    for (const auto& [points, laid] : table) {
        auto w = word("x", timesStyle(points));
        eSetDrawOptions(0, 1, 0, 0);
        _editPane = fixed.port.get();
        _layoutStyle = _storedStyles[STYLE_PLAIN];
        EXPECT_EQ(w->layoutText().size, laid) << points;
    }
}

TEST_F(Layout, NudgeMovesTheItemAndTheItemsAfterIt) {
    auto s = plain(word("a"), word("b"), word("c"));
    eLayoutIn(*s, *fixed.port, 0, 0, 0, 0);
    const int32_t before = s->getSlot(2)->boxLeft;
    s->invalidate();
    s->getSlot(1)->nudgeX = 64;
    eLayoutIn(*s, *fixed.port, 0, 0, 0, 0);
    EXPECT_EQ(s->getSlot(1)->boxLeft, 6 + s->getSlot(1)->size);
    EXPECT_EQ(s->getSlot(2)->boxLeft, before + s->getSlot(1)->size);
}

TEST_F(Layout, PrimeAfterAnFGetsRoom) {
    auto s = plain(word("f"), word("'"));
    auto t = plain(word("g"), word("'"));
    eLayoutIn(*s, *fixed.port, 0, 0, 0, 0);
    eLayoutIn(*t, *fixed.port, 0, 0, 0, 0);
    EXPECT_EQ(s->getSlot(1)->boxWidth(), t->getSlot(1)->boxWidth() + 6);
    EXPECT_EQ(static_cast<eWord*>(s->getSlot(1))->xOffset, 6);
}

TEST_F(Layout, ItemsOutsideTheUpdateZoneAreNotDrawn) {
    auto s = plain(word("near"), oMake<ePseudo>(PSEUDO_TAB, nullptr, 0), word("far"));
    eLayoutIn(*s, *fixed.port, 0, 0, 0, 0);
    RecordingPort port(200, 100);
    const oZone zone{0, 0, 30, 100, 0, 0};
    port.clipToZone(&zone);
    port.clear();
    drawAt(*s, port, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(countLines(port, {"drawDeluxeString(\"near\""}), 1);
    EXPECT_EQ(countLines(port, {"\"far\""}), 0);
}

// Paragraphs -----------------------------------------------------------------------------

Owned<eDxString> paragraph() {
    auto p = oMake<eDxString>(0, nullptr);
    return p;
}

void append(eDxString& p, OwnedItem item) {
    eString* s = p.replaceRange(p.slotCount(), p.slotCount(), 1);
    s->setSlot(s->slotCount() - 1, std::move(item));
}

// The strokes of the ruler of a one-word paragraph of the default width, drawn at one pixel
// a point with the given alignment; the paragraph's box is 320 wide.
std::vector<std::string> rulerStrokes(const FixedMeasurePort& fixed, uint8_t alignment,
                                      uint8_t rulerOption) {
    auto p = paragraph();
    p->alignment = alignment;
    append(*p, word("ab"));
    eLayoutIn(*p, *fixed.port, 0, 0, rulerOption, 0);
    RecordingPort port(600, 200);
    port.clear();
    drawAt(*p, port, 0, 0, rulerOption, 0, 0, 0);
    return port.lines();
}

bool hasStroke(const std::vector<std::string>& lines, const std::string& from,
               const std::string& to) {
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] == "moveTo(" + from + ")" && lines[i + 1] == "lineTo(" + to + ")") {
            return true;
        }
    }
    return false;
}

// At r = 16 the band is 32 high, the tick base 14 down, long ticks 6 and short ones 2 long,
// markers 13 by 7 and the icons 24 apart in the row 23 down.
TEST_F(Layout, RulerMeasures) {
    const eRulerMeasures m16 = eRulerMeasuresFor(16);
    EXPECT_EQ(m16.band, 32);
    EXPECT_EQ(m16.tickBase, 14);
    EXPECT_EQ(m16.longTick, 6);
    EXPECT_EQ(m16.shortTick, 2);
    EXPECT_EQ(m16.iconTop, 23);
    EXPECT_EQ(m16.markerWidth, 13);
    EXPECT_EQ(m16.markerHeight, 7);
    EXPECT_EQ(m16.halfMarker, 6);
    EXPECT_EQ(m16.iconSpacing, 24);
    // At 96 dots an inch (r = 21) the port's scale is still 1.
    const eRulerMeasures m21 = eRulerMeasuresFor(21);
    EXPECT_EQ(m21.band, 42);
    EXPECT_EQ(m21.tickBase, 18);
    EXPECT_EQ(m21.iconSpacing, 31);
    EXPECT_EQ(m21.markerWidth, 13);
    // Twice the resolution doubles the markers.
    EXPECT_EQ(eRulerMeasuresFor(32).markerWidth, 26);
}

TEST_F(Layout, RulerShowsTicksLabelsStopsMarginAndIcons) {
    const std::vector<std::string> lines = rulerStrokes(fixed, 0, 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "frameZone({0,0,320,32,0,0}, 1, rgba(160,160,160,255), solid, copy)"),
              1);
    // Picas: a tick every 12 points up to the box's right, a long one with a label every 5.
    EXPECT_TRUE(hasStroke(lines, "0, 14", "319, 14"));
    EXPECT_TRUE(hasStroke(lines, "12, 14", "12, 12"));
    EXPECT_TRUE(hasStroke(lines, "60, 14", "60, 8"));
    EXPECT_TRUE(hasStroke(lines, "312, 14", "312, 12"));
    EXPECT_FALSE(hasStroke(lines, "324, 14", "324, 12"));
    std::vector<std::string> labels;
    for (const std::string& line : lines) {
        if (line.rfind("drawDeluxeString(", 0) == 0 && line.find(", 11, ") != std::string::npos) {
            labels.push_back(line.substr(0, line.find(", 11, ")));
        }
    }
    EXPECT_EQ(labels, (std::vector<std::string>{
                          "drawDeluxeString(\"5\", 0, 62", "drawDeluxeString(\"10\", 0, 122",
                          "drawDeluxeString(\"15\", 0, 182", "drawDeluxeString(\"20\", 0, 242",
                          "drawDeluxeString(\"25\", 0, 302"}));
    // A left-stop marker at each of the six default stops: its stem on the stop below the
    // tick base, its foot to the right.
    for (const int32_t stop : {72, 144, 216, 288, 360, 432}) {
        const std::string x = std::to_string(stop);
        EXPECT_TRUE(hasStroke(lines, x + ", 15", x + ", 21")) << stop;
        EXPECT_TRUE(hasStroke(lines, x + ", 21", std::to_string(stop + 6) + ", 21")) << stop;
    }
    // The right margin at the paragraph's width: a block and a line down the band.
    EXPECT_EQ(
        std::count(lines.begin(), lines.end(), "paintZone({297,15,300,22,0,0}, rgba(0,0,0,255))"),
        1);
    EXPECT_TRUE(hasStroke(lines, "300, 0", "300, 31"));
    // The icon row: the five tab kinds one to five spacings in, with their stems, and the
    // three alignments at ten to twelve, each three lines.
    for (int32_t k = 1; k <= 5; ++k) {
        const std::string x = std::to_string(24 * k + 6);
        EXPECT_TRUE(hasStroke(lines, x + ", 24", x + ", 30")) << k;
    }
    EXPECT_TRUE(hasStroke(lines, "240, 24", "252, 24"));
    EXPECT_TRUE(hasStroke(lines, "240, 27", "246, 27"));
    EXPECT_TRUE(hasStroke(lines, "267, 27", "273, 27"));
    EXPECT_TRUE(hasStroke(lines, "294, 27", "300, 27"));
}

TEST_F(Layout, RulerMarksOnlyTheStopsOfLeftAlignedParagraphs) {
    const std::vector<std::string> centred = rulerStrokes(fixed, 1, 1);
    EXPECT_FALSE(hasStroke(centred, "72, 15", "72, 21"));
    EXPECT_TRUE(hasStroke(centred, "30, 24", "30, 30"));
    // Without the ruler option nothing of it is drawn.
    const std::vector<std::string> plainLines = rulerStrokes(fixed, 0, 0);
    EXPECT_EQ(plainLines.size(), 1U);
}

TEST_F(Layout, RulerInInchesTicksEveryEighthWithLongerHalvesAndQuarters) {
    _rulerUnits = RulerUnits::INCHES;
    const std::vector<std::string> lines = rulerStrokes(fixed, 0, 1);
    _rulerUnits = RulerUnits::PICAS;
    // 9 points a tick: the quarter inch (2 ticks) is 2 longer, the half inch 4, the inch is
    // labelled.
    EXPECT_TRUE(hasStroke(lines, "9, 14", "9, 12"));
    EXPECT_TRUE(hasStroke(lines, "18, 14", "18, 10"));
    EXPECT_TRUE(hasStroke(lines, "36, 14", "36, 8"));
    EXPECT_TRUE(hasStroke(lines, "72, 14", "72, 8"));
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "drawDeluxeString(\"1\", 0, 74, 11, rgba(0,0,0,255), copy)"),
              1);
}

TEST_F(Layout, RescaleScalesBoxesAndKeepsItemsAligned) {
    auto p = paragraph();
    append(*p, word("ab"));
    append(*p, oMake<eFraction>(plain(word("x")), plain(word("y"))));
    eLayoutIn(*p, *fixed.port, 0, 0, 0, 0);
    const int32_t width = p->boxWidth();
    const int32_t lineEnd = p->lineTable->lines[1].top;
    _rescaleNum = 36;
    _rescaleDen = 72;
    p->rescale();
    _rescaleNum = RESCALE_UNITY;
    _rescaleDen = RESCALE_UNITY;
    EXPECT_EQ(p->boxWidth(), (36 + width * 36) / 72);
    EXPECT_EQ(p->lineTable->lines[1].top, (36 + lineEnd * 36) / 72);
    // The word and the fraction still share their reference line.
    const eExpr* w = p->getSlot(0);
    const eExpr* f = p->getSlot(1);
    EXPECT_LE(std::abs((w->boxTop + w->referenceLine) - (f->boxTop + f->referenceLine)), 1);
}

TEST_F(Layout, DefaultStopsInCentimetres) {
    _rulerUnits = RulerUnits::CENTIMETRES;
    auto p = paragraph();
    std::vector<int32_t> positions;
    for (size_t k = 0; k < 6; ++k) {
        positions.push_back(eTabPosition(p->tabStops[k]));
    }
    _rulerUnits = RulerUnits::PICAS;
    EXPECT_EQ(positions, (std::vector<int32_t>{71, 142, 213, 283, 354, 425}));
    EXPECT_EQ(p->width, 300);
}

TEST_F(Layout, LongWordStaysAloneOnItsLine) {
    auto p = paragraph();
    append(*p, word("a"));
    append(*p, oMake<ePseudo>(PSEUDO_SPACE, nullptr, 0));
    append(*p, word(std::string(60, 'w')));
    append(*p, word("b"));
    eLayoutIn(*p, *fixed.port, 0, 0, 0, 0);
    ASSERT_EQ(p->lineTable->lineCount(), 3);
    EXPECT_EQ(p->lineTable->lines[1].firstItem, 2);
    EXPECT_EQ(p->lineTable->lines[2].firstItem, 3);
}

TEST_F(Layout, RightAndDecimalTabsAlignOnTheStop) {
    for (const int32_t kind :
         {static_cast<int32_t>(TabKind::RIGHT), static_cast<int32_t>(TabKind::DECIMAL)}) {
        auto p = paragraph();
        p->tabStops.fill(TAB_STOP_UNSET);
        p->tabStops[0] = eTabStop(288, kind);
        p->width = 400;
        append(*p, oMake<ePseudo>(PSEUDO_TAB, nullptr, 0));
        append(*p, word("3.14"));
        eLayoutIn(*p, *fixed.port, 0, 0, 0, 0);
        const auto* number = static_cast<const eWord*>(p->getSlot(1));
        if (kind == static_cast<int32_t>(TabKind::RIGHT)) {
            EXPECT_EQ(number->boxRight, 288);
        } else {
            EXPECT_EQ(number->charX(1), 288);
        }
    }
}

TEST_F(Layout, LeadingTabWithoutStopsTerminates) {
    auto p = paragraph();
    p->tabStops.fill(TAB_STOP_UNSET);
    append(*p, oMake<ePseudo>(PSEUDO_TAB, nullptr, 0));
    append(*p, oMake<ePseudo>(PSEUDO_TAB, nullptr, 0));
    append(*p, word("x"));
    eLayoutIn(*p, *fixed.port, 0, 0, 0, 0);
    // Every tab opens a line of its own, with no width.
    EXPECT_EQ(p->lineTable->lineCount(), 2);
    EXPECT_EQ(p->getSlot(0)->boxWidth(), 0);
    // All stops at 0 are no stop ahead either.
    p->tabStops.fill(eTabStop(0, 0));
    p->invalidate();
    eLayoutIn(*p, *fixed.port, 0, 0, 0, 0);
    EXPECT_EQ(p->lineTable->lineCount(), 2);
}

TEST_F(Layout, ThreeLinesAlignOnTheSecondTwoOnTheirBoundary) {
    for (const int32_t lines : {2, 3}) {
        auto p = paragraph();
        p->width = 10;
        for (int32_t i = 0; i < lines; ++i) {
            append(*p, word("abcd"));
        }
        eLayoutIn(*p, *fixed.port, 0, 0, 0, 0);
        ASSERT_EQ(p->lineTable->lineCount(), lines);
        const int32_t expected = lines == 3 ? p->getSlot(1)->boxTop + p->getSlot(1)->referenceLine
                                            : p->lineTable->lines[1].top;
        EXPECT_EQ(p->referenceLine, expected);
    }
}

TEST_F(Layout, EmptyCentredParagraphShowsItsCaretMidWidth) {
    auto p = paragraph();
    p->alignment = 1;
    eLayoutIn(*p, *fixed.port, 0, 0, 0, 0);
    _drawRect = eDrawBox{0, 0, p->boxWidth(), p->boxHeight(), 0, 0};
    p->selectionRect(eSelection{p.get(), 0, 0, 0, 1});
    EXPECT_EQ(_drawRect.left, 150);
    EXPECT_EQ(_drawRect.right, 150);
}

TEST_F(Layout, SelectionOverThreeLinesHasInsets) {
    auto p = paragraph();
    p->width = 10;
    for (int32_t i = 0; i < 3; ++i) {
        append(*p, word("abcd"));
    }
    eLayoutIn(*p, *fixed.port, 0, 0, 0, 0);
    _drawRect = eDrawBox{0, 0, p->boxWidth(), p->boxHeight(), 0, 0};
    p->selectionRect(eSelection{p.get(), 0, 3, 0, 1});
    EXPECT_NE(_lineInsets[1], 0);
    EXPECT_NE(_lineInsets[3], 0);
}

TEST_F(Layout, PressAndDragAcrossLinesSelectsTheItemsBetween) {
    auto p = paragraph();
    p->width = 10;
    for (int32_t i = 0; i < 3; ++i) {
        append(*p, word("abcd"));
    }
    eLayoutIn(*p, *fixed.port, 0, 0, 0, 0);
    ASSERT_EQ(p->lineTable->lineCount(), 3);
    const int32_t line1 = p->lineTable->lines[1].top + 1;
    const int32_t line2 = p->lineTable->lines[2].top + 1;
    _drawRect = eDrawBox{0, 0, p->boxWidth(), p->boxHeight(), 0, 0};
    // From right of the first line's word to right of the second's: the second word.
    eSelection out{};
    p->pickAt(oPoint{p->boxWidth() - 1, 1}, oPoint{p->boxWidth() - 1, line1}, out);
    EXPECT_EQ(out, (eSelection{p.get(), 1, 2, 0, 1}));
    // Dragged backwards to the start of the third line: the same rule, ordered.
    p->pickAt(oPoint{p->boxWidth() - 1, line2}, oPoint{0, line1}, out);
    EXPECT_EQ(out, (eSelection{p.get(), 1, 3, 0, 1}));
}

// Recorded strokes ---------------------------------------------------------------------------

TEST_F(Layout, FractionBarRunsUnderTheNumerator) {
    auto f = oMake<eFraction>(plain(word("a")), plain(word("bb")));
    eLayoutIn(*f, *fixed.port, 0, 0, 0, 0);
    RecordingPort port(200, 200);
    port.clear();
    drawAt(*f, port, 0, 0, 0, 0, 0, 0);
    // s 12: t 1; bar at the reference line from x = t for width - 3t.
    const std::string move = "moveTo(1, " + std::to_string(f->referenceLine) + ")";
    const std::string line = "lineTo(" + std::to_string(1 + f->boxWidth() - 3) + ", " +
                             std::to_string(f->referenceLine) + ")";
    EXPECT_EQ(countLines(port, {move}), 1);
    EXPECT_EQ(countLines(port, {line}), 1);
}

TEST_F(Layout, RadicalSignIsNinePoints) {
    auto r = oMake<eRoot>(plain(word("x")), plain());
    eLayoutIn(*r, *fixed.port, 0, 0, 0, 0);
    RecordingPort port(200, 200);
    port.clear();
    drawAt(*r, port, 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(countLines(port, {"paintPolygon"}), 1);
    const auto polygon =
        std::find_if(port.lines().begin(), port.lines().end(),
                     [](const std::string& l) { return l.find("paintPolygon") == 0; });
    // The call's own parenthesis and the fill colour's, then one per point.
    EXPECT_EQ(std::count(polygon->begin(), polygon->end(), '('), 2 + 9);
}

TEST_F(Layout, ParenthesesDrawFourHorns) {
    auto f = oMake<eFence>(plain(word("x")), FENCE_PARENTHESES);
    eLayoutIn(*f, *fixed.port, 0, 0, 0, 0);
    RecordingPort port(200, 200);
    port.clear();
    drawAt(*f, port, 0, 0, 0, 0, 0, 0);
    const int32_t g = 1;
    const int32_t go = eFenceGlyphWidth(f->boxHeight(), 12, 1);
    const std::string upperLeft = "paintHorn({" + std::to_string(g) + ",0," +
                                  std::to_string(g + go) + "," +
                                  std::to_string(f->boxHeight() / 2) + ",0,0}, 1, 4, 0)";
    EXPECT_EQ(countLines(port, {upperLeft}), 1);
    EXPECT_EQ(countLines(port, {"paintHorn("}), 4);
}

// The length of the first stroke: from its moveTo to the lineTo after it.
int32_t firstStrokeLength(const RecordingPort& port) {
    for (size_t i = 0; i + 1 < port.lines().size(); ++i) {
        int32_t x1 = 0;
        int32_t y1 = 0;
        int32_t x2 = 0;
        int32_t y2 = 0;
        if (std::sscanf(port.lines()[i].c_str(), "moveTo(%d, %d)", &x1, &y1) == 2 &&
            std::sscanf(port.lines()[i + 1].c_str(), "lineTo(%d, %d)", &x2, &y2) == 2) {
            return x2 - x1;
        }
    }
    return -1;
}

TEST_F(Layout, NarrowArrowIsHalfTheSizeWide) {
    for (const bool narrow : {false, true}) {
        auto m = oMake<eMark>(plain(word("wwwwwww")), 4 | (narrow ? 0x40 : 0));
        eLayoutIn(*m, *fixed.port, 0, 0, 0, 0);
        RecordingPort port(200, 200);
        port.clear();
        drawAt(*m, port, 0, 0, 0, 0, 0, 0);
        // s 12: the span is 6 with bit 6 (e 0), the ink width 42 without (e 5); m 1.
        EXPECT_EQ(firstStrokeLength(port), narrow ? 6 - 1 : 42 - 2 * 5 - 1) << narrow;
    }
}

TEST_F(Layout, DisplayMatrixRulesOnlyOnTheFirstEightBoundaries) {
    auto m = oMake<eDxMatrix>(9, 1, nullptr);
    for (int32_t i = 0; i < 9; ++i) {
        m->setSlot(i, plain(word("x")));
    }
    m->horizontalRules.fill(0x1); // a solid rule above every row it can carry
    m->horizontalRules[3] = 0x2;  // dashed
    m->verticalRules.fill(0x1);   // left of column 0 in every row
    eLayoutIn(*m, *fixed.port, 0, 0, 0, 0);
    RecordingPort port(400, 400);
    port.clear();
    drawAt(*m, port, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(countLines(port, {"startDeluxeLine(1", "solid"}), 7 + 8);
    EXPECT_EQ(countLines(port, {"startDeluxeLine(1", "dashed"}), 1);
}

TEST_F(Layout, TemplatesTakeTheirColourAndGiveTheOldOneBack) {
    auto f = oMake<eFraction>(plain(word("a")), plain(word("b")));
    f->colour = 0xE0;
    eLayoutIn(*f, *fixed.port, 0, 0, 0, 0);
    RecordingPort port(200, 200);
    port.clear();
    drawAt(*f, port, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(port.foreColor, DEFAULT_FORE_COLOR);
    EXPECT_GE(countLines(port, {"setColors(rgba(255,0,0,255)"}), 1);
}

} // namespace
} // namespace qv::test
