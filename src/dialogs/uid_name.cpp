/*
 * Shortens long names to the interface file's limit and derives callback names from the shortened
 * form.
 */
#include "dialogs/uid_name.h"

#include <array>

namespace qv {

std::string xUidName(std::string_view name) {
    if (name.size() <= UID_NAME_MAX) {
        return std::string(name);
    }
    // A 28-character name ending in "abc" sums to 97 + 98 + 99 = 294, which is 38 modulo 256, so
    // "26" replaces the tail.
    unsigned sum = 0;
    for (const char c : name.substr(UID_NAME_KEEP)) {
        sum += static_cast<unsigned char>(c);
    }
    constexpr unsigned BYTE = 256;
    constexpr unsigned NIBBLE = 16;
    constexpr std::array<char, NIBBLE> HEX{'0', '1', '2', '3', '4', '5', '6', '7',
                                           '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
    sum %= BYTE;
    std::string cut(name.substr(0, UID_NAME_KEEP));
    cut += HEX[sum / NIBBLE];
    cut += HEX[sum % NIBBLE];
    return cut;
}

std::string xUidCallbackName(std::string_view itemName) {
    // The suffix follows the cut, so the result can reach 29 characters.
    return xUidName(itemName) + "CB";
}

} // namespace qv
