/*
 * Checks the table that maps each key code to a command. xInitKeyTable fills the global _keyTable
 * from built-in entries and then lays the pairs in the userKeymap resource over them. The tests
 * therefore set the resource first, rebuild, and read the table; the fixture restores the resource
 * and rebuilds once more at the end.
 */
#include "x11/key_table.h"

#include <cstdint>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "base/app_resources.h"
#include "support/assertion_expectations.h"

namespace qv {
namespace {

class KeyTableTest : public ::testing::Test {
protected:
    void SetUp() override { savedKeymap = xAppResources().userKeymap; }
    void TearDown() override {
        xAppResources().userKeymap = savedKeymap;
        (void)xInitKeyTable();
    }

    // Entries that `keymap` changes against the built-in table.
    static std::map<size_t, int32_t> changesOf(const std::string& keymap) {
        xAppResources().userKeymap.clear();
        EXPECT_TRUE(xInitKeyTable());
        // This has to be a real copy, because the next xInitKeyTable rewrites _keyTable in place.
        // If the table became a plain array, auto would yield a pointer and no change would show.
        const auto builtIn = _keyTable;
        xAppResources().userKeymap = keymap;
        EXPECT_TRUE(xInitKeyTable());
        std::map<size_t, int32_t> changes;
        for (size_t code = 0; code < KEY_TABLE_SIZE; ++code) {
            // A pair that repeats the built-in command does not show up as a change.
            if (_keyTable[code] != builtIn[code]) {
                changes[code] = _keyTable[code];
            }
        }
        return changes;
    }

    std::string savedKeymap;
};

struct CommandCase {
    const char* name;
    int32_t code;
    int32_t command;
};

// Characters from 32 to 255 map to 0x0F00 plus the code, so 65 gives 0x0F41. Control+Option
// letters start at 1536 + 65 = 1601 and give 0x1200 plus the letter; the codes just outside the
// letter ranges stay 0.
constexpr CommandCase COMMAND_CASES[] = {
    {"control_below_blank", 31, 0},
    {"blank", 32, 0x0F20},
    {"shift_a", 65, 0x0F41},
    {"y_diaeresis", 255, 0x0FFF},
    {"clear", 256, 0x6116},
    {"home", 257, 0x6303},
    {"enter", 259, 0x6642},
    {"backspace", 264, 0x6602},
    {"tab", 265, 0x6304},
    {"page_up", 267, 0x6301},
    {"page_down", 268, 0x6300},
    {"return", 269, 0x6641},
    {"escape", 283, 0x6305},
    {"left", 284, 0x6310},
    {"right", 285, 0x6311},
    {"up", 286, 0x6312},
    {"down", 287, 0x6313},
    {"shift_home_unbound", 321, 0},
    {"control_a_unbound", 1121, 0},
    {"control_option_before_A", 1600, 0},
    {"control_option_A", 1601, 0x1241},
    {"control_option_Z", 1626, 0x125A},
    {"control_option_a", 1633, 0x1261},
    {"control_option_q", 1649, 0x1271},
    {"control_option_z", 1658, 0x127A},
    {"control_option_after_z", 1659, 0},
    {"last", 2047, 0},
};

TEST_F(KeyTableTest, BuiltInEntries) {
    xAppResources().userKeymap.clear();
    ASSERT_TRUE(xInitKeyTable());
    for (const CommandCase& c : COMMAND_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(_keyTable[static_cast<size_t>(c.code)], c.command);
    }
}

struct KeymapCase {
    const char* name;
    const char* keymap;
    std::map<size_t, int32_t> changes;
    int badCodes;
    int badCommands;
};

TEST_F(KeyTableTest, UserKeymapAppliesPairsUntilATokenIsNoNumber) {
    // Numbers take C prefixes: 0x10F is 271 and 010 is 8. A code outside the table, such as 2048,
    // loses its pair but reading goes on, while a word ends it, so 67 stays unchanged after "x". A
    // command that is too large is reported and still stored.
    const KeymapCase cases[] = {
        {"one_pair_then_unpaired", "0x10F 0x6305 300", {{271, 0x6305}}, 0, 0},
        {"unpaired_code_keeps_its_entry", "0x10F 0x6305 269", {{271, 0x6305}}, 0, 0},
        {"bad_code_skipped", "5000 1", {}, 1, 0},
        {"bad_code_then_good_pair", "2048 1 70 9", {{70, 9}}, 1, 0},
        {"large_command_stored", "65 0x10000", {{65, 0x10000}}, 0, 1},
        {"octal", "010 07", {{8, 7}}, 0, 0},
        {"later_pair_wins", "65 1 65 2", {{65, 2}}, 0, 0},
        {"overrides_built_in", "269 0", {{269, 0}}, 0, 0},
        {"stops_at_a_word", "66 5 x 67 6", {{66, 5}}, 0, 0},
        {"any_white_space", " \n70\t9 ", {{70, 9}}, 0, 0},
        {"empty", "", {}, 0, 0},
    };
    for (const KeymapCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Expected assertions have to be announced before changesOf runs, since the keymap is read
        // there.
        for (int i = 0; i < c.badCodes; ++i) {
            qv::test::expectAssertion("bad kcode (should be oError)");
        }
        for (int i = 0; i < c.badCommands; ++i) {
            qv::test::expectAssertion("bad kcmd (should be oError)");
        }
        EXPECT_EQ(changesOf(c.keymap), c.changes);
    }
}

} // namespace
} // namespace qv
