#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/abort_poll.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "base/seam.h"
#include "base/tick_clock.h"
#include "framework/zone.h"
#include "support/app_display.h"
#include "support/clipboard_peer.h"
#include "support/escape_held.h"
#include "support/test_paths.h"
#include "support/thrown_code.h"
#include "support/x_display.h"
#include "x11/clip_incr.h"
#include "x11/clip_replies.h"
#include "x11/clipboard.h"
#include "x11/graphics.h"
#include "x11/picture_port.h"
#include "x11/pixmap.h"

namespace qv {
namespace {

using test::Peer;
using test::PeerResult;
using test::runPeer;
constexpr int PUMP_MS = 10;

class Clipboard : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::openAppDisplay()) {
            GTEST_SKIP() << "no display";
        }
    }
    void TearDown() override { xClipboardShutdown(); }

    static void copyText(const std::string& text, const std::string& code) {
        ASSERT_TRUE(xClipboardOpen());
        xClipboardPutData(text, CLIP_KIND_TEXT);
        if (!code.empty()) {
            xClipboardPutData(code, CLIP_KIND_EXPR_CODE);
        }
        ASSERT_TRUE(xClipboardClose());
    }
};

TEST_F(Clipboard, AnotherClientReadsTargetsTextAndExpressionCode) {
    copyText("x+1", "]|Expr|[code");
    const PeerResult targets = runPeer({"targets"});
    ASSERT_EQ(targets.status, 0) << targets.out;
    std::istringstream lines(targets.out);
    std::vector<std::string> names;
    std::vector<unsigned long> values;
    std::string name;
    unsigned long value = 0;
    while (lines >> name >> value) {
        names.push_back(name);
        values.push_back(value);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"STRING", "TEXT", "UTF8_STRING", "QV_EXPRESSION"}));
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_EQ(runPeer({"get", "STRING"}).out, "x+1");
    EXPECT_EQ(runPeer({"get", "UTF8_STRING"}).out, "x+1");
    EXPECT_EQ(runPeer({"get", "QV_EXPRESSION"}).out, "]|Expr|[code");
    EXPECT_EQ(runPeer({"get", "PIXMAP"}).status, 1);
}

TEST_F(Clipboard, MultipleWithAnUnstoredTargetIsRefusedAsAWhole) {
    copyText("a", "");
    const PeerResult r = runPeer({"multiple", "TARGETS", "PIXMAP"});
    EXPECT_EQ(r.out, "reply None\nTARGETS PEER_0\nPIXMAP None\n");
    const PeerResult stored = runPeer({"multiple", "STRING", "TEXT"});
    EXPECT_EQ(stored.out, "reply PEER_DATA\nSTRING PEER_0\nTEXT PEER_1\n");
}

TEST_F(Clipboard, SameProgramPastesFromItsStoreWithoutAsking) {
    copyText("x+1", "]|Expr|[code");
    const unsigned long before = test::nextRequestSerial();
    int32_t flags = 0;
    xClipboardGetTypes(flags);
    const std::optional<std::string> text = xClipboardGetText();
    const std::optional<std::string> code = xClipboardGetExprCode();
    EXPECT_EQ(test::nextRequestSerial(), before);
    EXPECT_EQ(flags, CLIP_HAS_TEXT | CLIP_HAS_EXPR_CODE | CLIP_HAS_RICH_TEXT);
    EXPECT_EQ(text, "x+1");
    EXPECT_EQ(code, "]|Expr|[code");
    EXPECT_EQ(xClipboardGetPictureExpr(), nullptr);
}

TEST_F(Clipboard, AnotherOwnerEmptiesTheStoreAndIsAsked) {
    copyText("mine", "]|Expr|[code");
    Peer owner({"serve", "x^2+1"});
    ASSERT_TRUE(owner.waitFor("owned"));
    test::pumpEvents(PUMP_MS * 5);
    int32_t flags = 0;
    xClipboardGetTypes(flags);
    EXPECT_EQ(flags, CLIP_HAS_TEXT);
    EXPECT_EQ(xClipboardGetText(), "x^2+1");
    EXPECT_EQ(xClipboardGetExprCode(), std::nullopt);
    // Copying again takes the selection back: the peer sees SelectionClear and ends.
    copyText("again", "");
    EXPECT_EQ(owner.finish().status, 0);
    EXPECT_EQ(xClipboardGetText(), "again");
}

// A clock that moves on by a quarter of a transfer's time at every reading, so that the bound
// is met after a few pieces without the test waiting for it.
class QuarterTransferClock final : public TickClock {
public:
    uint32_t ticks() override { return now += CLIPBOARD_TRANSFER_TICKS / 4; }
    uint32_t now = 0;
};

