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

namespace qv {

// Balls that clear themselves.
class AcbBall {
public:
    AcbBall() { acb_init(b_); }
    ~AcbBall() { acb_clear(b_); }
    AcbBall(const AcbBall&) = delete;
    AcbBall& operator=(const AcbBall&) = delete;
    AcbBall(AcbBall&&) = delete;
    AcbBall& operator=(AcbBall&&) = delete;
    acb_ptr get() { return b_; }

private:
    acb_t b_;
};

class ArbBall {
public:
    ArbBall() { arb_init(r_); }
    ~ArbBall() { arb_clear(r_); }
    ArbBall(const ArbBall&) = delete;
    ArbBall& operator=(const ArbBall&) = delete;
    ArbBall(ArbBall&&) = delete;
    ArbBall& operator=(ArbBall&&) = delete;
    arb_ptr get() { return r_; }

private:
    arb_t r_;
};

} // namespace qv
