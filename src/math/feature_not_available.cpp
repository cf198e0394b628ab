/*
 * Raises the not-yet-implemented alert and discards what xInfoAlert returns.
 */
#include "math/feature_not_available.h"

#include "base/alert.h"
#include "base/error_codes.h"

namespace qv {

void FeatureNotAvailable() {
    (void)xInfoAlert(NotYetImplementedError);
}

} // namespace qv
