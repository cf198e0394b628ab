/*
 * Sorts a key code into one of five classes by looking it up in a 256-entry table. The table is
 * filled from the name ranges, the digits, the operator ranges and the closing brackets at the
 * first lookup and then kept, so later queries just check the range and read one entry. The
 * queries about the current key pass _curKey through the same lookup, while the delete keys are
 * told by their command codes without the table.
 */
#include "display/key_classes.h"

#include <array>
#include <cstddef>
#include <initializer_list>

#include "base/command_codes.h"
#include "notebook/edit_modes.h"

namespace qv {
namespace {

constexpr int32_t KEY_BYTE_VALUES = 256;

struct ByteRange {
    int32_t first;
    int32_t last;
};

constexpr std::array NAME_RANGES{
    ByteRange{'\'', '\''}, ByteRange{'A', 'Z'},   ByteRange{'a', 'z'},   ByteRange{0x80, 0x86},
    ByteRange{0x8C, 0x8D}, ByteRange{0xA0, 0xA1}, ByteRange{0xA7, 0xA9}, ByteRange{0xB0, 0xB0},
    ByteRange{0xB4, 0xBA}, ByteRange{0xBD, 0xBD}, ByteRange{0xC0, 0xC7}, ByteRange{0xCE, 0xCF},
    ByteRange{0xD4, 0xD4}, ByteRange{0xD7, 0xD8}, ByteRange{0xE3, 0xE5}, ByteRange{0xE7, 0xE7},
    ByteRange{0xE9, 0xF8}, ByteRange{0xFA, 0xFD},
};

constexpr std::array OPERATOR_RANGES{
    ByteRange{'!', '!'},   ByteRange{'#', '$'},   ByteRange{'(', '('},   ByteRange{'*', '/'},
    ByteRange{';', '<'},   ByteRange{'=', '>'},   ByteRange{'@', '@'},   ByteRange{'[', '['},
    ByteRange{'\\', '\\'}, ByteRange{'^', '_'},   ByteRange{'{', '{'},   ByteRange{'|', '|'},
    ByteRange{0xA2, 0xA6}, ByteRange{0xAD, 0xAD}, ByteRange{0xB2, 0xB3}, ByteRange{0xD0, 0xD3},
};

// Entries start at zero, which is OTHER, so bytes in no list, such as '%' or ':', keep that class.
// No byte is listed twice, so the order of the passes does not matter; a byte added to two lists
// would take the class of the later pass.
std::array<KeyClass, KEY_BYTE_VALUES> BuildTable() {
    std::array<KeyClass, KEY_BYTE_VALUES> table{};
    for (const ByteRange& r : NAME_RANGES) {
        for (int32_t b = r.first; b <= r.last; ++b) {
            table[static_cast<size_t>(b)] = KeyClass::NAME;
        }
    }
    for (int32_t b = '0'; b <= '9'; ++b) {
        table[static_cast<size_t>(b)] = KeyClass::DIGIT;
    }
    for (const ByteRange& r : OPERATOR_RANGES) {
        for (int32_t b = r.first; b <= r.last; ++b) {
            table[static_cast<size_t>(b)] = KeyClass::OPERATOR;
        }
    }
    for (const char b : {')', ']', '}'}) {
        table[static_cast<unsigned char>(b)] = KeyClass::CLOSING;
    }
    return table;
}

const std::array<KeyClass, KEY_BYTE_VALUES>& Table() {
    static const std::array<KeyClass, KEY_BYTE_VALUES> table = BuildTable();
    return table;
}

} // namespace

KeyClass KeyCharClass(int32_t key) noexcept {
    // Keeps the index inside the table: -1 and 300 both give OTHER.
    if (key < 0 || key >= KEY_BYTE_VALUES) {
        return KeyClass::OTHER;
    }
    return Table()[static_cast<size_t>(key)];
}

KeyClass CurKeyClass() noexcept {
    return KeyCharClass(_curKey);
}

bool IsNameKey() noexcept {
    return CurKeyClass() == KeyClass::NAME;
}

bool IsDigitKey() noexcept {
    return CurKeyClass() == KeyClass::DIGIT;
}

bool IsDeleteKey(int32_t key) noexcept {
    return key == CMD_DELETE_BACKWARD || key == CMD_CLEAR || key == CMD_CUT;
}

} // namespace qv
