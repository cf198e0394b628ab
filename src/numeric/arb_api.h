#pragma once

// The one door to the ball-arithmetic library: every source that computes with balls includes
// this header and no header of the library itself, so that where the library keeps its headers
// is written once. (Its later releases moved them under flint/.)

// NOLINTBEGIN: the library's C headers
#include <acb.h>
#include <acb_calc.h>
#include <arb.h>
#include <flint/flint.h>
// NOLINTEND
