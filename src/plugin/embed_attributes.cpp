/*
 * Turns the attributes of an embed tag into an xnEmbedOptions, matching names without regard to
 * ASCII case and skipping unknown ones. ParseEmbedAttributes walks them in order, so a later
 * duplicate overrides an earlier one, and hands colours and the plug-in page address to helpers. A
 * bad colour ends the parse with an error; an old page address merely opens a help notice, at most
 * once while the program runs.
 */
#include "plugin/embed_attributes.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "base/string_resources.h"
#include "x11/help.h"

namespace qv {
namespace {

// Names of 64 characters or more match no attribute.
constexpr size_t NAME_BUFFER = 64;
constexpr size_t PARAM_NAME_MAX = 20;
constexpr size_t PARAM_VALUE_MAX = 78;

bool oldPageNoticeShown = false;

std::string lowerName(const std::string& name) {
    // The empty name returned here equals none of the names compared later, so the attribute is
    // skipped.
    if (name.size() >= NAME_BUFFER) {
        return {};
    }
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lower;
}

void noteOldPluginsPage(const std::string& value) {
    if (oldPageNoticeShown) {
        return;
    }
    for (const char* address : OLD_PLUGINS_PAGE_ADDRESSES) {
        if (std::string_view(value).starts_with(address)) {
            oldPageNoticeShown = true;
            (void)xHelpDialogOpen(xGetResString(OldHTMLEmbedTagError), "embedtag");
            return;
        }
    }
}

void applyColour(const std::string& lower, const std::string& value, xnEmbedOptions& options) {
    const std::optional<uint32_t> colour = xnParseColour(value);
    if (!colour) {
        // The error text quotes the attribute with both parts cut to a bounded length, for example
        // bgcolor=red.
        const std::string param =
            lower.substr(0, PARAM_NAME_MAX) + "=" + value.substr(0, PARAM_VALUE_MAX);
        xSetErrorParam(param.c_str());
        xThrowError(BadBGColorAttributeError);
    }
    // The colour is packed as 0xRRGGBB: #1A2B3C gives red 0x1A, green 0x2B and blue 0x3C.
    options.red = static_cast<uint8_t>((*colour >> 16U) & 0xFFU);
    options.green = static_cast<uint8_t>((*colour >> 8U) & 0xFFU);
    options.blue = static_cast<uint8_t>(*colour & 0xFFU);
}

} // namespace

std::optional<uint32_t> xnParseColour(const std::string& value) {
    constexpr size_t LENGTH = 7;
    // Exactly six digits must follow the #, so short forms such as #FFF and colour names give no
    // value.
    if (value.size() != LENGTH || value[0] != '#') {
        return std::nullopt;
    }
    uint32_t colour = 0;
    for (size_t i = 1; i < LENGTH; ++i) {
        // The character classification functions need a non-negative value, which a plain char
        // above 127 may not be.
        const auto c = static_cast<unsigned char>(value[i]);
        if (std::isxdigit(c) == 0) {
            return std::nullopt;
        }
        const uint32_t digit = std::isdigit(c) != 0 ? c - '0' : (std::tolower(c) - 'a' + 10U);
        colour = (colour << 4U) | digit;
    }
    return colour;
}

void ParseEmbedAttributes(std::span<const xnAttribute> attributes,
                          std::unique_ptr<xnEmbedOptions>& options, int& hasExprcode) {
    // The options are replaced before parsing, so if a colour throws, the caller is left with the
    // settings read up to that point.
    options = std::make_unique<xnEmbedOptions>();
    hasExprcode = 0;
    for (const xnAttribute& attribute : attributes) {
        const std::string lower = lowerName(attribute.name);
        if (lower == "exprcode") {
            options->exprcode = attribute.value;
            hasExprcode = 1;
        } else if (lower == "src") {
            // An exprcode seen earlier makes src ignored; a src that comes first is kept beside
            // it.
            if (hasExprcode == 0) {
                const size_t slash = attribute.value.rfind('/');
                const std::string file = slash == std::string::npos
                                             ? attribute.value
                                             : attribute.value.substr(slash + 1);
                // Just the part after the last slash is stored: dir/a.nb gives a.nb, and a value
                // ending in a slash gives an empty name.
                options->src = file.substr(0, XN_SRC_MAX);
            }
        } else if (lower == "noheaderbar") {
            // The presence of the attribute is enough; its value is not looked at.
            options->showHeaderBar = 0;
        } else if (lower == "noscrollbars") {
            options->showScrollbars = 0;
        } else if (lower == "pluginspage") {
            noteOldPluginsPage(attribute.value);
        } else if (lower == "bgcolor") {
            applyColour(lower, attribute.value, *options);
        }
    }
}

} // namespace qv
