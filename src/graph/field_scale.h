#pragma once

// The common scale of a vector field's arrows: a histogram of the binary exponents of all
// components, from which a typical magnitude is read past the few largest, so that one
// enormous vector does not shrink every other arrow; and the biased byte each component is
// stored as.

#include <array>
#include <cstddef>
#include <cstdint>

namespace qv {

constexpr int32_t MAGNITUDE_ENTRIES = 5;
// The byte of a component 0, or of every component when the field has no scale.
constexpr uint8_t ZERO_COMPONENT = 128;

class MagnitudeHistogram {
public:
    void clear() { *this = MagnitudeHistogram{}; }
    // Counts the binary exponent of |x| (|x| = m 2^e, 0.5 <= m < 1); tiny values are left out.
    void note(double x);
    // The kept exponents, largest first, each as often as it was counted; then the last
    // again. 0 with none.
    int32_t nextRunValue();
    [[nodiscard]] int32_t entries() const { return entries_; }
    [[nodiscard]] int32_t exponent(int32_t i) const { return exponents_[static_cast<size_t>(i)]; }
    [[nodiscard]] int64_t count(int32_t i) const { return counts_[static_cast<size_t>(i)]; }

private:
    int32_t entries_ = 0;
    int32_t position_ = 0;
    std::array<int32_t, MAGNITUDE_ENTRIES> exponents_{};
    std::array<int64_t, MAGNITUDE_ENTRIES> counts_{};
};

// The scale of a field of `points` grid points: 2 to the average of the k exponents after
// the k largest, k = min(3, points / 16). A small field (k = 0) averages all its noted
// exponents. False when nothing was noted: every component is then stored as 128.
[[nodiscard]] bool FieldScale(MagnitudeHistogram& histogram, int64_t points, double& scale);
[[nodiscard]] uint8_t ComponentByte(double x, double scale);
// The grid step of a field over `ranges` ranges of mean width `meanWidth` at density 1..5.
[[nodiscard]] double FieldGridStep(int32_t ranges, double meanWidth, int32_t density);

} // namespace qv
