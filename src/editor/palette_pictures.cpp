/*
 * Works out the image id of a command code from its position instead of storing an id for each.
 * The index in the ascending table gives, through offsetOf, the distance from the first picture;
 * toggle state and size are added to that. Code table, toggle list and image ids therefore have to
 * change together.
 */
#include "editor/palette_pictures.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "gen/rids.h"

namespace qv {
namespace {

// Codes with pictures, ascending, in the order of their pictures in the interface file:
// each code at 24 then 48 pixels; a toggle then its "on" pair.
constexpr std::array<uint16_t, 118> CODES = {
    0x4001, 0x4004, 0x4202, 0x4203, 0x4303, 0x4304, 0x4600, 0x4608, 0x4721, 0x472A, 0x472B, 0x472F,
    0x473C, 0x473D, 0x473E, 0x4800, 0x4801, 0x4802, 0x4803, 0x4804, 0x4805, 0x4806, 0x4808, 0x4809,
    0x480A, 0x480B, 0x480C, 0x480D, 0x480E, 0x4810, 0x4811, 0x4812, 0x4814, 0x4815, 0x4816, 0x5212,
    0x5213, 0x5214, 0x5221, 0x5222, 0x5223, 0x5224, 0x5231, 0x5232, 0x5233, 0x5234, 0x5241, 0x5242,
    0x5243, 0x5244, 0x5321, 0x5322, 0x5323, 0x5325, 0x6111, 0x6113, 0x6114, 0x6115, 0x6116, 0x6203,
    0x6208, 0x6209, 0x6300, 0x6301, 0x6303, 0x6304, 0x6306, 0x6643, 0x6644, 0x6645, 0x6A01, 0x6A02,
    0x6A03, 0x6A04, 0x6A05, 0x6A06, 0x6A07, 0x6A1C, 0x6A1D, 0x7001, 0x7002, 0x7003, 0x7004, 0x7005,
    0x7006, 0x7007, 0x7009, 0x700A, 0x700B, 0x700C, 0x700D, 0x700E, 0x700F, 0x7010, 0x7400, 0x7401,
    0x7402, 0x7403, 0x7406, 0x7407, 0x7408, 0x7409, 0x740A, 0x740B, 0x740D, 0x740E, 0x740F, 0x7410,
    0x7447, 0x7448, 0x7449, 0x7461, 0x7502, 0x7505, 0x7507, 0x750D, 0x750E, 0x7520};
constexpr std::array<uint16_t, 3> TOGGLES = {0x6203, 0x6208, 0x6209};
constexpr int32_t SIZES = 2;

constexpr bool isToggle(int32_t code) {
    return std::find(TOGGLES.begin(), TOGGLES.end(), code) != TOGGLES.end();
}

// The offset of a code's first picture from the first code's.
constexpr int32_t offsetOf(size_t index) {
    int32_t offset = 0;
    for (size_t i = 0; i < index; ++i) {
        // A toggle takes four ids, any other code two. For 0x6209 at index 61, with two toggles
        // before it, that is 59 * 2 + 2 * 4 = 126.
        offset += isToggle(CODES[i]) ? 2 * SIZES : SIZES;
    }
    return offset;
}

static_assert(rid_Pal4001OEImage + offsetOf(CODES.size() - 1) + 1 == rid_Pal7520x48OEImage,
              "the palette pictures of the interface file follow the code table");
static_assert(rid_Pal6209OnOEImage == rid_Pal4001OEImage + offsetOf(61) + 2,
              "a toggle's second pictures follow its first");

} // namespace

int32_t kPalettePicture(int32_t code, bool large, bool on) {
    const auto* found = std::lower_bound(CODES.begin(), CODES.end(), code);
    // lower_bound stops at the first code not below the one asked for, so equality needs its own
    // test. Asking for the on picture of a code that is no toggle gives 0.
    if (found == CODES.end() || *found != code || (on && !isToggle(code))) {
        return 0;
    }
    const auto index = static_cast<size_t>(found - CODES.begin());
    // 0x6208 on and large: 122 + 2 + 1 = 125 past the first id.
    return rid_Pal4001OEImage + offsetOf(index) + (on ? SIZES : 0) + (large ? 1 : 0);
}

void kSetGridPictures(PaletteGrid& grid, bool large) {
    for (PaletteCell& cell : grid.cells) {
        // Toggles get their off picture here, and empty cells 0.
        cell.picture = kPalettePicture(cell.code, large);
    }
}

} // namespace qv
