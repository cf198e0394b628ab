#include "math/type_table.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "math/types.h"

namespace qv {
namespace {

// Every name of the type list with its character, expanded from the list itself.
struct NamedType {
    const char* name;
    char type;
};
#define QV_NAMED_TYPE(name, character, classBits, flags, precedence) NamedType{#name, name},
const NamedType NAMED_TYPES[] = {QV_OBJ_TYPES(QV_NAMED_TYPE)};
#undef QV_NAMED_TYPE

TEST(TypeTable, EveryNameIsATypeAndEveryTypeHasOneName) {
    std::set<char> named;
    for (const NamedType& t : NAMED_TYPES) {
        SCOPED_TRACE(t.name);
        EXPECT_TRUE(IsObjTypeChar(t.type));
        EXPECT_TRUE(named.insert(t.type).second) << "second name for '" << t.type << "'";
    }
    for (int c = 0; c < 256; ++c) {
        const auto type = static_cast<char>(c);
        EXPECT_EQ(IsObjTypeChar(type), named.count(type) == 1) << "character " << c;
    }
}

TEST(TypeTable, DefaultEntryUntilSet) {
    constexpr TypeTable<int> table =
        TypeTable<int>(7).set({OBJ_SUM, OBJ_PRODUCT}, 1).set({OBJ_PRODUCT}, 2);
    EXPECT_EQ(table[OBJ_SUM], 1);
    EXPECT_EQ(table[OBJ_PRODUCT], 2);
    EXPECT_EQ(table[OBJ_POWER], 7);
    EXPECT_EQ(table[OBJ_FIRSTTYPE], 7);
    EXPECT_EQ(table[OBJ_LASTTYPE], 7);
    EXPECT_EQ(table.defaultEntry(), 7);
}

TEST(TypeTable, CharactersOutsideTheRangeGiveTheDefault) {
    // Every table is set everywhere it can be, so only the range rule can give the default.
    TypeSet everything;
    for (char c = OBJ_FIRSTTYPE; c <= OBJ_LASTTYPE; ++c) {
        everything = everything | TypeSet{c};
    }
    const TypeTable<int> table = TypeTable<int>(-1).set(everything, 1);
    for (int c = 0; c < 256; ++c) {
        const auto type = static_cast<char>(c);
        const bool inRange = c >= ' ' && c <= '~';
        EXPECT_EQ(table[type], inRange ? 1 : -1) << "character " << c;
        EXPECT_EQ(IsTypeInRange(type), inRange) << "character " << c;
    }
}

TEST(TypeSet, HoldsOnlyItsMembers) {
    constexpr TypeSet theories{OBJ_GRAPH_2D, OBJ_GRAPH_3D, OBJ_SUB_THEORY, OBJ_NOTEBOOK_ROOT};
    std::string members;
    for (int c = 0; c < 256; ++c) {
        if (theories.contains(static_cast<char>(c))) {
            members += static_cast<char>(c);
        }
    }
    EXPECT_EQ(members, "GMTZ");
    EXPECT_FALSE(TypeSet{static_cast<char>(0x80)}.contains(static_cast<char>(0x80)));
    EXPECT_TRUE((TypeSet{OBJ_SUM} | TypeSet{OBJ_NEG}).contains(OBJ_NEG));
}

// The click, right-click, key, highlight, comparison and collection tables each listed these
// 29 types; the one set must hold exactly them, written here as the characters files store.
TEST(TypeSet, StructuredExpressionTypesAreTheTwentyNine) {
    std::string members;
    for (int c = 0; c < 256; ++c) {
        if (STRUCTURED_EXPR_TYPES.contains(static_cast<char>(c))) {
            members += static_cast<char>(c);
        }
    }
    EXPECT_EQ(members, "!$%()/:;<=>?[\\]^_`acdfjlpsx{|");
    EXPECT_EQ(members.size(), 29U);
    // None of them is a row.
    for (const char type : members) {
        EXPECT_FALSE(IsRowType(type)) << type;
    }
}

} // namespace
} // namespace qv
