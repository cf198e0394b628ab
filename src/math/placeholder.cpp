/*
 * Walks the whole tree and remembers in one flag whether some node, the root included, is a
 * placeholder.
 */
#include "math/placeholder.h"

#include "math/numbers.h"
#include "math/store.h"

namespace qv {

bool HasPlaceholder(MathObj obj) {
    if (obj == nullptr) {
        // A null tree holds no placeholder.
        return false;
    }
    bool found = false;
    ForEachObj(obj, [&found](MathObj o) {
        if (!found && IsPlaceholderObj(o)) {
            found = true;
        }
    });
    return found;
}

} // namespace qv
