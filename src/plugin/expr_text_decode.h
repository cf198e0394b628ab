#pragma once

// The "exprcode" attribute of an embed tag: expression code inside HTML text. The code
// starts at a marker; the page may have escaped characters as entities and broken lines.

#include <optional>
#include <string>
#include <string_view>

namespace qv {

constexpr std::string_view EXPR_CODE_MARKER = "]|Expr|[";

// The text from the marker to the end with "&amp;", "&quot;", "&lt;" and "&gt;" decoded one
// level, CR and LF dropped, and any other '&' kept. An entity whose letters stop matching
// still gives its character; the scan goes on at the first letter that did not match.
// Nothing when the marker is missing.
[[nodiscard]] std::optional<std::string> xnDecodeExprText(std::string_view text);

} // namespace qv
