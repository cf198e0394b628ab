#include "editor/where_char.h"

#include "editor/expr.h"
#include "editor/text_items.h"

namespace qv {

int32_t eWhereChar(const eExpr& item, char c) {
    if (item.isWord()) {
        const auto& word = static_cast<const eWord&>(item);
        const size_t at = word.text().find(c);
        if (at == std::string_view::npos) {
            return WHERE_CHAR_ABSENT;
        }
        return word.charX(static_cast<int32_t>(at)) - word.boxLeft;
    }
    if (!item.isString()) {
        return WHERE_CHAR_ABSENT;
    }
    for (int32_t i = 0; i < item.slotCount(); ++i) {
        const eExpr* child = item.getSlot(i);
        if (child == nullptr) {
            continue;
        }
        const int32_t at = eWhereChar(*child, c);
        if (at != WHERE_CHAR_ABSENT) {
            return child->boxLeft + at;
        }
    }
    return WHERE_CHAR_ABSENT;
}

} // namespace qv
