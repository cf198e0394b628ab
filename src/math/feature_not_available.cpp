#include "math/feature_not_available.h"

#include "base/error_codes.h"
#include "x11/alert.h"

namespace qv {

void FeatureNotAvailable() {
    (void)xInfoAlert(NotYetImplementedError);
}

} // namespace qv
