#pragma once

// The plot elements drawn in a 2-D graph's last pass besides curves: data surfaces seen
// from above, vector fields, contours, point sets and tags.

#include <array>
#include <cstdint>

#include "math/forward.h"
#include "notebook/graph_objects.h"

namespace qv {

struct TurnedPoint;

void DrawDataSurface2D(MathObj surface);
// Computes the surface's grid points and colours that are not computed yet, drawing nothing.
void ComputeDataSurface(MathObj surface);
// One quadrilateral of a data surface, corners (i, j), (i, j-1), (i-1, j-1), (i-1, j).
void DrawDataCell(const std::array<PlotPoint, 4>& corners, bool mesh, int32_t optical);
// The same quadrilateral from corners turned and projected already; `own` is corner (i, j),
// which holds the cell's colour.
void DrawTurnedCell(const PlotPoint& own, const std::array<const TurnedPoint*, 4>& corners,
                    bool mesh, int32_t optical);
void DrawField(MathObj field);
void DrawContour(MathObj contour);
void DrawPointSet(MathObj pointSet);
// Marker sizes in pixels of every grid point, with the points, into the element's buffer.
void ComputePointSet(MathObj pointSet);
// The marker of point i of a point set.
void DrawPointMark(MathObj pointSet, int32_t i);
void DrawTag(MathObj tag);

} // namespace qv
