/*
 * Finds how far from an item's left edge a character first stands, searching slots in order and
 * depth first. Words and pseudo characters answer directly; containers add the child's own offset
 * on the way back up.
 */
#include "editor/where_char.h"

#include "base/assert_log.h"
#include "editor/expr.h"
#include "editor/text_items.h"

namespace qv {

int32_t eWhereChar(const eExpr& item, char c) {
    if (item.isWord()) {
        const auto& word = static_cast<const eWord&>(item);
        if (word.isAsian()) {
            return WHERE_CHAR_ABSENT;
        }
        const size_t at = word.text().find(c);
        if (at == std::string_view::npos) {
            return WHERE_CHAR_ABSENT;
        }
        // Made relative to the word, because the caller adds the word's boxLeft again.
        return word.charX(static_cast<int32_t>(at)) - word.boxLeft;
    }
    if (const auto* pseudo = dynamic_cast<const ePseudo*>(&item)) {
        const bool space = pseudo->code == PSEUDO_SPACE || pseudo->code == PSEUDO_THIN_SPACE;
        const bool named = pseudo->code == PSEUDO_HBAR || pseudo->code == PSEUDO_SCRIPT_L;
        return (space && c == ' ') || (named && c == pseudo->code) ? 0 : WHERE_CHAR_ABSENT;
    }
    if (item.isPicture()) {
        return WHERE_CHAR_ABSENT;
    }
    if (dynamic_cast<const eChar*>(&item) != nullptr) {
        QV_CHECK(false, "eChar::whereChar");
        return 0;
    }
    // Strings, templates and matrices: the first item holding the character.
    for (int32_t i = 0; i < item.slotCount(); ++i) {
        const eExpr* child = item.getSlot(i);
        if (child == nullptr) {
            continue;
        }
        const int32_t at = eWhereChar(*child, c);
        if (at != WHERE_CHAR_ABSENT) {
            // A child at 12 with the character at 5 gives 17. The absent value is tested first,
            // since adding to it would make it look like a real offset.
            return child->boxLeft + at;
        }
    }
    return WHERE_CHAR_ABSENT;
}

} // namespace qv
