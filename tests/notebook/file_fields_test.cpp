/*
 * Tests how notebook files store their fields: single number and text tokens, the settings record
 * built from such fields, and the streams that scramble locked text. Input and output go through
 * memory streams, and failures are compared as thrown codes, with 0 for none. Two global key flags
 * select the recovery mode, in which malformed fields are clamped or cut instead of refused, so
 * tests hold them through a guard. The settings and lock tests mostly work by round trip: write,
 * read back, and compare with what was put in.
 */
#include "notebook/file_fields.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "framework/memory_stream.h"
#include "notebook/file_tokens.h"
#include "notebook/lock_stream.h"
#include "notebook/settings.h"
#include "notebook/settings_record.h"
#include "support/thrown_code.h"
#include "x11/key_codes.h"

namespace qv {
namespace {

using test::ThrownCode;

// Sets the global modifier flags for one scope. The destructor clears them to 0 instead of
// restoring earlier values, so two guards must not overlap: the inner one would release the outer
// one's keys.
struct HeldKeys {
    HeldKeys(int32_t control, int32_t option) {
        _controlKeyDown = control;
        _optionKeyDown = option;
    }
    ~HeldKeys() {
        _controlKeyDown = 0;
        _optionKeyDown = 0;
    }
    // Not copyable or movable, as a second object's destructor would release the keys early.
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;
    HeldKeys(HeldKeys&&) = delete;
    HeldKeys& operator=(HeldKeys&&) = delete;
};

// With a code of 0 the read must succeed and give value; with another code the read must throw it
// and value is ignored.
struct TokenCase {
    const char* text;
    FieldSpec spec;
    bool recovery;
    int32_t value;
    int32_t code;
};

// Accepts 1 to 19, so 20 is the first number too large and 0 the first too small.
constexpr FieldSpec DIGITS{FieldKind::SHORT, 1, 19, 0};
// Its lower bound is negative, which shows that "?" reads as the bound itself and not as 0 or 1.
constexpr FieldSpec SPEED{FieldKind::SHORT, -1, 120, 0};
constexpr FieldSpec WIDE{FieldKind::LONG, -2000, 5000, 0};

// With bounds 1 to 19, "20" is refused normally but reads as 19 in recovery, and "0" as 1. Digits
// end at the first other character, so "12abc" gives 12, while text without digits is malformed
// or, in recovery, the lower bound. Length counts apart from value: twelve characters spelling 15
// are refused in a short field.
TEST(NotebookFileTokens, NumberFieldsKeepTheirBounds) {
    const std::vector<TokenCase> cases = {
        {"?", DIGITS, false, 1, 0},
        {"?x", SPEED, false, -1, 0},
        {"  \n 15 ", DIGITS, false, 15, 0},
        {"12abc", DIGITS, false, 12, 0},
        {"19", DIGITS, false, 19, 0},
        {"20", DIGITS, false, 0, oBadEncodingError},
        {"20", DIGITS, true, 19, 0},
        {"0", DIGITS, true, 1, 0},
        {"-2001", WIDE, false, 0, oBadEncodingError},
        {"-2001", WIDE, true, -2000, 0},
        {"abc", DIGITS, false, 0, oBadEncodingError},
        {"abc", DIGITS, true, 1, 0},
        {"", DIGITS, false, 0, oBadEncodingError},
        {"   ", DIGITS, false, 0, oBadEncodingError},
        // A short token holds at most 11 characters, a long one 16.
        {"00000000015", DIGITS, false, 15, 0},
        {"000000000015", DIGITS, false, 0, oBadEncodingError},
        {"000000000015", DIGITS, true, 1, 0},
        {"0000000000004999", WIDE, false, 4999, 0},
        {"00000000000004999", WIDE, false, 0, oBadEncodingError},
        {"99999999999999999999", WIDE, true, 5000, 0},
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Recovery needs both keys, so they are set together, and released at the end of each
        // case.
        const HeldKeys keys(c.recovery ? 1 : 0, c.recovery ? 1 : 0);
        const std::string text = c.text;
        oIMemoryStream in(text.data(), text.size());
        int32_t value = 0;
        EXPECT_EQ(ThrownCode([&] { value = ReadNumberField(in, c.spec); }), c.code);
        if (c.code == 0) {
            EXPECT_EQ(value, c.value);
        }
    }
}

// Holding one key must leave the strict rules in force: 20 is above the bound of 19 and still
// throws.
TEST(NotebookFileTokens, ControlAloneIsNoRecovery) {
    const HeldKeys keys(1, 0);
    const std::string text = "20 ";
    oIMemoryStream in(text.data(), text.size());
    EXPECT_EQ(ThrownCode([&] { (void)ReadNumberField(in, DIGITS); }), oBadEncodingError);
}

// Quotes let a field contain blanks and also let it be empty; a bare field ends at the first
// blank.
TEST(NotebookFileTokens, StringsQuotedOrBare) {
    const std::string text = "\"Times New\" bare word \"\"\n";
    oIMemoryStream in(text.data(), text.size());
    EXPECT_EQ(ReadTextField(in, 256), "Times New");
    EXPECT_EQ(ReadTextField(in, 256), "bare");
    EXPECT_EQ(ReadTextField(in, 256), "word");
    EXPECT_EQ(ReadTextField(in, 256), "");
    // Describes the most recent read only, here the line feed after the empty quotes, so it has to
    // be asked before another field is read.
    EXPECT_EQ(LastTokenDelimiter(), '\n');
    // Capacity n holds n - 1 characters.
    const std::string longer = "\"abcd\" ";
    oIMemoryStream in2(longer.data(), longer.size());
    // "abcd" needs a capacity of 5: its four characters and one more. With 4 it is one too long.
    EXPECT_EQ(ThrownCode([&] { (void)ReadTextField(in2, 4); }), oBadEncodingError);
    oIMemoryStream in3(longer.data(), longer.size());
    EXPECT_EQ(ReadTextField(in3, 5), "abcd");
    // The stream ends before the closing quote, so the field is refused although its text would
    // fit in 256.
    const std::string open = "\"never closed";
    oIMemoryStream in4(open.data(), open.size());
    EXPECT_EQ(ThrownCode([&] { (void)ReadTextField(in4, 256); }), oBadEncodingError);
}

// A field too long for its capacity, quoted or bare, is malformed; recovering a damaged file
// keeps what fits and reads on past the rest. A field the stream ends inside is malformed
// either way.
TEST(NotebookFileTokens, TextFieldsBeyondTheirCapacity) {
    struct Case {
        const char* text;
        bool recovery;
        const char* read; // null: malformed
    };
    // Read with a capacity of 4, so three characters fit: "abcdef" is cut to "abc" in recovery.
    // The last two texts would fit, but the stream ends inside them. That is also why "next" is
    // followed by a blank.
    const Case cases[] = {
        {"\"abcdef\" next ", false, nullptr},
        {"abcdef next ", false, nullptr},
        {"\"abcdef\" next ", true, "abc"},
        {"abcdef next ", true, "abc"},
        {"\"abc", true, nullptr},
        {"abc", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.recovery ? " recovering" : ""));
        const HeldKeys keys(c.recovery ? 1 : 0, c.recovery ? 1 : 0);
        const std::string text = c.text;
        oIMemoryStream in(text.data(), text.size());
        if (c.read == nullptr) {
            EXPECT_EQ(ThrownCode([&] { (void)ReadTextField(in, 4); }), oBadEncodingError);
            continue;
        }
        EXPECT_EQ(ReadTextField(in, 4), c.read);
        // Getting "next" proves that the cut "def", and the closing quote if there was one, were
        // consumed and not left as a field of their own.
        EXPECT_EQ(ReadTextField(in, 256), "next");
    }
}

// --- Settings record ------------------------------------------------------------------------

NotebookSettings DefaultSettings() {
    NotebookSettings s;
    s.setDefaults();
    return s;
}

std::string WriteSettings(const NotebookSettings& s) {
    oOMemoryStream out(0);
    WriteSettingsRecord(out, s);
    return out.takeData();
}

// Expects text that begins with the record's tag, as WriteSettings returns it. The tag check is an
// EXPECT because ASSERT cannot be used in a function that returns a value; a wrong tag is reported
// and the read goes on.
NotebookSettings ReadSettings(const std::string& text) {
    // The record starts after its "~f".
    EXPECT_EQ(text.substr(0, 2), "~f");
    oIMemoryStream in(text.data() + 2, text.size() - 2);
    NotebookSettings s = DefaultSettings();
    ReadSettingsRecord(in, s);
    return s;
}

TEST(NotebookSettingsRecord, SelftestTailsReadAsDefaults) {
    const std::string text = "~f? 14 12 10\n? 3 0 1 1 ? ? ? \"Times\" ? ? ? 1 ? 1 1\n"
                             "\"Times\" 12 ? ? 15 0 c n 100 0 0 0 k 468\nf\"\"\n? 1 0\n~Q";
    oIMemoryStream in(text.data() + 2, text.size() - 2);
    NotebookSettings s = DefaultSettings();
    // These four are set away from the expected results first. A reader that merely left absent
    // fields alone would then fail the checks below.
    s.returnKeyCommand = 1;
    s.autoReCompute = 0;
    s.immediateRecalc = 0;
    s.textCopyOptions = 0;
    ReadSettingsRecord(in, s);
    EXPECT_EQ(s.mainSize, 14);
    EXPECT_EQ(s.tinySize, 10);
    EXPECT_EQ(s.showIcons, 3);
    EXPECT_EQ(s.fortranish, 1);
    EXPECT_STREQ(s.fontName.data(), "Times");
    EXPECT_STREQ(s.formatText1.data(), "c");
    EXPECT_EQ(s.commentWidth, 468);
    EXPECT_EQ(s.showSteps, 1);
    EXPECT_EQ(s.returnKeyCommand, DEFAULT_RETURN_KEY_COMMAND);
    EXPECT_EQ(s.autoReCompute, 1);
    EXPECT_EQ(s.immediateRecalc, 1);
    EXPECT_EQ(s.textCopyOptions, 1);
    // The absent tail ended with its line feed: nothing of the next record was skipped.
    EXPECT_EQ(in.getChar(), '~');
}

// Fills the settings with values a file cannot hold as they are, and checks what each becomes
// after one trip. For example, a main size of 127 comes back as 89. Once adjusted, the values must
// not drift any further.
TEST(NotebookSettingsRecord, WrittenRecordReadsBackAndIsStable) {
    NotebookSettings s = DefaultSettings();
    s.mainSize = 127;       // the dialog allows it; files hold 3..89
    s.displayDigits = 14;   // read as 15
    s.returnKeyCommand = 0; // would end the record
    s.commentWidth = 12;    // read as 468
    s.showIcons = 1;        // read as 3
    SetSettingsText(s.fontName, "Odd \"quoted\"\tname");
    SetSettingsText(s.formatText3, "?");
    SetSettingsText(s.pageLegend,
                    "Page ?n \\ of \"?a\"\x01\xe9 and a long tail beyond sixty characters");
    s.optionWordB = -100;
    s.subscriptCounter = 999999999;
    const std::string first = WriteSettings(s);
    const NotebookSettings back = ReadSettings(first);
    EXPECT_EQ(back.mainSize, 89);
    EXPECT_EQ(back.displayDigits, 15);
    EXPECT_EQ(back.returnKeyCommand, 1);
    EXPECT_EQ(back.commentWidth, DEFAULT_COMMENT_WIDTH);
    EXPECT_EQ(back.showIcons, 3);
    // Quotes and the tab are dropped from a font name, unlike in the legend below, which keeps its
    // quotes and control character.
    EXPECT_STREQ(back.fontName.data(), "Odd quotedname");
    EXPECT_STREQ(back.formatText3.data(), "k");
    // Compared with the stored legend and not with the literal, so any cut made while storing it
    // is already part of the expectation.
    EXPECT_STREQ(back.pageLegend.data(), s.pageLegend.data());
    EXPECT_EQ(back.optionWordB, -100);
    EXPECT_EQ(back.subscriptCounter, 999999999);
    // Writing the adjusted settings must give the same bytes, so repeated saves leave the record
    // unchanged.
    EXPECT_EQ(WriteSettings(back), first);
    // No written line ends in a blank before its line feed.
    EXPECT_EQ(first.find(" \n"), std::string::npos);
}

TEST(NotebookSettingsRecord, EveryFieldAtItsBoundsRoundTrips) {
    for (const SettingsField& field : SettingsFields()) {
        // Entries without a getter have no number to set and compare.
        if (field.get == nullptr) {
            continue;
        }
        // Tries both the bounds in the field's spec and its separate write bounds, as the two
        // ranges may differ.
        for (const int32_t value :
             {field.spec.min, field.spec.max, field.writeMin, field.writeMax}) {
            SCOPED_TRACE(std::to_string(field.number) + " = " + std::to_string(value));
            NotebookSettings s = DefaultSettings();
            field.set(s, value);
            const std::string text = WriteSettings(s);
            const NotebookSettings back = ReadSettings(text);
            // The expectation starts from what the setter stored, then applies the writer's own
            // mapping; value itself may be something the file cannot hold.
            EXPECT_EQ(field.get(back), WritableValue(field, field.get(s)));
            EXPECT_EQ(WriteSettings(back), text);
        }
    }
}

// Three ways a legend can follow the same leading fields: after a stray line feed, as a bare word,
// and quoted behind an "f".
TEST(NotebookSettingsRecord, LegendLineFeedTagAndPlainForms) {
    const std::string prefix = "~f? 14 12 10\n? 3 0 1 1 ? ? ? \"Times\" ? ? ? 1 ? 1 1\n"
                               "\"Times\" 12 ? ? 15 0 c n 100 0 0 0 k 468\n";
    oIMemoryStream bad(prefix.data() + 2, prefix.size() - 2);
    NotebookSettings s = DefaultSettings();
    // The extra line feed stands where the legend should begin, and gets an error code of its own
    // instead of the general malformed one.
    const std::string withFeed = prefix + "\n\"x\"\n? 1 0\n";
    oIMemoryStream in(withFeed.data() + 2, withFeed.size() - 2);
    EXPECT_EQ(ThrownCode([&] { ReadSettingsRecord(in, s); }), BadPLPMaybePCError);
    const std::string plain = prefix + "Plain ? 1 0\n";
    oIMemoryStream in2(plain.data() + 2, plain.size() - 2);
    ReadSettingsRecord(in2, s);
    EXPECT_STREQ(s.pageLegend.data(), "Plain");
    // The file text is a, backslash, line feed, b, \ck, c. The backslash and line feed vanish and
    // \ck becomes "*", which gives "ab*c".
    const std::string escaped = prefix + "f\"a\\\nb\\ckc\"\n? 1 0\n";
    oIMemoryStream in3(escaped.data() + 2, escaped.size() - 2);
    ReadSettingsRecord(in3, s);
    EXPECT_STREQ(s.pageLegend.data(), "ab*c");
}

// --- Lock streams ---------------------------------------------------------------------------

TEST(NotebookLockStream, ScramblesPrintablesOnlyAndReadsBack) {
    std::string text;
    // Every byte but NUL and CR, which the memory stream reads as line feeds.
    for (int c = 1; c < 256; ++c) {
        if (c != '\r') {
            text.push_back(static_cast<char>(c));
        }
    }
    text += " ~A(x+1=3)~p0\n0 ~e\n";
    oOMemoryStream plain(0);
    {
        EnkryptStream lock(plain, 0x12345);
        // Goes through the lock like the rest, so this text is part of the expected output too.
        lock.puts("~k0 ?");
        lock.write(text.data(), text.size());
    }
    const std::string scrambled = plain.takeData();
    const std::string expected = "~k0 ?" + text;
    ASSERT_EQ(scrambled.size(), expected.size());
    size_t changed = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        // Unsigned, so that bytes above 127 do not turn negative and compare wrongly against the
        // range.
        const auto c = static_cast<unsigned char>(expected[i]);
        const auto s = static_cast<unsigned char>(scrambled[i]);
        // From "!" to "~", without the blank. Scrambled characters must stay in this range, so
        // that scrambling never creates a blank, line feed or control character.
        if (c >= 33 && c <= 126) {
            EXPECT_TRUE(s >= 33 && s <= 126);
            changed += s != c ? 1 : 0;
        } else {
            EXPECT_EQ(s, c);
        }
    }
    // A character may happen to scramble to itself, so the test asks for many changes and not for
    // all.
    EXPECT_GT(changed, 60U);
    oIMemoryStream in(scrambled.data(), scrambled.size());
    DekryptStream unlock(in, 0x12345);
    std::string back;
    // Held as an integer until the end marker has been ruled out; only then is it narrowed to a
    // character.
    for (int32_t c = unlock.getChar(); c != END_OF_STREAM; c = unlock.getChar()) {
        back.push_back(static_cast<char>(c));
    }
    EXPECT_EQ(back, expected);
}

