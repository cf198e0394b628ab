/*
 * A limit exists as a math object only until its display items are made, while a palette key is
 * looked up through CopyNameFromKeyNum.
 */
#include "display/comment_templates.h"

#include "display/math_to_items.h"
#include "editor/expr.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/symbol_chars.h"
#include "math/types.h"

namespace qv {

namespace {

constexpr int32_t LIMIT = 0x480E;
constexpr int32_t LIMIT_FROM_ABOVE = 0x4811;
constexpr int32_t LIMIT_FROM_BELOW = 0x4812;

} // namespace

OwnedItem LimitTemplateItems(int32_t code) {
    if (code != LIMIT && code != LIMIT_FROM_ABOVE && code != LIMIT_FROM_BELOW) {
        return nullptr;
    }
    MathObj point = NewPlaceholderObj();
    char direction = 0;
    if (code != LIMIT) {
        direction = code == LIMIT_FROM_ABOVE ? '+' : '-';
        // For 0x4811 the point becomes a placeholder raised to "+", and NewLimitObj gets '+' as
        // well; for 0x480E the direction stays 0.
        point = NewPowerObj(point, NewNameObj(std::string(1, direction)));
    }
    const OwnedObj limit(NewLimitObj(NewPlaceholderObj(), point, NewPlaceholderObj(), direction));
    return ObjToDisplayString(limit.get());
}

VariableKey VariableKeyName(int32_t code) {
    VariableKey key;
    key.name = CopyNameFromKeyNum(code, key.isFunction);
    return key;
}

} // namespace qv
