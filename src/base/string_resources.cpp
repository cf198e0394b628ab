/*
 * Passes each lookup on to the provider the seam yields.
 */
#include "base/string_resources.h"

namespace qv {

const char* xGetResString(int32_t id) {
    return seam<StringProvider>().getString(id);
}

} // namespace qv
