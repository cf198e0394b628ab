#pragma once

// The program's copy of what it put on the clipboard, keyed by X target atom, and the
// conversion of other clients' requests into property writes. Pure data: the X half of the
// clipboard carries the writes out.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "x11/forward.h"

namespace qv {

// Atom values the clipboard needs: the interned ones of the display, the predefined ones
// fixed by the protocol.
struct ClipAtoms {
    static constexpr uint32_t BITMAP = 5;
    static constexpr uint32_t DRAWABLE = 17;
    static constexpr uint32_t PIXMAP = 20;
    static constexpr uint32_t STRING = 31;
    uint32_t clipboard = 0;
    uint32_t targets = 0;
    uint32_t multiple = 0;
    uint32_t qvExpression = 0;
    uint32_t qvClipboard = 0;
    uint32_t text = 0;
    uint32_t compoundText = 0;
    uint32_t utf8String = 0;
    uint32_t qvRows = 0;
    uint32_t incr = 0;
};

// Kinds of xClipboardPutData: expression code under QV_EXPRESSION, notebook rows (as their
// file records) under QV_ROWS; anything else is text.
constexpr int32_t CLIP_KIND_TEXT = 1;
constexpr int32_t CLIP_KIND_EXPR_CODE = 2;
constexpr int32_t CLIP_KIND_ROWS = 3;
constexpr int32_t CLIP_FORMAT_8 = 8;
constexpr int32_t CLIP_FORMAT_32 = 32;

struct ClipEntry {
    uint32_t target = 0;
    // Text targets share one copy of the bytes.
    std::shared_ptr<const std::string> bytes;
    std::shared_ptr<oPixMap> picture;
    // The server pixmap that PIXMAP requests are answered with.
    uint32_t pixmapId = 0;
    int32_t length = 0;
    int32_t format = CLIP_FORMAT_8;
    // 0 for the entry that owns the data, 1, 2 for further targets showing the same bytes.
    int32_t shareIndex = 0;
};

// One (target, property) pair of a conversion request; property 0 is None.
struct ClipPair {
    uint32_t target = 0;
    uint32_t property = 0;
};

// One property to write on the requestor's window. Format-32 data are in `items`, format-8
// data in `bytes`.
struct ClipPropertyWrite {
    uint32_t property = 0;
    uint32_t type = 0;
    int32_t format = CLIP_FORMAT_8;
    std::vector<uint32_t> items;
    std::string bytes;
};

struct ClipConversion {
    std::vector<ClipPropertyWrite> writes;
    // Every pair converted.
    bool converted = false;
};

// The program's one-byte text in UTF-8, as other programs read UTF8_STRING.
[[nodiscard]] std::string xUtf8FromLatin1(std::string_view text);

class ClipStore {
public:
    // Kind 2 stores under QV_EXPRESSION, kind 3 under QV_ROWS, any other under STRING and
    // TEXT (one copy) and, in UTF-8, under UTF8_STRING. A target already stored keeps its
    // first data.
    void putBytes(const ClipAtoms& atoms, std::string bytes, int32_t kind);
    // The picture, answered as server pixmap `pixmapId`, is kept under PIXMAP unless a picture
    // is stored already; pixmap 0 stores nothing.
    void putPicture(std::shared_ptr<oPixMap> picture, uint32_t pixmapId);
    void clear();

    [[nodiscard]] bool empty() const { return entries.empty(); }
    [[nodiscard]] const ClipEntry* find(uint32_t target) const;
    // The stored targets in ascending atom value.
    [[nodiscard]] std::vector<uint32_t> targets() const;

    // Converts a request for `target` into `property`. For MULTIPLE, `pairs` are the pairs
    // read from the requestor's property; their list is written back with failed pairs set
    // to None.
    [[nodiscard]] ClipConversion convert(const ClipAtoms& atoms, uint32_t target, uint32_t property,
                                         const std::vector<ClipPair>& pairs) const;

private:
    void insert(ClipEntry entry);
    [[nodiscard]] std::optional<ClipPropertyWrite> convertOne(const ClipAtoms& atoms,
                                                              const ClipPair& pair) const;

    // Ordered by target, at most one entry per target.
    std::vector<ClipEntry> entries;
};

} // namespace qv
