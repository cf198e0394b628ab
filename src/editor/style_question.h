#pragma once

// The question the font, size and style command asks: the record its dialog shows and fills,
// and the dialog that asks it. The dialog sits in a higher layer, which provides it
// (SeamDefault<StyleQuestion>).

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/seam.h"

namespace qv {

class oListBox;

constexpr size_t FSS_SIZE_TEXT_SIZE = 256;
constexpr size_t FSS_FAMILY_SIZE = 128;

// Size modes of the FSS dialog's radio group.
constexpr int32_t FSS_POINTS = 0;
constexpr int32_t FSS_LARGER = 1;
constexpr int32_t FSS_SMALLER = 2;

struct FSSRecord {
    std::array<char, FSS_FAMILY_SIZE> family{}; // in: the family the list shows selected
    int32_t selectedRow = -1;                   // out: the family chosen, -1 none
    oListBox* list = nullptr;                   // set by the family list's handler
    int32_t sameFamily = 0;
    int32_t sizeMode = FSS_POINTS;
    std::array<char, FSS_SIZE_TEXT_SIZE> size{};
    int32_t boldChange = 0;
    int32_t italicChange = 0;
    int32_t underlineChange = 0;
    int32_t squeezeChange = 0;
};

// Answers of the question: its dialog's Cancel and OK.
constexpr int32_t FSS_ANSWER_CANCEL = 0;
constexpr int32_t FSS_ANSWER_OK = 1;

class StyleQuestion {
public:
    StyleQuestion() = default;
    virtual ~StyleQuestion() = default;
    StyleQuestion(const StyleQuestion&) = delete;
    StyleQuestion& operator=(const StyleQuestion&) = delete;
    StyleQuestion(StyleQuestion&&) = delete;
    StyleQuestion& operator=(StyleQuestion&&) = delete;

    // Shows the record, runs the dialog and reads every item back (after Cancel too); the
    // record is untouched when the dialog cannot be opened, which answers cancelled.
    virtual int32_t askFontSizeStyle(FSSRecord& record) = 0;
};

template <>
struct SeamDefault<StyleQuestion> {
    static StyleQuestion& instance();
};

} // namespace qv
