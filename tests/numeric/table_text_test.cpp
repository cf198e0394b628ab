/*
 * Checks how tables of numbers are written as text and read back. Writing goes to a memory stream
 * whose bytes are compared. Reading mostly goes through the fixture's Read, which replaces the
 * fixture's table and turns a thrown QvError into its code, leaving values, start, step and alerts
 * for the test to look at. Malformed lines are refused with an error, while uneven arguments only
 * raise an alert and keep the values. The last test calls the reader directly, since it must see
 * where the stream stands afterwards.
 */
#include "numeric/table_text.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "framework/memory_stream.h"
#include "math/store.h"
#include "numeric/calc.h"
#include "numeric/value_table.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

using test::ObjPtr;

class TableText : public test::NotebookFixture {
protected:
    // Reads text into a new table (complex or real); the error code, or 0.
    int32_t Read(const std::string& text, bool complex = false, int32_t max = -1) {
        // A fresh empty table for each call keeps values from an earlier text, or from one refused
        // midway, out of the next result.
        table.reset(complex ? NewComplexTable(0, 1, 0, nullptr) : NewRealTable(0, 1, 0, nullptr));
        oIMemoryStream in(text.data(), text.size());
        try {
            TableReadValues(table.get(), max, in);
        } catch (const QvError& e) {
            return e.code;
        }
        return 0;
    }
    // The length is count times width, so a complex table gives its parts in turn: two values
    // become four numbers, each real part before its imaginary part.
    std::vector<double> Values() const {
        const double* v = TableValues(table.get());
        return {v, v + TableFields(table.get()).count * TableValueWidth(table.get())};
    }
    int32_t Alerts() const { return static_cast<int32_t>(alerts.entries().size()); }

    ObjPtr table;
};

TEST_F(TableText, ValuesAreWrittenInFullWithTheirSpecialForms) {
    const double values[] = {1e22, _notANumber, -std::numeric_limits<double>::infinity(), 0.1};
    const ObjPtr real(NewRealTable(0, 1, 4, values));
    oOMemoryStream out(0);
    TableWriteValues(real.get(), out);
    // 0.1 shows all 17 significant digits, enough to tell any double from its neighbours. The
    // exponent of 1e22 has no plus sign, and the byte B0 stands for infinity.
    EXPECT_EQ(out.takeData(), "1e22\n?\n-\xB0\n0.10000000000000001\n");
    const double pairs[] = {1, -2.5, std::numeric_limits<double>::infinity(), 0};
    const ObjPtr complex(NewComplexTable(0, 1, 2, pairs));
    oOMemoryStream complexOut(0);
    TableWriteValues(complex.get(), complexOut);
    EXPECT_EQ(complexOut.takeData(), "1\t-2.5\n\xB0\t0\n");
}

TEST_F(TableText, WrittenValuesReadBackExactly) {
    // 5e-324 is the smallest positive double and 1/3 has no finite binary form. The undefined
    // value comes last, because a NaN equals nothing and the loop compares with ==.
    const double values[] = {1e300, -0.1, 5e-324, 1.0 / 3, 2.5e-7, _notANumber};
    const ObjPtr source(NewRealTable(0, 1, 6, values));
    oOMemoryStream out(0);
    TableWriteValues(source.get(), out);
    ASSERT_EQ(Read(out.takeData()), 0);
    const std::vector<double> got = Values();
    ASSERT_EQ(got.size(), 6U);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(got[i], values[i]) << i;
    }
    EXPECT_TRUE(std::isnan(got[5]));
}

