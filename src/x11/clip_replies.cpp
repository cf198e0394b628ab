/*
 * Turns raw property bytes from other clients into atom lists, pairs, flags and text. Both parsers
 * go through items32, which checks the claimed count before any copy. A parsed target list then
 * feeds either the flags or the choice of text targets to request, and UTF-8 replies end in
 * xLatin1FromUtf8.
 */
#include "x11/clip_replies.h"

#include <algorithm>
#include <cstring>

namespace qv {

namespace {

constexpr int32_t ITEM_32 = 4;

// The 32-bit items in host order (the property reader hands them over that way).
std::optional<std::vector<uint32_t>> items32(int32_t itemSize, int32_t itemCount,
                                             std::span<const uint8_t> data) {
    // Dividing the byte count avoids an overflow that multiplying itemCount could cause. Ten bytes
    // hold two whole items, so a claimed count of 3 is refused.
    if (itemSize != ITEM_32 || itemCount < 0 ||
        static_cast<size_t>(itemCount) > data.size() / ITEM_32) {
        return std::nullopt;
    }
    std::vector<uint32_t> items(static_cast<size_t>(itemCount));
    // An empty vector may give a null pointer, which memcpy must not receive even for zero bytes.
    if (!items.empty()) {
        std::memcpy(items.data(), data.data(), items.size() * ITEM_32);
    }
    return items;
}

} // namespace

std::optional<std::vector<uint32_t>> xParseTargetsReply(int32_t itemSize, int32_t itemCount,
                                                        std::span<const uint8_t> data) {
    return items32(itemSize, itemCount, data);
}

std::optional<std::vector<ClipPair>> xParseMultiplePairs(int32_t itemSize, int32_t itemCount,
                                                         std::span<const uint8_t> data) {
    std::optional<std::vector<uint32_t>> items = items32(itemSize, itemCount, data);
    if (!items) {
        return std::nullopt;
    }
    std::vector<ClipPair> pairs;
    pairs.reserve(items->size() / 2);
    // Testing i + 1 keeps the second read in range: five items give two pairs.
    for (size_t i = 0; i + 1 < items->size(); i += 2) {
        pairs.push_back({(*items)[i], (*items)[i + 1]});
    }
    return pairs;
}

int32_t xClipFlagsForTargets(const ClipAtoms& atoms, std::span<const uint32_t> targets) {
    int32_t flags = 0;
    for (const uint32_t target : targets) {
        // Atoms in ClipAtoms that were not filled in are 0, so a zero target would otherwise match
        // one of them.
        if (target == 0) {
            continue;
        }
        if (target == atoms.qvExpression) {
            flags |= CLIP_HAS_EXPR_CODE;
        } else if (target == atoms.qvRows) {
            flags |= CLIP_HAS_ROWS;
        } else if (target == atoms.compoundText || target == atoms.text) {
            flags |= CLIP_HAS_RICH_TEXT;
        } else if (target == ClipAtoms::STRING || target == atoms.utf8String) {
            flags |= CLIP_HAS_TEXT;
        } else if (target == ClipAtoms::BITMAP || target == ClipAtoms::DRAWABLE ||
                   target == ClipAtoms::PIXMAP) {
            flags |= CLIP_HAS_PICTURE;
        }
    }
    return flags;
}

std::vector<uint32_t> xTextTargetsToAsk(const ClipAtoms& atoms,
                                        const std::optional<std::vector<uint32_t>>& offered) {
    if (!offered) {
        return {ClipAtoms::STRING, atoms.utf8String};
    }
    std::vector<uint32_t> asked;
    // The order of this list sets the preference, whatever order the owner used. The zero test
    // skips an atom that is not set; the result is empty when no text target is offered.
    for (const uint32_t target : {atoms.utf8String, ClipAtoms::STRING, atoms.text}) {
        if (target != 0 && std::find(offered->begin(), offered->end(), target) != offered->end()) {
            asked.push_back(target);
        }
    }
    return asked;
}

std::string xLatin1FromUtf8(std::string_view utf8) {
    constexpr uint32_t LAST_ONE_BYTE = 0xFF;
    std::string text;
    text.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<uint8_t>(utf8[i]);
        if (lead < 0x80U) {
            // Only a CR directly before LF is dropped, and the LF is added on the next turn. A
            // lone CR is kept.
            if (!(lead == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n')) {
                text += static_cast<char>(lead);
            }
            ++i;
            continue;
        }
        size_t length = 0;
        uint32_t code = 0;
        if ((lead & 0xE0U) == 0xC0U) {
            length = 2;
            code = lead & 0x1FU;
        } else if ((lead & 0xF0U) == 0xE0U) {
            length = 3;
            code = lead & 0x0FU;
        } else if ((lead & 0xF8U) == 0xF0U) {
            length = 4;
            code = lead & 0x07U;
        }
        // A length of 0 marks a byte that cannot start a sequence, such as 0x80. A sequence
        // running past the end also fails here, before its missing bytes are read.
        bool whole = length != 0 && i + length <= utf8.size();
        for (size_t k = 1; whole && k < length; ++k) {
            const auto next = static_cast<uint8_t>(utf8[i + k]);
            whole = (next & 0xC0U) == 0x80U;
            code = (code << 6U) | (next & 0x3FU);
        }
        // Only the lead byte is consumed, so the bytes after it are read afresh: C3 41 gives "?A".
        if (!whole) {
            text += '?';
            ++i;
            continue;
        }
        // C3 A9 decodes to 0xE9 and is kept as one byte, while E2 82 AC decodes to 0x20AC and
        // gives a single "?". The lower bound turns overlong forms of ASCII, such as C1 81, into
        // "?" too.
        text += code <= LAST_ONE_BYTE && code >= 0x80U ? static_cast<char>(code) : '?';
        i += length;
    }
    return text;
}

} // namespace qv
