#pragma once

// Editing the text of names and numbers by keys.

#include <cstdint>
#include <string>

#include "math/forward.h"
#include "notebook/selection.h"

namespace qv {

// Bit 15 of a text range: a space was typed at this caret, so the next key starts new
// structure.
constexpr SelPos SEL_TYPED_SPACE = 0x8000;

// The range of a text position, clamped to the text: [start, end).
struct TextRange {
    int32_t start = 0;
    int32_t end = 0;
};
[[nodiscard]] TextRange TextRangeOf(SelPos position, int32_t length);
[[nodiscard]] SelPos TextCaret(int32_t at);
// True when obj is the value of a value-table row.
[[nodiscard]] bool InValueTableRow(MathObj obj);
// Replaces the text of a name or number text in place (the caller notes the replacement).
void SetObjText(MathObj obj, const std::string& text);
// A delete key on a name or number text.
void DeleteInText(const SelRec& entry);

} // namespace qv
