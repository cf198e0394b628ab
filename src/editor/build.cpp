/*
 * Grows an editor string by putting each new item into a slot opened at its end. eAppendText
 * splits text into words, spaces and tabs, and like the other helpers it passes its items through
 * eAppendToBuild. The caller points _buildString at a string first, since an item that arrives
 * without one is reported and dropped, and finds the grown string there afterwards.
 */
#include "editor/build.h"

#include "base/assert_log.h"
#include "editor/fence_kind.h"
#include "editor/templates.h"
#include "editor/text_items.h"

namespace qv {

eSimpString* _buildString = nullptr;
uint8_t _buildColour = 0;
int32_t _fenceCycle = 0;

namespace {

constexpr int32_t FENCE_CYCLE_TOP = 2;
constexpr int32_t FENCE_BRACES = FenceOptionWord(FenceKind::BRACES);
constexpr int32_t FENCE_BRACKETS = FenceOptionWord(FenceKind::SQUARE_BRACKETS);

TextStyle defaultStyle() {
    return tsUnchangedStyle();
}

} // namespace

void eAppendToBuild(OwnedItem item) {
    QV_CHECK(_buildString != nullptr, "eAppendToBuild");
    if (_buildString == nullptr) {
        return;
    }
    const int32_t count = _buildString->slotCount();
    // A range from count to count replaces nothing and opens one slot at the end.
    eString* grown = _buildString->replaceRange(count, count, 1);
    grown->setSlot(count, std::move(item));
    _buildString = static_cast<eSimpString*>(grown);
}

void eAppendWord(std::string_view text) {
    eAppendToBuild(oMake<eWord>(text, 0, defaultStyle(), _buildColour));
}

void eAppendSymbolWord(std::string_view text) {
    eAppendToBuild(oMake<eWord>(text, 0, _storedStyles[STYLE_SYMBOL], _buildColour));
}

void eAppendSpace() {
    const TextStyle s = defaultStyle();
    eAppendToBuild(oMake<ePseudo>(PSEUDO_SPACE, &s, _buildColour));
}

void eAppendTab() {
    const TextStyle s = defaultStyle();
    eAppendToBuild(oMake<ePseudo>(PSEUDO_TAB, &s, _buildColour));
}

void eAppendFenced(OwnedItem content) {
    // Starting from 0, successive calls give braces, brackets, parentheses and then braces again.
    --_fenceCycle;
    if (_fenceCycle < 0) {
        _fenceCycle = FENCE_CYCLE_TOP;
    }
    const int32_t kind =
        _fenceCycle == 2 ? FENCE_BRACES : (_fenceCycle == 1 ? FENCE_BRACKETS : FENCE_PARENTHESES);
    // Null content still gives a fence, around an empty string.
    OwnedItem fenced = content != nullptr ? eAsString(std::move(content)) : eNewEmptyString();
    eAppendToBuild(oMake<eFence>(std::move(fenced), kind));
}

void eAppendText(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c == '\t') {
            eAppendTab();
            ++i;
            continue;
        }
        if (c == ' ') {
            eAppendSpace();
            ++i;
            continue;
        }
        const TextCharClass cls = eCharClass(c);
        size_t n = 1;
        // Letters and digits form separate runs and any other character stands alone: "ab12+"
        // becomes "ab", "12" and "+". Fifteen letters make words of 11 and 4.
        if (cls == TextCharClass::LETTER || cls == TextCharClass::DIGIT) {
            while (i + n < text.size() && n < BUILD_RUN_MAX &&
                   eCharClass(static_cast<uint8_t>(text[i + n])) == cls) {
                ++n;
            }
        }
        eAppendWord(text.substr(i, n));
        i += n;
    }
}

} // namespace qv