TEST_F(TableText, EvenlySpacedArgumentsGiveStartAndStep) {
    // Two numbers on a line of a real table are an argument and its value. A blank, a comma with a
    // blank and a semicolon all separate them here.
    ASSERT_EQ(Read("0 1\n0.5, 2\n1;3\n"), 0);
    EXPECT_EQ(Values(), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(TableFields(table.get()).start, 0);
    EXPECT_EQ(TableFields(table.get()).step, 0.5);
    EXPECT_EQ(Alerts(), 0);
}

TEST_F(TableText, UnevenArgumentsKeepTheValuesWithAStepOfOne) {
    // The gaps are 0.5 and 1.5, so no single step fits. The arguments are given up and the values
    // numbered from 1.
    ASSERT_EQ(Read("0 1\n0.5 2\n2 3\n"), 0);
    EXPECT_EQ(Values(), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(TableFields(table.get()).start, 1);
    EXPECT_EQ(TableFields(table.get()).step, 1);
    ASSERT_EQ(Alerts(), 1);
    EXPECT_EQ(alerts.entries()[0].text, test::CodeText(InconsistentXSpacingError));
}

TEST_F(TableText, LinesUnlikeTheFirstAreRefusedNamingTheToken) {
    EXPECT_EQ(Read("0 1\n1 2 33\n"), InconsistentDataLinesError);
    EXPECT_STREQ(xGetErrorParam(), "\"33\"");
    // The parameter holds an opening quote, the first eleven characters of the token (here ten
    // digits and the point) and three dots.
    EXPECT_EQ(Read("1 2\n3 4 1234567890.123456\n"), InconsistentDataLinesError);
    EXPECT_STREQ(xGetErrorParam(), "\"1234567890....");
    // The last line is checked like the others, though no line feed ends it.
    EXPECT_EQ(Read("0 1\n1"), InconsistentDataLinesError);
    EXPECT_EQ(Read("1 2 3\n"), TooManyForRealError);
    // A real table's third number is refused before a fourth is seen.
    EXPECT_EQ(Read("1 2 3 4\n"), TooManyForRealError);
    // A complex table has room for an argument and two parts, so only the fourth number is one too
    // many.
    EXPECT_EQ(Read("1 2 3 4\n", true), TooManyColsError);
    // A complex value needs both parts on the first line.
    EXPECT_EQ(Read("1\n2\n", true), InconsistentDataLinesError);
    // A stored table reports a malformed file instead.
    EXPECT_EQ(Read("1\n2 3\n", false, 5), oBadEncodingError);
}

TEST_F(TableText, AnOverlongTokenIsRefused) {
    EXPECT_EQ(Read(std::string(120, '7') + "\n"), InconsistentDataLinesError);
    EXPECT_STREQ(xGetErrorParam(), "\"77777777777...");
    // Length alone decides here: 99 digits still make a number, 120 do not.
    EXPECT_EQ(Read(std::string(99, '7') + "\n"), 0);
}

TEST_F(TableText, SpecialTokensAndLayouts) {
    // Blank lines before the first value are skipped and make no values of their own.
    ASSERT_EQ(Read("\n\n-\xB0\n\xB0\n?\n"), 0);
    const std::vector<double> got = Values();
    ASSERT_EQ(got.size(), 3U);
    EXPECT_EQ(got[0], -std::numeric_limits<double>::infinity());
    EXPECT_EQ(got[1], std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(got[2]));
    ASSERT_EQ(Read("0 1 2\n1 3 4\n2 5 6", true), 0);
    EXPECT_EQ(Values(), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(TableFields(table.get()).step, 1);
    // Two numbers on a line of a complex table are its two parts, with no argument. The exponent
    // letter may be small or capital.
    ASSERT_EQ(Read("1e3 2E-1\n", true), 0);
    EXPECT_EQ(Values(), (std::vector<double>{1000, 0.2}));
}

TEST_F(TableText, AStoredCountStopsTheReadingAfterItsValues) {
    const std::string text = "1\n2\n3\n(f(x))~p0\n";
    oIMemoryStream in(text.data(), text.size());
    table.reset(NewRealTable(0, 1, 0, nullptr));
    TableReadValues(table.get(), 2, in);
    EXPECT_EQ(Values(), (std::vector<double>{1, 2}));
    // The reader must stop right after the second line's end: whatever follows the stored values,
    // here a third number and expression text, belongs to the next reader of the stream.
    EXPECT_EQ(in.getChar(), '3');
    const std::string pairs = "1\t2\n3\t4\n(y)";
    oIMemoryStream pairsIn(pairs.data(), pairs.size());
    table.reset(NewComplexTable(0, 1, 0, nullptr));
    TableReadValues(table.get(), 2, pairsIn);
    EXPECT_EQ(Values(), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(pairsIn.getChar(), '(');
}

} // namespace
} // namespace qv
