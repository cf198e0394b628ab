/*
 * Pins down the port's behaviour through what it reports rather than through pixels. Calls on a
 * bare oGraphPort must log a tag, while a RecordingPort turns calls into text lines that are
 * compared whole, order included. Colours and origin set beforehand feed later calls, so the
 * recording tests set up, clear the log and then draw. The last two tests read the port's zones
 * and ask whether a port prints.
 */
#include "framework/graph_port.h"

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/colour.h"
#include "framework/memory_stream.h"
#include "framework/postscript_port.h"
#include "framework/zone.h"
#include "support/assertion_expectations.h"
#include "support/recording_port.h"

namespace qv {
namespace {

using Lines = std::vector<std::string>;

constexpr oZone ZONE{0, 0, 5, 5, 0, 0};
constexpr std::array<oPoint, 3> POINTS{{{0, 0}, {5, 0}, {5, 5}}};

TEST(GraphPort, OperationsAPortLacksOnlyLogTheirTag) {
    struct Case {
        const char* name = nullptr;
        const char* tag = nullptr;
        void (*call)(oGraphPort&) = nullptr;
    };
    // Tags are matched as literals and need not repeat the method's name. drawString and startLine
    // report the deluxe operations because they forward to them, as the recorded lines in the next
    // test show.
    constexpr Case CASES[] = {
        {"text", "oGr::drawDeluxeString",
         [](oGraphPort& p) {
             p.drawString("a", 0, 1, 2);
         }},
        {"rotated", "oGr::drawRotatedString",
         [](oGraphPort& p) {
             p.drawRotatedString("a", 0, 1, 2, 9000);
         }},
        {"asian", "oGr::drawAsianString",
         [](oGraphPort& p) {
             p.drawAsianString("a", 0, 1, 2);
         }},
        {"line start", "oGr::startDeluxeLine",
         [](oGraphPort& p) {
             p.startLine(1);
         }},
        {"moveTo", "oGr::moveTo",
         [](oGraphPort& p) {
             p.moveTo(1, 2);
         }},
        {"move", "oGr::move",
         [](oGraphPort& p) {
             p.move(1, 2);
         }},
        {"lineTo", "oGr::lineTo",
         [](oGraphPort& p) {
             p.lineTo(1, 2);
         }},
        {"line", "oGr::line",
         [](oGraphPort& p) {
             p.line(1, 2);
         }},
        {"dotAt", "oGr::dotAt",
         [](oGraphPort& p) {
             p.dotAt(1, 2);
         }},
        {"arct", "oGr::arct",
         [](oGraphPort& p) {
             p.arct(1, 2, 3, 4, 5);
         }},
        {"endLine", "oGr::endLine",
         [](oGraphPort& p) {
             p.endLine();
         }},
        {"paintZone", "oGr::paintZone",
         [](oGraphPort& p) {
             p.paintZone(ZONE, nullptr);
         }},
        {"eraseZone", "oGr::eraseZone",
         [](oGraphPort& p) {
             p.eraseZone(ZONE);
         }},
        {"paintPolygon", "oGr::paintPolygon",
         [](oGraphPort& p) {
             p.paintPolygon(POINTS, nullptr, TransferMode::TM_COPY, 1, 0);
         }},
        {"frameZone", "oGr::frameZone",
         [](oGraphPort& p) {
             p.frameZone(ZONE, 1, nullptr, LineStyle::DASH_SOLID, TransferMode::TM_COPY);
         }},
        {"paintCircle", "oGr::paintCircle",
         [](oGraphPort& p) {
             p.paintCircle(ZONE);
         }},
        {"integralSign", "oGr::integralSign",
         [](oGraphPort& p) {
             p.integralSign(ZONE, 5, 1, 0, 1, false);
         }},
        {"paintHorn", "oGr::paintHorn",
         [](oGraphPort& p) {
             p.paintHorn(ZONE, 1, 1, 0);
         }},
        {"drawImage", "oGr::drawImage",
         [](oGraphPort& p) {
             p.drawImage(1, ZONE, nullptr, nullptr, TransferMode::TM_COPY);
         }},
        {"stretchImage", "oGr::strImage",
         [](oGraphPort& p) {
             p.stretchImage(1, ZONE);
         }},
        {"clipToZone", "oGr::clipToZone",
         [](oGraphPort& p) {
             p.clipToZone(nullptr);
         }},
        {"setColors", "oGr::setColors",
         [](oGraphPort& p) {
             p.setColors(nullptr, nullptr);
         }},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        oGraphPort port;
        // The expectation has to be in place before the call that logs.
        test::expectAssertion(c.tag);
        c.call(port);
    }
    oGraphPort port;
    EXPECT_FALSE(port.containsRect(0, 0, oSize{1, 1}));
}

TEST(GraphPort, DrawStringAndStartLineUseTheForegroundAndCopy) {
    test::RecordingPort port(100, 50);
    const oColor red{255, 0, 0, 128};
    port.setColors(&red, nullptr);
    // Clearing after the set-up leaves only what the two calls below record, since the comparison
    // covers the whole log.
    port.clear();
    port.drawString("ab", 4, 10, 20);
    port.startLine(3);
    const Lines expected{
        R"(drawDeluxeString("ab", 4, 10, 20, rgba(255,0,0,128), copy))",
        "startDeluxeLine(3, rgba(255,0,0,128), solid, copy)",
    };
    // Neither call passes a colour or a mode: the colour comes from the port, alpha 128 included,
    // and the mode defaults to copy.
    EXPECT_EQ(port.lines(), expected);
}

TEST(GraphPort, GridTicksEveryTwentyFiveUnitsFromBelowTheTop) {
    test::RecordingPort port(100, 40);
    // A negative top exposes the rounding: -30 + 24 is -6, and a division truncating toward zero
    // would start at 0 and lose the tick at -25.
    port.setOrigin(5, -30);
    port.clear();
    port.drawGrid();
    // bounds {5, -30, 105, 10}: the first multiple of 25 at or below -30 + 24 is -25.
    const Lines expected{
        "startDeluxeLine(1, rgba(0,0,0,255), solid, copy)",
        "moveTo(5, -25)",
        "lineTo(15, -25)",
        "moveTo(104, -25)",
        "lineTo(94, -25)",
        "endLine()",
        R"(drawDeluxeString(" -25", 0, 15, -22, rgba(0,0,0,255), copy))",
        R"(drawDeluxeString(" -25", 0, 45, -22, rgba(0,0,0,255), copy))",
        "startDeluxeLine(1, rgba(0,0,0,255), solid, copy)",
        "moveTo(5, 0)",
        "lineTo(15, 0)",
        "moveTo(104, 0)",
        "lineTo(94, 0)",
        "endLine()",
        R"(drawDeluxeString(" 0", 0, 15, 3, rgba(0,0,0,255), copy))",
        R"(drawDeluxeString(" 0", 0, 45, 3, rgba(0,0,0,255), copy))",
    };
    // The next tick, 25, is past the bottom at 10, so two remain. Marks are 10 long and run
    // inwards from 5 and from 104, the last column inside the exclusive right edge 105. Labels
    // start at 5 + 10 and 5 + 40, with y 3 below the tick: -25 + 3 = -22.
    EXPECT_EQ(port.lines(), expected);
}

TEST(GraphPort, SetOriginMovesBoundsAndClipTogether) {
    test::RecordingPort port(100, 50);
    // The trailing 3 and 4 show that the clip keeps just the four edges; its last two fields are
    // expected to be 0.
    const oZone clipZone{10, 10, 20, 20, 3, 4};
    port.clipToZone(&clipZone);
    port.setOrigin(30, 40);
    EXPECT_EQ(port.bounds, (oZone{30, 40, 130, 90, 0, 0}));
    // The clip moves by the same offset as the bounds, 10 + 30 = 40 and 10 + 40 = 50, while the
    // stored origin is the negated argument.
    EXPECT_EQ(port.clip, (oZone{40, 50, 50, 60, 0, 0}));
    EXPECT_EQ(port.originX, -30);
    EXPECT_EQ(port.originY, -40);
    // Device coordinates of the clip (clip + origin) do not change.
    EXPECT_EQ(port.clip.left + port.originX, 10);
    // Going back shifts by the difference from the current origin; adding the argument alone would
    // leave the clip at 40, 50.
    port.setOrigin(0, 0);
    EXPECT_EQ(port.bounds, (oZone{0, 0, 100, 50, 0, 0}));
    EXPECT_EQ(port.clip, (oZone{10, 10, 20, 20, 0, 0}));
}

TEST(GraphPort, OnlyPostScriptPortsArePrinters) {
    // Declared before the port that receives it, so that the stream is destroyed after the port.
    oOMemoryStream out(0);
    const std::unique_ptr<oPostScriptPort> document = oNewPostScriptPort(
        out, oZone{0, 0, 10, 10, 0, 0}, nullptr, nullptr, RESOLUTION_POINTS, 0, true, 0, true);
    const oPostScriptPort& postScript = *document;
    const test::RecordingPort screen(10, 10);
    const oGraphPort plain;
    EXPECT_TRUE(isPrinter(postScript));
    EXPECT_FALSE(isPrinter(screen));
    EXPECT_FALSE(isPrinter(plain));
}

} // namespace
} // namespace qv
