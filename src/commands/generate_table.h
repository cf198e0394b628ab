#pragma once

// Generate Table: a value table of the selected function over the range the new-table dialog
// asks for, inserted after the function's row.

#include "math/forward.h"

namespace qv {

// The range the new-table dialog offers next; kept while the program runs.
struct NewTableSettings {
    double start = 0;
    double end = 6.3;
    long numPoints = 64;
    double separation = 0.0984375;
    bool complex = false;
};
extern NewTableSettings _newTableSettings;

// The Generate Table command: one table per selected statement or part. Cancel builds
// nothing; an error while the values are worked out leaves the tables made before it.
void GenerateTable();
// A table of a graph curve's function over the curve's range (the graph's horizontal range),
// at twice as many points as the curve has samples; inserted after the graph.
void BuildTableFromCurve(MathObj curve);

} // namespace qv
