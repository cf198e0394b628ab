/*
 * Checks how replies from a clipboard owner are read, without an X server: the raw bytes of a
 * target list or of MULTIPLE pairs become atoms, the atoms become flags and an ordered list of
 * text targets to ask for, and UTF-8 text becomes one-byte text. The atom numbers are set by hand
 * in each test, so the same number may stand for different targets in two tests.
 */
#include "x11/clip_replies.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Lays the items out as 4-byte values in the machine's own byte order, as the parsers are given
// them.
std::vector<uint8_t> bytesOf(const std::vector<uint32_t>& items) {
    std::vector<uint8_t> bytes(items.size() * sizeof(uint32_t));
    // data() of an empty vector may be null, which memcpy must not be given even for zero bytes.
    if (!items.empty()) {
        std::memcpy(bytes.data(), items.data(), bytes.size());
    }
    return bytes;
}

TEST(ClipReplies, TargetsNeedWholeFourByteItems) {
    const std::vector<uint8_t> three = bytesOf({20, 31, 300});
    struct Case {
        const char* name;
        int32_t itemSize;
        int32_t itemCount;
        size_t bytes;
        bool read;
    };
    const std::vector<Case> cases = {
        {"whole", 4, 3, three.size(), true},
        {"empty", 4, 0, 0, true},
        {"byte items", 1, 12, three.size(), false},
        {"count beyond the data", 4, 4, three.size(), false},
        {"negative count", 4, -1, three.size(), false},
        {"short data", 4, 3, three.size() - 1, false},
    };
    // The data is 12 bytes. Twelve byte items would fit it, so that case fails on the item size
    // alone; four 4-byte items would need 16. An empty list is a valid reply, distinct from an
    // unreadable one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto targets =
            xParseTargetsReply(c.itemSize, c.itemCount, std::span(three.data(), c.bytes));
        EXPECT_EQ(targets.has_value(), c.read);
    }
    EXPECT_EQ(*xParseTargetsReply(4, 3, three), (std::vector<uint32_t>{20, 31, 300}));
}

TEST(ClipReplies, MultipleHasOnePairPerTwoItems) {
    const std::vector<uint8_t> data = bytesOf({301, 501, 20, 502, 31});
    const auto pairs = xParseMultiplePairs(4, 5, data);
    ASSERT_TRUE(pairs.has_value());
    // Five items make two pairs; the odd one left over, 31, is dropped and does not spoil the
    // reply.
    ASSERT_EQ(pairs->size(), 2U);
    EXPECT_EQ((*pairs)[0].target, 301U);
    EXPECT_EQ((*pairs)[0].property, 501U);
    EXPECT_EQ((*pairs)[1].target, 20U);
    EXPECT_EQ((*pairs)[1].property, 502U);
    // 20 byte items match the 20 bytes of data, so the item size is what is refused here; below, 6
    // items would need 24 bytes.
    EXPECT_FALSE(xParseMultiplePairs(1, 20, data).has_value());
    EXPECT_FALSE(xParseMultiplePairs(4, 6, data).has_value());
}

TEST(ClipReplies, FlagsFollowTheOfferedTargets) {
    ClipAtoms atoms;
    atoms.qvExpression = 310;
    atoms.text = 305;
    atoms.compoundText = 304;
    atoms.utf8String = 306;
    atoms.qvRows = 312;
    struct Case {
        const char* name;
        std::vector<uint32_t> targets;
        int32_t flags;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, 0},
        {"string", {ClipAtoms::STRING}, CLIP_HAS_TEXT},
        {"utf8", {306}, CLIP_HAS_TEXT},
        {"text and compound", {305, 304}, CLIP_HAS_RICH_TEXT},
        {"expression", {310}, CLIP_HAS_EXPR_CODE},
        {"rows", {312}, CLIP_HAS_ROWS},
        {"pictures", {ClipAtoms::BITMAP, ClipAtoms::DRAWABLE, ClipAtoms::PIXMAP}, CLIP_HAS_PICTURE},
        {"program copy",
         {ClipAtoms::PIXMAP, ClipAtoms::STRING, 305, 310},
         CLIP_HAS_TEXT | CLIP_HAS_EXPR_CODE | CLIP_HAS_PICTURE | CLIP_HAS_RICH_TEXT},
        {"unknown and None", {0, 999}, 0},
    };
    // TEXT and COMPOUND_TEXT count as rich text, not as plain text, which needs STRING or
    // UTF8_STRING. Atoms that are not known add no flag and do not disturb the others.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(xClipFlagsForTargets(atoms, c.targets), c.flags);
    }
}

// Text is asked for under what the owner offers, UTF-8 first; an owner that does not answer
// TARGETS is asked for STRING, then UTF8_STRING.
TEST(ClipReplies, TextTargetsFollowTheOffer) {
    ClipAtoms atoms;
    atoms.targets = 301;
    atoms.text = 304;
    atoms.utf8String = 305;
    using List = std::vector<uint32_t>;
    EXPECT_EQ(xTextTargetsToAsk(atoms, List{301, 305}), (List{305}));
    EXPECT_EQ(xTextTargetsToAsk(atoms, List{301, ClipAtoms::STRING}), (List{ClipAtoms::STRING}));
    // The order is the program's preference, not the order in which the owner listed its targets.
    EXPECT_EQ(xTextTargetsToAsk(atoms, List{304, ClipAtoms::STRING, 305}),
              (List{305, ClipAtoms::STRING, 304}));
    // An owner that answered without a text target is asked for nothing, unlike the one below that
    // gave no answer and is asked blindly.
    EXPECT_EQ(xTextTargetsToAsk(atoms, List{301, ClipAtoms::PIXMAP}), List{});
    EXPECT_EQ(xTextTargetsToAsk(atoms, std::nullopt), (List{ClipAtoms::STRING, 305}));
}

// What has no one-byte code becomes a question mark. A complete sequence gives one, even four
// bytes long or overlong, while in a broken three-byte sequence or among stray continuation bytes
// each byte gives its own. CR LF becomes LF, but a lone CR stays.
TEST(ClipReplies, Utf8BecomesOneByteText) {
    // The literal with the stray bytes is split before its "a", which would otherwise be read as
    // one more digit of the hex escape.
    const struct {
        const char* utf8;
        const char* text;
    } cases[] = {
        {"a^2-b^2", "a^2-b^2"},
        {"x\r\ny\rz", "x\ny\rz"},
        {"\xC3\xA9t\xC3\xA9", "\xE9t\xE9"}, // é
        {"\xCF\x80r", "?r"},                // pi has no one-byte code
        {"\xF0\x9F\x98\x80!", "?!"},        // four bytes
        {"\xC3", "?"},                      // cut short
        {"\x80\xBF"
         "a",
         "??a"},            // stray continuation bytes
        {"\xC0\x80", "?"},  // overlong zero
        {"\xE2\x82", "??"}, // three-byte lead cut short
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xLatin1FromUtf8(c.utf8), std::string(c.text)) << c.utf8;
    }
}

} // namespace
} // namespace qv
