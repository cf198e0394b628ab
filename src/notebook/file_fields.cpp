/*
 * Describes the settings record of a notebook file as a table of numbered fields, each with its
 * accepted range, its link to a settings member and its rules for reading and writing. The table
 * is built on the first call of SettingsFields, in ascending field order. Values read go through
 * StoreReadValue, and StoreTailDefaults fills in fields from a given number on. For writing,
 * WritableValue and WritableText turn a setting into something the same table accepts on reading.
 */
#include "notebook/file_fields.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>
#include <vector>

#include "notebook/settings.h"

namespace qv {

namespace {

// In hexadecimal 0x804080, which SetGraphColour splits into the bytes 128, 64 and 128.
constexpr int32_t GRAPH_COLOUR_DEFAULT = 8405120;
constexpr int32_t COMMENT_WIDTH_FLOOR = 20;
// With the next constant: 14 and anything above 15 become 15, while 13 and 15 stay as they are.
constexpr int32_t DIGITS_SUBSTITUTE = 15;
constexpr int32_t DIGITS_SKIPPED = 14;
constexpr int32_t SHOW_ICONS_READ_AS_ALWAYS = 1;
constexpr int32_t FONT_SIZE_MIN = 3;
constexpr int32_t FONT_SIZE_MAX = 89;
constexpr int32_t SHORT_MAX = 32767;

// With the member as a template argument, each field gets a plain function of its own, whose
// address fits the table's function pointers.
template <auto Member>
int32_t GetMember(const NotebookSettings& s) {
    return static_cast<int32_t>(s.*Member);
}

template <auto Member>
void SetMember(NotebookSettings& s, int32_t value) {
    using T = std::remove_reference_t<decltype(s.*Member)>;
    // The cast narrows to the member's own type, so a field's range has to fit the member it is
    // bound to.
    s.*Member = static_cast<T>(value);
}

template <auto Member>
std::string GetTextMember(const NotebookSettings& s) {
    const auto& field = s.*Member;
    // Stops at the first null byte or at the end of the array, so a text that fills its buffer
    // without a terminator is not read past.
    return std::string(field.data(), strnlen(field.data(), field.size()));
}

template <auto Member>
void SetTextMember(NotebookSettings& s, const std::string& text) {
    SetSettingsText(s.*Member, text.c_str());
}

// Packs the three bytes with the first one highest; SetGraphColour is the inverse.
int32_t GetGraphColour(const NotebookSettings& s) {
    const auto& c = s.graphElementColour;
    return (c[0] << (2 * FIELD_BYTE_SHIFT)) | (c[1] << FIELD_BYTE_SHIFT) | c[2];
}

void SetGraphColour(NotebookSettings& s, int32_t value) {
    // Unsigned, so that the shifts bring in no sign bits. A -1 does not arrive here from a file,
    // because ColourSubstitute replaces it first.
    const auto v = static_cast<uint32_t>(value);
    s.graphElementColour = {static_cast<uint8_t>((v >> (2 * FIELD_BYTE_SHIFT)) & FIELD_BYTE_MASK),
                            static_cast<uint8_t>((v >> FIELD_BYTE_SHIFT) & FIELD_BYTE_MASK),
                            static_cast<uint8_t>(v & FIELD_BYTE_MASK)};
}

int32_t IconsSubstitute(int32_t v) {
    return v == SHOW_ICONS_READ_AS_ALWAYS ? SHOW_ICONS_ALWAYS : v;
}
int32_t MinusOneAsOne(int32_t v) {
    return v == -1 ? 1 : v;
}
int32_t DigitsSubstitute(int32_t v) {
    return v > DIGITS_SUBSTITUTE || v == DIGITS_SKIPPED ? DIGITS_SUBSTITUTE : v;
}
// Field 34 accepts widths from 10 up, so 10 to 19 are valid to read but turn into the default, not
// into 20.
int32_t CommentWidthSubstitute(int32_t v) {
    return v < COMMENT_WIDTH_FLOOR ? DEFAULT_COMMENT_WIDTH : v;
}
int32_t ColourSubstitute(int32_t v) {
    return v == -1 ? GRAPH_COLOUR_DEFAULT : v;
}
// Returns the constant that is also the tail default of field 62, so a stored -1 and an absent
// field give the same setting.
int32_t MinusOneAsTwo(int32_t v) {
    return v == -1 ? DEFAULT_OPTION_BYTE_F : v;
}

constexpr FieldSpec Short(int32_t min, int32_t max) {
    return FieldSpec{FieldKind::SHORT, min, max, 0};
}
constexpr FieldSpec Long(int32_t min, int32_t max) {
    return FieldSpec{FieldKind::LONG, min, max, 0};
}
constexpr FieldSpec Text(int32_t capacity) {
    return FieldSpec{FieldKind::TEXT, 0, 0, capacity};
}

// The base of every entry. Without a setter, a value read for the field is dropped, yet the entry
// keeps its number and range so that the fields after it stay in step. The write range starts out
// equal to the read range.
SettingsField Ignored(int32_t number, FieldSpec spec, bool lineEnd = false) {
    SettingsField f;
    f.number = number;
    f.spec = spec;
    f.writeMin = spec.min;
    f.writeMax = spec.max;
    f.lineEnd = lineEnd;
    return f;
}

template <auto Member>
SettingsField Value(int32_t number, FieldSpec spec, int32_t tailDefault,
                    int32_t (*substitute)(int32_t) = nullptr) {
    // tailDefault is stored as it is, without the substitute, so it must already be a final value.
    SettingsField f = Ignored(number, spec);
    f.get = &GetMember<Member>;
    f.set = &SetMember<Member>;
    f.tailDefault = tailDefault;
    f.substitute = substitute;
    return f;
}

template <auto Member>
SettingsField TextValue(int32_t number, int32_t capacity) {
    // Sets no numeric setter, which is why StoreTailDefaults passes over text fields.
    SettingsField f = Ignored(number, Text(capacity));
    f.getText = &GetTextMember<Member>;
    f.setText = &SetTextMember<Member>;
    return f;
}

// Takes and returns the entry by value, as WriteRange does, so the two can be wrapped around an
// entry inside a push_back.
SettingsField LineEnd(SettingsField f) {
    f.lineEnd = true;
    return f;
}

// Narrows what is written without touching what is read: field 20 accepts -1 to 1 but is written
// as 0 or 1.
SettingsField WriteRange(SettingsField f, int32_t min, int32_t max) {
    f.writeMin = min;
    f.writeMax = max;
    return f;
}

using S = NotebookSettings;

// Fields 1..34: the fonts and the display options.
void AddHeadFields(std::vector<SettingsField>& t) {
    constexpr FieldSpec FONT_SIZE = Short(FONT_SIZE_MIN, FONT_SIZE_MAX);
    t.push_back(Ignored(1, Short(-1, 32)));
    t.push_back(Value<&S::mainSize>(2, FONT_SIZE, 0));
    t.push_back(Value<&S::smallSize>(3, FONT_SIZE, 0));
    t.push_back(LineEnd(Value<&S::tinySize>(4, FONT_SIZE, 0)));
    t.push_back(Ignored(5, Short(0, 1)));
    t.push_back(Value<&S::showIcons>(6, Short(0, 4), 0, &IconsSubstitute));
    t.push_back(Value<&S::paletteKind>(7, Short(0, 4), 0));
    t.push_back(Value<&S::autoSimplify>(8, Short(0, 1), 0));
    t.push_back(Value<&S::autoCasing>(9, Short(0, 1), 0));
    for (int32_t n = 10; n <= 12; ++n) {
        t.push_back(Ignored(n, Text(256)));
    }
    // The name's buffer holds 128 bytes.
    t.push_back(TextValue<&S::fontName>(13, 128));
    for (int32_t n = 14; n <= 16; ++n) {
        t.push_back(Ignored(n, Short(-1, 89)));
    }
    t.push_back(Value<&S::optionByteB>(17, Short(0, 1), 0));
    t.push_back(Ignored(18, Short(-1, 2)));
    t.push_back(Value<&S::fortranish>(19, Short(0, 1), 0));
    t.push_back(
        LineEnd(WriteRange(Value<&S::optionByteA>(20, Short(-1, 1), 0, &MinusOneAsOne), 0, 1)));
    constexpr int32_t SECOND_FONT_SIZE = 12;
    // Fields 21 and 22 are read into the settings like others, but the fixed text and value make
    // the written record say "Times" and 12 whatever the settings hold.
    SettingsField secondFont = TextValue<&S::secondFontName>(21, 256);
    secondFont.fixedText = "Times";
    t.push_back(secondFont);
    SettingsField secondSize = Value<&S::secondFontSize>(22, Short(2, 89), 0);
    secondSize.fixedValue = SECOND_FONT_SIZE;
    t.push_back(secondSize);
    t.push_back(Ignored(23, Short(-1, 255)));
    t.push_back(Ignored(24, Long(0, 0xffffff)));
    t.push_back(Value<&S::displayDigits>(25, Short(1, 19), 0, &DigitsSubstitute));
    t.push_back(Value<&S::autoCollapse>(26, Short(0, 1), 0));
    t.push_back(TextValue<&S::formatText1>(27, 256));
    t.push_back(TextValue<&S::formatText2>(28, 256));
    t.push_back(Value<&S::subscriptCounter>(29, Long(0, 999999999), 0));
    t.push_back(Value<&S::pictureOnce>(30, Short(0, 1), 0));
    t.push_back(Value<&S::graphRedrawOff>(31, Short(0, 1), 0));
    t.push_back(Value<&S::useItalics>(32, Short(0, 2), 0));
    t.push_back(TextValue<&S::formatText3>(33, 256));
    t.push_back(LineEnd(Value<&S::commentWidth>(34, Short(10, 32000), 0, &CommentWidthSubstitute)));
    // The legend has a kind of its own, so WritableText only shortens it and does not strip quotes
    // or control characters.
    SettingsField legend = Ignored(35, FieldSpec{FieldKind::LEGEND, 0, 0, 0});
    legend.getText = &GetTextMember<&S::pageLegend>;
    legend.setText = &SetTextMember<&S::pageLegend>;
    t.push_back(LineEnd(legend));
}

// Fields 36..70: key commands and the options added later, each group with its tail.
void AddTailFields(std::vector<SettingsField>& t) {
    t.push_back(Ignored(36, Short(-2, 10)));
    t.push_back(Value<&S::showSteps>(37, Short(0, 1), 0));
    // A Return-key command of 0 would say that the rest of the record is absent.
    t.push_back(
        WriteRange(Value<&S::returnKeyCommand>(38, Short(0, SHORT_MAX), DEFAULT_RETURN_KEY_COMMAND),
                   1, SHORT_MAX));
    t.push_back(Value<&S::enterKeyCommand>(39, Short(0, SHORT_MAX), DEFAULT_ENTER_KEY_COMMAND));
    t.push_back(Value<&S::shiftReturnKeyCommand>(40, Short(0, SHORT_MAX),
                                                 DEFAULT_SHIFT_RETURN_KEY_COMMAND));
    t.push_back(
        Value<&S::shiftEnterKeyCommand>(41, Short(0, SHORT_MAX), DEFAULT_SHIFT_ENTER_KEY_COMMAND));
    // A tail default of 1 switches the option on for a record that ends before this field.
    t.push_back(Value<&S::autoReCompute>(42, Short(0, 1), 1));
    t.push_back(Value<&S::optionByteC>(43, Short(0, 1), 1));
    t.push_back(Value<&S::optionByteD>(44, Short(0, 1), 1));
    t.push_back(Value<&S::optionByteE>(45, Short(0, 1), 1));
    t.push_back(Value<&S::showRulers>(46, Short(0, 1), 0));
    t.push_back(LineEnd(Value<&S::displayVariant>(47, Short(0, 3), 0)));
    // Wired by hand because the colour is three bytes and not one number, so the member templates
    // do not fit.
    SettingsField colour = Ignored(48, Long(-1, 0xffffff));
    colour.get = &GetGraphColour;
    colour.set = &SetGraphColour;
    colour.substitute = &ColourSubstitute;
    colour.tailDefault = GRAPH_COLOUR_DEFAULT;
    t.push_back(WriteRange(colour, 0, 0xffffff));
    t.push_back(WriteRange(Value<&S::autoSave>(49, Short(-1, 1), 0), 0, 1));
    // Here -1 lies inside the write range too, so it goes to the file unchanged, unlike the -1 of
    // fields 48 and 49.
    t.push_back(Value<&S::optionWordA>(50, Short(-1, 1023), -1));
    t.push_back(Value<&S::graphSymbols>(51, Short(0, 1), 0));
    SettingsField blankSlots = Value<&S::blankSlots>(52, Short(0, 1), 0);
    // Makes WritableValue give 0 whatever the setting holds; a value read is still stored.
    blankSlots.resetAfterRead = true;
    t.push_back(blankSlots);
    t.push_back(Value<&S::optionWordB>(53, Short(-100, 100), -1));
    t.push_back(Value<&S::optionWordC>(54, Short(-1, 1000), -1));
    t.push_back(Value<&S::optionWordE>(55, Short(-1, 1000), -1));
    t.push_back(Value<&S::optionWordD>(56, Short(-1, 1000), -1));
    t.push_back(Value<&S::optionWordF>(57, Short(-1, 1000), -1));
    t.push_back(LineEnd(Value<&S::guessWorkingStatements>(58, Short(0, 1), 1)));
    t.push_back(Value<&S::immediateRecalc>(59, Short(0, 1), 1));
    t.push_back(WriteRange(Value<&S::textCopyOptions>(60, Short(-1, 3), 1), 0, 3));
    t.push_back(Value<&S::enterKeyFlags>(61, Short(0, 31), 0));
    t.push_back(WriteRange(
        Value<&S::optionByteF>(62, Short(-1, 7), DEFAULT_OPTION_BYTE_F, &MinusOneAsTwo), 0, 7));
    t.push_back(Value<&S::copyDisplayedDigits>(63, Short(0, 1), 0));
    t.push_back(Value<&S::useSymbolFont>(64, Short(0, 1), 0));
    t.push_back(Value<&S::psOptionA>(65, Short(0, 3), 0));
    t.push_back(Value<&S::psOptionB>(66, Short(0, 3), 0));
    t.push_back(Value<&S::optionByteG>(67, Short(0, 1), 0));
    t.push_back(Value<&S::optionByteH>(68, Short(0, 1), 0));
    t.push_back(Value<&S::printOption>(69, Short(0, 1), 0));
    SettingsField breaks = Value<&S::showPageBreaks>(70, Short(0, 1), 0);
    // StoreTailDefaults leaves this setting alone, so a record that ends early does not change it.
    breaks.keepInTail = true;
    breaks.resetAfterRead = true;
    t.push_back(LineEnd(breaks));
}

std::vector<SettingsField> MakeSettingsFields() {
    std::vector<SettingsField> table;
    AddHeadFields(table);
    AddTailFields(table);
    return table;
}

// A text the reader would take back as written: no quote (it would end the string), no
// control character, within the capacity.
std::string CleanText(const std::string& text, size_t capacity) {
    std::string out;
    for (const char c : text) {
        // Plain char may be signed; without the cast, bytes from 0x80 up would count as negative,
        // fall below the blank and be dropped.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < ' ' || c == '"') {
            continue;
        }
        // The capacity includes a terminator, so 128 lets 127 characters through. Characters
        // skipped above use up no room.
        if (out.size() + 1 >= capacity) {
            break;
        }
        out.push_back(c);
    }
    return out;
}

} // namespace

