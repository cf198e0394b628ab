#pragma once

// What the engine has said within the command that runs: the facts a command says once,
// however often its work meets them (a repeated simplification integrates the same integral
// again). Forgotten where a command starts, so the next command says them again.

#include <cstdint>

#include "math/forward.h"

namespace qv {

struct CommandRecord {
    // The integration warned that an integrand cannot be integrated, or that an integral is
    // left as improper: the command's own "cannot integrate" message would repeat it, or give
    // the wrong reason.
    bool cantIntegrateReported = false;
    // A copy of the improper integral reported last, reported again only when another one
    // comes between. A plain handle, not an owner: an owner at namespace scope is destroyed at
    // exit after the store's disposal queue. Its variables name declarations of the notebook it
    // came from: it is forgotten once any declaration has been freed since it was made.
    MathObj improperReported = nullptr;
    // DeclsDisposedCount() when that copy was made.
    uint64_t improperDecls = 0;
};

// The record of the command that runs.
[[nodiscard]] CommandRecord& ThisCommand() noexcept;
// A command starts: nothing has been said yet.
void StartCommandRecord() noexcept;
// Forgets the improper integral reported last.
void ForgetImproperReported() noexcept;

} // namespace qv
