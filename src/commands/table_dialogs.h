#pragma once

// The dialogs of the table commands: the new-table range, the ODE table's independent and
// dependent variables, and the Taylor series. Each runner shows its record's values, runs
// the modal loop and copies the values back (also after Cancel); it answers 1 for OK and 0
// for Cancel or when the dialog cannot be opened, leaving the record untouched then.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "math/forward.h"

struct _WidgetRec; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv {

class oDlgWidget;
class oListBox;

constexpr size_t TABLE_DIALOG_TEXT_SIZE = 255;
using DialogText = std::array<char, TABLE_DIALOG_TEXT_SIZE>;

struct ODEDepRecord {
    // The dependent variable shown; not owned.
    MathObj variable = nullptr;
    oDlgWidget* varPort = nullptr;
    DialogText startValue{};
};

struct ODEIndepRecord {
    // The equation shown; not owned.
    MathObj equation = nullptr;
    oDlgWidget* picturePort = nullptr;
    // 0 Runge-Kutta, 1 Euler.
    int32_t algorithm = 0;
    oDlgWidget* equationPort = nullptr;
    DialogText start{};
    DialogText end{};
    DialogText numPoints{};
    DialogText separation{};
};

// The declarations a variable list offers, in row order; not owned.
using DialogVarList = std::vector<MathObj>;

struct NewTableRecord {
    // The function tabulated, and the variables its list offers; not owned.
    MathObj function = nullptr;
    const DialogVarList* vars = nullptr;
    oDlgWidget* picturePort = nullptr;
    int32_t complex = 0;
    int32_t recursive = 0;
    oDlgWidget* expressionPort = nullptr;
    // The row chosen in the variable list, 0 for the first; shown chosen when the dialog
    // opens.
    int32_t selectedRow = -1;
    oListBox* list = nullptr;
    DialogText start{};
    DialogText end{};
    DialogText numPoints{};
    DialogText separation{};
};

struct TaylorRecord {
    // The expression expanded, and the variables both lists offer; not owned.
    MathObj expression = nullptr;
    const DialogVarList* vars = nullptr;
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

// Item handlers of the four dialogs.
void TaylorExpressionHandler(int32_t message);
void TaylorVarHandler(int32_t message);
void TaylorEvalAtVarHandler(int32_t message);
void NewTableExpressionHandler(int32_t message);
void NewTableFVariableHandler(int32_t message);
void ODEIndepEquationHandler(int32_t message);
void ODEDepVarDisplayHandler(int32_t message);

// Item callbacks: the buttons end the modal loop; the range fields keep each other
// consistent while their dialog runs.
void TaylordlgItem_19CB(_WidgetRec*, void*, void*);
void TaylordlgItem_20CB(_WidgetRec*, void*, void*);
void TaylorMaxTermCB(_WidgetRec*, void*, void*);
void NewTabledlgItem_1CB(_WidgetRec*, void*, void*);
void NewTabledlgItem_2CB(_WidgetRec*, void*, void*);
void NewTableStartValCB(_WidgetRec*, void*, void*);
void NewTableEndValCB(_WidgetRec*, void*, void*);
void NewTableNumPointsCB(_WidgetRec*, void*, void*);
void NewTableSeparationCB(_WidgetRec*, void*, void*);
void ODEIndepdlgItem_1CB(_WidgetRec*, void*, void*);
void ODEIndepdlgItem_2CB(_WidgetRec*, void*, void*);
void ODEIndepAlgorithmCB(_WidgetRec*, void*, void*);
void ODEIndepStartValCB(_WidgetRec*, void*, void*);
void ODEIndepEndValCB(_WidgetRec*, void*, void*);
void ODEIndepNumPointsCB(_WidgetRec*, void*, void*);
void ODEIndepSeparationCB(_WidgetRec*, void*, void*);
void ODEDepdlgItem_1CB(_WidgetRec*, void*, void*);
void ODEDepdlgItem_2CB(_WidgetRec*, void*, void*);

} // namespace qv
