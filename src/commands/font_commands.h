#pragma once

// The two preference dialogs of a notebook: the font and sizes of its expressions, and the
// commands of its Return and Enter keys.

#include <cstdint>

namespace qv {

class oListBox;

// Sizes a notebook file can hold: the dialog's sizes are clamped into them on OK.
constexpr int32_t EXPR_FONT_SIZE_MIN = 3;
constexpr int32_t EXPR_FONT_SIZE_MAX = 89;
// While the dialog is open: the largest main size, and what an empty or negative size counts as.
constexpr int32_t EXPR_FONT_TYPED_MAX = 127;
constexpr int32_t EXPR_FONT_EMPTY_SIZE = 6;
// Sizes below this are taken as being typed: nothing else follows them yet.
constexpr int32_t EXPR_FONT_FOLLOW_MIN = 6;

enum class ExprFontField : uint8_t { MAIN = 0, SMALL = 1, TINY = 2 };

struct ExprFontSizes {
    int32_t main = 0;
    int32_t small = 0;
    int32_t tiny = 0;
    bool operator==(const ExprFontSizes&) const = default;
};

// The sizes after field `edited` took its value: tiny <= small <= main. A main size sets the
// two others from it (small min(m, 2m/3 + 3), tiny 4m/9 + 4), a small size sets the tiny one
// (2s/3 + 2) and is capped by the main one, a tiny size is capped by the small one.
[[nodiscard]] ExprFontSizes OrderExprFontSizes(ExprFontField edited, ExprFontSizes sizes);
// A dialog size as the settings keep it: within EXPR_FONT_SIZE_MIN..EXPR_FONT_SIZE_MAX.
[[nodiscard]] int32_t ClampExprFontSize(int32_t size);

// The size field `rid` of the expression font dialog changed: the others follow it.
void ExprFontSizeChanged(int32_t rid);
// The family list of the expression font dialog, the notebook's family selected; kept in the
// dialog's record.
oListBox* ExprFontFamilyList();
// Notebook > Expression Font: the dialog over the current notebook's settings; OK applies them.
void NotebookFontCommand();
// Edit > Preferences > Enter Key: the dialog over the four key commands and the hyphen bit.
void EnterKeyPrefsCommand();

} // namespace qv
