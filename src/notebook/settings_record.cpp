/*
 * Converts the settings to and from their text form by walking one table of field descriptors in
 * the same order both ways. When writing, a field's getter supplies the value, which WritableText
 * or WritableValue adjusts. When reading, the field's kind picks the parser, and certain numbers
 * end the walk early. The page legend has its own encoding, so WriteLegend and ReadQuotedLegend
 * must change together.
 */
#include "notebook/settings_record.h"

#include <string>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "base/string_resources.h"
#include "framework/stream.h"
#include "notebook/file_fields.h"
#include "notebook/file_tokens.h"
#include "notebook/settings.h"

namespace qv {

namespace {

constexpr int32_t LINE_FEED = '\n';
constexpr int32_t ESCAPE_BASE = 16;
constexpr int32_t LOW_NIBBLE = 0x0F;
constexpr unsigned char FIRST_PLAIN = ' ';
constexpr unsigned char LAST_PLAIN = '~';
constexpr int32_t LEGEND_PLAIN_CAPACITY = 100;
constexpr int32_t FORMAT_TEXT_3 = 33;

// --- Writing ------------------------------------------------------------------------------

bool NeedsEscape(unsigned char c) {
    // The byte is unsigned, so everything from 0x80 up lies above '~' and is escaped. Escaping the
    // quote and the backslash leaves a bare quote free to mark the end of the legend.
    return c < FIRST_PLAIN || c > LAST_PLAIN || c == '\\' || c == '"';
}

void WriteLegend(oOStream& out, const std::string& text) {
    out.puts("f\"");
    int32_t sinceBreak = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Tested before a byte goes out, so an escape is never split across lines; a line may run
        // two characters past the width.
        if (sinceBreak >= LEGEND_BREAK_WIDTH) {
            out.puts("\\\n");
            sinceBreak = 0;
        }
        if (NeedsEscape(byte)) {
            out.putc('\\');
            // Each nibble becomes a letter from 'a' to 'p': 0xE9 is written as \oj, since 14 gives
            // 'o' and 9 gives 'j'.
            out.putc('a' + (byte >> 4));
            out.putc('a' + (byte & LOW_NIBBLE));
            sinceBreak += 3;
        } else {
            out.putc(byte);
            ++sinceBreak;
        }
    }
    out.putc('"');
}

void WriteField(oOStream& out, const SettingsField& field, const NotebookSettings& settings) {
    if (field.spec.kind == FieldKind::LEGEND) {
        WriteLegend(out, WritableText(field, field.getText(settings)));
    } else if (field.getText != nullptr) {
        out.printf("\"%s\"", WritableText(field, field.getText(settings)).c_str());
    } else if (field.get != nullptr) {
        out.printf("%d", WritableValue(field, field.get(settings)));
    } else {
        // A field without a getter still writes a mark, which keeps the later fields at their
        // positions.
        out.putc('?');
    }
}

// --- Reading ------------------------------------------------------------------------------

// The quoted legend text: a backslash and a line feed continue the line (and do not count
// against the capacity); a backslash and two letters stand for one byte.
std::string ReadQuotedLegend(oIStream& in) {
    std::string decoded;
    int32_t taken = 0;
    // An escape changes c, but the next character is fetched before the test, so a decoded quote
    // (\cc) does not end the text.
    for (int32_t c = in.getChar(); c != '"'; c = in.getChar()) {
        if (c == END_OF_STREAM || ++taken >= LEGEND_QUOTED_CAPACITY) {
            xThrowError(oBadEncodingError);
        }
        if (c == '\\') {
            const int32_t first = in.getChar();
            if (first == LINE_FEED) {
                --taken;
                continue;
            }
            const int32_t second = in.getChar();
            if (first == END_OF_STREAM || second == END_OF_STREAM) {
                xThrowError(oBadEncodingError);
            }
            taken += 2;
            c = ((first - 'a') * ESCAPE_BASE + (second - 'a')) & FIELD_BYTE_MASK;
        }
        // Zero bytes and bytes beyond the legend's size are dropped while reading goes on, so the
        // stream still reaches the closing quote.
        if (c != 0 && decoded.size() + 1 < PAGE_LEGEND_SIZE) {
            decoded.push_back(static_cast<char>(c));
        }
    }
    (void)in.getChar();
    return decoded;
}

std::string ReadLegend(oIStream& in) {
    const int32_t tag = in.getChar();
    if (tag == LINE_FEED) {
        xThrowError(BadPLPMaybePCError);
    }
    if (tag == END_OF_STREAM) {
        xThrowError(oBadEncodingError);
    }
    if (tag == 'f' || tag == 'i' || tag == 'm') {
        if (in.getChar() != '"') {
            xThrowError(oBadEncodingError);
        }
        return ReadQuotedLegend(in);
    }
    // In the unquoted form the tag is the field's own first character, so it must be back in the
    // stream before ReadTextField runs.
    in.unGetChar(tag);
    std::string text = ReadTextField(in, LEGEND_PLAIN_CAPACITY);
    if (text == "?") {
        const char* standard = xGetResString(PageNumberLegendString);
        text = standard != nullptr ? standard : "";
    }
    return text;
}

// Reads one field; false when its value says that the rest of the record is absent.
bool ReadField(oIStream& in, const SettingsField& field, NotebookSettings& settings) {
    if (field.spec.kind == FieldKind::LEGEND) {
        field.setText(settings, ReadLegend(in));
        return true;
    }
    if (field.spec.kind == FieldKind::TEXT) {
        std::string text = ReadTextField(in, field.spec.capacity);
        if (field.number == FORMAT_TEXT_3 && text == "?") {
            text = "k";
        }
        // Without a setter the text has still been consumed, so the next field is read from the
        // right place.
        if (field.setText != nullptr) {
            field.setText(settings, text);
        }
        return true;
    }
    const int32_t value = ReadNumberField(in, field.spec);
    const bool absentTail =
        (field.number == RETURN_KEY_FIELD && value == 0) ||
        ((field.number == AUTO_SAVE_FIELD || field.number == TEXT_COPY_FIELD) && value == -1);
    // These marker values are not stored; the tail's defaults are set instead and the caller stops
    // its loop.
    if (absentTail) {
        StoreTailDefaults(settings, field.number);
        return false;
    }
    StoreReadValue(field, settings, value);
    return true;
}

} // namespace

void WriteSettingsRecord(oOStream& out, const NotebookSettings& settings) {
    out.puts("~f");
    bool lineStart = true;
    for (const SettingsField& field : SettingsFields()) {
        if (!lineStart) {
            out.putc(' ');
        }
        WriteField(out, field, settings);
        lineStart = field.lineEnd;
        if (field.number == LAST_SETTINGS_FIELD) {
            out.puts(" ? ? ? ? ? ? ?");
        }
        if (field.lineEnd) {
            out.putc('\n');
        }
    }
}

// Fields are stored as they are read, so an exception leaves the earlier ones already changed.
void ReadSettingsRecord(oIStream& in, NotebookSettings& settings) {
    for (const SettingsField& field : SettingsFields()) {
        if (!ReadField(in, field, settings)) {
            break;
        }
    }
    SkipRestOfLine(in);
    // Set after the loop, so zero replaces whatever the record held for these two.
    settings.blankSlots = 0;
    settings.showPageBreaks = 0;
}

} // namespace qv
