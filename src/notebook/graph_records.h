#pragma once

// The fields of graph, element and sample records in notebook files, read and written from
// the bounds of the shared field table: what the writer writes, the reader keeps.

#include <cstdint>

#include "framework/forward.h"
#include "math/forward.h"

namespace qv {

struct Notebook;

// What a graph record says beyond the graph's own settings.
struct GraphRecordNews {
    // The graph whose animation was running when the file was written.
    bool animating = false;
    // A 3-D graph that keeps turning.
    bool spinning = false;
};

// Reads the fields after "G" or "Z" into a new graph of that type.
GraphRecordNews ReadGraphFields(oIStream& in, MathObj graph, int32_t fileVersion);
// Reads the fields after an element's letter into the element.
void ReadElemFields(oIStream& in, MathObj elem);
// Reads a "gc" or "gs" record (after the "g") into the element; other elements are
// malformed.
void ReadSampleRecord(oIStream& in, MathObj elem, bool oldSamples);

// "~G" or "~Z" and the fields; `animating` marks the notebook's animated graph.
void WriteGraphFields(oOStream& out, MathObj graph, bool animating);
// "~" the element's letter and its fields.
void WriteElemFields(oOStream& out, MathObj elem);
// The element's sample records; buffers beyond what a record holds are left out (they are a
// cache, computed again).
void WriteSampleRecords(oOStream& out, MathObj elem);

} // namespace qv
