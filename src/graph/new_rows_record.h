#pragma once

// The rows a command adds to an existing graph are recorded for Undo as they stand when it
// ends, also when it ends in an error, after whatever the command recorded before (the names
// its questions declared among them): the command starts its record itself.

#include <vector>

#include "math/forward.h"

namespace qv {

class NewRowsRecord {
public:
    // A null graph records nothing (the command makes a whole new graph, recorded as one row).
    explicit NewRowsRecord(MathObj graph);
    ~NewRowsRecord();
    NewRowsRecord(const NewRowsRecord&) = delete;
    NewRowsRecord& operator=(const NewRowsRecord&) = delete;
    NewRowsRecord(NewRowsRecord&&) = delete;
    NewRowsRecord& operator=(NewRowsRecord&&) = delete;

private:
    MathObj graph_;
    std::vector<MathObj> before_;
};

} // namespace qv
