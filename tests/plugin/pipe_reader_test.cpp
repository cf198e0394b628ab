#include "plugin/pipe_reader.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/pipe_protocol.h"
#include "support/assertion_expectations.h"
#include "x11/dialog.h"

namespace qv {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes hex(const std::string& text) {
    Bytes out;
    for (size_t i = 0; i + 1 < text.size(); i += 3) {
        out.push_back(static_cast<unsigned char>(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// The host's messages for one notebook instance, byte for byte.
const Bytes GOLDEN_I = hex("69 00 01 00 32 00 00 00 02 00 04 00 53 52 43 00 14 00 68 74 74 70 3a "
                           "2f 2f 68 2f 78 2f 64 65 6d 6f 2e 70 6c 64 00 08 00 62 67 63 6f 6c 6f "
                           "72 00 08 00 23 46 46 46 46 46 46 00 ");
const Bytes GOLDEN_W = hex("77 00 01 00 14 00 00 00 07 00 40 00 00 00 00 00 00 00 00 00 58 02 00 "
                           "00 90 01 00 00 ");
const Bytes GOLDEN_N = hex("6e 00 01 00 0e 00 00 00 2f 74 6d 70 2f 64 65 6d 6f 2e 70 6c 64 00 ");
const Bytes GOLDEN_C = hex("63 00 01 00 00 00 00 00 ");
const Bytes GOLDEN_Q = hex("71 00 00 00 00 00 00 00 ");

struct Taken {
    xnEventHeader header;
    Bytes data;
    bool null = true;
};

std::vector<Taken>& taken() {
    static std::vector<Taken> list;
    return list;
}

void record(const xnEventHeader& header, xnPayload data) {
    Taken one{header, {}, data == nullptr};
    if (data != nullptr) {
        one.data.assign(data.get(), data.get() + header.szData);
    }
    taken().push_back(one);
}

class Pipe {
public:
    Pipe() { EXPECT_EQ(pipe(ends.data()), 0); }
    ~Pipe() {
        closeWrite();
        // The read end belongs to the queue once one took it.
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    Pipe(Pipe&&) = delete;
    Pipe& operator=(Pipe&&) = delete;

    [[nodiscard]] int readEnd() const { return ends[0]; }
    void write(const Bytes& bytes) const {
        EXPECT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void closeWrite() {
        if (ends[1] >= 0) {
            close(ends[1]);
            ends[1] = -1;
        }
    }

private:
    std::array<int, 2> ends{-1, -1};
};

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// Runs the reader's body over `bytes` to its end, then serves every queued message.
std::vector<Taken> readAll(const Bytes& bytes) {
    Pipe pipe;
    pipe.write(bytes);
    pipe.closeWrite();
    const xnQueueHandle queue(xnNewQueue(pipe.readEnd()));
    xnRunReader(*queue);
    taken().clear();
    while (xnTimerStep(*queue, &record)) {
    }
    (void)xnTimerStep(*queue, &record);
    return taken();
}

TEST(PipeProtocol, EncodesTheGoldenMessages) {
    const Bytes attributes =
        xnEncodeAttributes({{"SRC", "http://h/x/demo.pld"}, {"bgcolor", "#FFFFFF"}});
    EXPECT_EQ(xnEncodeMessage(XN_NEW_INSTANCE, 1, attributes), GOLDEN_I);
    EXPECT_EQ(GOLDEN_I.size(), 58U);
    EXPECT_EQ(xnEncodeMessage(XN_SET_WINDOW, 1, xnEncodeWindowInfo({0x400007, 0, 0, 600, 400})),
              GOLDEN_W);
    const std::string path = "/tmp/demo.pld";
    const Bytes pathBytes(path.c_str(), path.c_str() + path.size() + 1);
    EXPECT_EQ(xnEncodeMessage(XN_NEW_STREAM, 1, pathBytes), GOLDEN_N);
    EXPECT_EQ(xnEncodeMessage(XN_DESTROY, 1, {}), GOLDEN_C);
    EXPECT_EQ(xnEncodeMessage(XN_QUIT, 0, {}), GOLDEN_Q);
}

TEST(PipeProtocol, ReadsTheGoldenMessagesInOrderOnePerTurn) {
    const Bytes after = GOLDEN_C; // after 'q' the reader reads nothing more
    const std::vector<Taken> got =
        readAll(joined({GOLDEN_I, GOLDEN_W, GOLDEN_N, GOLDEN_C, GOLDEN_Q, after}));
    ASSERT_EQ(got.size(), 5U);
    const std::array<int16_t, 5> codes{'i', 'w', 'n', 'c', 'q'};
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].header.code, codes[i]);
    }
    const auto attributes = xnDecodeAttributes(got[0].data);
    ASSERT_TRUE(attributes.has_value());
    ASSERT_EQ(attributes->size(), 2U);
    EXPECT_EQ((*attributes)[0].name, "SRC");
    EXPECT_EQ((*attributes)[0].value, "http://h/x/demo.pld");
    EXPECT_EQ((*attributes)[1].value, "#FFFFFF");
    const auto window = xnDecodeWindowInfo(got[1].data);
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(window->hndWindow, 0x400007);
    EXPECT_EQ(window->width, 600);
    EXPECT_EQ(window->height, 400);
    EXPECT_EQ(xnDecodeStreamPath(got[2].data), "/tmp/demo.pld");
    // szData 0: no payload block at all.
    EXPECT_TRUE(got[3].null);
    EXPECT_TRUE(got[4].null);
}

TEST(PipeProtocol, ThreeMessagesTakeThreeTurns) {
    Pipe pipe;
    pipe.write(joined({GOLDEN_I, GOLDEN_W, GOLDEN_N}));
    pipe.closeWrite();
    const xnQueueHandle queue(xnNewQueue(pipe.readEnd()));
    xnRunReader(*queue);
    taken().clear();
    EXPECT_TRUE(xnTimerStep(*queue, &record));
    EXPECT_TRUE(xnTimerStep(*queue, &record));
    EXPECT_FALSE(xnTimerStep(*queue, &record));
    ASSERT_EQ(taken().size(), 3U);
    EXPECT_EQ(taken()[0].header.code, 'i');
    EXPECT_EQ(taken()[2].header.code, 'n');
    EXPECT_FALSE(xnTimerStep(*queue, &record));
    EXPECT_EQ(taken().size(), 3U);
}

TEST(PipeProtocol, SplitWritesAreReadWhole) {
    Pipe pipe;
    const Bytes all = joined({GOLDEN_I, GOLDEN_W});
    const xnQueueHandle queue(xnNewQueue(pipe.readEnd()));
    std::thread writer([&pipe, &all] {
        // One byte a write: every header and payload arrives in pieces.
        for (const unsigned char byte : all) {
            pipe.write({byte});
            std::this_thread::yield();
        }
        pipe.closeWrite();
    });
    xnRunReader(*queue);
    writer.join();
    taken().clear();
    while (xnTimerStep(*queue, &record)) {
    }
    ASSERT_EQ(taken().size(), 2U);
    EXPECT_EQ(xnEncodeMessage(taken()[0].header.code, taken()[0].header.id, taken()[0].data),
              GOLDEN_I);
    EXPECT_EQ(xnEncodeMessage(taken()[1].header.code, taken()[1].header.id, taken()[1].data),
              GOLDEN_W);
}

struct BrokenCase {
    const char* name;
    Bytes bytes;
    const char* logged;
};

TEST(PipeProtocol, BrokenFramingEndsTheReaderAndQueuesNothingOfIt) {
    const Bytes huge = hex("6e 00 01 00 ff ff ff 7f 2f 74 00 ");
    const Bytes negative = hex("6e 00 01 00 ff ff ff ff 2f 74 00 ");
    const Bytes justOver = hex("6e 00 01 00 01 00 10 00 ");
    const std::vector<BrokenCase> cases{
        {"eof after 5 header bytes", hex("6e 00 01 00 0e "), "szRead == sizeof ev.header"},
        {"payload cut short", hex("6e 00 01 00 0e 00 00 00 2f 74 6d "),
         "szRead == ev.header.szData"},
        {"szData 0x7FFFFFFF", joined({huge, GOLDEN_C}),
         "0 <= ev.header.szData && ev.header.szData <= XN_MAX_PAYLOAD"},
        {"szData negative", joined({negative, GOLDEN_C}),
         "0 <= ev.header.szData && ev.header.szData <= XN_MAX_PAYLOAD"},
        {"szData 1 MiB + 1", joined({justOver, GOLDEN_C}),
         "0 <= ev.header.szData && ev.header.szData <= XN_MAX_PAYLOAD"},
    };
    for (const BrokenCase& one : cases) {
        SCOPED_TRACE(one.name);
        test::expectAssertion(one.logged);
        // The message before the broken one still arrives.
        const std::vector<Taken> got = readAll(joined({GOLDEN_C, one.bytes}));
        ASSERT_EQ(got.size(), 1U);
        EXPECT_EQ(got[0].header.code, 'c');
    }
}

TEST(PipeProtocol, EndOfPipeBetweenMessagesIsQuiet) {
    EXPECT_TRUE(readAll({}).empty());
    EXPECT_EQ(readAll(GOLDEN_C).size(), 1U);
}

TEST(PipeProtocol, ReadAllCountsWhatCame) {
    Pipe pipe;
    pipe.write(hex("01 02 03 "));
    pipe.closeWrite();
    std::array<unsigned char, 8> buffer{};
    EXPECT_EQ(xnReadAll(pipe.readEnd(), buffer.data(), 0), 0);
    EXPECT_EQ(xnReadAll(pipe.readEnd(), buffer.data(), 8), 3);
    EXPECT_EQ(buffer[2], 3);
    close(pipe.readEnd());
    EXPECT_EQ(xnReadAll(pipe.readEnd(), buffer.data(), 8), -1);
}

// A modal dialog may be working on the view a 'c' or 'q' would delete: they wait, and
// what comes after them waits too, so the order holds.
TEST(PipeProtocol, DestroyAndQuitWaitOutAModalDialog) {
    Pipe pipe;
    pipe.write(joined({GOLDEN_C, GOLDEN_W, GOLDEN_Q}));
    pipe.closeWrite();
    const xnQueueHandle queue(xnNewQueue(pipe.readEnd()));
    xnRunReader(*queue);
    taken().clear();
    _inModalDialog = true;
    EXPECT_FALSE(xnTimerStep(*queue, &record));
    EXPECT_TRUE(taken().empty());
    _inModalDialog = false;
    EXPECT_TRUE(xnTimerStep(*queue, &record));
    EXPECT_TRUE(xnTimerStep(*queue, &record));
    _inModalDialog = true;
    EXPECT_FALSE(xnTimerStep(*queue, &record));
    _inModalDialog = false;
    EXPECT_FALSE(xnTimerStep(*queue, &record));
    ASSERT_EQ(taken().size(), 3U);
    EXPECT_EQ(taken()[0].header.code, 'c');
    EXPECT_EQ(taken()[1].header.code, 'w');
    EXPECT_EQ(taken()[2].header.code, 'q');
}

// The main thread never waits on the pipe: with half a message in it, every turn returns
// and the turns go on; the message is served once its last byte is in.
TEST(PipeProtocol, TurnsGoOnWhileAMessageIsHalfWritten) {
    Pipe pipe;
    xnQueueHandle queue(xnStartReader(pipe.readEnd()));
    ASSERT_NE(queue, nullptr);
    taken().clear();
    pipe.write(Bytes(GOLDEN_N.begin(), GOLDEN_N.begin() + 12));
    constexpr int TURNS = 1000;
    int turns = 0;
    for (int i = 0; i < TURNS; ++i) {
        (void)xnTimerStep(*queue, &record);
        ++turns;
    }
    EXPECT_EQ(turns, TURNS);
    EXPECT_TRUE(taken().empty());
    pipe.write(Bytes(GOLDEN_N.begin() + 12, GOLDEN_N.end()));
    // Hang guard only: the reader needs a moment to be scheduled.
    for (int i = 0; i < 20000 && taken().empty(); ++i) {
        (void)xnTimerStep(*queue, &record);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(taken().size(), 1U);
    EXPECT_EQ(xnDecodeStreamPath(taken()[0].data), "/tmp/demo.pld");
    pipe.closeWrite();
    queue.reset(); // joins the reader, which ends at end of pipe
}

// Window fields are clamped to X's 16-bit range whatever the host sends, so no right edge or
// layout depth made from them can overflow.
TEST(PipeProtocol, WindowFieldsAreClampedToTheXRange) {
    struct Case {
        xnWindowInfo sent;
        xnWindowInfo decoded;
    };
    const Case cases[] = {
        {{7, 0, 0, 600, 400}, {7, 0, 0, 600, 400}},
        {{7, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX}, {7, 32767, -32768, 32767, 32767}},
        {{-1, -5, 40000, INT32_MIN, -1}, {-1, -5, 32767, 0, 0}},
        {{7, -32768, 32767, 32767, 0}, {7, -32768, 32767, 32767, 0}},
    };
    for (const Case& c : cases) {
        const auto got = xnDecodeWindowInfo(xnEncodeWindowInfo(c.sent));
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->hndWindow, c.decoded.hndWindow);
        EXPECT_EQ(got->x, c.decoded.x);
        EXPECT_EQ(got->y, c.decoded.y);
        EXPECT_EQ(got->width, c.decoded.width);
        EXPECT_EQ(got->height, c.decoded.height);
    }
    // Any fields at all: every sum of a position and a size stays an X coordinate pair.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525U + 1013904223U;
        return static_cast<int32_t>(seed);
    };
    for (int i = 0; i < 10'000; ++i) {
        const auto got =
            xnDecodeWindowInfo(xnEncodeWindowInfo({next(), next(), next(), next(), next()}));
        ASSERT_TRUE(got.has_value());
        EXPECT_LE(std::abs(int64_t{got->x} + got->width), 65535);
        EXPECT_LE(std::abs(int64_t{got->y} + got->height), 65535);
        EXPECT_GE(got->width, 0);
        EXPECT_GE(got->height, 0);
        EXPECT_LE(got->height, 32767);
    }
}

// A host that floods the pipe: the queue stays within its bound, what does not fit is read
// past and dropped with one logged reason, and a 'q' behind the flood is served first.
TEST(PipeProtocol, AFloodIsBoundedAndQuitOvertakesIt) {
    constexpr size_t MIB = size_t{1} << 20;
    const Bytes big(MIB, 'x');
    Pipe pipe;
    const xnQueueHandle queue(xnNewQueue(pipe.readEnd()));
    test::expectAssertion("queued bytes within XN_MAX_QUEUED_BYTES");
    std::thread writer([&] {
        // Unknown codes carry payloads nobody reads; 'i' payloads are kept until the bound.
        for (int i = 0; i < 40; ++i) {
            pipe.write(xnEncodeMessage('x', 1, big));
            pipe.write(xnEncodeMessage(XN_NEW_INSTANCE, static_cast<int16_t>(i), big));
        }
        // The last write: the reader closes the pipe once it has read 'q'.
        pipe.write(GOLDEN_Q);
        pipe.closeWrite();
    });
    xnRunReader(*queue);
    writer.join();
    EXPECT_LE(xnQueuedBytes(*queue), XN_MAX_QUEUED_BYTES);
    EXPECT_FALSE(xnHostLost(*queue)); // it ended on 'q'
    taken().clear();
    EXPECT_TRUE(xnTimerStep(*queue, &record));
    ASSERT_EQ(taken().size(), 1U);
    EXPECT_EQ(taken()[0].header.code, XN_QUIT);
    size_t instances = 0;
    size_t unknown = 0;
    while (xnTimerStep(*queue, &record)) {
    }
    for (const Taken& one : taken()) {
        instances += one.header.code == XN_NEW_INSTANCE ? 1 : 0;
        if (one.header.code == 'x') {
            ++unknown;
            // The payload of a code no handler reads is never kept.
            EXPECT_TRUE(one.null);
        }
    }
    EXPECT_EQ(unknown, 40U);
    EXPECT_GE(instances, 1U);
    EXPECT_LT(instances, 40U);
    EXPECT_EQ(xnQueuedBytes(*queue), 0U);
}

// The host is lost when the reader ends without a 'q', once what came before is served.
TEST(PipeProtocol, AnEndWithoutQuitIsALostHostOnceTheQueueIsServed) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool lost;
    };
    const std::vector<Case> cases{
        {"end of pipe", joined({GOLDEN_I, GOLDEN_W}), true},
        {"nothing at all", {}, true},
        {"truncated header", joined({GOLDEN_C, hex("6e 00 01 ")}), true},
        {"impossible size", joined({GOLDEN_C, hex("6e 00 01 00 ff ff ff 7f ")}), true},
        {"quit", joined({GOLDEN_C, GOLDEN_Q}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "truncated header") {
            test::expectAssertion("szRead == sizeof ev.header");
        }
        if (std::string(c.name) == "impossible size") {
            test::expectAssertion("0 <= ev.header.szData && ev.header.szData <= XN_MAX_PAYLOAD");
        }
        Pipe pipe;
        pipe.write(c.bytes);
        pipe.closeWrite();
        const xnQueueHandle queue(xnNewQueue(pipe.readEnd()));
        EXPECT_FALSE(xnHostLost(*queue)); // the reader has not ended yet
        xnRunReader(*queue);
        taken().clear();
        while (!c.bytes.empty() && xnTimerStep(*queue, &record)) {
            EXPECT_FALSE(xnHostLost(*queue));
        }
        (void)xnTimerStep(*queue, &record);
        EXPECT_EQ(xnHostLost(*queue), c.lost);
    }
}

TEST(PipeProtocol, TheReaderDescriptorIsCloseOnExec) {
    Pipe pipe;
    xnQueueHandle queue(xnStartReader(pipe.readEnd()));
    ASSERT_NE(queue, nullptr);
    // The reader's descriptor does not pass to programs this one starts.
    EXPECT_NE(fcntl(pipe.readEnd(), F_GETFD) & FD_CLOEXEC, 0);
    pipe.closeWrite();
    queue.reset();
}

} // namespace
} // namespace qv
