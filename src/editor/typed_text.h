#pragma once

// A run of text bytes typed into the edited comment as one batch: one undo step and one
// redraw at the end. The comment's paste of plain text types through it.

#include <cstdint>
#include <string_view>

namespace qv {

// The command word of key code `key` (0..2047) from the key table; 0 outside the table.
[[nodiscard]] int32_t kKeyCommand(int32_t key);

// Types `bytes` into the edited comment. Control bytes type nothing (a carriage return and
// its line feed count as one). With `multibyte` a byte of 128 or more and the next one form
// one 16-bit character; a lead byte without a partner types nothing. Otherwise every byte of
// 128 or more is one Latin-1 character.
void kTypeText(std::string_view bytes, bool multibyte);
// True when the interface's script is a multibyte one.
[[nodiscard]] bool kMultibyteInterface();
// The same, pairing bytes in a multibyte interface.
void kTypeText(std::string_view bytes);

} // namespace qv
