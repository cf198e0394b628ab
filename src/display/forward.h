#pragma once

// Forward declarations of the notebook display; its headers declare no types of their own yet.

namespace qv {} // namespace qv
