/*
 * Records for Undo the rows a graph gains during a scope: the constructor notes the rows present,
 * and the destructor saves an insertion for each row not among them, even when an exception ends
 * the scope.
 */
#include "graph/new_rows_record.h"

#include <algorithm>

#include "math/store.h"
#include "math/theory.h"
#include "notebook/undo.h"

namespace qv {

NewRowsRecord::NewRowsRecord(MathObj graph, bool started)
    : graph_(graph)
    , started_(started)
    , kept_(UndoStarted() ? _undoCount : 0) {
    if (graph == nullptr) {
        return;
    }
    for (int32_t i = FirstProp(graph); i < SubObjCount(graph); ++i) {
        before_.push_back(GetSubObj(graph, i));
    }
}

NewRowsRecord::~NewRowsRecord() {
    if (graph_ == nullptr) {
        return;
    }
    bool recording = false;
    for (int32_t i = FirstProp(graph_); i < SubObjCount(graph_); ++i) {
        MathObj row = GetSubObj(graph_, i);
        if (std::find(before_.begin(), before_.end(), row) != before_.end()) {
            continue;
        }
        // The undo record is touched only at the first new row, so a scope that adds none leaves
        // it alone.
        if (!recording) {
            if (started_) {
                UndoForgetSince(kept_);
            } else {
                UndoReset();
            }
            recording = true;
        }
        UndoSavePropIns(row);
    }
}

} // namespace qv
