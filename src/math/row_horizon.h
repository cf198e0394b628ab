#pragma once

// A first layout that stops below what a window shows: a notebook just opened draws its
// first rows without waiting for the layout of the rest, which follows on the next layout.

#include <cstdint>

#include "math/forward.h"

namespace qv {

// While one exists, a notebook root laid out from scratch is laid out only down to `bottom`
// (in the root's coordinates). The rows below stay hidden, and the root's depth is estimated
// from the rows laid out, until the root is laid out again after ResumeDeferredRows.
class RowLayoutHorizon {
public:
    explicit RowLayoutHorizon(int32_t bottom);
    ~RowLayoutHorizon();
    RowLayoutHorizon(const RowLayoutHorizon&) = delete;
    RowLayoutHorizon& operator=(const RowLayoutHorizon&) = delete;
    RowLayoutHorizon(RowLayoutHorizon&&) = delete;
    RowLayoutHorizon& operator=(RowLayoutHorizon&&) = delete;

private:
    int32_t saved;
};
[[nodiscard]] bool RowLayoutHorizonSet() noexcept;
// Whether rows of the theory wait below a horizon to be laid out.
[[nodiscard]] bool HasDeferredRows(MathObj theory) noexcept;
// Where the rows waiting below the horizon begin (the bottom of the rows laid out, in the
// theory's coordinates); INT32_MAX when none wait.
[[nodiscard]] int32_t DeferredRowsTop(MathObj theory) noexcept;
// Marks a theory with waiting rows for layout, so that its next layout lays them out too;
// false when none wait.
bool ResumeDeferredRows(MathObj theory) noexcept;

} // namespace qv
