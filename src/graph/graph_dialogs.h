#pragma once

// The dialogs of new graphs: the variable dialogs of two to six rows, each row an axis or a
// parameter with the variable chosen in its list and a mark for a dependent (computed)
// variable, and the title dialog. Each runner shows its record, runs the modal loop and
// copies the values back; it answers 1 for OK and 0 for Cancel or when the dialog cannot be
// opened, leaving the record untouched then.

#include <array>
#include <cstddef>
#include <cstdint>

#include "math/forward.h"

struct _WidgetRec; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv {

class oDlgWidget;
class oListBox;

constexpr int32_t GRAPH_VAR_DIALOG_ROWS = 6;
constexpr size_t TAG_TEXT_SIZE = 256;

struct GraphVarRow {
    oDlgWidget* labelPort = nullptr;
    // The list position chosen (0 the extra row); in: the one shown chosen.
    int32_t selectedRow = -1;
    oListBox* list = nullptr;
    bool dependent = false;
};

struct GraphVarRecord {
    // The expression graphed; not owned.
    MathObj expression = nullptr;
    oDlgWidget* expressionPort = nullptr;
    int32_t rowCount = 0;
    std::array<GraphVarRow, GRAPH_VAR_DIALOG_ROWS> rows{};
};

struct TagTextRecord {
    std::array<char, TAG_TEXT_SIZE> text{};
};

int32_t RunGraphVar2Dialog(GraphVarRecord& record);
int32_t RunGraphVar3Dialog(GraphVarRecord& record);
int32_t RunGraphVar4Dialog(GraphVarRecord& record);
int32_t RunGraphVar5Dialog(GraphVarRecord& record);
int32_t RunGraphVar6Dialog(GraphVarRecord& record);
int32_t RunTagTextDialog(TagTextRecord& record);

} // namespace qv
