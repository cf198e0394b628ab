/*
 * Exercises the in-memory input and output streams. On the input side getChar folds line ends and
 * NUL to a line feed, while getBinary hands over the bytes unfolded; characters put back move the
 * position back and are served first. The output side collects bytes in a growing buffer, and
 * takeData is the step that finishes it. Misuse is reported as an assertion that the test has to
 * announce beforehand, whereas a search that runs off the end throws a QvError.
 */
#include "framework/memory_stream.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_stack.h"
#include "support/assertion_expectations.h"

namespace qv {
namespace {

// Characters are held as int32_t, not char, so that byte 0xFF stays 255 and is not taken for
// END_OF_STREAM. The end marker is not part of the result.
std::vector<int32_t> readToEnd(oIStream& in) {
    std::vector<int32_t> chars;
    for (int32_t ch = in.getChar(); ch != END_OF_STREAM; ch = in.getChar()) {
        chars.push_back(ch);
    }
    return chars;
}

TEST(MemoryStream, FoldsLineEndsAndNul) {
    // The explicit length 8 keeps the NUL and the D behind it, which construction from a plain C
    // string would cut off. CR LF, a lone CR and NUL each come out as one line feed, so 8 bytes
    // give 7 characters.
    const std::string bytes("A\r\nB\rC\0D", 8);
    oIMemoryStream in(bytes.data(), bytes.size());
    EXPECT_EQ(readToEnd(in), (std::vector<int32_t>{'A', '\n', 'B', '\n', 'C', '\n', 'D'}));
    EXPECT_EQ(in.getChar(), END_OF_STREAM);
}

TEST(MemoryStream, HighBytesReadAsBytesNotAsTheEnd) {
    const std::string bytes = "caf\xE9\xFF!";
    oIMemoryStream in(bytes.data(), bytes.size());
    EXPECT_EQ(readToEnd(in), (std::vector<int32_t>{'c', 'a', 'f', 0xE9, 0xFF, '!'}));

    oIMemoryStream again(bytes.data(), bytes.size());
    std::array<char, 16> buffer{};
    // The buffer has room for 16 bytes but the data has 6, and the count returned is that of the
    // data.
    EXPECT_EQ(again.read(buffer.data(), buffer.size()), bytes.size());
    EXPECT_EQ(std::string(buffer.data(), bytes.size()), bytes);
}

TEST(MemoryStream, UnGetCharNeverWritesIntoTheCallersBytes) {
    const std::string bytes = "abc";
    const std::string before = "abc";
    oIMemoryStream in(bytes.data(), bytes.size());
    EXPECT_EQ(in.getChar(), 'a');
    EXPECT_EQ(in.getChar(), 'b');
    // The x takes the place of b for the next read, and the position goes from 2 back to 1 as if b
    // had not been read.
    in.unGetChar('x');
    EXPECT_EQ(bytes, before);
    EXPECT_EQ(in.tell(), 1);
    EXPECT_EQ(in.getChar(), 'x');
    EXPECT_EQ(in.tell(), 2);
    EXPECT_EQ(in.getChar(), 'c');
}

TEST(MemoryStream, SeveralPutBacksComeBackLastFirst) {
    const std::string bytes = "abc";
    oIMemoryStream in(bytes.data(), bytes.size());
    EXPECT_EQ(readToEnd(in).size(), 3U);
    // What is put back need not match what was read: y stands where b was. Three put-backs bring
    // the position from 3 to 0.
    in.unGetChar('c');
    in.unGetChar('y');
    in.unGetChar('a');
    EXPECT_EQ(in.tell(), 0);
    EXPECT_EQ(readToEnd(in), (std::vector<int32_t>{'a', 'y', 'c'}));
}

TEST(MemoryStream, PutBackOverAFoldedLineEndReadsTheSameAgain) {
    // CR LF was one character: putting back LF and X must not let the CR swallow the LF.
    const std::string bytes = "\r\nX";
    oIMemoryStream in(bytes.data(), bytes.size());
    EXPECT_EQ(readToEnd(in), (std::vector<int32_t>{'\n', 'X'}));
    in.unGetChar('X');
    in.unGetChar('\n');
    // A third put-back after just two reads has room because those reads used up three bytes.
    in.unGetChar('\n');
    EXPECT_EQ(readToEnd(in), (std::vector<int32_t>{'\n', '\n', 'X'}));
}

TEST(MemoryStream, PutBackAtTheStartIsRefused) {
    qv::test::expectAssertion("unGetChar");
    const std::string bytes = "ab";
    oIMemoryStream in(bytes.data(), bytes.size());
    // Nothing has been read, so there is no room in front: the assertion is reported and z is
    // dropped.
    in.unGetChar('z');
    EXPECT_EQ(in.getChar(), 'a');
}

TEST(MemoryStream, PutBackOfTheEndChangesNothing) {
    const std::string bytes = "a";
    oIMemoryStream in(bytes.data(), bytes.size());
    EXPECT_EQ(in.getChar(), 'a');
    EXPECT_EQ(in.getChar(), END_OF_STREAM);
    // A caller can hand back whatever getChar gave it, the end marker included, without testing
    // for it first.
    in.unGetChar(END_OF_STREAM);
    EXPECT_EQ(in.getChar(), END_OF_STREAM);
}

TEST(MemoryStream, GetBinaryCopiesRawBytesAndStopsAtTheEnd) {
    const std::string bytes("a\r\n\0b", 5);
    oIMemoryStream in(bytes.data(), bytes.size());
    EXPECT_EQ(in.getChar(), 'a');
    in.unGetChar('z');
    std::array<char, 8> buffer{};
    // The z comes out first, in place of a; CR, LF and NUL then follow as they are.
    EXPECT_EQ(in.getBinary(buffer.data(), buffer.size()), 5U);
    EXPECT_EQ(std::string(buffer.data(), 5), std::string("z\r\n\0b", 5));
}

TEST(MemoryStream, SeekClampsToTheDataAndDropsPutBacks) {
    const std::string bytes = "abcd";
    oIMemoryStream in(bytes.data(), bytes.size());
    EXPECT_EQ(in.getChar(), 'a');
    in.unGetChar('q');
    // Without dropping the pending q, the next read would give q instead of the c at position 2.
    // The later targets 99 and -5 land on the end and on the start.
    in.seek(2);
    EXPECT_EQ(in.tell(), 2);
    EXPECT_EQ(in.getChar(), 'c');
    in.seek(99);
    EXPECT_EQ(in.getChar(), END_OF_STREAM);
    in.seek(-5);
    EXPECT_EQ(in.getChar(), 'a');
}

// One getLine call. The size counts the terminating NUL, and next is what getChar returns
// afterwards, which shows how far the call has read.
struct LineCase {
    const char* name;
    std::string_view text;
    size_t size;
    char delimiter;
    const char* stored;
    int32_t next;
};

// With size 5, four characters of abcdefgh are stored and e is left to read. A delimiter is read
// but not stored. The high-byte text is split into two literals because c and d are hex digits and
// would extend the escape before them.
constexpr LineCase LINE_CASES[] = {
    {"fills_size_minus_one", "abcdefgh", 5, '\n', "abcd", 'e'},
    {"stops_at_the_end", "ab", 5, '\n', "ab", END_OF_STREAM},
    {"consumes_the_delimiter", "ab\ncd", 8, '\n', "ab", 'c'},
    {"folded_line_end_is_the_delimiter", "ab\r\ncd", 8, '\n', "ab", 'c'},
    {"high_byte_delimiter",
     "ab\xE9"
     "cd",
     8, '\xE9', "ab", 'c'},
    {"size_one_stores_nothing", "ab", 1, '\n', "", 'a'},
};

TEST(MemoryStream, GetLineStopsAtDelimiterSizeOrEnd) {
    for (const LineCase& c : LINE_CASES) {
        SCOPED_TRACE(c.name);
        oIMemoryStream in(c.text.data(), c.text.size());
        std::array<char, 16> buffer{};
        // With # in every byte, the string comparison succeeds only if getLine wrote its own
        // terminator.
        buffer.fill('#');
        const int32_t stored = in.getLine(buffer.data(), c.size, c.delimiter);
        EXPECT_EQ(stored, static_cast<int32_t>(std::string(c.stored).size()));
        EXPECT_STREQ(buffer.data(), c.stored);
        EXPECT_EQ(in.getChar(), c.next);
    }
}

TEST(MemoryStream, SkipToReadsThroughTheCharacterOrThrowsAtTheEnd) {
    const std::string bytes = "ab\xE9;cd";
    oIMemoryStream in(bytes.data(), bytes.size());
    // Where char is signed the argument is negative, yet the result is the byte value 0xE9.
    // Reading goes on right behind the character found.
    EXPECT_EQ(in.skipTo('\xE9'), 0xE9);
    EXPECT_EQ(in.getChar(), ';');
    int32_t code = 0;
    try {
        (void)in.skipTo('!');
    } catch (const QvError& e) {
        code = e.code;
    }
    // The code stays 0 when nothing is thrown, so a quiet return fails here too.
    EXPECT_EQ(code, oBadEncodingError);
}

TEST(MemoryOutput, GrowsToTheRequestPlusTwiceTheOldSize) {
    // Asking for 0 still gives 32 bytes. Writing 40 does not fit and gives 40 + 2 * 32 = 104.
    oOMemoryStream out(0);
    EXPECT_EQ(out.capacity(), 32U);
    const std::string forty(40, 'x');
    out.write(forty.data(), forty.size());
    EXPECT_EQ(out.capacity(), 104U);
    EXPECT_EQ(out.getCount(), 40);
    const std::string data = out.takeData();
    EXPECT_EQ(data, forty);
    EXPECT_EQ(data.c_str()[40], '\0');
}

TEST(MemoryOutput, KeepsBytesUnchangedAcrossGrowth) {
    oOMemoryStream out(4);
    std::string expected;
    // 300 rounds run through all 256 byte values, NUL included, and outgrow the starting buffer.
    for (int i = 0; i < 300; ++i) {
        const char byte = static_cast<char>(i);
        out.putc(byte);
        expected.push_back(byte);
    }
    // A C string ends at its first NUL, so just CR and LF are added, and they are not folded.
    out.puts("\r\n\0");
    expected += "\r\n";
    EXPECT_EQ(out.takeData(), expected);
}

TEST(MemoryOutput, PrintfWritesLongTextsInFull) {
    oOMemoryStream out(0);
    const std::string longText(300, 'q');
    out.printf("%s|%d", longText.c_str(), 7);
    // The line feed in the expected text comes from printfLine. The L in the format has to match
    // the long double argument.
    out.printfLine("%Lg", 0.5L);
    EXPECT_EQ(out.takeData(), longText + "|7" + "0.5\n");
}

TEST(MemoryOutput, CloseLogsBecauseTakeDataFinishesIt) {
    qv::test::expectAssertion("oOMemoryStream::close");
    oOMemoryStream out(0);
    out.close();
}

} // namespace
} // namespace qv
