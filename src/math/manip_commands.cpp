#include "math/manip_commands.h"

#include "math/manip_driver.h"
#include "math/steps.h"

namespace qv {

ManipFunction ReplayFunction(int32_t kind) {
    switch (kind) {
    default:
        return nullptr;
    }
}

} // namespace qv
