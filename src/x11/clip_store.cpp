/*
 * Keeps the copied data in a vector sorted by target and answers conversion requests from it.
 * putBytes and putPicture both store through insert, where the first entry for a target wins, so
 * new content needs a clear beforehand. convert runs each requested pair through convertOne and
 * collects the property writes without changing the store.
 */
#include "x11/clip_store.h"

#include <algorithm>
#include <utility>

#include "x11/pixmap.h"

namespace qv {

void ClipStore::insert(ClipEntry entry) {
    // Finds the first entry whose target is not below the new one. Inserting there keeps the
    // order, and a duplicate can only be at this position.
    const auto at = std::lower_bound(
        entries.begin(), entries.end(), entry.target,
        [](const ClipEntry& stored, uint32_t target) { return stored.target < target; });
    if (at != entries.end() && at->target == entry.target) {
        return;
    }
    entries.insert(at, std::move(entry));
}

void ClipStore::putBytes(const ClipAtoms& atoms, std::string bytes, int32_t kind) {
    const auto length = static_cast<int32_t>(bytes.size());
    auto shared = std::make_shared<const std::string>(std::move(bytes));
    if (kind == CLIP_KIND_EXPR_CODE) {
        insert({atoms.qvExpression, shared, nullptr, 0, length, CLIP_FORMAT_8, 0});
        return;
    }
    if (kind == CLIP_KIND_ROWS) {
        insert({atoms.qvRows, shared, nullptr, 0, length, CLIP_FORMAT_8, 0});
        return;
    }
    if (atoms.utf8String != 0) {
        auto utf8 = std::make_shared<const std::string>(xUtf8FromLatin1(*shared));
        // The length is taken before the pointer is moved into the entry. It can exceed the
        // Latin-1 length, since each byte from 0x80 up takes two bytes in UTF-8.
        const auto utf8Length = static_cast<int32_t>(utf8->size());
        insert({atoms.utf8String, std::move(utf8), nullptr, 0, utf8Length, CLIP_FORMAT_8, 0});
    }
    insert({ClipAtoms::STRING, shared, nullptr, 0, length, CLIP_FORMAT_8, 0});
    // Share index 1 marks this as a second view of the bytes held by the STRING entry.
    insert({atoms.text, shared, nullptr, 0, length, CLIP_FORMAT_8, 1});
}

std::string xUtf8FromLatin1(std::string_view text) {
    constexpr uint8_t FIRST_TWO_BYTE = 0x80;
    std::string utf8;
    utf8.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte < FIRST_TWO_BYTE) {
            utf8 += c;
        } else {
            // The top two bits go into the lead byte and the low six into the next: 0xE9 becomes
            // C3 A9.
            utf8 += static_cast<char>(0xC0U | (byte >> 6U));
            utf8 += static_cast<char>(0x80U | (byte & 0x3FU));
        }
    }
    return utf8;
}

void ClipStore::putPicture(std::shared_ptr<oPixMap> picture, uint32_t pixmapId) {
    if (pixmapId == 0) {
        return;
    }
    insert({ClipAtoms::PIXMAP, nullptr, std::move(picture), pixmapId, 1, CLIP_FORMAT_32, 0});
}

void ClipStore::clear() {
    entries.clear();
}

const ClipEntry* ClipStore::find(uint32_t target) const {
    const auto at = std::find_if(entries.begin(), entries.end(),
                                 [target](const ClipEntry& e) { return e.target == target; });
    return at == entries.end() ? nullptr : &*at;
}

std::vector<uint32_t> ClipStore::targets() const {
    std::vector<uint32_t> list;
    list.reserve(entries.size());
    for (const ClipEntry& entry : entries) {
        list.push_back(entry.target);
    }
    return list;
}

std::optional<ClipPropertyWrite> ClipStore::convertOne(const ClipAtoms& atoms,
                                                       const ClipPair& pair) const {
    ClipPropertyWrite write{pair.property, pair.target, CLIP_FORMAT_32, {}, {}};
    // The target list is built on request and is not a stored entry, so it must be handled before
    // the lookup.
    if (pair.target == atoms.targets) {
        write.items = targets();
        return write;
    }
    const ClipEntry* entry = find(pair.target);
    if (entry == nullptr) {
        return std::nullopt;
    }
    if (entry->target == ClipAtoms::PIXMAP) {
        write.items = {entry->pixmapId};
        return write;
    }
    write.format = CLIP_FORMAT_8;
    if (entry->bytes != nullptr) {
        write.bytes = *entry->bytes;
    }
    return write;
}

ClipConversion ClipStore::convert(const ClipAtoms& atoms, uint32_t target, uint32_t property,
                                  const std::vector<ClipPair>& pairs) const {
    ClipConversion result;
    if (property == 0) {
        return result;
    }
    const bool multiple = target == atoms.multiple;
    // A MULTIPLE request works on a copy of the pairs, so failed ones can be marked without
    // touching the caller's list.
    std::vector<ClipPair> work = multiple ? pairs : std::vector<ClipPair>{{target, property}};
    result.converted = true;
    for (ClipPair& pair : work) {
        std::optional<ClipPropertyWrite> write = convertOne(atoms, pair);
        if (!write) {
            // A failed pair makes the whole result unconverted, but the remaining pairs are still
            // tried and their writes kept.
            pair.property = 0;
            result.converted = false;
            continue;
        }
        // A pair naming no property still counts as converted, but there is nowhere to write its
        // data.
        if (pair.property != 0) {
            result.writes.push_back(std::move(*write));
        }
    }
    // The list is built after the loop because it must carry the zeroed properties. With only text
    // stored, pairs (31, 200) and (20, 201) come back as 31, 200, 20, 0. It replaces the property
    // the pairs were read from.
    if (multiple) {
        ClipPropertyWrite list{property, atoms.multiple, CLIP_FORMAT_32, {}, {}};
        for (const ClipPair& pair : work) {
            list.items.push_back(pair.target);
            list.items.push_back(pair.property);
        }
        result.writes.push_back(std::move(list));
    }
    return result;
}

} // namespace qv
