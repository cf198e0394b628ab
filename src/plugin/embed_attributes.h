#pragma once

// The attributes of an embed tag turned into the display options of its instance.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "plugin/pipe_protocol.h"

namespace qv {

struct xnEmbedOptions {
    // The tag's expression code, when it has one.
    std::optional<std::string> exprcode;
    // Background of an expression view.
    uint8_t red = 194;
    uint8_t green = 194;
    uint8_t blue = 194;
    // The file name part of "src", at most 255 characters.
    std::string src;
    uint8_t showHeaderBar = 1;
    uint8_t showScrollbars = 1;
};

constexpr size_t XN_SRC_MAX = 255;

// Web addresses of old pages whose tag still names the maker's plug-in page.
constexpr const char* OLD_PLUGINS_PAGE_ADDRESSES[] = {"http://www.quorvane.org/plugin/",
                                                      "http://quorvane.org/plugin/"};

// Makes fresh options (stored in `options` before any attribute is looked at, so they survive
// an error) and applies the attributes in order. A malformed "bgcolor" throws 66379 with
// "name=value" as the error parameter.
void ParseEmbedAttributes(std::span<const xnAttribute> attributes,
                          std::unique_ptr<xnEmbedOptions>& options, int& hasExprcode);

// "#" and exactly six hexadecimal digits; nothing for any other text.
[[nodiscard]] std::optional<uint32_t> xnParseColour(const std::string& value);

} // namespace qv
