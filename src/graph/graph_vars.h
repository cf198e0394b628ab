#pragma once

// Graph variables: which variables a new plot draws along its axes, which it samples
// (independents), which it computes (dependents) and which are extra parameters. They are
// guessed from the selection and the graph's elements and, when the guess is not unique,
// asked for with one of the variable dialogs.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "math/forward.h"
#include "math/store.h"

namespace qv {

class oGraphPort;
class oListBox;

constexpr int32_t MAX_GRAPH_VARS = 7;
constexpr int32_t MAX_ROLE_ENTRIES = 8;
constexpr int32_t MAX_GRAPH_VAR_ROWS = 6;

// A role list: how many variables the request wants, and indices into the variable table.
struct RoleList {
    int32_t wanted = 0;
    int32_t count = 0;
    std::array<int32_t, MAX_ROLE_ENTRIES> items{};
};

struct GraphRoles {
    std::vector<OwnedObj> vars;
    RoleList dependents;
    RoleList independents;
    RoleList axes;
    RoleList extras;
    // The equation and the value table found in the selection (not owned), the table's
    // variable (owned) and its first and last abscissa.
    MathObj equation = nullptr;
    MathObj table = nullptr;
    OwnedObj tableVar;
    double tableStart = 0;
    double tableEnd = 0;
    // The dependent of a parametric kind is one vector-valued variable.
    bool vectorDependent = false;
    bool marksEditable = true;
    // The request's kind, rows and row letters.
    int32_t kind = 0;
    std::string letters;
};
extern GraphRoles _graphRoles;

// The variable at `position` of a role list; null when the list has no such entry.
[[nodiscard]] MathObj RoleVar(const RoleList& list, int32_t position);
// Adds the variable (copied) to the table and the list; answers its position in the list,
// -1 when the table or the list is full.
int32_t AddRoleVariable(RoleList& list, MathObj var);
// Applies the kind's links between the lists.
void LinkGraphRoles(int32_t kind);
// Empties the variable table and the lists (the wanted counts stay).
void ForgetGraphVariables();
// One placeholder variable, all lists empty except that their first entries point at it.
void ClearGraphVariables();
// Sets the wanted counts of a request: axes, independents, dependents; extras follow.
void SetWantedRoles(int32_t kind, int32_t axes, int32_t independents, int32_t dependents);
// True when every role is filled; false (after an alert) when the dialog was cancelled or
// roles are missing. Throws 66357 (implicit kind without an equation) and 66358.
bool ChooseGraphVariables(int32_t kind);
// While set, an expression selected for an implicit plot stands for expression = 0 instead of
// being refused: an operator expression dropped onto a graph is plotted so.
extern bool _implicitOfExpressions;
// Fills what scatter kinds miss, or shows 66360..66363 for what is missing.
bool CheckGraphRoles(int32_t kind);
// Runs the variable dialog for the rows of the kind; true on OK.
bool RunGraphVarDialog(MathObj statement, int32_t kind);
// The number of rows the dialog of the current request has.
[[nodiscard]] int32_t GraphVarRowCount();
// Whether row's check box starts marked.
[[nodiscard]] bool RowInitialMark(int32_t row, int32_t rows);

// Item handlers of the variable dialogs.
void GraphVarNDepCheck(int32_t clicked, int32_t rows);
void GraphVarLabel(int32_t row, oGraphPort& port);
// Fills a row's list with the prepared variables, the row's variable chosen.
oListBox* GraphVarList(int32_t listRid, int32_t row);
// The label text of the row, split at its letter.
struct GraphVarLabelText {
    std::string before;
    char letter = 0;
    std::string after;
};
[[nodiscard]] GraphVarLabelText GraphVarLabelParts(int32_t row);

// A range a : b for an axis variable.
[[nodiscard]] MathObj RangeForVariable(MathObj var);

} // namespace qv
