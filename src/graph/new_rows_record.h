#pragma once

// The rows a command adds to an existing graph are recorded for Undo as they stand when it
// ends, also when it ends in an error. What the command recorded while it built them goes:
// their removal takes it back.

#include <cstdint>
#include <vector>

#include "math/forward.h"

namespace qv {

class NewRowsRecord {
public:
    // A null graph records nothing (the command makes a whole new graph, recorded as one row).
    // With `started`, the command started its record before and what it recorded until now
    // (the rows it plotted, brought into force) stays; else the new rows start a record.
    explicit NewRowsRecord(MathObj graph, bool started = false);
    ~NewRowsRecord();
    NewRowsRecord(const NewRowsRecord&) = delete;
    NewRowsRecord& operator=(const NewRowsRecord&) = delete;
    NewRowsRecord(NewRowsRecord&&) = delete;
    NewRowsRecord& operator=(NewRowsRecord&&) = delete;

private:
    MathObj graph_;
    std::vector<MathObj> before_;
    bool started_;
    int32_t kept_;
};

} // namespace qv
