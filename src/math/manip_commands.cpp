#include "math/manip_commands.h"

#include "math/manip_driver.h"
#include "math/simplify.h"
#include "math/steps.h"
#include "math/uncalculate.h"
#include "numeric/calc.h"

namespace qv {

ManipFunction ReplayFunction(int32_t kind) {
    switch (kind) {
    case STEP_SIMPLIFY:
        return SimplifyForCommand;
    case STEP_CALCULATE:
        return CalcAndSimplify;
    case STEP_UNCALCULATE:
        return UnCalculateObj;
    default:
        return nullptr;
    }
}

} // namespace qv
