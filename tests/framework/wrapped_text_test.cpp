/*
 * Checks how text is broken into lines for a zone and where those lines are drawn. A recording
 * port notes each drawing call as a line of text, and the tests read the drawn strings or whole
 * calls back from it. Fixed character sizes make every break and position computable by hand.
 */
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "framework/graph_port.h"
#include "framework/zone.h"
#include "support/fixed_metrics.h"
#include "support/recording_port.h"

namespace qv {
namespace {

// With the fixed metrics a character is 6 wide, the ascent 9 and the line height 12.
constexpr int32_t CHAR = 6;

// The texts of the drawString calls a wrap made, in order.
std::vector<std::string> wrappedLines(std::string_view text, int32_t zoneWidth) {
    test::FixedMetrics metrics;
    test::RecordingPort port(400, 400);
    port.drawWrappedText(text, 0, oZone{0, 0, zoneWidth, 400, 0, 0});
    std::vector<std::string> texts;
    for (const std::string& line : port.lines()) {
        // The text lies between the first and the last quote, so quotes inside it would be kept.
        const size_t open = line.find('"');
        const size_t close = line.rfind('"');
        texts.push_back(line.substr(open + 1, close - open - 1));
    }
    return texts;
}

TEST(WrappedText, BreaksAtSpacesAndLineBreaks) {
    struct Case {
        const char* name = nullptr;
        std::string_view text{};
        int32_t width = 0;
        std::vector<std::string> lines{};
    };
    // A width of 40 holds 6 characters. "abcd   efgh" therefore keeps two of its spaces on the
    // first line and drops the third at the break. The NUL row gives its length explicitly,
    // because a string_view made from the bare literal would already end before the NUL.
    const Case cases[] = {
        {"fits on one line", "abcd efgh", 60, {"abcd efgh"}},
        {"second word to the next line", "abcd efgh", 40, {"abcd", "efgh"}},
        {"spaces after the last break are skipped", "abcd   efgh", 40, {"abcd  ", "efgh"}},
        {"break at the last space that helps", "ab cd efghij", 7 * CHAR, {"ab cd", "efghij"}},
        {"a long word is cut after an even count", "abcdefghij", 40, {"abcdef", "ghij"}},
        {"CR LF is one line break", "a\r\nb", 60, {"a", "b"}},
        {"a lone CR breaks", "a\rb", 60, {"a", "b"}},
        {"LF breaks", "a\nb", 60, {"a", "b"}},
        {"LF LF leaves an empty line", "a\n\nb", 60, {"a", "", "b"}},
        {"the text ends at NUL", std::string_view("ab\0cd", 5), 60, {"ab"}},
        {"empty text draws one empty line", "", 60, {""}},
        // Narrower than two characters: every line takes one, so the text still appears
        // (rounding the share down to an even count gave 0 and never advanced).
        {"zone for one character", "abc", CHAR + 2, {"a", "b", "c"}},
        {"zone narrower than a character", "ab", 2, {"a", "b"}},
        {"zone of no width", "ab", 0, {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wrappedLines(c.text, c.width), c.lines);
    }
}

TEST(WrappedText, LinesStepByTheLineHeightBelowTheAscent) {
    test::FixedMetrics metrics;
    test::RecordingPort port(400, 400);
    // Three characters fit in the width, so the text breaks at the space. The first baseline is 30
    // + 9 = 39 and the second lies 12 lower, at 51; both begin at the left edge, 7.
    port.drawWrappedText("ab cd", 0, oZone{7, 30, 7 + 3 * CHAR, 100, 0, 0});
    const std::vector<std::string> expected{
        R"(drawDeluxeString("ab", 0, 7, 39, rgba(0,0,0,255), copy))",
        R"(drawDeluxeString("cd", 0, 7, 51, rgba(0,0,0,255), copy))",
    };
    EXPECT_EQ(port.lines(), expected);
}

TEST(WrappedText, DrawsAtMostOneHundredLines) {
    std::string text;
    // 150 short lines pass the limit of 100. The zone is 400 high and would be full after 33 lines
    // of 12, so the count and not the height ends the drawing.
    for (int i = 0; i < 150; ++i) {
        text += "l" + std::to_string(i) + "\n";
    }
    const std::vector<std::string> lines = wrappedLines(text, 300);
    ASSERT_EQ(lines.size(), 100U);
    EXPECT_EQ(lines.front(), "l0");
    EXPECT_EQ(lines.back(), "l99");
}

} // namespace
} // namespace qv
