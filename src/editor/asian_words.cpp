// Typing 16-bit characters: they enter the tree as multibyte words from any selection, join
// a multibyte word of the same style and colour while it has room, and keep every offset
// inside such a word on a character boundary.

#include <algorithm>
#include <string>

#include "base/assert_log.h"
#include "editor/edit_commands.h"
#include "editor/edit_host.h"
#include "editor/edit_undo.h"
#include "editor/expr.h"
#include "editor/selection.h"
#include "editor/text_items.h"
#include "x11/font_table.h"
#include "x11/process_services.h"

namespace qv {

namespace {

// A multibyte word takes one more character in place only up to this length, so that the
// result stays within the 254 bytes of multibyte text.
constexpr int32_t ASIAN_JOIN_MAX = 250;
constexpr int32_t UNIT = 2;
constexpr uint16_t WIDE_LOW_BYTE = 0xFF;
constexpr int32_t HIGH_SHIFT = 8;

eString* stringHolding(const eExpr& item) {
    return item.parent != nullptr && item.parent->isString() ? static_cast<eString*>(item.parent)
                                                             : nullptr;
}

// The typed style with the font of multibyte text.
TextStyle asianStyle() {
    TextStyle s = tsTypedCharStyle();
    const std::string_view family = xStdFontFamily('d');
    // An empty or "*" family leaves the typed font as it is.
    if (!family.empty() && family != "*") {
        s.setName(family);
    }
    return s;
}

int32_t evenDown(int32_t offset) {
    return offset & ~1;
}

// Items put into `string` just after slot `at`, or in its place with `replace`.
eString* putAfter(eString* string, int32_t at, bool replace, OwnedItem first,
                  OwnedItem second = nullptr) {
    // Without `replace` the range is empty and only opens n slots behind `at`; with it the range
    // covers slot `at` itself. For slot 3 and two items, slots 4 and 5 are filled, or 3 and 4 with
    // `replace`. replaceRange may hand back another string, so callers go on with the result.
    const int32_t n = second != nullptr ? 2 : 1;
    const int32_t from = replace ? at : at + 1;
    eString* result = string->replaceRange(from, at + 1, n);
    result->setSlot(from, std::move(first));
    if (second != nullptr) {
        result->setSlot(from + 1, std::move(second));
    }
    return result;
}

void caretAfter(const eExpr& item) {
    eSelection caret;
    item.getEndSelection(caret);
    eAddSelectionRecord(&caret);
}

} // namespace

std::string eAsianUnit(uint16_t code) {
    // Low byte first: 0x3042 becomes the bytes 0x42 and 0x30.
    return {static_cast<char>(code & WIDE_LOW_BYTE), static_cast<char>(code >> HIGH_SHIFT)};
}

Owned<eAsian> eNewAsianChar(uint16_t code) {
    return oMake<eAsian>(eAsianUnit(code), 0, asianStyle(), eInsertionColour());
}

void eAsianKeystroke(uint16_t code) {
    if (_editContext == nullptr || _editContext->root == nullptr) {
        return;
    }
    kBeginEdit(UNDO_COMMAND);
    {
        SelectionTaken taken;
        TakenSelection& records = taken.records();
        // With nothing selected, the character goes to the end of the root's first item.
        if (records.empty()) {
            eSelection end;
            if (eExpr* first = _editContext->root->getSlot(0)) {
                first->getEndSelection(end);
            }
            records.push_back(end);
        }
        for (eSelection& r : records) {
            if (r.owner == nullptr) {
                continue;
            }
            // The handlers take no selection parameter; eAsian reads its record through this
            // pointer, so it is set before each call and cleared before the records go away.
            _curSelection = &r;
            r.owner->asianKeystroke(code);
            xCheckAbort();
        }
        _curSelection = nullptr;
    }
    // While a batch runs, the words are left unmerged.
    if (!_editBatch) {
        eMergeAdjacentWords();
    }
    eNoteEdited();
    seam<EditHost>().showCaret();
}

void eExpr::asianKeystroke(uint16_t /*code*/) {
    QV_CHECK(false, "eExprAK");
}

void eChar::asianKeystroke(uint16_t /*code*/) {
    QV_CHECK(false, "eCharAK");
}

void eWord::asianKeystroke(uint16_t code) {
    eInsertAtCaret(eNewAsianChar(code), false);
}

void eString::asianKeystroke(uint16_t code) {
    eInsertAtCaret(eNewAsianChar(code), false);
}

void eAsian::asianKeystroke(uint16_t code) {
    if (_curSelection == nullptr) {
        return;
    }
    const eSelection record = *_curSelection;
    const TextStyle s = asianStyle();
    const uint8_t k = eInsertionColour();
    // Both styles are applied over the plain one, so they are compared by the look they end up
    // with and not by what each one spells out.
    TextStyle mine = _storedStyles[STYLE_PLAIN];
    tsApplyStyle(mine, textStyle());
    TextStyle incoming = _storedStyles[STYLE_PLAIN];
    tsApplyStyle(incoming, s);
    const bool same = tsSameStyle(incoming, mine) && k == colour;
    // The end is inclusive, hence the + 1, and rounding keeps both edges between characters. A
    // caret at 4 gives 4 to 4 and replaces nothing; a selection of 2 to 3 gives 2 to 4, one whole
    // character.
    const int32_t from = evenDown(std::clamp(std::min(record.start, record.end), 0, length()));
    const int32_t to = evenDown(std::clamp(std::max(record.start, record.end) + 1, from, length()));
    const std::string unit = eAsianUnit(code);
    if (same && length() <= ASIAN_JOIN_MAX) {
        eWord* result = replaceChars(from, to, unit);
        eAddSelection(result, from + UNIT, from + UNIT, 0, 0);
        eRedrawInPlace(*result);
        return;
    }
    eString* owner = stringHolding(*this);
    if (owner == nullptr) {
        QV_CHECK(false, "eAsian::asianKeystroke");
        return;
    }
    std::string tail;
    // Cuts the selected bytes out and takes what follows them into `tail`, so this word keeps only
    // its head.
    cutAt({this, from, to, 0, 0}, tail);
    // The slot, style and colour are read before putAfter, which takes this word out of its slot
    // when nothing of it is left.
    const int32_t slot = index;
    const bool emptied = length() == 0;
    const TextStyle own = textStyle();
    const uint8_t ownColour = colour;
    eString* result = nullptr;
    if (!tail.empty() && same) {
        // The look is the same but the word is too long to join, so the character heads a new word
        // made with the tail. A word of 252 bytes split at 100 leaves 100 here and puts 154 in the
        // new one.
        Owned<eWord> next = oMake<eAsian>(unit + tail, 0, own, k);
        eWord* placed = next.get();
        result = putAfter(owner, slot, emptied, std::move(next));
        eAddSelection(placed, UNIT, UNIT, 0, 0);
    } else if (!tail.empty()) {
        // A different look needs an item of its own, between the head and a tail that keeps the
        // old style and colour.
        Owned<eAsian> typed = eNewAsianChar(code);
        const eAsian* placed = typed.get();
        result = putAfter(owner, slot, emptied, std::move(typed),
                          oMake<eAsian>(tail, 0, own, ownColour));
        caretAfter(*placed);
    } else {
        Owned<eAsian> typed = oMake<eAsian>(unit, 0, s, k);
        const eAsian* placed = typed.get();
        result = putAfter(owner, slot, emptied, std::move(typed));
        caretAfter(*placed);
    }
    eRedrawInPlace(*result);
}

void eAsian::keystroke() {
    eInsertAtCaret(eNewTypedItem(), false);
}

void eAsian::backspace(int32_t direction) {
    if (_curSelection == nullptr) {
        return;
    }
    eSelection& record = *_curSelection;
    if (record.start == record.end) {
        if (direction >= 0) {
            // Nothing is removed forward: the caret stays.
            eAddSelectionRecord(&record);
            return;
        }
        if (record.start <= 0) {
            if (eString* owner = stringHolding(*this)) {
                // At the word's start there is no character to take, so the holding string handles
                // the key from this word's slot.
                record = {owner, index, index, 0, 0};
                owner->backspace(direction);
            }
            return;
        }
        // Spans the one whole character before the caret: a start of 4 gives 2 to 4.
        record.end = evenDown(std::min(record.start, length()) + 1);
        record.start = std::max(0, record.end - UNIT);
        eWord::backspace(0);
        return;
    }
    const int32_t low = std::min(record.start, record.end);
    const int32_t high = std::max(record.start, record.end);
    // Widens the selection to whole characters and makes its end exclusive: 2 to 3 becomes 2 to 4.
    record.start = evenDown(std::clamp(low, 0, length()));
    record.end = evenDown(std::clamp(high + 1, record.start, length()));
    eWord::backspace(direction);
}

OwnedItem eAsian::extract(const eSelection& selection) const {
    const int32_t from = std::clamp(selection.start, 0, length());
    const int32_t to = std::clamp(selection.end, from, length());
    if (from == to) {
        return nullptr;
    }
    // The length is rounded down to whole characters: 0 to 5 copies 4 bytes.
    return sameKind(
        text().substr(static_cast<size_t>(from), static_cast<size_t>(evenDown(to - from))), 0);
}

} // namespace qv
