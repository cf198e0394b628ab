#pragma once

// The one table of notebook-file fields shared by the reader and the writer: kind, bounds,
// capacity, the "?" default (always the lower bound), read substitutions and the defaults of
// absent record tails. The writer brings every value into what the reader accepts and would
// keep, so that a saved file always reads back to the same settings.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace qv {

struct NotebookSettings;

enum class FieldKind : uint8_t {
    SHORT,
    LONG,
    // A quoted string or a bare word.
    TEXT,
    // The page legend: a tag character, then its text.
    LEGEND,
};

// Longest number tokens: a long field takes at most 16 characters, a short 11, a real 96.
constexpr size_t LONG_TOKEN_LIMIT = 16;
constexpr size_t SHORT_TOKEN_LIMIT = 11;
constexpr size_t REAL_TOKEN_LIMIT = 96;

struct FieldSpec {
    FieldKind kind = FieldKind::SHORT;
    int32_t min = 0;
    int32_t max = 0;
    // Text fields: the buffer size; at most capacity - 1 characters are held.
    int32_t capacity = 0;
};

// Row paths: each level a short, -1 ends the path.
constexpr FieldSpec PATH_INDEX_FIELD{FieldKind::SHORT, -1, 32000, 0};
// Paths nest at most this deep; a deeper path is malformed.
constexpr int32_t MAX_PATH_DEPTH = 256;

// Fixed records.
constexpr FieldSpec FILE_VERSION_FIELD{FieldKind::SHORT, 0, 4000, 0};
constexpr FieldSpec NEEDED_VERSION_FIELD{FieldKind::SHORT, 0, 999, 0};
constexpr FieldSpec WINDOW_EDGE_FIELD{FieldKind::LONG, -2000, 5000, 0};
constexpr FieldSpec WINDOW_SCROLL_FIELD{FieldKind::LONG, 0, 10000000, 0};
constexpr FieldSpec LOCK_KEY_FIELD{FieldKind::LONG, 0, 0xFFFFF, 0};
constexpr FieldSpec LOCK_RESERVED_FIELD{FieldKind::SHORT, -32768, 32767, 0};
constexpr FieldSpec TRAILER_FLAGS_FIELD{FieldKind::SHORT, 0, 3, 0};
// The bits of the trailer flags field.
constexpr uint8_t TRAILER_COLLAPSED = 0x01;
constexpr uint8_t TRAILER_LOCKED = 0x02;
constexpr FieldSpec TRAILER_INDENT_FIELD{FieldKind::SHORT, 0, 255, 0};
constexpr FieldSpec DEPENDENCY_COUNT_FIELD{FieldKind::SHORT, 0, 30000, 0};
constexpr FieldSpec SKIPPED_BLOCK_FIELD{FieldKind::LONG, 10, 16000000, 0};
constexpr FieldSpec BEHAVIOUR_FIELD{FieldKind::TEXT, 0, 0, 100};
constexpr FieldSpec COMMENT_HEADER_FIELD{FieldKind::LONG, -16000000, 16000000, 0};
// The older raw form of comments: an ignored short, the comment width, the text and style
// lengths.
constexpr FieldSpec RAW_COMMENT_SHORT_FIELD{FieldKind::SHORT, 0, 30000, 0};
constexpr FieldSpec RAW_COMMENT_LENGTH_FIELD{FieldKind::LONG, 0, 16000000, 0};
constexpr FieldSpec FONT_CODE_FIELD{FieldKind::SHORT, -32768, 32767, 0};
constexpr FieldSpec FONT_NAME_FIELD{FieldKind::TEXT, 0, 0, 50};
// A value table's record: its kind, its stored flags, and a count of values that bounds
// what is read, never what is allocated ahead.
constexpr FieldSpec TABLE_KIND_FIELD{FieldKind::SHORT, 1, 1, 0};
constexpr FieldSpec TABLE_FLAGS_FIELD{FieldKind::SHORT, 0, 15, 0};
constexpr int32_t MAX_STORED_TABLE_COUNT = 16000000;
// Font-table records of old comments hold at most this many entries.
constexpr int32_t MAX_FONT_TABLE_ENTRIES = 256;