// An owner that never answers is waited for as long as a whole transfer may take, then said,
// so that a paste that gets nothing says why; the flags stay as they were.
TEST_F(Clipboard, ASilentOwnerIsSaidNotToAnswerAtTheBound) {
    Peer owner({"silent"});
    ASSERT_TRUE(owner.waitFor("owned"));
    test::pumpEvents(PUMP_MS * 5);
    QuarterTransferClock clock;
    const ScopedSeam<TickClock> installed(clock);
    constexpr int32_t UNTOUCHED = 0x55;
    int32_t flags = UNTOUCHED;
    EXPECT_EQ(test::ThrownCode([&] { xClipboardGetTypes(flags); }), ClipboardNoAnswerError);
    EXPECT_EQ(flags, UNTOUCHED);
    EXPECT_EQ(test::ThrownCode([] { (void)xClipboardGetText(); }), ClipboardNoAnswerError);
    EXPECT_EQ(test::ThrownCode([] { (void)xClipboardGetPixMap(); }), ClipboardNoAnswerError);
}

// The user need not sit out the wait for an owner that does not answer: Escape stops it.
TEST_F(Clipboard, EscapeStopsTheWaitForAnAnswer) {
    Peer owner({"silent"});
    ASSERT_TRUE(owner.waitFor("owned"));
    test::pumpEvents(PUMP_MS * 5);
    test::EscapeHeld escape;
    const ScopedSeam<KeyEventSource> held(escape);
    EXPECT_EQ(test::ThrownCode([] { (void)xClipboardGetText(); }), oUserInterruptError);
}

// A busy owner (a large text to prepare, a loaded machine) that answers each request only
// after 2 s still has its text pasted; half a second was waited for it.
TEST_F(Clipboard, AnOwnerThatAnswersLateIsWaitedFor) {
    Peer owner({"serve-late", "x^2+1", "2000"});
    ASSERT_TRUE(owner.waitFor("owned"));
    test::pumpEvents(PUMP_MS * 5);
    int32_t flags = 0;
    xClipboardGetTypes(flags);
    EXPECT_EQ(flags, CLIP_HAS_TEXT);
    EXPECT_EQ(xClipboardGetText(), "x^2+1");
}

// How many requests for `target` the peer's output says came.
size_t Asked(const std::string& out, const std::string& target) {
    size_t count = 0;
    for (size_t at = out.find("asked " + target + "\n"); at != std::string::npos;
         at = out.find("asked " + target + "\n", at + 1)) {
        ++count;
    }
    return count;
}

// One paste asks a slow owner for its list of targets once, where it asked twice (for the
// kinds of data, then for the text targets), each ask taking the owner's whole delay.
TEST_F(Clipboard, OnePasteAsksForTheOwnersTargetsOnce) {
    Peer owner({"serve", "x^2+1"});
    ASSERT_TRUE(owner.waitFor("owned"));
    test::pumpEvents(PUMP_MS * 5);
    {
        const ClipboardPaste paste;
        int32_t flags = 0;
        xClipboardGetTypes(flags);
        EXPECT_EQ(flags, CLIP_HAS_TEXT);
        EXPECT_EQ(xClipboardGetText(), "x^2+1");
    }
    // A new paste asks again: the owner may offer other kinds by then.
    EXPECT_EQ(xClipboardGetText(), "x^2+1");
    copyText("mine", "");
    const PeerResult r = owner.finish();
    EXPECT_EQ(Asked(r.out, "TARGETS"), 2U) << r.out;
    EXPECT_EQ(Asked(r.out, "STRING"), 2U) << r.out;
}

