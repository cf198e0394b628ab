/*
 * Checks how a measuring port turns font metrics into widths, zones and a scale factor, using
 * made-up metrics. The measuring tests first put a metrics provider in place, then create a port
 * and ask it to measure; the port's requests reach that provider, which answers with fixed numbers
 * and may record what it was asked. The provider has to stay alive during the measuring calls, so
 * it is a local declared ahead of them. The expected results can then be worked out by hand from
 * the fixed numbers.
 */
#include "framework/measure_port.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "base/seam.h"
#include "framework/font_metrics.h"
#include "framework/object.h"
#include "framework/zone.h"
#include "support/assertion_expectations.h"
#include "support/fixed_metrics.h"

namespace qv {
namespace {

// Bearings that make width, advance and left edge differ, and a record of the last request.
class BearingMetrics final : public FontMetricsProvider {
public:
    std::optional<TextExtent> textExtent(std::string_view text, int32_t font, int32_t resolution,
                                         MetricsSource source) override {
        lastText = std::string(text);
        lastFont = font;
        lastResolution = resolution;
        lastSource = source;
        // No extent for empty text, so EmptyTextMeasuresNothing does not get the fixed numbers
        // below.
        if (text.empty()) {
            return std::nullopt;
        }
        return TextExtent{2, 30, 11, 4};
    }
    FontLineMetrics lineMetrics(int32_t /*font*/, int32_t /*resolution*/) override {
        return oLineMetricsFrom(11, 4);
    }

    std::string lastText;
    // No test asks for -1, so a later match proves that a request arrived.
    int32_t lastFont = -1;
    int32_t lastResolution = -1;
    MetricsSource lastSource = MetricsSource::X_FONT;

private:
    // Declared last: the record above exists before *this is handed to the seam, and on
    // destruction the seam goes first, while the record is still intact.
    ScopedSeam<FontMetricsProvider> installed{*this};
};

// The scale is the resolution over 16, rounded to the nearest whole number with halves going up:
// 24 / 16 = 1.5 gives 2, 23 / 16 = 1.44 gives 1 and 67 / 16 = 4.19 gives 4.
TEST(MeasurePort, NewPortTakesResolutionScaleAndFlag) {
    struct Case {
        const char* name = nullptr;
        int32_t resolution = 0;
        int32_t scale = 0;
    };
    constexpr Case CASES[] = {
        {"one pixel per point", 16, 1},     {"screen at 96 dpi", 21, 1},
        {"rounds up from the half", 24, 2}, {"just below the half", 23, 1},
        {"printer at 300 dpi", 67, 4},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const auto port = oNewMeasurePort(c.resolution, true);
        EXPECT_EQ(port->resolution, c.resolution);
        EXPECT_EQ(port->scale, c.scale);
        EXPECT_TRUE(port->usePSMetrics);
        EXPECT_EQ(port->nativePort, nullptr);
    }
}

TEST(MeasurePort, IsAFrameworkObjectWhoseCloneKeepsItsSettings) {
    const auto port = oNewMeasurePort(67, true);
    const std::unique_ptr<oObject> copy(port->clone());
    // The copy arrives as a plain oObject, so the cast also shows that its dynamic type survived.
    const auto* measure = dynamic_cast<const oMeasurePort*>(copy.get());
    ASSERT_NE(measure, nullptr);
    EXPECT_NE(measure, port.get());
    EXPECT_EQ(measure->resolution, 67);
    EXPECT_EQ(measure->scale, 4);
    EXPECT_TRUE(measure->usePSMetrics);
}

TEST(MeasurePort, MeasureStringPlacesBearingsAndReferenceLines) {
    BearingMetrics metrics;
    const auto port = oNewMeasurePort(21, false);
    // Filled with 9s so that a field the call leaves unset fails the comparison.
    oZone zone{9, 9, 9, 9, 9, 9};
    EXPECT_EQ(port->measureString("abc", 3, zone), 11);
    // The extent {2, 30, 11, 4} starts the zone at -2 and ends it at 30, puts the bottom at 11 + 4
    // = 15 and both reference lines at 11. The width is 30 - (-2) = 32.
    EXPECT_EQ(zone, (oZone{-2, 0, 30, 15, 11, 11}));
    EXPECT_EQ(port->stringWidth("abc", 3), 32);
    EXPECT_EQ(metrics.lastFont, 3);
    EXPECT_EQ(metrics.lastResolution, 21);
    EXPECT_EQ(metrics.lastSource, MetricsSource::X_FONT);
}

TEST(MeasurePort, PostScriptFlagSelectsPostScriptMetrics) {
    BearingMetrics metrics;
    const auto port = oNewMeasurePort(67, true);
    EXPECT_EQ(port->stringWidth("x", 0), 32);
    EXPECT_EQ(metrics.lastSource, MetricsSource::POSTSCRIPT);
    EXPECT_EQ(metrics.lastResolution, 67);
}

TEST(MeasurePort, EmptyTextMeasuresNothing) {
    BearingMetrics metrics;
    const auto port = oNewMeasurePort(16, false);
    oZone zone{9, 9, 9, 9, 9, 9};
    EXPECT_EQ(port->measureString("", 0, zone), 0);
    EXPECT_EQ(zone, oZone{});
    EXPECT_EQ(port->stringWidth("", 0), 0);
    int32_t first = 5;
    int32_t advance = 5;
    int32_t third = 5;
    port->stringExtent("", 0, &first, &advance, &third);
    EXPECT_EQ(advance, 0);
}

TEST(MeasurePort, StringExtentGivesTheAdvanceAndSkipsNullOutputs) {
    BearingMetrics metrics;
    const auto port = oNewMeasurePort(16, false);
    int32_t first = 5;
    int32_t advance = 5;
    int32_t third = 5;
    // Just the second output carries a result, the 30 without the 2 of the left bearing; the other
    // two are set to 0.
    port->stringExtent("abc", 0, &first, &advance, &third);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(advance, 30);
    EXPECT_EQ(third, 0);
    port->stringExtent("abc", 0, nullptr, nullptr, nullptr);
}

TEST(MeasurePort, FixedMetricsMeasureHalfTheSizePerCharacter) {
    test::FixedMeasurePort fixed;
    fixed.metrics.setSize(2, 20);
    oZone zone;
    // Font 0 has size 12 here, so four characters take 4 * 6 = 24; font 2, set to size 20, takes 4
    // * 10 = 40. The ascent is three quarters of the size: 9 of 12 and 15 of 20.
    EXPECT_EQ(fixed.port->measureString("abcd", 0, zone), 9);
    EXPECT_EQ(zone, (oZone{0, 0, 24, 12, 9, 9}));
    EXPECT_EQ(fixed.port->stringWidth("abcd", 2), 40);
    EXPECT_EQ(oFontMetrics(2, 16).lineHeight, 20);
    EXPECT_EQ(oFontMetrics(2, 16).ascent, 15);
}

TEST(MeasurePort, BracketOperationsAreNotForMeasuringPorts) {
    const auto port = oNewMeasurePort(16, false);
    // Both expectations are registered before the calls that report them.
    test::expectAssertion("oGr::setPort");
    test::expectAssertion("oGr::unsetPort");
    port->setPort();
    port->unsetPort();
}

} // namespace
} // namespace qv
