#include "numeric/zero_integrand.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "framework/scoped_value.h"
#include "math/numbers.h"
#include "math/simplify.h"
#include "math/steps.h"
#include "math/store.h"

namespace qv {

bool ZeroAsWritten(MathObj integrand) {
    if (integrand == nullptr) {
        return false;
    }
    // A question while a value is computed would come from nowhere the user can see: every
    // question the simplification might ask (a large expansion) is answered no, as a replay
    // without recorded answers answers it.
    const ScopedValue<bool> replaying(_replayingSteps, true);
    const ScopedValue<std::vector<uint8_t>> answers(_replayAnswers, {});
    const ScopedValue<size_t> next(_replayAnswerIndex, 0);
    try {
        const ErrorFrame frame;
        const OwnedObj simplified(Simplify(DupObj(integrand)));
        return IsZeroObj(simplified.get());
    } catch (const QvError& e) {
        if (e.code == oUserInterruptError) {
            throw;
        }
        xClearFatalErrorFlag();
        return false;
    }
}

} // namespace qv