TEST(NotebookLockStream, LookAheadAndSeekReplayTheSameText) {
    const std::string text = "~A(a*b+c)~p0\n0 ~A(d)~p0\n0 ~e\n";
    oOMemoryStream plain(0);
    EnkryptStream lock(plain, 77);
    lock.write(text.data(), text.size());
    const std::string scrambled = plain.takeData();
    oIMemoryStream in(scrambled.data(), scrambled.size());
    DekryptStream unlock(in, 77);
    std::string first;
    for (int i = 0; i < 5; ++i) {
        first.push_back(static_cast<char>(unlock.getChar()));
    }
    // Several characters put back come back in order, decoded once.
    unlock.unGetChar(first[4]);
    unlock.unGetChar(first[3]);
    unlock.unGetChar(first[2]);
    // Five characters read and three put back leave the position at 2. They were put back last
    // first, so they come out in their original order.
    EXPECT_EQ(unlock.tell(), 2);
    const int64_t mark = unlock.tell();
    std::string again;
    for (int32_t c = unlock.getChar(); c != END_OF_STREAM; c = unlock.getChar()) {
        again.push_back(static_cast<char>(c));
    }
    // The two characters not put back plus everything read since must make up the whole text, with
    // nothing lost or decoded twice.
    EXPECT_EQ(first.substr(0, 2) + again, text);
    // Jumps back from the end of the stream; decoding from position 2 must give the same text as
    // the first pass.
    unlock.seek(mark);
    std::string replay;
    for (int32_t c = unlock.getChar(); c != END_OF_STREAM; c = unlock.getChar()) {
        replay.push_back(static_cast<char>(c));
    }
    EXPECT_EQ(replay, again);
}

// Every key must lie between 1 and MAX_LOCK_KEY, so 0 is never produced.
TEST(NotebookLockStream, PasswordKeysAreTwentyBitAndNonZero) {
    for (const char* password : {"", "a", "secret", "another secret"}) {
        const int32_t key = LockKeyFromPassword(password);
        EXPECT_GE(key, 1);
        EXPECT_LE(key, MAX_LOCK_KEY);
    }
    // Holds for this pair only. The range of keys is limited, so different passwords can share
    // one.
    EXPECT_NE(LockKeyFromPassword("a"), LockKeyFromPassword("b"));
}

} // namespace
} // namespace qv
