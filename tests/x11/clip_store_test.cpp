/*
 * Checks the copy side of the clipboard without an X server. Data is put into a ClipStore by kind,
 * which files it under one or more target atoms, and convert() then answers a request as a list of
 * property writes and a flag for success. The tests read those writes directly, where a real
 * request would have them carried out on the asking window. Atoms and property numbers are made
 * up, and the same atoms must be given to putBytes() and convert(), since entries are found by
 * atom number.
 */
#include "x11/clip_store.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Interned atoms lie above the predefined ones; the values only need to be distinct.
ClipAtoms testAtoms() {
    // The test of the target list also relies on text, utf8String and qvExpression having rising
    // values here.
    ClipAtoms atoms;
    atoms.clipboard = 300;
    atoms.targets = 301;
    atoms.multiple = 302;
    atoms.qvExpression = 310;
    atoms.qvClipboard = 311;
    atoms.text = 305;
    atoms.compoundText = 304;
    atoms.utf8String = 306;
    atoms.qvRows = 312;
    return atoms;
}

// Must not be 0: that is None, and a request without a property is refused.
constexpr uint32_t PROPERTY = 400;
constexpr uint32_t PIXMAP_ID = 0x1234;

// Text, expression code and a picture entry (the picture object itself is not needed to
// answer requests, only its pixmap id).
ClipStore fullStore(const ClipAtoms& atoms) {
    // Text is put first and the picture last, so the ascending order expected of the target list
    // cannot come from the order of the puts.
    ClipStore store;
    store.putBytes(atoms, "x+1", CLIP_KIND_TEXT);
    store.putBytes(atoms, "]|Expr|[code", CLIP_KIND_EXPR_CODE);
    store.putPicture(nullptr, PIXMAP_ID);
    return store;
}

TEST(ClipStore, TextIsStoredOnceUnderStringAndText) {
    const ClipAtoms atoms = testAtoms();
    ClipStore store;
    store.putBytes(atoms, "abc", CLIP_KIND_TEXT);
    const ClipEntry* string = store.find(ClipAtoms::STRING);
    const ClipEntry* text = store.find(atoms.text);
    ASSERT_NE(string, nullptr);
    ASSERT_NE(text, nullptr);
    // Compares the pointers, not the characters: both entries must refer to one stored string.
    EXPECT_EQ(string->bytes, text->bytes);
    // The share index tells apart the entries that refer to the same bytes, counting from 0.
    EXPECT_EQ(string->shareIndex, 0);
    EXPECT_EQ(text->shareIndex, 1);
    EXPECT_EQ(string->length, 3);
    EXPECT_EQ(store.find(atoms.qvExpression), nullptr);
}

// Other programs read UTF8_STRING: the one-byte text is stored again in UTF-8 for them.
// Copied rows go under QV_ROWS only.
TEST(ClipStore, TextIsAlsoStoredInUtf8AndRowsApart) {
    const ClipAtoms atoms = testAtoms();
    ClipStore store;
    store.putBytes(atoms, "~A(y=x)~p0\n", CLIP_KIND_ROWS);
    store.putBytes(atoms, "y=x\xB0\xE9", CLIP_KIND_TEXT);
    ASSERT_NE(store.find(atoms.utf8String), nullptr);
    // B0 and E9 each become two bytes in UTF-8, so the length is 3 + 2 + 2 = 7, while the entry
    // under STRING keeps the one-byte text.
    EXPECT_EQ(*store.find(atoms.utf8String)->bytes, "y=x\xC2\xB0\xC3\xA9");
    EXPECT_EQ(store.find(atoms.utf8String)->length, 7);
    EXPECT_EQ(*store.find(ClipAtoms::STRING)->bytes, "y=x\xB0\xE9");
    ASSERT_NE(store.find(atoms.qvRows), nullptr);
    EXPECT_EQ(*store.find(atoms.qvRows)->bytes, "~A(y=x)~p0\n");
    EXPECT_EQ(xUtf8FromLatin1(""), "");
}

TEST(ClipStore, TheFirstCopyOfAKindWins) {
    const ClipAtoms atoms = testAtoms();
    ClipStore store;
    store.putBytes(atoms, "first", CLIP_KIND_TEXT);
    store.putBytes(atoms, "second", CLIP_KIND_TEXT);
    // The second put of the same kind is ignored; it neither replaces the text nor is added to it.
    EXPECT_EQ(*store.find(ClipAtoms::STRING)->bytes, "first");
}

TEST(ClipStore, TargetsAnswerInAscendingAtomOrder) {
    const ClipAtoms atoms = testAtoms();
    const ClipStore store = fullStore(atoms);
    // The last argument holds the pairs of a MULTIPLE request and is empty for a single target.
    const ClipConversion c = store.convert(atoms, atoms.targets, PROPERTY, {});
    EXPECT_TRUE(c.converted);
    ASSERT_EQ(c.writes.size(), 1U);
    EXPECT_EQ(c.writes[0].type, atoms.targets);
    EXPECT_EQ(c.writes[0].format, CLIP_FORMAT_32);
    // The picture was put last but comes first, as PIXMAP and STRING are predefined atoms with low
    // numbers; then follow 305, 306 and 310. TARGETS itself is not listed.
    const std::vector<uint32_t> expected{ClipAtoms::PIXMAP, ClipAtoms::STRING, atoms.text,
                                         atoms.utf8String, atoms.qvExpression};
    EXPECT_EQ(c.writes[0].items, expected);
}

