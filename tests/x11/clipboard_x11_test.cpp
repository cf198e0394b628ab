#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "framework/zone.h"
#include "support/app_display.h"
#include "support/clipboard_peer.h"
#include "support/test_paths.h"
#include "support/x_display.h"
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

TEST_F(Clipboard, ASilentOwnerGivesNothingAndLeavesTheFlags) {
    Peer owner({"silent"});
    ASSERT_TRUE(owner.waitFor("owned"));
    test::pumpEvents(PUMP_MS * 5);
    constexpr int32_t UNTOUCHED = 0x55;
    int32_t flags = UNTOUCHED;
    xClipboardGetTypes(flags);
    EXPECT_EQ(flags, UNTOUCHED);
    EXPECT_EQ(xClipboardGetText(), std::nullopt);
    EXPECT_EQ(xClipboardGetPixMap(), nullptr);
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
