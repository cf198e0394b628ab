#pragma once

// The key command table: one command word per key code, for the command dispatcher. The
// built-in entries type characters, move the insertion point and enter rows; the userKeymap
// resource changes entries per user.

#include <array>
#include <cstddef>
#include <cstdint>

#include "x11/key_codes.h"

namespace qv {

constexpr size_t KEY_TABLE_SIZE = KEY_CODE_LIMIT;

// Command words by key code; 0 means no command.
extern std::array<int32_t, KEY_TABLE_SIZE> _keyTable;

// Builds the built-in table and applies userKeymap over it. The table is never allocated,
// so this cannot fail and gives true.
bool xInitKeyTable();
// Applies the pairs "key-code command" of the userKeymap resource (numbers in C notation,
// separated by white space) until a token is no number or a pair is incomplete. A key code
// outside the table logs "bad kcode (should be oError)" and the pair is skipped; a command
// above 0xFFFF logs "bad kcmd (should be oError)" and is stored all the same.
void xApplyUserKeymap();

} // namespace qv
