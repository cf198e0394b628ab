#include "math/declarations.h"

#include "math/numbers.h"
#include "math/store.h"

namespace qv {

// TODO(math): bind names to the declarations visible from their theory once declarations
// exist; until then there is nothing to bind a name to, and it stays a name.
void BindNumberOrName(MathObj obj) {
    if (obj != nullptr && ObjType(obj) == 'n') {
        ConvertNumText(obj);
    }
}

} // namespace qv
