#pragma once

// Plain text or markup of editor items, produced through the text catalog's templates.

#include <string>

#include "editor/expr_code.h"
#include "editor/forward.h"

namespace qv {

struct TextCatalog;

// The text of `string` by the catalog's document template. Throws 66163 when a template
// pops more styles than it pushed.
[[nodiscard]] std::string etGenerate(const eString& string, const ExprBackground& background,
                                     const TextCatalog& catalog);

} // namespace qv
