#pragma once

// Manipulation commands that run through the manipulation driver, and the function each
// step kind applies again when a conclusion is derived anew.

namespace qv {} // namespace qv
