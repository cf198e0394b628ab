/*
 * Builds the table that gives each key code its command word, in layers: zeros, typed characters,
 * Control+Option letters, named keys, then the user's pairs. The user's pairs go last because they
 * may overwrite any entry. Applying them alone changes just the entries they name and clears
 * nothing set earlier.
 */
#include "x11/key_table.h"

#include <cstdlib>
#include <string>

#include "base/app_resources.h"
#include "base/assert_log.h"

namespace qv {

std::array<int32_t, KEY_TABLE_SIZE> _keyTable{};

namespace {

// Typed characters: the command is 0x0F00 + the character.
constexpr int32_t PRINTABLE_FIRST = 32;
constexpr int32_t PRINTABLE_LAST = 255;
constexpr int32_t TYPE_CHARACTER = 0x0F00;
// Control + Option + a letter: 0x1200 + the letter.
constexpr int32_t CONTROL_OPTION = KEY_CONTROL_BIT + KEY_OPTION_BIT;
constexpr int32_t LETTER_COMMAND = 0x1200;
// Commands are 16-bit words.
constexpr unsigned long COMMAND_MAX = 0xFFFF;
constexpr int NUMBER_BASE_FROM_PREFIX = 0;

struct BuiltInKey {
    int32_t code = 0;
    int32_t command = 0;
};

// These codes carry no modifier bits, so Left (284) has a command here while Shift+Left (348)
// stays 0 unless userKeymap sets it. KEY_END and KEY_INSERT have no row and stay 0 in the same
// way.
constexpr std::array<BuiltInKey, 13> BUILT_IN_KEYS = {{
    {KEY_CLEAR, 0x6116},
    {KEY_HOME, 0x6303},
    {KEY_ENTER, 0x6642},
    {KEY_BACKSPACE, 0x6602},
    {KEY_TAB, 0x6304},
    {KEY_PAGE_UP, 0x6301},
    {KEY_PAGE_DOWN, 0x6300},
    {KEY_RETURN, 0x6641},
    {KEY_ESCAPE, 0x6305},
    {KEY_LEFT, 0x6310},
    {KEY_RIGHT, 0x6311},
    {KEY_UP, 0x6312},
    {KEY_DOWN, 0x6313},
}};

void setLetterCommands(char first, char last) {
    for (char letter = first; letter <= last; ++letter) {
        // Control+Option+A is 1536 + 65 = 1601 and gets 0x1241. Character codes carry no Shift
        // bit, so capital and small letters need separate runs.
        const int32_t code = CONTROL_OPTION + letter;
        _keyTable[static_cast<size_t>(code)] = LETTER_COMMAND + letter;
    }
}

} // namespace

bool xInitKeyTable() {
    _keyTable.fill(0);
    for (int32_t code = PRINTABLE_FIRST; code <= PRINTABLE_LAST; ++code) {
        _keyTable[static_cast<size_t>(code)] = TYPE_CHARACTER + code;
    }
    setLetterCommands('A', 'Z');
    setLetterCommands('a', 'z');
    for (const BuiltInKey& key : BUILT_IN_KEYS) {
        _keyTable[static_cast<size_t>(key.code)] = key.command;
    }
    xApplyUserKeymap();
    return true;
}

void xApplyUserKeymap() {
    const std::string keymap = xAppResources().userKeymap;
    const char* cursor = keymap.c_str();
    for (;;) {
        char* after = nullptr;
        const unsigned long code = std::strtoul(cursor, &after, NUMBER_BASE_FROM_PREFIX);
        // strtoul leaves `after` at the start when it finds no number, which also ends the loop at
        // the end of the text. "65 0x6300 66" sets entry 65 and drops the lone 66.
        if (after == cursor) {
            return;
        }
        cursor = after;
        const unsigned long command = std::strtoul(cursor, &after, NUMBER_BASE_FROM_PREFIX);
        if (after == cursor) {
            return;
        }
        cursor = after;
        // Tested only after the command has been read too, so that skipping a pair leaves the
        // cursor at the start of the next one.
        if (code >= KEY_TABLE_SIZE) {
            xAssertFailed("xpelliard", __LINE__, "bad kcode (should be oError)");
            continue;
        }
        if (command > COMMAND_MAX) {
            xAssertFailed("xpelliard", __LINE__, "bad kcmd (should be oError)");
        }
        // Commands travel as 32-bit words; a larger number keeps its low 32 bits.
        _keyTable[code] = static_cast<int32_t>(static_cast<uint32_t>(command));
    }
}

} // namespace qv
