/*
 * Defines the three shared modifier flags, which start as not held.
 */
#include "base/modifier_keys.h"

namespace qv {

int32_t _shiftKeyDown = 0;
int32_t _controlKeyDown = 0;
int32_t _optionKeyDown = 0;

} // namespace qv
