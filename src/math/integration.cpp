#include "math/integration.h"

namespace qv {

bool _arbitraryConstants = false;

} // namespace qv
