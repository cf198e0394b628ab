#include "base/bell.h"

namespace qv {

void xBeep() {
    seam<Bell>().ring();
}

} // namespace qv
