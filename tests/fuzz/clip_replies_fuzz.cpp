// Fuzz target for the readers of other clients' clipboard properties: TARGETS replies and
// MULTIPLE pair lists, pasted UTF-8 text, and the conversion of a MULTIPLE request from the pairs
// read. The first byte gives the item size, the next four the claimed item count (little-endian),
// the rest the property data. A reader must never read past the data and must answer whole items
// only.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "x11/clip_replies.h"
#include "x11/clip_store.h"

namespace {

constexpr size_t HEADER = 5;
constexpr int32_t SIZES[] = {1, 2, 4, 4};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < HEADER) {
        return 0;
    }
    const int32_t itemSize = SIZES[data[0] & 3U];
    const auto count = static_cast<int32_t>(
        static_cast<uint32_t>(data[1]) | (static_cast<uint32_t>(data[2]) << 8U) |
        (static_cast<uint32_t>(data[3]) << 16U) | (static_cast<uint32_t>(data[4]) << 24U));
    const std::span<const uint8_t> bytes(data + HEADER, size - HEADER);
    qv::ClipAtoms atoms;
    atoms.clipboard = 300;
    atoms.targets = 301;
    atoms.multiple = 302;
    atoms.qvExpression = 303;
    atoms.text = 304;
    const auto targets = qv::xParseTargetsReply(itemSize, count, bytes);
    if (targets) {
        if (targets->size() * 4 > bytes.size()) {
            std::abort();
        }
        (void)qv::xClipFlagsForTargets(atoms, *targets);
    }
    // Pasted UTF-8 becomes at most one byte per byte read.
    const std::string_view utf8(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (qv::xLatin1FromUtf8(utf8).size() > utf8.size()) {
        std::abort();
    }
    const auto pairs = qv::xParseMultiplePairs(itemSize, count, bytes);
    if (pairs) {
        if (pairs->size() * 8 > bytes.size()) {
            std::abort();
        }
        qv::ClipStore store;
        store.putBytes(atoms, "text", qv::CLIP_KIND_TEXT);
        const qv::ClipConversion c = store.convert(atoms, atoms.multiple, 400, *pairs);
        if (c.writes.empty() || c.writes.back().items.size() != 2 * pairs->size()) {
            std::abort();
        }
    }
    return 0;
}