// Graph records.
constexpr FieldSpec GRAPH_FRAME_FIELD{FieldKind::SHORT, -3000, 10000, 0};
constexpr FieldSpec GRAPH_FLAGS_FIELD{FieldKind::SHORT, 0, 15, 0};
constexpr FieldSpec GRAPH_ASPECT_FIELD{FieldKind::SHORT, 1, 2, 0};
constexpr FieldSpec GRAPH_MODE_FIELD{FieldKind::SHORT, 0, 12, 0};
constexpr FieldSpec GRAPH_CROPPING_FIELD{FieldKind::SHORT, 0, 7, 0};
constexpr FieldSpec GRAPH_SPEED_FIELD{FieldKind::SHORT, -1, 120, 0};
constexpr FieldSpec GRAPH_3D_CHOICE_FIELD{FieldKind::SHORT, 1, 10, 0};
constexpr FieldSpec GRAPH_SPIN_FIELD{FieldKind::SHORT, -9999, 9999, 0};
constexpr FieldSpec GRAPH_3D_IGNORED_FIELD{FieldKind::SHORT, -99, 99, 0};
// Both spin fields at their lower bound ("? ?") mean a still graph, so a written spin keeps
// above it.
constexpr int32_t GRAPH_SPIN_WRITE_MIN = -9998;
// Element records.
constexpr FieldSpec CURVE_STYLE_FIELD{FieldKind::SHORT, 1, 9, 0};
constexpr FieldSpec CURVE_COLOUR_FIELD{FieldKind::LONG, 0, 0x10FFFFFF, 0};
constexpr FieldSpec CURVE_IGNORED_FIELD{FieldKind::LONG, -999999999, 999999999, 0};
constexpr FieldSpec AXIS_SIDE_FIELD{FieldKind::SHORT, 1, 2, 0};
constexpr FieldSpec AXIS_COLOUR_FIELD{FieldKind::LONG, -1, 0x10FFFFFF, 0};
constexpr FieldSpec TAG_ALIGNMENT_FIELD{FieldKind::SHORT, 11, 33, 0};
constexpr FieldSpec TAG_STEM_FIELD{FieldKind::SHORT, 0, 1, 0};
constexpr FieldSpec TAG_IGNORED_FIELD{FieldKind::SHORT, -999, 999, 0};
constexpr FieldSpec SCALE_STYLE_FIELD{FieldKind::SHORT, 0, 128, 0};
constexpr FieldSpec MARKER_FIELD{FieldKind::SHORT, 1, 2000, 0};
constexpr FieldSpec ELEM_IGNORED_FIELD{FieldKind::SHORT, -9999, 9999, 0};
constexpr FieldSpec POINT_SET_COLOUR_FIELD{FieldKind::LONG, 0, 0x16FFFFFF, 0};
constexpr FieldSpec FIELD_ARMS_FIELD{FieldKind::SHORT, 1, 6, 0};
constexpr FieldSpec FIELD_HEAD_FIELD{FieldKind::SHORT, 0, 1, 0};
constexpr FieldSpec FIELD_DENSITY_FIELD{FieldKind::SHORT, 1, 5, 0};
constexpr FieldSpec FIELD_SIZE_FIELD{FieldKind::SHORT, 0, 5, 0};
constexpr FieldSpec FIELD_COLOUR_FIELD{FieldKind::LONG, -1, 0x16FFFFFF, 0};
constexpr FieldSpec MESH_FIELD{FieldKind::SHORT, 1, 4, 0};
constexpr FieldSpec OPTICAL_FIELD{FieldKind::SHORT, 1, 10, 0};
constexpr FieldSpec MAPPING_FIELD{FieldKind::SHORT, 1, 100, 0};
constexpr FieldSpec SURFACE_COLOUR_FIELD{FieldKind::LONG, 0, 0x16FFFFFF, 0};
constexpr FieldSpec SURFACE_IGNORED_FIELD{FieldKind::SHORT, -99, 99, 0};
constexpr FieldSpec CONTOUR_SPACING_FIELD{FieldKind::SHORT, 0, 20, 0};
constexpr FieldSpec CONTOUR_IGNORED_FIELD{FieldKind::SHORT, 1, 10, 0};
// Sample records.
constexpr FieldSpec SAMPLE_MARKER_FIELD{FieldKind::SHORT, -1, 1, 0};
constexpr FieldSpec SAMPLE_COUNT_FIELD{FieldKind::SHORT, 0, 32000, 0};
constexpr FieldSpec SAMPLE_IGNORED_FIELD{FieldKind::SHORT, 0, 100, 0};
constexpr FieldSpec SAMPLE_POSITION_FIELD{FieldKind::LONG, -32768, 65536, 0};
constexpr FieldSpec SAMPLE_COORD_FIELD{FieldKind::SHORT, -32768, 32767, 0};
constexpr FieldSpec GRID_SIDE_FIELD{FieldKind::SHORT, 1, 1029, 0};
constexpr FieldSpec GRID_WORD_FIELD{FieldKind::LONG, INT32_MIN, INT32_MAX, 0};

