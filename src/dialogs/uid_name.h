#pragma once

// Names of the interface file's objects. UID names are limited in length, so a long name is
// cut and the cut-off tail is remembered by a two-digit checksum.

#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

// Names of up to this many characters stay as they are.
constexpr size_t UID_NAME_MAX = 27;
// A longer name keeps this many characters and gains the checksum.
constexpr size_t UID_NAME_KEEP = 25;

// The name as the interface file spells it: a name longer than UID_NAME_MAX keeps its first
// UID_NAME_KEEP characters followed by the sum of the cut-off characters' codes modulo 256
// in two upper-case hexadecimal digits.
[[nodiscard]] std::string xUidName(std::string_view name);
// The name of an item's callback: the item's UID name followed by "CB".
[[nodiscard]] std::string xUidCallbackName(std::string_view itemName);

} // namespace qv
