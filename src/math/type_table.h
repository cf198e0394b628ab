#pragma once

// Per-type operation tables and sets of type characters. A table holds one entry per type
// character from OBJ_FIRSTTYPE to OBJ_LASTTYPE: it starts with the operation's default
// entry everywhere, then `set` gives the types that differ their own. Looking up any other
// character (a byte below ' ', above '~', or negative as a plain char) gives the default
// entry, so a damaged type byte can never read past the table.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "math/type_chars.h"

namespace qv {

// Number of entries of a per-type table.
constexpr size_t OBJ_TYPE_COUNT = OBJ_LASTTYPE - OBJ_FIRSTTYPE + 1;

// True for the characters a per-type table has an entry of its own for.
constexpr bool IsTypeInRange(char type) noexcept {
    const auto c = static_cast<unsigned char>(type);
    return c >= static_cast<unsigned char>(OBJ_FIRSTTYPE) &&
           c <= static_cast<unsigned char>(OBJ_LASTTYPE);
}

// A set of type characters, written with their names: TypeSet{OBJ_SUM, OBJ_PRODUCT}.
// Characters outside the type range are never members.
class TypeSet {
public:
    constexpr TypeSet() = default;
    constexpr TypeSet(std::initializer_list<char> types) {
        for (const char type : types) {
            add(type);
        }
    }

    [[nodiscard]] constexpr bool contains(char type) const noexcept {
        if (!IsTypeInRange(type)) {
            return false;
        }
        const size_t i = Offset(type);
        return ((words_[i / WORD_BITS] >> (i % WORD_BITS)) & 1U) != 0;
    }
    // The set but the one type.
    [[nodiscard]] constexpr TypeSet without(char type) const noexcept {
        TypeSet rest = *this;
        if (IsTypeInRange(type)) {
            const size_t i = Offset(type);
            rest.words_[i / WORD_BITS] &= ~(uint64_t{1} << (i % WORD_BITS));
        }
        return rest;
    }
    [[nodiscard]] constexpr TypeSet operator|(const TypeSet& other) const noexcept {
        TypeSet both = *this;
        for (size_t w = 0; w < WORDS; ++w) {
            both.words_[w] |= other.words_[w];
        }
        return both;
    }

private:
    static constexpr size_t WORD_BITS = 64;
    static constexpr size_t WORDS = (OBJ_TYPE_COUNT + WORD_BITS - 1) / WORD_BITS;

    static constexpr size_t Offset(char type) noexcept {
        return static_cast<size_t>(static_cast<unsigned char>(type)) -
               static_cast<size_t>(static_cast<unsigned char>(OBJ_FIRSTTYPE));
    }
    constexpr void add(char type) noexcept {
        if (IsTypeInRange(type)) {
            const size_t i = Offset(type);
            words_[i / WORD_BITS] |= uint64_t{1} << (i % WORD_BITS);
        }
    }

