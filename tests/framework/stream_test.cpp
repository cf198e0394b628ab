/*
 * Checks the hex forms, the byte counting and the defaults of the stream base classes. Memory
 * streams supply real data for writing and reading back, while small local subclasses produce
 * failures or leave operations unsupported. The buffer functions are expected to return an error
 * code where the single-value ones just write or read.
 */
#include "framework/stream.h"

#include <array>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "base/error_stack.h"
#include "framework/memory_stream.h"
#include "support/assertion_expectations.h"

namespace qv {
namespace {

// Gives the callback an empty memory stream and returns the bytes it wrote, so that a test can
// compare them as one string.
std::string written(const auto& writeTo) {
    oOMemoryStream out(0);
    writeTo(out);
    return out.takeData();
}

TEST(HexForms, WriteLowByteFirstWithUpperCaseDigits) {
    EXPECT_EQ(written([](oOStream& out) { out.putHex8(0x0F); }), "0F");
    EXPECT_EQ(written([](oOStream& out) { out.putHex16(0xABCD); }), "CDAB");
    EXPECT_EQ(written([](oOStream& out) { out.putHex32(0x12345678); }), "78563412");
    // Each value of the pair is turned low byte first on its own; the order of the two values
    // stays.
    EXPECT_EQ(written([](oOStream& out) { out.putHexPair(1, 0xFFFFFFFE); }), "01000000FEFFFFFF");
}

TEST(HexForms, ReadBackWhatWasWritten) {
    const std::string text = written([](oOStream& out) {
        out.putHex8(0xA7);
        out.putHex16(0xBEEF);
        out.putHex32(0x80000001);
        out.putHexPair(0x01020304, 0xCAFEF00D);
    });
    oIMemoryStream in(text.data(), text.size());
    EXPECT_EQ(in.getHex8(), 0xA7);
    EXPECT_EQ(in.getHex16(), 0xBEEF);
    EXPECT_EQ(in.getHex32(), 0x80000001U);
    const HexPair pair = in.getHexPair();
    EXPECT_EQ(pair.first, 0x01020304U);
    EXPECT_EQ(pair.second, 0xCAFEF00DU);
    // The end comes right after the 2 + 4 + 8 + 16 digits, which shows that each read took exactly
    // the characters its write produced.
    EXPECT_EQ(in.getChar(), END_OF_STREAM);
}

struct HexDigitCase {
    const char* name;
    const char* text;
    uint8_t value;
};

// A bad digit gives zero for its own half of the byte only: "gF" is 0x0F. The end of the data
// counts the same way, so "7" is 0x70.
constexpr HexDigitCase HEX_DIGIT_CASES[] = {
    {"upper", "AB", 0xAB},   {"lower", "ab", 0xAB},          {"digits", "09", 0x09},
    {"not_digits", "zz", 0}, {"high_not_digit", "gF", 0x0F}, {"end_of_data", "7", 0x70},
};

TEST(HexForms, CharactersThatAreNoDigitsCountAsZero) {
    for (const HexDigitCase& c : HEX_DIGIT_CASES) {
        SCOPED_TRACE(c.name);
        const std::string text = c.text;
        oIMemoryStream in(text.data(), text.size());
        EXPECT_EQ(in.getHex8(), c.value);
    }
}

TEST(HexForms, BufferRoundTrip) {
    // The values include zero and both sides of the sign bit, 0x7F and 0x80, where a signed char
    // would go wrong.
    const std::array<uint8_t, 5> bytes = {0x00, 0x7F, 0x80, 0xE9, 0xFF};
    oOMemoryStream out(0);
    EXPECT_EQ(out.putHexBuffer(bytes.data(), bytes.size()), 0);
    const std::string text = out.takeData();
    EXPECT_EQ(text, "007F80E9FF");
    oIMemoryStream in(text.data(), text.size());
    std::array<uint8_t, 5> back{};
    EXPECT_EQ(in.getHexBuffer(back.data(), back.size()), 0);
    EXPECT_EQ(back, bytes);
}

// Fails with `code` once `limit` bytes have been written.
class FailingOutput final : public oOStream {
public:
    FailingOutput(size_t limit, int32_t code)
        : limit(limit)
        , code(code) {}
    void write(const void* /*data*/, size_t length) override {
        // The test comes before the counting, so a refused write leaves the count unchanged.
        if (getCount() + static_cast<int64_t>(length) > static_cast<int64_t>(limit)) {
            xThrowError(code);
        }
        addToCount(length);
    }

private:
    size_t limit = 0;
    int32_t code = 0;
};

TEST(HexForms, BufferWriteReturnsTheCodeThrownWhileWriting) {
    const std::array<uint8_t, 4> bytes = {1, 2, 3, 4};
    FailingOutput out(5, 28);
    const int32_t depth = xErrorDepth();
    EXPECT_EQ(out.putHexBuffer(bytes.data(), bytes.size()), 28);
    // With two characters per byte, two bytes make 4; the third would make 6 and passes the limit
    // of 5.
    EXPECT_EQ(out.getCount(), 4);
    // The error caught inside putHexBuffer must not leave an entry on the error stack.
    EXPECT_EQ(xErrorDepth(), depth);
}

TEST(HexForms, BufferReadReturnsTheCodeThrownWhileReading) {
    class ThrowingInput final : public oIStream {
        // Throws at the first character, so the code must pass from the exception into the return
        // value of getHexBuffer.
        int32_t getChar() override { xThrowError(oUserInterruptError); }
        void unGetChar(int32_t /*ch*/) override {}
    } in;
    std::array<uint8_t, 2> buffer{};
    EXPECT_EQ(in.getHexBuffer(buffer.data(), buffer.size()), oUserInterruptError);
}

TEST(OutputStream, BaseStreamCountsWithoutWriting) {
    oOStream counter;
    counter.puts("abc");
    counter.putCompactInt(100);
    counter.printfLine("%d", 12345);
    counter.putHex32(0);
    // The terms are "abc", the compact integer, five digits with their line end, and eight hex
    // digits.
    EXPECT_EQ(counter.getCount(), 3 + 3 + 6 + 8);
}

TEST(OutputStream, PutLineEndsWithLf) {
    EXPECT_EQ(written([](oOStream& out) { out.putLine("ab"); }), "ab\n");
}

TEST(OutputStream, BaseCloseLogs) {
    qv::test::expectAssertion("stream::close");
    oOStream counter;
    counter.close();
}

TEST(InputStream, UnsupportedBaseOperationsLog) {
    // The expected assertions are announced before the calls that log them.
    qv::test::expectAssertion("oIStream::getBinary");
    qv::test::expectAssertion("oIStream::tell");
    qv::test::expectAssertion("oIStream::seek");
    class CharsOnly final : public oIStream {
        int32_t getChar() override { return END_OF_STREAM; }
        void unGetChar(int32_t /*ch*/) override {}
    } in;
    std::array<char, 4> buffer{};
    // After logging, the base versions still return a usable result: nothing read, and position 0.
    EXPECT_EQ(in.getBinary(buffer.data(), buffer.size()), 0U);
    EXPECT_EQ(in.tell(), 0);
    in.seek(3);
}

} // namespace
} // namespace qv