TEST(ClipStore, StoredTargetsConvertWithTheirOwnType) {
    const ClipAtoms atoms = testAtoms();
    const ClipStore store = fullStore(atoms);
    struct Case {
        const char* name;
        uint32_t target;
        int32_t format;
        const char* bytes;
        std::vector<uint32_t> items;
    };
    const std::vector<Case> cases = {
        {"string", ClipAtoms::STRING, CLIP_FORMAT_8, "x+1", {}},
        {"text", atoms.text, CLIP_FORMAT_8, "x+1", {}},
        {"expression", atoms.qvExpression, CLIP_FORMAT_8, "]|Expr|[code", {}},
        {"pixmap", ClipAtoms::PIXMAP, CLIP_FORMAT_32, "", {PIXMAP_ID}},
    };
    // 8-bit data travels in bytes and 32-bit data in items, with the other one left empty. The
    // type written is the target asked for, so text requested as TEXT is typed TEXT, not STRING.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ClipConversion conversion = store.convert(atoms, c.target, PROPERTY, {});
        EXPECT_TRUE(conversion.converted);
        ASSERT_EQ(conversion.writes.size(), 1U);
        EXPECT_EQ(conversion.writes[0].property, PROPERTY);
        EXPECT_EQ(conversion.writes[0].type, c.target);
        EXPECT_EQ(conversion.writes[0].format, c.format);
        EXPECT_EQ(conversion.writes[0].bytes, c.bytes);
        EXPECT_EQ(conversion.writes[0].items, c.items);
    }
}

TEST(ClipStore, RefusesUnstoredTargetsAndRequestsWithoutProperty) {
    const ClipAtoms atoms = testAtoms();
    ClipStore store;
    store.putBytes(atoms, "a", CLIP_KIND_TEXT);
    EXPECT_FALSE(store.convert(atoms, ClipAtoms::PIXMAP, PROPERTY, {}).converted);
    // A refusal carries no writes, so there is nothing to put on the requester's property.
    EXPECT_TRUE(store.convert(atoms, ClipAtoms::PIXMAP, PROPERTY, {}).writes.empty());
    // STRING is stored here, so property 0 is the sole reason for this refusal.
    EXPECT_FALSE(store.convert(atoms, ClipAtoms::STRING, 0, {}).converted);
}

TEST(ClipStore, MultipleMarksFailedPairsNoneAndFailsAsAWhole) {
    const ClipAtoms atoms = testAtoms();
    ClipStore store;
    store.putBytes(atoms, "a", CLIP_KIND_TEXT);
    // The first pair can be answered and the second cannot, since only text was stored.
    const std::vector<ClipPair> pairs{{atoms.targets, 501}, {ClipAtoms::PIXMAP, 502}};
    const ClipConversion c = store.convert(atoms, atoms.multiple, PROPERTY, pairs);
    EXPECT_FALSE(c.converted);
    // The flag is false, yet there are two writes: the data of the pair that worked, and the pair
    // list on the request's own property. The failed pair gets no write of its own.
    ASSERT_EQ(c.writes.size(), 2U);
    EXPECT_EQ(c.writes[0].property, 501U);
    EXPECT_EQ(c.writes[0].type, atoms.targets);
    EXPECT_EQ(c.writes[1].property, PROPERTY);
    EXPECT_EQ(c.writes[1].type, atoms.multiple);
    // The list comes back with the failed pair's property changed from 502 to 0, which is how the
    // requester learns which pair failed.
    const std::vector<uint32_t> written{atoms.targets, 501, ClipAtoms::PIXMAP, 0};
    EXPECT_EQ(c.writes[1].items, written);
}

TEST(ClipStore, MultipleOfStoredTargetsSucceeds) {
    const ClipAtoms atoms = testAtoms();
    const ClipStore store = fullStore(atoms);
    const std::vector<ClipPair> pairs{{ClipAtoms::STRING, 501}, {atoms.qvExpression, 502}};
    const ClipConversion c = store.convert(atoms, atoms.multiple, PROPERTY, pairs);
    EXPECT_TRUE(c.converted);
    // One write for each pair, in the order asked, and the pair list after them.
    ASSERT_EQ(c.writes.size(), 3U);
    EXPECT_EQ(c.writes[0].bytes, "x+1");
    EXPECT_EQ(c.writes[1].bytes, "]|Expr|[code");
}

TEST(ClipStore, ClearEmptiesEveryTarget) {
    const ClipAtoms atoms = testAtoms();
    ClipStore store = fullStore(atoms);
    // Both the general test for emptiness and the target list must agree that nothing is left to
    // offer.
    store.clear();
    EXPECT_TRUE(store.empty());
    EXPECT_TRUE(store.targets().empty());
}

} // namespace
} // namespace qv
