#pragma once

// Generate Table: a value table of the selected function over the range the new-table dialog
// asks for, inserted after the function's row.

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

} // namespace qv
