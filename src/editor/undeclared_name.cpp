// Whether a word names an undeclared variable: the notebook holding the comment decides,
// from the declarations visible where the comment stands.

#include "editor/edit_lookups.h"
#include "editor/text_items.h"

namespace qv {

bool eWord::isUndeclaredName() const {
    return seam<EditLookups>().isUndeclaredName(text());
}

} // namespace qv
