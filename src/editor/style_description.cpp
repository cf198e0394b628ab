/*
 * Turns parts of a style into short text for display and limits the sizes a user may type. The
 * functions keep no state, but the size limits beep when they change a value.
 */
#include "editor/style_description.h"

#include <algorithm>

#include "x11/process_services.h"

namespace qv {

namespace {

constexpr size_t NAME_HEAD = 6;
constexpr size_t NAME_TAIL_FROM_END = 5;
// These are positions in the letters string the caller passes, not the order of output, which
// follows the tests in tsStyleLetters.
constexpr size_t LETTER_BOLD = 0;
constexpr size_t LETTER_ITALIC = 1;
constexpr size_t LETTER_UNDERLINE = 2;
constexpr size_t LETTER_DECLARED_LETTERS = 7;
constexpr size_t LETTER_LETTERS = 8;
constexpr size_t LETTER_MEASURE = 10;

void addLetter(std::string& out, std::string_view letters, size_t k) {
    // A string too short for a letter just omits it, so an empty string gives no letters at all.
    if (k < letters.size()) {
        out += letters[k];
    }
}

} // namespace

std::string tsShortFontName(std::string_view name) {
    if (name == FONT_UNCHANGED || name == FONT_MIXED) {
        return {};
    }
    if (name.size() <= SHORT_FONT_NAME_MAX) {
        return std::string(name);
    }
    // The length is at least 16 here, so the subtraction cannot wrap and the tail starts beyond
    // the head. For "NewCenturySchlbk", 16 - 5 = 11 becomes 10, giving "NewCen..Schlbk".
    const size_t tail = (name.size() - NAME_TAIL_FROM_END) & ~size_t{1};
    return std::string(name.substr(0, NAME_HEAD)) + ".." + std::string(name.substr(tail));
}

std::string tsStyleLetters(const TextStyle& s, uint8_t value, std::string_view letters) {
    std::string out;
    if (s.fields[FIELD_BOLD] == value) {
        addLetter(out, letters, LETTER_BOLD);
    }
    const uint8_t italic = s.italicMode();
    // Italic is a mode, not an on/off field, so a value other than on or off never yields a letter
    // for it.
    if ((value == FIELD_ON && italic == ITALIC_ON) ||
        (value == FIELD_OFF && italic == ITALIC_UPRIGHT)) {
        addLetter(out, letters, LETTER_ITALIC);
    }
    if (value == FIELD_ON && italic == ITALIC_LETTERS) {
        addLetter(out, letters, LETTER_LETTERS);
    }
    if (value == FIELD_ON && italic == ITALIC_LETTERS_DECLARED) {
        addLetter(out, letters, LETTER_DECLARED_LETTERS);
    }
    if (s.fields[FIELD_UNDERLINE] == value) {
        addLetter(out, letters, LETTER_UNDERLINE);
    }
    if (s.measureMode() == value) {
        addLetter(out, letters, LETTER_MEASURE);
    }
    return out;
}

int32_t tsClampRelativeSize(int32_t size) {
    const int32_t clamped = std::clamp(size, RELATIVE_SIZE_LOWEST, RELATIVE_SIZE_HIGHEST);
    if (clamped != size) {
        xBeep();
    }
    return clamped;
}

int32_t tsClampPointSize(int32_t size) {
    // There is no upper limit here; zero and negative numbers also become the minimum.
    if (size < DIALOG_POINT_SIZE_MIN) {
        xBeep();
        return DIALOG_POINT_SIZE_MIN;
    }
    return size;
}

} // namespace qv