    std::array<uint64_t, WORDS> words_{};
};

// The structured expression types: every expression node except names and numbers, the term
// lists (sums, products, lists), negation and matrices, which each have handling of their own.
// The tables that treat them alike (clicks, keys, highlight, comparison, collection) set them
// all at once from this set.
inline constexpr TypeSet STRUCTURED_EXPR_TYPES{
    OBJ_FACTORIAL,  OBJ_NTH_ROOT,  OBJ_SQRT,          OBJ_PAREN,     OBJ_EVAL_BAR,  OBJ_QUOTIENT,
    OBJ_RANGE,      OBJ_APPLY,     OBJ_LESS,          OBJ_EQUAL,     OBJ_GREATER,   OBJ_PLACEHOLDER,
    OBJ_LESS_EQUAL, OBJ_NOT_EQUAL, OBJ_GREATER_EQUAL, OBJ_POWER,     OBJ_SUBSCRIPT, OBJ_PATTERN,
    OBJ_CONJUGATE,  OBJ_CROSS,     OBJ_DOT,           OBJ_RESERVED,  OBJ_INTEGRAL,  OBJ_LIMIT,
    OBJ_DERIV_OP,   OBJ_SUMMATION, OBJ_INDEX_PRODUCT, OBJ_PIECEWISE, OBJ_ABS};

// Every notebook row type, from the rows' part of the one list of types.
#define QV_ROW_TYPE_CHARACTER(name, character, classBits, flags, precedence) name,
inline constexpr TypeSet ROW_TYPES{QV_ROW_TYPES(QV_ROW_TYPE_CHARACTER)};
#undef QV_ROW_TYPE_CHARACTER

// The sub-families of rows, each row type in one at most.
enum class RowFamily : uint8_t {
    // A plot element of a graph: drawn, sized and clicked as a worded row outside a graph,
    // compared with its settings, and owning a data buffer in slot 0.
    GRAPH_ITEM,
    // Any other row shown as a line of words (a rule, a declaration).
    WORDED,
    // A graph, which holds plot elements as a theory holds rows.
    GRAPH,
};

struct RowFamilyEntry {
    char type = 0;
    RowFamily family = RowFamily::WORDED;
};

// The one list of the sub-families, from which every table of them is derived.
inline constexpr std::array ROW_FAMILIES{
    RowFamilyEntry{OBJ_SURFACE, RowFamily::GRAPH_ITEM},
    RowFamilyEntry{OBJ_VECTOR_FIELD, RowFamily::GRAPH_ITEM},
    RowFamilyEntry{OBJ_CURVE, RowFamily::GRAPH_ITEM},
    RowFamilyEntry{OBJ_CONTOUR, RowFamily::GRAPH_ITEM},
    RowFamilyEntry{OBJ_GRID_LINES, RowFamily::GRAPH_ITEM},
    RowFamilyEntry{OBJ_POINT_SET, RowFamily::GRAPH_ITEM},
    RowFamilyEntry{OBJ_AXES, RowFamily::GRAPH_ITEM},
    RowFamilyEntry{OBJ_TITLE_TAG, RowFamily::GRAPH_ITEM},
    RowFamilyEntry{OBJ_RULE, RowFamily::WORDED},
    RowFamilyEntry{OBJ_INDEPENDENCE, RowFamily::WORDED},
    RowFamilyEntry{OBJ_DECLARATION, RowFamily::WORDED},
    RowFamilyEntry{OBJ_GRAPH_2D, RowFamily::GRAPH},
    RowFamilyEntry{OBJ_GRAPH_3D, RowFamily::GRAPH},
};

[[nodiscard]] constexpr TypeSet RowTypesOf(RowFamily family) {
    TypeSet types;
    for (const RowFamilyEntry& entry : ROW_FAMILIES) {
        if (entry.family == family) {
            types = types | TypeSet{entry.type};
        }
    }
    return types;
}

inline constexpr TypeSet GRAPH_ITEM_TYPES = RowTypesOf(RowFamily::GRAPH_ITEM);
// The rows drawn, sized and clicked as a line of words.
inline constexpr TypeSet WORDED_ROW_TYPES = GRAPH_ITEM_TYPES | RowTypesOf(RowFamily::WORDED);
inline constexpr TypeSet GRAPH_ROW_TYPES = RowTypesOf(RowFamily::GRAPH);

// One entry per type character; see the top of this file.
template <class Entry>
class TypeTable {
public:
    constexpr explicit TypeTable(Entry defaultEntry)
        : default_(defaultEntry) {
        entries_.fill(defaultEntry);
    }

    // Gives every type in `types` the entry.
    constexpr TypeTable& set(const TypeSet& types, Entry entry) {
        for (size_t i = 0; i < OBJ_TYPE_COUNT; ++i) {
            if (types.contains(TypeAt(i))) {
                entries_[i] = entry;
            }
        }
        return *this;
    }

    // The entry of `type`; the default entry for a character outside the type range.
    [[nodiscard]] constexpr const Entry& operator[](char type) const noexcept {
        if (!IsTypeInRange(type)) {
            return default_;
        }
        return entries_[static_cast<size_t>(static_cast<unsigned char>(type)) -
                        static_cast<size_t>(static_cast<unsigned char>(OBJ_FIRSTTYPE))];
    }
    [[nodiscard]] constexpr const Entry& defaultEntry() const noexcept { return default_; }

private:
    static constexpr char TypeAt(size_t i) noexcept {
        return static_cast<char>(static_cast<size_t>(OBJ_FIRSTTYPE) + i);
    }

    Entry default_;
    std::array<Entry, OBJ_TYPE_COUNT> entries_{};
};

} // namespace qv
