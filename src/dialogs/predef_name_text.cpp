/*
 * Finds the wording for a symbol code and puts it into dialog labels. FormatSymbolLabel uses the
 * item's current text as the format and overwrites it with the filled text, so the format must be
 * back in the item before another symbol is shown.
 */
#include "dialogs/predef_name_text.h"

#include <optional>

#include "dialogs/dialog_items.h"
#include "gen/rids.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/symbol_naming.h"
#include "math/symbols.h"
#include "x11/dialog.h"
#include "x11/popup_field.h"

namespace qv {

std::string SymbolLabelText(int32_t code) {
    const int32_t index = SpecialSymbolIndex(code);
    if (index < 0) {
        return PredefNameOf(code);
    }
    // A zero labelId means the symbol's own table entry names no menu item, so the menu is
    // searched by the symbol's code.
    int32_t entry = SpecialSymbols()[static_cast<size_t>(index)].labelId;
    if (entry == 0) {
        entry = xPopupItemForValue(rid_BehaviorMenu, code);
    }
    // The entries' labels exist once the menu is made.
    (void)xFetchPopupMenu(rid_BehaviorMenu);
    const char* label = entry != 0 ? xPopupItemText(entry) : nullptr;
    return label != nullptr && label[0] != '\0' ? std::string(label) : PredefNameOf(code);
}

std::string FormatSymbolText(std::string_view format, std::string_view label) {
    std::string text(format);
    const size_t at = text.find("%s");
    if (at != std::string::npos) {
        text.replace(at, 2, label);
    }
    // The cut comes after the substitution, so a long label can push out the end of the format.
    if (text.size() > SYMBOL_LABEL_MAX) {
        text.resize(SYMBOL_LABEL_MAX);
    }
    return text;
}

void FormatSymbolLabel(int32_t code, int32_t labelRid) {
    const std::string format = xGetItemText(labelRid);
    (void)xSetItemText(labelRid, FormatSymbolText(format, SymbolLabelText(code)).c_str());
}

void DrawPredefName(oGraphPort& port, std::string_view typed) {
    if (typed.empty()) {
        return;
    }
    const std::optional<std::string> name = DecodeTypedSymbolName(typed);
    const OwnedObj obj(NewNameObj(name ? std::string_view(*name) : typed));
    DrawItemObject(port, obj.get());
}

} // namespace qv
