#pragma once

// The level arithmetic of contour and implicit plots: the spacing of the levels over the
// data, the 16-bit level code of a grid value, the crossings of level boundaries on a cell
// edge and the pairing of a cell's crossings into segments. All integer past the codes.

#include <array>
#include <cstdint>
#include <vector>

namespace qv {

// A value with no level: not finite, too far outside the levels, or no spacing.
constexpr uint16_t NO_LEVEL = 0xFFFF;
// The band just above the base.
constexpr int32_t BASE_LEVEL = 16;
// Levels that can carry a label, and crossings kept per cell.
constexpr int32_t LABEL_LEVELS = 100;
constexpr int32_t MAX_CELL_CROSSINGS = 99;
// The spacing menu value of implicit plots: the zero level only.
constexpr int32_t CONTOUR_SPACING_ZERO = 1;

struct ContourLevels {
    double base = 0;
    double step = 0;
    double top = 0;
};

// The levels over data from low to high for spacing menu value s (1: the zero level).
[[nodiscard]] ContourLevels ChooseContourLevels(double low, double high, int32_t spacing);
[[nodiscard]] uint16_t ContourLevelCode(double v, const ContourLevels& levels);
// The value of level index j's boundary.
[[nodiscard]] double ContourLevelValue(int32_t j, const ContourLevels& levels);
// The number a level's label shows: 0 for a level within a hundredth of a step of zero.
[[nodiscard]] double ContourLabelValue(int32_t j, const ContourLevels& levels);
// Whether the cell at row i, column j of a grid of `rows` rows may place a label: labels
// are spread over every (rows - 2) / 8-th row and column.
[[nodiscard]] bool ContourLabelAllowed(int32_t i, int32_t j, int32_t rows);
// The precision of the level labels.
[[nodiscard]] int32_t ContourLabelDigits(const ContourLevels& levels);

struct ContourCrossing {
    std::array<int32_t, 2> at{};
    int32_t level = 0;
};
struct ContourCorner {
    uint16_t code = NO_LEVEL;
    std::array<int32_t, 2> at{};
};
struct ContourSegment {
    std::array<int32_t, 2> from{};
    std::array<int32_t, 2> to{};
    int32_t level = 0;
};

// Appends the crossings of the band boundaries strictly between a's and b's codes,
// walking from a to b (the 99th is overwritten past the limit).
void EdgeCrossings(const ContourCorner& a, const ContourCorner& b,
                   std::vector<ContourCrossing>& crossings);
// The segments of one cell with corners in order around it: a missing corner is replaced
// by a neighbour (the cell becomes a triangle); a cell whose crossings do not pair up is
// abandoned.
void MarchCellSegments(std::array<ContourCorner, 4> corners, std::vector<ContourCrossing>& scratch,
                       std::vector<ContourSegment>& segments);

} // namespace qv
