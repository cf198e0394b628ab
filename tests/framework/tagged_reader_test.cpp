/*
 * Checks how a tagged stream is split into records and how each record reaches the handler
 * installed for its two-character tag. The handlers are plain functions that append what they read
 * to one shared string, which the tests compare. The handler table is shared as well, so the
 * fixture resets both around each test. Streams that count their closing show that the reader
 * closes its input once, also after an error.
 */
#include "framework/tagged_reader.h"

#include <array>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "base/error_stack.h"
#include "framework/memory_stream.h"
#include "support/assertion_expectations.h"

namespace qv {
namespace {

// What the handlers saw, as "<tag>:<rest of the record's line>;" entries.
std::string& seen() {
    // The handlers are plain function pointers without a context argument, so the log has to be
    // reachable from anywhere; whoever starts a new case clears it.
    static std::string text;
    return text;
}

// The reader has already taken the tag when a handler runs, so the line "Aa1" is logged as
// "Aa:1;".
void recordLine(oIStream& stream, const char* tag) {
    std::array<char, 64> line{};
    (void)stream.getLine(line.data(), line.size(), '\n');
    seen() += std::string(tag) + ":" + line.data() + ";";
}

void handleAa(oIStream& stream) {
    recordLine(stream, "Aa");
}
void handleCb(oIStream& stream) {
    recordLine(stream, "Cb");
}
void handleCbAgain(oIStream& stream) {
    recordLine(stream, "Cb2");
}
// Reads its line and every following line that begins with a blank.
void handleBlock(oIStream& stream) {
    recordLine(stream, "Bk");
    for (;;) {
        // Looks one character ahead. A blank is consumed, so " more" is logged as "more"; anything
        // else belongs to the next record and goes back, the end of the stream included.
        const int32_t ch = stream.getChar();
        if (ch != ' ') {
            stream.unGetChar(ch);
            return;
        }
        recordLine(stream, "+");
    }
}

// A memory stream that notes being closed.
class ClosingStream final : public oIMemoryStream {
public:
    explicit ClosingStream(const std::string& text)
        : oIMemoryStream(text.data(), text.size()) {}
    // Only counts and does not call the base, so the number shows each call the reader makes.
    void close() override { ++closes; }
    int closes = 0;
};

class TaggedReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        oResetReaderHandlers();
        seen().clear();
    }
    void TearDown() override { oResetReaderHandlers(); }

    // Reads `text`; returns the code that reached the caller.
    static int32_t readText(const std::string& text, int* closes = nullptr) {
        // The stream lives outside the try block, so its count can still be read after an
        // exception.
        ClosingStream stream(text);
        int32_t code = 0;
        try {
            oReadTaggedStream(stream);
        } catch (const QvError& e) {
            code = e.code;
        }
        if (closes != nullptr) {
            *closes = stream.closes;
        }
        return code;
    }
};

struct ReadCase {
    const char* name;
    const char* text;
    const char* seen;
};

// An unknown record is skipped with the following lines that begin with a space or a tab, and a
// leading "%%" is not part of the tag. Several rows place a known record after the skipped one, to
// show that the skipping stops in time.
constexpr ReadCase READ_CASES[] = {
    {"known_records", "Aa1\nCb2\n", "Aa:1;Cb:2;"},
    {"empty_lines_between", "\n\nAa1\n\n\nCb2\n\n", "Aa:1;Cb:2;"},
    {"unknown_skipped_with_continuations", "Aa1\nZz junk\n more\n\tmore\nCb2\n", "Aa:1;Cb:2;"},
    {"percent_prefix", "%%Aa1\n%%Zz x\n%%Cb2\n", "Aa:1;Cb:2;"},
    {"only_empty_lines", "\n\n\n", ""},
    {"empty", "", ""},
    {"single_character", "A", ""},
    {"last_known_record_without_lf", "Aa1\nCb2", "Aa:1;Cb:2;"},
    // The end of the data ends a skipped record as well as a read one.
    {"last_skipped_record_without_lf", "Aa1\nZz junk", "Aa:1;"},
    {"last_skipped_continuation_without_lf", "Aa1\nZz junk\n more", "Aa:1;"},
    {"continuation_read_by_its_handler", "Bk1\n more\n again\nAa2\n", "Bk:1;+:more;+:again;Aa:2;"},
    {"crlf_folded_before_the_reader", "Aa1\r\nZz x\r\n y\r\nCb2\r\n", "Aa:1;Cb:2;"},
    // A line of one character is a record that has already ended: the next line is not its.
    {"one_character_line", "Q\nAa1\nCb2\n", "Aa:1;Cb:2;"},
    {"one_character_line_with_continuation", "Aa1\nQ\n junk\nCb2\n", "Aa:1;Cb:2;"},
};

