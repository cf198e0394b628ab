/*
 * Gives the built-in symbols fixed integers, so that code can recognise a symbol whatever name its
 * declaration bears. The lookup in symbol_naming.cpp walks outward through the enclosing theories
 * comparing codes, not names, so a symbol declared as "e1" because "e" was taken is still found by
 * E_CODE. Two symbols sharing a value would be taken for one another. Related symbols sit at
 * constant offsets or share high bits, and the mask at the end relies on that grouping.
 */
#pragma once

// The codes of the built-in symbols. A declaration carries one in its symbol field; 0 is an
// ordinary name. Codes from 256 on form the trigonometric family (see symbols.h).

#include <cstdint>

namespace qv {

constexpr int32_t PI_CODE = 1;
constexpr int32_t E_CODE = 2;
constexpr int32_t INFINITY_CODE = 3;
constexpr int32_t IMAGINARY_UNIT_CODE = 4;
constexpr int32_t DEGREE_CODE = 5;
constexpr int32_t INTEGRATION_CONSTANT_CODE = 6;
constexpr int32_t DIFFERENTIAL_CODE = 16;
constexpr int32_t LOG10_CODE = 32;
constexpr int32_t REAL_PART_CODE = 33;
constexpr int32_t IMAG_PART_CODE = 34;
constexpr int32_t GAMMA_CODE = 35;
constexpr int32_t FLOOR_CODE = 36;
constexpr int32_t CEILING_CODE = 37;
constexpr int32_t ROUND_CODE = 38;
constexpr int32_t CONJUGATE_CODE = 42;
constexpr int32_t BESSEL_J_CODE = 48;
constexpr int32_t BESSEL_Y_CODE = 49;
constexpr int32_t BESSEL_I_CODE = 50;
constexpr int32_t BESSEL_K_CODE = 51;
constexpr int32_t AIRY_AI_CODE = 52;
constexpr int32_t AIRY_BI_CODE = 53;
constexpr int32_t LEFT_CODE = 64;
constexpr int32_t RIGHT_CODE = 65;
constexpr int32_t BOTTOM_CODE = 66;
constexpr int32_t TOP_CODE = 67;
constexpr int32_t EAST_CODE = 68;
constexpr int32_t WEST_CODE = 69;
constexpr int32_t SOUTH_CODE = 70;
constexpr int32_t NORTH_CODE = 71;
constexpr int32_t RADIUS_CODE = 72;
constexpr int32_t FROM_POLAR_CODE = 128;
constexpr int32_t TO_POLAR_CODE = 129;
constexpr int32_t FROM_CYLINDRICAL_CODE = 130;
constexpr int32_t TO_CYLINDRICAL_CODE = 131;
constexpr int32_t FROM_SPHERICAL_CODE = 132;
constexpr int32_t TO_SPHERICAL_CODE = 133;
constexpr int32_t ROWS_OF_CODE = 144;
constexpr int32_t COUNT_OF_CODE = 145;
constexpr int32_t COLUMNS_OF_CODE = 146;
constexpr int32_t MOD_CODE = 160;
constexpr int32_t MIN_CODE = 161;
constexpr int32_t MAX_CODE = 162;
constexpr int32_t NEWTON_ROOT_CODE = 169;
constexpr int32_t RANDOM_CODE = 170;
constexpr int32_t APPEND_LIST_CODE = 171;
// Adding 4 gives the reciprocal, 16 the inverse and 32 the hyperbolic form: from 256, csc is 260,
// arcsin 272, sinh 288 and arsinh 304.
constexpr int32_t SIN_CODE = 256;
constexpr int32_t COS_CODE = 257;
constexpr int32_t TAN_CODE = 258;
constexpr int32_t CSC_CODE = 260;
constexpr int32_t SEC_CODE = 261;
constexpr int32_t COT_CODE = 262;
constexpr int32_t ARCSIN_CODE = 272;
constexpr int32_t ARCCOS_CODE = 273;
constexpr int32_t ARCTAN_CODE = 274;
constexpr int32_t ARCCSC_CODE = 276;
constexpr int32_t ARCSEC_CODE = 277;
constexpr int32_t ARCCOT_CODE = 278;
constexpr int32_t SINH_CODE = 288;
constexpr int32_t COSH_CODE = 289;
constexpr int32_t TANH_CODE = 290;
// Exp follows tanh, and the inverse offset still holds: 291 + 16 is LN_CODE, 307. The reciprocal
// offset does not, as 295 is unassigned.
constexpr int32_t EXP_CODE = 291;
constexpr int32_t CSCH_CODE = 292;
constexpr int32_t SECH_CODE = 293;
constexpr int32_t COTH_CODE = 294;
constexpr int32_t ARSINH_CODE = 304;
constexpr int32_t ARCOSH_CODE = 305;
constexpr int32_t ARTANH_CODE = 306;
constexpr int32_t LN_CODE = 307;
constexpr int32_t ARCSCH_CODE = 308;
constexpr int32_t ARSECH_CODE = 309;
constexpr int32_t ARCOTH_CODE = 310;

// The special group (128 to 191: coordinate changes, list and matrix functions, mod, min,
// max and the like) holds no elementary function: (code & SPECIAL_GROUP_MASK) == SPECIAL_GROUP.
constexpr int32_t SPECIAL_GROUP_MASK = 0xFC0;
// The mask clears the low six bits: MOD_CODE, 160 or 0xA0, gives 0x80 and matches, while
// RADIUS_CODE, 72, gives 0x40 and SIN_CODE, 256, gives 0x100. Bits from 4096 up are dropped too,
// so codes must stay below that.
constexpr int32_t SPECIAL_GROUP = 0x80;

} // namespace qv