// The span refers to the static table, so it stays valid for callers that keep it while the
// program runs.
std::span<const SettingsField> SettingsFields() {
    static const std::vector<SettingsField> table = MakeSettingsFields();
    return table;
}

// A reset field comes first, then a fixed value, where a negative one means none; only then does
// the setting itself count.
int32_t WritableValue(const SettingsField& field, int32_t value) {
    if (field.resetAfterRead) {
        return 0;
    }
    if (field.fixedValue >= 0) {
        return field.fixedValue;
    }
    const auto substituted = [&field](int32_t v) {
        return field.substitute != nullptr ? field.substitute(v) : v;
    };
    // Substituting before the clamp matters for field 20: -1 becomes 1 and stays 1, where clamping
    // first would give 0. The second pass keeps the clamp from leaving a number that reading would
    // replace.
    return substituted(std::clamp(substituted(value), field.writeMin, field.writeMax));
}

std::string WritableText(const SettingsField& field, const std::string& text) {
    if (field.fixedText != nullptr) {
        return field.fixedText;
    }
    if (field.spec.kind == FieldKind::LEGEND) {
        // One byte less than the legend's size, leaving room for the terminator.
        return text.substr(0, PAGE_LEGEND_SIZE - 1);
    }
    std::string out = CleanText(text, static_cast<size_t>(field.spec.capacity));
    // The format texts take "?" as "k".
    if (field.number == 33 && out == "?") {
        out = "k";
    }
    return out;
}

void StoreReadValue(const SettingsField& field, NotebookSettings& settings, int32_t value) {
    if (field.set == nullptr) {
        return;
    }
    // Substitutes but does not clamp, so the range in field.spec has to be checked before the
    // call. A digit count of 14 is stored as 15.
    field.set(settings, field.substitute != nullptr ? field.substitute(value) : value);
}

// `first` is included: with 59, fields 59 to 69 get their defaults, 58 keeps its value and 70 is
// left out by keepInTail. The numeric fields up to 34 carry 0 as default, below the smallest font
// size of 3, so `first` should lie beyond them.
void StoreTailDefaults(NotebookSettings& settings, int32_t first) {
    for (const SettingsField& field : SettingsFields()) {
        if (field.number >= first && field.set != nullptr && !field.keepInTail) {
            field.set(settings, field.tailDefault);
        }
    }
}

} // namespace qv
