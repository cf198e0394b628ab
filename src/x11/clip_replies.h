#pragma once

// Readers of what other clients put in properties for the clipboard: TARGETS lists and
// MULTIPLE pair lists. The data come from any client on the display, so every count is
// checked against the bytes actually there.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "x11/clip_store.h"

namespace qv {

// Flags of xClipboardGetTypes.
constexpr int32_t CLIP_HAS_TEXT = 0x1;
constexpr int32_t CLIP_HAS_EXPR_CODE = 0x2;
constexpr int32_t CLIP_HAS_ROWS = 0x4;
constexpr int32_t CLIP_HAS_PICTURE = 0x8;
constexpr int32_t CLIP_HAS_RICH_TEXT = 0x80;

// The atoms of a TARGETS reply; none unless the items are 4 bytes each and all present.
[[nodiscard]] std::optional<std::vector<uint32_t>>
xParseTargetsReply(int32_t itemSize, int32_t itemCount, std::span<const uint8_t> data);
// The (target, property) pairs of a MULTIPLE request: one pair per two 32-bit items, an odd
// last item ignored; none unless the items are 4 bytes each and all present.
[[nodiscard]] std::optional<std::vector<ClipPair>>
xParseMultiplePairs(int32_t itemSize, int32_t itemCount, std::span<const uint8_t> data);
// What the targets offer to a paste, as xClipboardGetTypes flags.
[[nodiscard]] int32_t xClipFlagsForTargets(const ClipAtoms& atoms,
                                           std::span<const uint32_t> targets);

// The text targets to ask another client for, best first, among those it offers: UTF8_STRING,
// STRING, TEXT. With no list (the owner did not answer TARGETS), STRING and UTF8_STRING.
[[nodiscard]] std::vector<uint32_t>
xTextTargetsToAsk(const ClipAtoms& atoms, const std::optional<std::vector<uint32_t>>& offered);
// Pasted UTF-8 as the program's one-byte text: characters up to U+00FF keep their code, a
// line break CR LF becomes LF, any other character (or a malformed byte) becomes "?".
[[nodiscard]] std::string xLatin1FromUtf8(std::string_view utf8);

} // namespace qv
