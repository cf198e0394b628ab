#pragma once

// The document parts of text generation that render the string: "c" its PostScript drawing
// and "e" the attributes of an HTML embedding.

#include <string>

#include "editor/expr_code.h"
#include "editor/forward.h"

namespace qv {

// The string laid out with PostScript font metrics at one unit per point and drawn as one
// PostScript document over its box, painted with the background first unless there is none.
[[nodiscard]] std::string etPostScriptPart(const eString& string, const ExprBackground& background);
// A line feed, the MadeWith attribute, then "width=W height=H align=center " and the
// bgcolor attribute; the width and height of the string laid out at one unit per point.
[[nodiscard]] std::string etEmbeddingPart(const eString& string, const ExprBackground& background);

} // namespace qv
