#pragma once

// The dialogs of the table commands: the new-table range, the ODE table's independent and
// dependent variables, and the Taylor series. Each runner shows its record's values, runs
// the modal loop and copies the values back (also after Cancel); it answers 1 for OK and 0
// for Cancel or when the dialog cannot be opened, leaving the record untouched then.

#include <array>
#include <cstddef>
#include <cstdint>

namespace qv {

class oDlgWidget;
class oListBox;

constexpr size_t TABLE_DIALOG_TEXT_SIZE = 255;
using DialogText = std::array<char, TABLE_DIALOG_TEXT_SIZE>;

struct ODEDepRecord {
    oDlgWidget* varPort = nullptr;
    DialogText startValue{};
};

struct ODEIndepRecord {
    oDlgWidget* picturePort = nullptr;
    // 0 Runge-Kutta, 1 Euler.
    int32_t algorithm = 0;
    oDlgWidget* equationPort = nullptr;
    DialogText start{};
    DialogText end{};
    DialogText numPoints{};
    DialogText separation{};
};

struct NewTableRecord {
    oDlgWidget* picturePort = nullptr;
    int32_t complex = 0;
    int32_t recursive = 0;
    oDlgWidget* expressionPort = nullptr;
    // The row chosen in the variable list, 0 for the first.
    int32_t selectedRow = -1;
    oListBox* list = nullptr;
    DialogText start{};
    DialogText end{};
    DialogText numPoints{};
    DialogText separation{};
};

struct TaylorRecord {
    oDlgWidget* expressionPort = nullptr;
    // The row chosen in the variable list, 0 for the first; -1 for none.
    int32_t varRow = -1;
    oListBox* varList = nullptr;
    // 0 expands about 0, 1 about the chosen point variable.
    int32_t aboutValue = 0;
    int32_t evalAtRow = -1;
    oListBox* evalAtList = nullptr;
    DialogText maxTerm{};
};

int32_t RunODEDepDialog(ODEDepRecord& record);
int32_t RunODEIndepDialog(ODEIndepRecord& record);
int32_t RunNewTableDialog(NewTableRecord& record);
int32_t RunTaylorDialog(TaylorRecord& record);

} // namespace qv
