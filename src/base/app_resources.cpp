/*
 * Builds the shared settings record on first call; later calls return the same object.
 */
#include "base/app_resources.h"

namespace qv {

AppResources& xAppResources() noexcept {
    static AppResources resources;
    return resources;
}

} // namespace qv
