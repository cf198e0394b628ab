#pragma once

// Structures inserted by command code (0x4000-0x5FFF): fences, fractions, roots, scripts,
// integrals, operator patterns of placeholders, matrices, special characters and the
// number of a matrix cell, each put in place of the selection with placeholder filling.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/seam.h"
#include "editor/forward.h"
#include "editor/text_style.h"

namespace qv {

class eWord;

// The code that numbers a matrix cell.
constexpr int32_t NUMBERING_CODE = 0x5401;

// How cell numbers are counted: kept for the whole run and shared with the notebook's
// numbering. The field names are those the numbering dialog binds.
struct NumberingState {
    int32_t startingIndex = 1;
    int32_t depth = 0;
    int32_t rowStep = 0;
    int32_t columnStep = 0;
    int32_t mode = 0;
};
extern NumberingState _numbering;

// The numbering dialog: fills mode, depth and the start text; answers 0 on Cancel.
class NumberingDialog {
public:
    NumberingDialog() = default;
    virtual ~NumberingDialog() = default;
    NumberingDialog(const NumberingDialog&) = delete;
    NumberingDialog& operator=(const NumberingDialog&) = delete;
    NumberingDialog(NumberingDialog&&) = delete;
    NumberingDialog& operator=(NumberingDialog&&) = delete;

    virtual int32_t run(int32_t& mode, int32_t& depth, std::string& startText) = 0;
};

template <>
struct SeamDefault<NumberingDialog> {
    static NumberingDialog& instance();
};

// Runs the numbering dialog and sets the steps from its mode; 0 when cancelled.
int32_t kNumberingDialog();
// Sets the steps for a numbering mode 0..4; another mode leaves them.
void kSetNumberingMode(int32_t mode);
// The number of cell `index` of a matrix of `columns` columns.
[[nodiscard]] int32_t kCellNumber(int32_t index, int32_t columns);
// Builds the item for _editCode at _curSelection and inserts it.
void kInsertTemplate();
// A plain string with one item per character: blanks are space items, others one-character
// words in `style`.
[[nodiscard]] Owned<eSimpString> kNewTextString(std::string_view text, const TextStyle& style);
// A word holding the number of the matrix cell around the record; 66164 outside any matrix.
[[nodiscard]] Owned<eWord> kNewAutoNumber();

} // namespace qv