// An owner that ends, or one replaced by another program's copy, before it answers is said as
// such, not as an owner that did not answer in time.
TEST_F(Clipboard, AnOwnerGoneOrReplacedBeforeItAnswersIsSaidAsSuch) {
    struct Case {
        const char* name;
        std::vector<std::string> later; // a second client, started with the paste
        int32_t code;
    };
    const Case cases[] = {
        {"gone", {}, ClipboardOwnerGoneError},
        {"replaced", {"take-later", "1000", "new"}, ClipboardOwnerChangedError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Peer owner({"silent-leave", c.later.empty() ? "1000" : "20000"});
        ASSERT_TRUE(owner.waitFor("owned"));
        test::pumpEvents(PUMP_MS * 5);
        std::optional<Peer> next;
        if (!c.later.empty()) {
            next.emplace(c.later);
        }
        EXPECT_EQ(test::ThrownCode([] { (void)xClipboardGetText(); }), c.code);
    }
}

// Other clients send a large selection in pieces (INCR); such a paste gave nothing at all.
TEST_F(Clipboard, ALargeOfferSentInPiecesIsReadWhole) {
    constexpr size_t SIZE = size_t{16} << 20;
    Peer owner({"serve-pieces", std::to_string(SIZE)});
    ASSERT_TRUE(owner.waitFor("owned"));
    test::pumpEvents(PUMP_MS * 5);
    std::optional<std::string> text;
    try {
        text = xClipboardGetText();
    } catch (const QvError& error) {
        FAIL() << "error " << error.code;
    }
    ASSERT_TRUE(text.has_value());
    ASSERT_EQ(text->size(), SIZE);
    size_t wrong = 0;
    for (size_t i = 0; i < SIZE; ++i) {
        wrong += (*text)[i] != static_cast<char>('a' + i % 26) ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0U);
}

// An owner that stops part-way is said, where the paste used to end in silence.
TEST_F(Clipboard, AnOwnerThatStopsSendingPiecesIsReported) {
    Peer owner({"serve-stalled", std::to_string(size_t{2} << 20)});
    ASSERT_TRUE(owner.waitFor("owned"));
    test::pumpEvents(PUMP_MS * 5);
    int32_t code = 0;
    try {
        (void)xClipboardGetText();
    } catch (const QvError& error) {
        code = error.code;
    }
    EXPECT_EQ(code, ClipboardTransferError);
}

// The pieces a dripping peer sent, from its last line "sent N"; -1 when it printed none.
int64_t PiecesSent(const std::string& out) {
    const size_t at = out.rfind("sent ");
    return at == std::string::npos ? -1 : std::stoll(out.substr(at + 5));
}

// An owner that sends 1-byte pieces, each well within its wait, held the paste (and the
// program) for as long as it kept sending: the transfer as a whole is cut off at its time, said
// as not handed over in time (the owner was still sending, so it never stopped part-way), or
// when the user presses Escape, and the clipboard serves the next paste as ever.
TEST_F(Clipboard, AnOwnerThatDripFeedsItsPiecesIsCutOffAtTheBoundOrOnEscape) {
    constexpr size_t OFFERED = 40;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool fastClock;
        int32_t code;
        int64_t mostSent;
    };
    const Case cases[] = {
        // Four quarters pass with four pieces; the owner may have put the fifth meanwhile.
        {"bound", {"serve-drip", std::to_string(OFFERED)}, true, ClipboardNoAnswerError, 5},
        // Escape after the third piece is seen at the latest after the fourth is read.
        {"escape", {"serve-drip", std::to_string(OFFERED), "3"}, false, oUserInterruptError, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuarterTransferClock clock;
        std::optional<ScopedSeam<TickClock>> installed;
        if (c.fastClock) {
            installed.emplace(clock);
        }
        Peer owner(c.args);
        ASSERT_TRUE(owner.waitFor("owned"));
        test::pumpEvents(PUMP_MS * 5);
        EXPECT_EQ(test::ThrownCode([] { (void)xClipboardGetText(); }), c.code);
        installed.reset();
        const PeerResult r = owner.finish();
        const int64_t sent = PiecesSent(r.out);
        EXPECT_GE(sent, 1) << r.out;
        EXPECT_LE(sent, c.mostSent) << r.out;
        EXPECT_LT(sent, static_cast<int64_t>(OFFERED)) << r.out;
        copyText("after", "");
        EXPECT_EQ(xClipboardGetText(), "after");
    }
}

TEST_F(Clipboard, PicturesTravelAsPixmaps) {
    constexpr int32_t WIDTH = 30;
    constexpr int32_t HEIGHT = 12;
    std::unique_ptr<oPixMap> picture = oNewScreenPixMap(oZone{0, 0, WIDTH, HEIGHT, 0, 0});
    ASSERT_NE(picture, nullptr);
    ASSERT_TRUE(xClipboardOpen());
    xClipboardPutPixMap(picture.get());
    xClipboardPutPixMap(nullptr);
    ASSERT_TRUE(xClipboardClose());
    picture.reset();
    const std::filesystem::path folder =
        std::filesystem::path(qv::test::ProgramFolder()) / "test-output";
    std::filesystem::create_directories(folder);
    const PeerResult r = runPeer({"get", "PIXMAP", (folder / "clip-pixmap.png").string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "30 12\n");
    std::unique_ptr<oPixMap> pasted = xClipboardGetPixMap();
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(xGetPixMapInfo(*pasted).width, WIDTH);
    EXPECT_EQ(xGetPixMapInfo(*pasted).height, HEIGHT);
}

} // namespace
} // namespace qv
