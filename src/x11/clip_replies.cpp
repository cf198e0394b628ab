#include "x11/clip_replies.h"

#include <cstring>

namespace qv {

namespace {

constexpr int32_t ITEM_32 = 4;

// The 32-bit items in host order (the property reader hands them over that way).
std::optional<std::vector<uint32_t>> items32(int32_t itemSize, int32_t itemCount,
                                             std::span<const uint8_t> data) {
    if (itemSize != ITEM_32 || itemCount < 0 ||
        static_cast<size_t>(itemCount) > data.size() / ITEM_32) {
        return std::nullopt;
    }
    std::vector<uint32_t> items(static_cast<size_t>(itemCount));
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
    for (size_t i = 0; i + 1 < items->size(); i += 2) {
        pairs.push_back({(*items)[i], (*items)[i + 1]});
    }
    return pairs;
}

int32_t xClipFlagsForTargets(const ClipAtoms& atoms, std::span<const uint32_t> targets) {
    int32_t flags = 0;
    for (const uint32_t target : targets) {
        if (target == 0) {
            continue;
        }
        if (target == atoms.qvExpression) {
            flags |= CLIP_HAS_EXPR_CODE;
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

} // namespace qv