// The fixed window record of a notebook saved without a view.
constexpr const char* DEFAULT_WINDOW_RECORD = "~w143 5 289 549 0 0 0 0 ";

// Settings record fields whose value says the rest of the record is absent.
constexpr int32_t RETURN_KEY_FIELD = 38;
constexpr int32_t AUTO_SAVE_FIELD = 49;
constexpr int32_t TEXT_COPY_FIELD = 60;
constexpr int32_t LAST_SETTINGS_FIELD = 70;
// The page legend keeps at most this many characters of a quoted text (before decoding).
constexpr int32_t LEGEND_QUOTED_CAPACITY = 300;
// The writer breaks the quoted legend after this many written characters.
constexpr int32_t LEGEND_BREAK_WIDTH = 60;

// One field of the settings record. An ignored field has no accessor and is written "?".
struct SettingsField {
    int32_t number = 0;
    FieldSpec spec{};
    // The range the writer keeps to; narrower than the read bounds where a value would say
    // that the rest of the record is absent.
    int32_t writeMin = 0;
    int32_t writeMax = 0;
    int32_t (*get)(const NotebookSettings&) = nullptr;
    void (*set)(NotebookSettings&, int32_t) = nullptr;
    // Read substitution (the writer applies it too); null for none.
    int32_t (*substitute)(int32_t) = nullptr;
    // Value taken when the field lies in an absent tail.
    int32_t tailDefault = 0;
    bool keepInTail = false;
    // The reader sets the option back to 0 right after the record, so it is written 0.
    bool resetAfterRead = false;
    // Written as this text or value whatever the settings hold (the second font).
    const char* fixedText = nullptr;
    int32_t fixedValue = -1;
    // Text fields.
    std::string (*getText)(const NotebookSettings&) = nullptr;
    void (*setText)(NotebookSettings&, const std::string&) = nullptr;
    // A line feed follows the field in the written record.
    bool lineEnd = false;
};

// Fields 1..70 in order.
[[nodiscard]] std::span<const SettingsField> SettingsFields();

// The value the writer writes for `value`: within the writing range, substituted as the
// reader would.
[[nodiscard]] int32_t WritableValue(const SettingsField& field, int32_t value);
// The text the writer writes: without quotes or control characters, within the capacity and
// substituted as the reader would.
[[nodiscard]] std::string WritableText(const SettingsField& field, const std::string& text);
// Stores a value read from a file (substituted) into the settings.
void StoreReadValue(const SettingsField& field, NotebookSettings& settings, int32_t value);
// Stores the absent-tail default of every field from `first` on (a field keeping its value
// in a tail is left alone).
void StoreTailDefaults(NotebookSettings& settings, int32_t first);

// Numbers in the file are decimal.
constexpr int32_t FIELD_DECIMAL = 10;
// A colour or packed field splits into bytes of these.
constexpr int32_t FIELD_BYTE_SHIFT = 8;
constexpr int32_t FIELD_BYTE_MASK = 0xFF;

} // namespace qv