TEST_F(TaggedReaderTest, HandsEachRecordToItsHandlerAndSkipsTheRest) {
    oInstallReaderHandler("Aa", handleAa);
    oInstallReaderHandler("Cb", handleCb);
    oInstallReaderHandler("Bk", handleBlock);
    for (const ReadCase& c : READ_CASES) {
        SCOPED_TRACE(c.name);
        // All rows share one test and one log, so it is emptied for each of them.
        seen().clear();
        int closes = 0;
        EXPECT_EQ(readText(c.text, &closes), 0);
        EXPECT_EQ(seen(), c.seen);
        EXPECT_EQ(closes, 1);
    }
}

TEST_F(TaggedReaderTest, FirstInstalledHandlerOfATagWins) {
    oInstallReaderHandler("Cb", handleCb);
    oInstallReaderHandler("Cb", handleCbAgain);
    EXPECT_EQ(readText("Cb1\nCb2\n"), 0);
    EXPECT_EQ(seen(), "Cb:1;Cb:2;");
}

TEST_F(TaggedReaderTest, AfterResetEveryRecordIsSkipped) {
    oInstallReaderHandler("Aa", handleAa);
    // The reset must also forget a handler that was installed just before.
    oResetReaderHandlers();
    EXPECT_EQ(readText("Aa1\nAa2\n"), 0);
    EXPECT_EQ(seen(), "");
}

void handleFails(oIStream& /*stream*/) {
    xThrowError(oBadEncodingError);
}

TEST_F(TaggedReaderTest, HandlerErrorReachesTheCallerAfterTheStreamIsClosed) {
    oInstallReaderHandler("Aa", handleAa);
    oInstallReaderHandler("Xx", handleFails);
    const int32_t depth = xErrorDepth();
    int closes = 0;
    EXPECT_EQ(readText("Aa1\nXx\nAa2\n", &closes), oBadEncodingError);
    EXPECT_EQ(closes, 1);
    // Reading stops at the failing record, so the "Aa2" after it is not handled.
    EXPECT_EQ(seen(), "Aa:1;");
    EXPECT_EQ(xErrorDepth(), depth);
}

TEST_F(TaggedReaderTest, TableHoldsSixtyFourHandlers) {
    qv::test::expectAssertion("oInstallReaderHandler()");
    qv::test::expectAssertion("oInstallReaderHandler()");
    for (int i = 0; i < 63; ++i) {
        // The second character runs from '0' to 'n', so the 63 tags all differ and none equals a
        // tag used in the text.
        const std::array<char, 3> tag = {'t', static_cast<char>('0' + i), '\0'};
        oInstallReaderHandler(tag.data(), handleCbAgain);
    }
    // Takes the 64th and last place. "Cb" then finds the table full, and its record is skipped
    // like an unknown one.
    oInstallReaderHandler("Aa", handleAa);
    oInstallReaderHandler("Cb", handleCb);
    EXPECT_EQ(readText("Aa1\nCb2\n"), 0);
    EXPECT_EQ(seen(), "Aa:1;");
}

} // namespace
} // namespace qv
