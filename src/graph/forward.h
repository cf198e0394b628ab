#pragma once

// Forward declarations of graphs and plots; its headers declare no types of their own yet.

namespace qv {} // namespace qv
