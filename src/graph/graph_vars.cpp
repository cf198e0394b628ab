/*
 * Works out which variables a new plot uses and in which roles: dependent, independent, axis, or
 * extra for a parameter row. _graphRoles keeps one pool of variables and four lists of indexes
 * into it, so a variable can hold several roles. SetWantedRoles must come first, as its counts
 * steer the rest. ChooseGraphVariables then gathers variables from the selected equations and
 * tables, the ranges and the first point, and LinkGraphRoles carries them between lists by plot
 * kind. If the roles stay open, a dialog rebuilds pool and lists, and CheckGraphRoles decides
 * whether the plot goes on.
 */
#include "graph/graph_vars.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/assert_log.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "base/string_resources.h"
#include "dialogs/var_list_box.h"
#include "framework/at_scope_end.h"
#include "framework/graph_port.h"
#include "gen/rids.h"
#include "graph/graph_dialogs.h"
#include "graph/plot_kinds.h"
#include "math/declarations.h"
#include "math/equiv.h"
#include "math/error_obj.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/statement.h"
#include "math/symbols.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "math/value_class.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "numeric/evaluate.h"
#include "numeric/value_table.h"
#include "x11/alert.h"
#include "x11/dialog.h"
#include "x11/font_table.h"

namespace qv {

// The roles of the current request, shared by the gathering code and the dialogs. The pool owns
// copies of the variables, while equation and table are borrowed pointers that EmptyRoles resets.
GraphRoles _graphRoles;

namespace {

// Dialog texts are cut to this many characters.
constexpr size_t DIALOG_NAME_LIMIT = 19;
// A variable without known bounds runs from minus this to plus this.
constexpr double DEFAULT_RANGE_END = 3;

// The check boxes of the dependent marks, per dialog size (2 to 6 rows).
constexpr std::array<std::array<int32_t, MAX_GRAPH_VAR_ROWS>, 5> DEP_CHECKS = {{
    {rid_GraphVar2Dep0, rid_GraphVar2Dep1},
    {rid_GraphVar3Dep0, rid_GraphVar3Dep1, rid_GraphVar3Dep2},
    {rid_GraphVar4Dep0, rid_GraphVar4Dep1, rid_GraphVar4Dep2, rid_GraphVar4Dep3},
    {rid_GraphVar5Dep0, rid_GraphVar5Dep1, rid_GraphVar5Dep2, rid_GraphVar5Dep3, rid_GraphVar5Dep4},
    {rid_GraphVar6Dep0, rid_GraphVar6Dep1, rid_GraphVar6Dep2, rid_GraphVar6Dep3, rid_GraphVar6Dep4,
     rid_GraphVar6Dep5},
}};

// Tables start at two rows, hence rows - 2: row 1 of a 4-row dialog is DEP_CHECKS[2][1],
// rid_GraphVar4Dep1. A row outside the dialog answers 0.
int32_t DepCheckRid(int32_t row, int32_t rows) {
    if (rows < 2 || rows > MAX_GRAPH_VAR_ROWS || row < 0 || row >= rows) {
        return 0;
    }
    return DEP_CHECKS[static_cast<size_t>(rows - 2)][static_cast<size_t>(row)];
}

// A missing resource gives an empty text.
std::string ResText(int32_t rid) {
    const char* text = xGetResString(rid);
    std::string s = text != nullptr ? text : "";
    if (s.size() > DIALOG_NAME_LIMIT) {
        s.resize(DIALOG_NAME_LIMIT);
    }
    return s;
}

// Searches the first count entries alone: lists are emptied by setting count to 0, so later slots
// may hold old indexes.
bool Contains(const RoleList& list, int32_t index) {
    return std::find(list.items.begin(), list.items.begin() + list.count, index) !=
           list.items.begin() + list.count;
}

// Roles come in two pairs that exclude each other in linking: dependent with independent, axis
// with extra. The list is recognised by its address, so it must be a member of _graphRoles and not
// a copy.
RoleList& PartnerOf(RoleList& list) {
    GraphRoles& r = _graphRoles;
    if (&list == &r.dependents) {
        return r.independents;
    }
    if (&list == &r.independents) {
        return r.dependents;
    }
    if (&list == &r.axes) {
        return r.extras;
    }
    return r.axes;
}

// Keeps linking from making a variable both dependent and independent, or both axis and extra.
// AddRoleVariable makes no such check.
bool FreeFor(RoleList& list, int32_t index) {
    return !Contains(list, index) && !Contains(PartnerOf(list), index);
}

void Append(RoleList& list, int32_t index) {
    if (list.count < MAX_ROLE_ENTRIES && !Contains(list, index)) {
        list.items[static_cast<size_t>(list.count++)] = index;
    }
}

// A's i-th variable joins B when free for it; then B's j-th joins A when free for it.
void LinkRoles(RoleList& a, int32_t i, RoleList& b, int32_t j) {
    // A variable joins at the end of the other list, not at position i or j, so the order of the
    // LinkRoles calls decides the rows. Linking again adds nothing that is already there, which
    // lets LinkGraphRoles run after each new source.
    if (i < a.count && FreeFor(b, a.items[static_cast<size_t>(i)])) {
        Append(b, a.items[static_cast<size_t>(i)]);
    }
    if (j < b.count && FreeFor(a, b.items[static_cast<size_t>(j)])) {
        Append(a, b.items[static_cast<size_t>(j)]);
    }
}

// An expression plotted implicitly stands for the equation expression = 0, held here for
// the request.
OwnedObj implicitZero;

} // namespace

// When true, a selected expression that is no relation can serve an implicit plot as the equation
// expression = 0.
bool _implicitOfExpressions = false;

namespace {

// Wanted counts, kind and letters are left alone, because SetWantedRoles sets them before the
// variables are gathered.
void EmptyRoles() {
    GraphRoles& r = _graphRoles;
    r.vars.clear();
    implicitZero.reset();
    for (RoleList* list : {&r.dependents, &r.independents, &r.axes, &r.extras}) {
        list->count = 0;
    }
    r.equation = nullptr;
    r.table = nullptr;
    r.tableVar.reset();
    r.vectorDependent = false;
}

// The text a variable's name starts with: a name's text, a variable's declared name, or the
// base of a subscript.
std::string VarNameText(MathObj var) {
    if (var == nullptr) {
        return {};
    }
    switch (ObjType(var)) {
    case OBJ_NAME:
        return ObjText(var);
    case OBJ_VAR:
        return DeclName(getvardef(var));
    case OBJ_SUBSCRIPT:
        return VarNameText(GetSubObj(var, 0));
    default:
        return {};
    }
}

// Accepts a variable without a symbol code, or a subscript whose base is usable and whose index is
// constant: with x usable, x with index 1 passes, but with an index that varies it does not. A
// plain name is turned down.
bool IsUsableVariable(MathObj obj) {
    if (obj == nullptr) {
        return false;
    }
    if (ObjType(obj) == OBJ_VAR) {
        return SymbolCodeOf(obj) == 0;
    }
    if (ObjType(obj) == OBJ_SUBSCRIPT) {
        return IsUsableVariable(GetSubObj(obj, 0)) && IsConstantWrt(GetSubObj(obj, 1), nullptr);
    }
    return false;
}

MathObj OneLetterName(char letter) {
    return NewNameObj(std::string(1, letter));
}

// The variables of an equation: the dependent from its left side, up to two independents.
void TakeEquation(MathObj expr, int32_t kind) {
    GraphRoles& r = _graphRoles;
    r.equation = expr;
    MathObj lhs = GetSubObj(expr, 0);
    MathObj rhs = GetSubObj(expr, 1);
    if (!IsScatterKind(kind)) {
        OwnedObj dep(FindVarOfClass(lhs, nullptr, nullptr, CLASS_MATRIX, false));
        if (dep != nullptr) {
            const bool parametric =
                kind == KIND_PARAMETRIC || kind == KIND_SPACE_CURVE || kind == KIND_PARAM_SURF;
            // A vector on the left of a parametric plot stands for all its coordinates. With
            // letters x and y, the axes become x, y and the dependents x, y and then the vector,
            // which LinkGraphRoles moves to an extra row; hence one more extra and one more
            // dependent are wanted.
            if (parametric && GetClass(dep.get()) == CLASS_MATRIX) {
                r.vectorDependent = true;
                ++r.extras.wanted;
                ++r.dependents.wanted;
                // Axes found so far are dropped so that the coordinate letters take the first
                // rows.
                r.axes.count = 0;
                const int32_t n = Is3DKind(kind) ? 3 : 2;
                for (int32_t i = 0; i < n && i < static_cast<int32_t>(r.letters.size()); ++i) {
                    OwnedObj name(OneLetterName(r.letters[static_cast<size_t>(i)]));
                    (void)AddRoleVariable(r.axes, name.get());
                    (void)AddRoleVariable(r.dependents, name.get());
                }
            }
            (void)AddRoleVariable(r.dependents, dep.get());
        }
    }
    // An implicit equation has no side that gives the dependent, so both sides are searched; other
    // kinds look for independents on the right.
    MathObj source = kind == KIND_IMPLICIT ? expr : rhs;
    OwnedObj first(FindVarOfClass(source, nullptr, nullptr, 0, false));
    if (first == nullptr) {
        return;
    }
    // Excluding the first variable makes the search answer a different one, or null when there is
    // no other.
    OwnedObj second(FindVarOfClass(source, first.get(), nullptr, 0, false));
    for (MathObj v : {first.get(), second.get()}) {
        if (v != nullptr) {
            (void)AddRoleVariable(r.independents, v);
        }
    }
}

// A heading f(x) gives x as independent and f as dependent; a function's name alone gives just the
// dependent; anything else throws before the table is recorded.
void TakeTable(MathObj row, int32_t kind) {
    GraphRoles& r = _graphRoles;
    MathObj heading = Unparen(GetSubObj(row, 0));
    const TablePayload& t = TableFields(row);
    if (heading != nullptr && ObjType(heading) == OBJ_APPLY) {
        MathObj v = Unparen(GetSubObj(heading, 1));
        MathObj f = GetSubObj(heading, 0);
        // The abscissa is sampled and the function's values are computed, for scatter plots
        // and curves alike.
        (void)kind;
        (void)AddRoleVariable(r.independents, v);
        // Kept as a copy with the table's limits, so that RangeForVariable can offer the range the
        // table covers.
        r.tableVar = OwnCopy(v);
        r.tableStart = t.start;
        // The last sample, not one step beyond it: start 0, step 0.5 and count 5 end at 2.
        r.tableEnd = t.start + (t.count - 1) * t.step;
        (void)AddRoleVariable(r.dependents, f);
    } else if (heading != nullptr && ObjType(heading) == OBJ_VAR &&
               GetClass(heading) == CLASS_FUNCTION) {
        (void)AddRoleVariable(r.dependents, heading);
    } else {
        ThrowErrorObj(FillInTableFuncError, row);
    }
    r.table = row;
}

// Takes the left side of a range equation. A range that is missing, no equation, or has something
// other than a variable or name on its left is skipped.
void AddRangeVariable(MathObj range) {
    MathObj equation = Unparen(range);
    if (equation == nullptr || ObjType(equation) != OBJ_EQUAL) {
        return;
    }
    MathObj v = GetSubObj(equation, 0);
    if (v != nullptr && (ObjType(v) == OBJ_VAR || ObjType(v) == OBJ_NAME)) {
        (void)AddRoleVariable(_graphRoles.independents, v);
    }
}

// Reads the coordinates of the first plotted point as axes. For a point (x, y) with x as first
// independent, the axes gain x and y, and y becomes a dependent; a coordinate that is an
// expression is passed over.
void TakeFirstPoint() {
    GraphRoles& r = _graphRoles;
    MathObj point = Unparen(_graphCounters.firstPoint);
    if (point == nullptr || ObjType(point) != OBJ_MATRIX) {
        return;
    }
    const int32_t n = SubObjCount(point);
    MathObj firstIndependent = RoleVar(r.independents, 0);
    for (int32_t i = 0; i < 2 && i < n; ++i) {
        MathObj element = Unparen(GetSubObj(point, i));
        if (!IsUsableVariable(element)) {
            continue;
        }
        (void)AddRoleVariable(r.axes, element);
        // The first independent must not become a dependent too, since AddRoleVariable would let
        // it.
        if (firstIndependent == nullptr || !EquivObj(element, firstIndependent)) {
            (void)AddRoleVariable(r.dependents, element);
        }
    }
    if (n >= 3) {
        MathObj third = Unparen(GetSubObj(point, 2));
        // A third coordinate inside an absolute value counts as the variable it encloses. It joins
        // the axes but not the dependents.
        if (third != nullptr && ObjType(third) == OBJ_ABS) {
            third = Unparen(GetSubObj(third, 0));
        }
        if (IsUsableVariable(third)) {
            (void)AddRoleVariable(r.axes, third);
        }
    }
}

// How many of the kind's first independents its elements run along axes, as LinkGraphRoles
// links them; the others are parameters.
int32_t IndependentsOnAxes(int32_t kind) {
    // Must agree with the links between independents and axes in LinkGraphRoles. Scatter and
    // parametric kinds fall to 0, since their independents go to extra rows.
    switch (kind) {
    case KIND_LINEAR:
    case KIND_SEMI_LOG_X:
    case KIND_SEMI_LOG:
    case KIND_LOG_LOG:
    case KIND_NOVICE:
    case KIND_POLAR:
        return 1;
    case KIND_DENSITY_2D:
    case KIND_CONTOUR_2D:
    case KIND_ZERO_CONTOUR:
    case KIND_VECTOR_F:
    case KIND_IMPLICIT:
    case KIND_COLOR_3D:
    case KIND_ILLUM_3D:
    case KIND_COMPLEX_3D:
    case KIND_SPHERICAL_3D:
    case KIND_CYLINDRICAL_3D:
        return 2;
    case KIND_VECTOR_F_3D:
        return 3;
    default:
        return 0;
    }
}

// True when each independent the kind draws along an axis is one of the graph's axes: a curve
// of t added to a graph in x and y, or a field whose second independent is a parameter, has
// no axis to run along.
bool IndependentsStandOnAxes(int32_t kind) {
    const GraphRoles& r = _graphRoles;
    // Independents that are still missing are not counted here; CheckGraphRoles reports those
    // separately.
    const int32_t n = std::min(IndependentsOnAxes(kind), r.independents.count);
    const auto* axes = r.axes.items.begin();
    // Axes beyond the wanted number get no row, so an independent found there does not count.
    // Comparing indexes is enough, because AddRoleVariable gives equivalent variables one index.
    const auto* axesEnd = axes + std::min(r.axes.count, r.axes.wanted);
    for (int32_t i = 0; i < n; ++i) {
        if (std::find(axes, axesEnd, r.independents.items[static_cast<size_t>(i)]) == axesEnd) {
            return false;
        }
    }
    return true;
}

// Missing axes become one-letter names of the kind's letters no axis starts with.
void FillAxesFromLetters() {
    GraphRoles& r = _graphRoles;
    const int32_t wanted = std::min<int32_t>(r.axes.wanted, static_cast<int32_t>(r.letters.size()));
    // Goes from the last letter back, so an axis already found keeps the first row. With letters
    // x, y and the single axis u, y is added and the loop ends with u, y; with the single axis y,
    // the letter y is taken and x is added.
    for (int32_t i = wanted - 1; i >= 0 && r.axes.count < r.axes.wanted; --i) {
        const char letter = r.letters[static_cast<size_t>(i)];
        bool taken = false;
        for (int32_t a = 0; a < r.axes.count; ++a) {
            const std::string name = VarNameText(RoleVar(r.axes, a));
            taken = taken || (!name.empty() && name[0] == letter);
        }
        if (!taken) {
            OwnedObj name(OneLetterName(letter));
            (void)AddRoleVariable(r.axes, name.get());
        }
    }
}

// Binds entries that are still plain names, such as the letters FillAxesFromLetters adds, so it
// has to run after that.
void BindTableNames() {
    for (OwnedObj& var : _graphRoles.vars) {
        if (var != nullptr && ObjType(var.get()) == OBJ_NAME) {
            (void)BindName(var.get());
        }
    }
}

// The variable whose name starts with a row's letter moves to that row.
void OrderAxes() {
    GraphRoles& r = _graphRoles;
    for (int32_t row = 0; row < r.axes.count && row < static_cast<int32_t>(r.letters.size());
         ++row) {
        const char letter = r.letters[static_cast<size_t>(row)];
        // Looks at later rows alone, so rows settled earlier stay put. With letters x, y the axes
        // y, x are swapped to x, y; an axis list with no matching name keeps its order.
        for (int32_t j = row + 1; j < r.axes.count; ++j) {
            const std::string name = VarNameText(RoleVar(r.axes, j));
            if (!name.empty() && name[0] == letter) {
                std::swap(r.axes.items[static_cast<size_t>(row)],
                          r.axes.items[static_cast<size_t>(j)]);
                break;
            }
        }
    }
}

// The dialog row the kind's first independent variable goes to by the role links: an axis,
// or the first row after the axes for the kinds whose independent is a parameter.
int32_t FirstIndependentRow(int32_t kind) {
    switch (kind) {
    case KIND_POLAR:
    case KIND_SPHERICAL_3D:
    case KIND_CYLINDRICAL_3D:
        return 1;
    case KIND_PARAMETRIC:
    case KIND_SPACE_CURVE:
    case KIND_PARAM_SURF:
    case KIND_THREE_D_SCATTER:
        return _graphRoles.axes.wanted;
    default:
        return IsScatterKind(kind) ? _graphRoles.axes.wanted : 0;
    }
}

// When an equation gives more independent variables than the kind samples (y = a sin x for a
// curve), the one named by the letter of the row it will take is sampled first, so that x
// runs along the horizontal axis and a is left over, rather than the other way round by the
// order the names happen to be written in.
void PreferLetterNamedIndependent(int32_t kind) {
    GraphRoles& r = _graphRoles;
    RoleList& ind = r.independents;
    const auto row = static_cast<size_t>(FirstIndependentRow(kind));
    // Applies just when the kind samples one independent and several were found, and when the row
    // has a letter to compare with.
    if (ind.wanted != 1 || ind.count <= 1 || row >= r.letters.size()) {
        return;
    }
    const char letter = r.letters[row];
    const auto named = [letter](MathObj v) {
        const std::string name = VarNameText(v);
        return !name.empty() && name[0] == letter;
    };
    if (named(RoleVar(ind, 0))) {
        return;
    }
    for (int32_t i = 1; i < ind.count; ++i) {
        if (named(RoleVar(ind, i))) {
            // For y = a sin x the independents may arrive as a, x; the letter x of row 0 swaps
            // them to x, a, and linking then puts x on the axis.
            std::swap(ind.items[0], ind.items[static_cast<size_t>(i)]);
            return;
        }
    }
}

// The variable a dialog row shows: its axis, or its extra.
MathObj RowVar(int32_t row) {
    // Extras continue the numbering of the axes: with two axes wanted, row 2 is extra 0.
    const GraphRoles& r = _graphRoles;
    return row < r.axes.wanted ? RoleVar(r.axes, row) : RoleVar(r.extras, row - r.axes.wanted);
}

bool IsIndependent(MathObj var) {
    const GraphRoles& r = _graphRoles;
    for (int32_t i = 0; i < r.independents.count; ++i) {
        if (EquivObj(RoleVar(r.independents, i), var)) {
            return true;
        }
    }
    return false;
}

bool IsDependent(MathObj var) {
    const GraphRoles& r = _graphRoles;
    for (int32_t i = 0; i < r.dependents.count; ++i) {
        if (EquivObj(RoleVar(r.dependents, i), var)) {
            return true;
        }
    }
    return false;
}

// Puts the choice of one row into two lists: axis or extra by the row's number, dependent or
// independent by its mark. Picking the same variable in two rows adds it once, which can leave a
// role short for CheckGraphRoles to report.
void ApplyDialogRow(int32_t kind, int32_t position, int32_t row, bool mark) {
    GraphRoles& r = _graphRoles;
    // No selection leaves the row without a variable.
    if (position < 0) {
        return;
    }
    OwnedObj var(VarListItem(position));
    // A list entry with no variable behind it is the extra text GraphVarList adds. It stands for
    // the real or imaginary part in the first two rows of a complex plot, and elsewhere for a
    // newly generated variable.
    if (var == nullptr) {
        if (kind == KIND_COMPLEX_3D && row < 2) {
            var.reset(NewNameObj(ResText(row == 0 ? rid_RealString : rid_ImaginaryString)));
        } else {
            var.reset(NewDeclWithName(OBJ_VAR));
        }
    }
    (void)AddRoleVariable(row < r.axes.wanted ? r.axes : r.extras, var.get());
    (void)AddRoleVariable(mark ? r.dependents : r.independents, var.get());
}

using GraphVarRunner = int32_t (*)(GraphVarRecord&);
// Indexed by the number of rows less 2, in step with DEP_CHECKS.
constexpr std::array<GraphVarRunner, 5> RUNNERS = {&RunGraphVar2Dialog, &RunGraphVar3Dialog,
                                                   &RunGraphVar4Dialog, &RunGraphVar5Dialog,
                                                   &RunGraphVar6Dialog};

} // namespace

// Answers a borrowed pointer into the pool, valid until the pool is cleared, or null for a
// position the list does not have.
MathObj RoleVar(const RoleList& list, int32_t position) {
    if (position < 0 || position >= list.count) {
        return nullptr;
    }
    const auto index = static_cast<size_t>(list.items[static_cast<size_t>(position)]);
    return index < _graphRoles.vars.size() ? _graphRoles.vars[index].get() : nullptr;
}

// Answers the position in the list, not in the pool, or -1 for null and for a full list or pool.
// With pool x, y and axes holding just y, adding x to the axes reuses pool index 0 and answers 1.
int32_t AddRoleVariable(RoleList& list, MathObj var) {
    if (var == nullptr) {
        return -1;
    }
    GraphRoles& r = _graphRoles;
    int32_t index = -1;
    for (size_t i = 0; i < r.vars.size(); ++i) {
        if (EquivObj(r.vars[i].get(), var)) {
            index = static_cast<int32_t>(i);
            break;
        }
    }
    if (index < 0) {
        if (static_cast<int32_t>(r.vars.size()) >= MAX_GRAPH_VARS) {
            QV_CHECK(false, "too many graph variables");
            return -1;
        }
        // The pool keeps its own copy, so the caller still owns and may free what it passed.
        r.vars.push_back(OwnCopy(var));
        index = static_cast<int32_t>(r.vars.size()) - 1;
    }
    for (int32_t i = 0; i < list.count; ++i) {
        if (list.items[static_cast<size_t>(i)] == index) {
            return i;
        }
    }
    if (list.count >= MAX_ROLE_ENTRIES) {
        return -1;
    }
    list.items[static_cast<size_t>(list.count)] = index;
    return list.count++;
}

// Each case states which role sits in which row for a kind. Links work both ways: a known
// independent fills an axis, and a known axis can supply a missing independent. A change here must
// be carried into IndependentsOnAxes and FirstIndependentRow.
void LinkGraphRoles(int32_t kind) {
    GraphRoles& r = _graphRoles;
    RoleList& d = r.dependents;
    RoleList& i = r.independents;
    RoleList& a = r.axes;
    RoleList& e = r.extras;
    switch (kind) {
    case KIND_LINEAR:
    case KIND_SEMI_LOG_X:
    case KIND_SEMI_LOG:
    case KIND_LOG_LOG:
    case KIND_NOVICE:
        // For y = sin x, with independents x and dependents y, the axes become x, y.
        LinkRoles(i, 0, a, 0);
        LinkRoles(d, 0, a, 1);
        break;
    case KIND_POLAR:
        LinkRoles(d, 0, a, 0);
        LinkRoles(i, 0, a, 1);
        break;
    case KIND_SCATTER:
    case KIND_SCAT_SEMI_LOG_X:
    case KIND_SCAT_SEMI_LOG:
    case KIND_SCAT_LOG_LOG:
    case KIND_POLAR_SCAT:
        // The independent just counts through the samples and gets a parameter row; the two
        // dependents are the coordinates plotted.
        LinkRoles(i, 0, e, 0);
        LinkRoles(d, 0, a, 0);
        LinkRoles(d, 1, a, 1);
        break;
    case KIND_PARAMETRIC:
    case KIND_SPACE_CURVE:
    case KIND_PARAM_SURF:
    case KIND_THREE_D_SCATTER: {
        const int32_t axes = kind == KIND_PARAMETRIC ? 2 : 3;
        LinkRoles(i, 0, e, 0);
        if (kind == KIND_PARAM_SURF) {
            LinkRoles(i, 1, e, 1);
        }
        for (int32_t k = 0; k < axes; ++k) {
            LinkRoles(d, k, a, k);
        }
        if (r.vectorDependent && kind != KIND_THREE_D_SCATTER) {
            // The vector follows its coordinates in the dependents, at index 2 or 3, and takes the
            // extra row after the parameters: the second for curves, the third for a surface with
            // two parameters.
            LinkRoles(d, axes, e, kind == KIND_PARAM_SURF ? 2 : 1);
        }
        break;
    }
    case KIND_DENSITY_2D:
    case KIND_CONTOUR_2D:
    case KIND_ZERO_CONTOUR:
    case KIND_VECTOR_F:
    case KIND_IMPLICIT:
        LinkRoles(i, 0, a, 0);
        LinkRoles(i, 1, a, 1);
        LinkRoles(d, 0, e, 0);
        break;
    case KIND_VECTOR_F_3D:
        LinkRoles(i, 0, a, 0);
        LinkRoles(i, 1, a, 1);
        LinkRoles(i, 2, a, 2);
        LinkRoles(d, 0, e, 0);
        break;
    case KIND_COLOR_3D:
    case KIND_ILLUM_3D:
        LinkRoles(i, 0, a, 0);
        LinkRoles(i, 1, a, 1);
        LinkRoles(d, 0, a, 2);
        break;
    case KIND_COMPLEX_3D:
        LinkRoles(i, 0, a, 0);
        LinkRoles(i, 1, a, 1);
        LinkRoles(d, 0, a, 2);
        // The second dependent is the complex variable itself, which ChooseGraphVariables has
        // moved there from the independents.
        LinkRoles(d, 1, e, 0);
        break;
    case KIND_SPHERICAL_3D:
    case KIND_CYLINDRICAL_3D:
        LinkRoles(d, 0, a, 0);
        LinkRoles(i, 0, a, 1);
        LinkRoles(i, 1, a, 2);
        break;
    default:
        break;
    }
}

void SetWantedRoles(int32_t kind, int32_t axes, int32_t independents, int32_t dependents) {
    GraphRoles& r = _graphRoles;
    r.kind = kind;
    r.letters = PlotKindLetters(kind);
    r.axes.wanted = axes;
    r.independents.wanted = independents;
    r.dependents.wanted = dependents;
    // Variables that find no axis need rows of their own: 2 axes, 1 independent and 2 dependents
    // leave 1 extra, while 2, 1 and 1 leave none.
    r.extras.wanted = std::max(0, dependents + independents - axes);
    r.marksEditable = DependentMarksEditable(kind);
}

void ForgetGraphVariables() {
    EmptyRoles();
}

void ClearGraphVariables() {
    GraphRoles& r = _graphRoles;
    EmptyRoles();
    // The placeholder has pool index 0 and is entered in each list, so RoleVar answers an object
    // for position 0 of every role.
    r.vars.push_back(OwnedObj(NewPlaceholderObj()));
    for (RoleList* list : {&r.dependents, &r.independents, &r.axes, &r.extras}) {
        list->count = 1;
        list->items[0] = 0;
    }
}

// Gathers the variables of the selection in a fixed order: the equations and tables first, so that
// they claim the early rows, then ranges and first point, and letters for axes still missing.
// Answers false when the dialog is given up or the roles fall short; an implicit plot without an
// equation throws.
bool ChooseGraphVariables(int32_t kind) {
    GraphRoles& r = _graphRoles;
    EmptyRoles();
    r.kind = kind;
    r.letters = PlotKindLetters(kind);
    MathObj statement = nullptr;
    for (int32_t s = 0;
         CurrentSelList() != nullptr && s < MAX_SELECTIONS && CurrentSelList()[s].obj != nullptr;
         ++s) {
        MathObj row = RowOf(CurrentSelList()[s].obj);
        if (row == nullptr) {
            continue;
        }
        if (ObjType(row) == OBJ_STATEMENT) {
            // The first selected statement is kept to give the dialog its expression and its
            // theory.
            statement = statement != nullptr ? statement : row;
            MathObj expr = Unparen(StatementExpr(row));
            if (expr != nullptr && ObjType(expr) == OBJ_EQUAL) {
                TakeEquation(expr, kind);
            } else if (_implicitOfExpressions && expr != nullptr && kind == KIND_IMPLICIT &&
                       r.equation == nullptr && !IsRelationType(expr)) {
                // Built from a copy, so the selected statement is untouched. implicitZero owns the
                // equation because r.equation merely points to it.
                implicitZero.reset(NewEqualObj(DupObj(expr), NewZeroObj()));
                TakeEquation(implicitZero.get(), kind);
            }
        } else if (ObjType(row) == OBJ_VALUE_TABLE) {
            TakeTable(row, kind);
        }
    }
    // Must precede linking, which puts the first independent in its row.
    PreferLetterNamedIndependent(kind);
    if (kind == KIND_COMPLEX_3D) {
        // The variable found in the equation becomes a dependent, and its real and imaginary parts
        // take its place as independents: for w = f(z) the dependents are w, z.
        for (int32_t i = 0; i < r.independents.count; ++i) {
            Append(r.dependents, r.independents.items[static_cast<size_t>(i)]);
        }
        r.independents.count = 0;
        for (const int32_t rid : {rid_RealString, rid_ImaginaryString}) {
            OwnedObj name(NewNameObj(ResText(rid)));
            (void)AddRoleVariable(r.independents, name.get());
        }
    }
    // This first round settles the rows of the equation's variables before ranges and the point
    // add theirs.
    LinkGraphRoles(kind);
    AddRangeVariable(_graphCounters.firstRange);
    AddRangeVariable(_graphCounters.secondRange);
    TakeFirstPoint();
    LinkGraphRoles(kind);
    FillAxesFromLetters();
    BindTableNames();
    OrderAxes();
    // Axes made from letters can now supply missing roles: a curve with no dependent takes the one
    // from axis 1.
    LinkGraphRoles(kind);
    if (kind == KIND_IMPLICIT && r.equation == nullptr) {
        xThrowError(ImplicitNeedsEquationError);
    }
    // The dialog is skipped when at most one dependent and one independent are wanted, both roles
    // are filled and the independent has an axis. Kinds that want two of either go through the
    // dialog.
    if (r.dependents.wanted <= 1 && r.independents.wanted <= 1 &&
        r.dependents.count >= r.dependents.wanted &&
        r.independents.count >= r.independents.wanted && IndependentsStandOnAxes(kind)) {
        return CheckGraphRoles(kind);
    }
    MathObj theory = statement != nullptr ? TheoryOf(statement) : nullptr;
    if (theory == nullptr && CurrentNotebook() != nullptr) {
        theory = CurrentNotebook()->root;
    }
    SetTheoryImmature(theory);
    bool ok = false;
    {
        // Runs when the block is left, even by an exception, so neither the current theory nor the
        // variable list outlives the dialog.
        const AtScopeEnd ended([] {
            ClearCurrentTheory();
            DisposeVarList();
        });
        ok = RunGraphVarDialog(statement, kind);
    }
    if (!ok) {
        return false;
    }
    // The dialog has rebuilt the lists from its rows; linking again fills gaps that follow from
    // them.
    LinkGraphRoles(kind);
    return CheckGraphRoles(kind);
}

// Scatter kinds fill their empty roles and pass. For other kinds the first shortage found, axes
// before independents before dependents, raises an alert and answers false rather than throwing.
bool CheckGraphRoles(int32_t kind) {
    GraphRoles& r = _graphRoles;
    if (IsScatterKind(kind)) {
        // Roles still empty are filled with new generated variables.
        for (RoleList* list : {&r.dependents, &r.independents, &r.axes, &r.extras}) {
            // The guard ends the loop when adding no longer raises the count, as with a full pool.
            for (int guard = 0; list->count < list->wanted && guard < MAX_ROLE_ENTRIES; ++guard) {
                OwnedObj fresh(NewDeclWithName(OBJ_VAR));
                (void)AddRoleVariable(*list, fresh.get());
                // Linking after each new variable lets it serve two roles: a new dependent of a
                // scatter plot also becomes an axis, so no second variable is made for that axis.
                LinkGraphRoles(kind);
            }
        }
        return true;
    }
    int32_t code = 0;
    // For a complex plot the second dependent, shown in the extra row, may be missing.
    const int32_t wantedDeps = kind == KIND_COMPLEX_3D ? 1 : r.dependents.wanted;
    if (r.axes.count < r.axes.wanted) {
        code = Is3DKind(kind) ? NotEnough3DSpacesError : NotEnough2DSpacesError;
    } else if (r.independents.count < r.independents.wanted) {
        code = NotEnoughIndsError;
    } else if (r.dependents.count < wantedDeps) {
        code = NotEnoughDepsError;
    } else if (!IndependentsStandOnAxes(kind)) {
        // The dialog's marks left an axis kind's independent on a parameter row.
        code = NotEnoughIndsError;
    }
    if (code != 0) {
        (void)xErrorAlert(code);
        return false;
    }
    return true;
}

int32_t GraphVarRowCount() {
    const GraphRoles& r = _graphRoles;
    return r.axes.wanted + r.extras.wanted;
}

// Proposes the dependent mark of a row. A row without a variable follows the default of the kind;
// a variable that is solely dependent is marked, and so is one in the last row that has no role
// yet.
bool RowInitialMark(int32_t row, int32_t rows) {
    MathObj var = RowVar(row);
    if (var == nullptr) {
        return DefaultDependentMark(_graphRoles.kind, row, _graphRoles.independents.wanted);
    }
    if (IsDependent(var) && !IsIndependent(var)) {
        return true;
    }
    return row == rows - 1 && !IsIndependent(var);
}

bool RunGraphVarDialog(MathObj statement, int32_t kind) {
    GraphRoles& r = _graphRoles;
    const int32_t rows = GraphVarRowCount();
    // Outside this range there is neither a dialog to run nor a table of check boxes.
    if (rows < 2 || rows > MAX_GRAPH_VAR_ROWS) {
        QV_CHECK(false, "too many");
        return false;
    }
    PrepVarListBox(true, false, true, true);
    GraphVarRecord record;
    record.expression = statement != nullptr ? StatementExpr(statement) : nullptr;
    record.rowCount = rows;
    for (int32_t row = 0; row < rows; ++row) {
        GraphVarRow& entry = record.rows[static_cast<size_t>(row)];
        // The rows are read from the gathered roles, so this has to happen before the lists are
        // emptied below.
        entry.selectedRow = VarListPositionOf(RowVar(row));
        entry.dependent = RowInitialMark(row, rows);
    }
    // Any answer but 1 leaves the gathered roles as they were.
    if (RUNNERS[static_cast<size_t>(rows - 2)](record) != 1) {
        return false;
    }
    // From here the dialog alone decides the variables. The equation, the table and the wanted
    // counts stay, since EmptyRoles is not used.
    r.vars.clear();
    for (RoleList* list : {&r.dependents, &r.independents, &r.axes, &r.extras}) {
        list->count = 0;
    }
    for (int32_t row = 0; row < rows; ++row) {
        const GraphVarRow& entry = record.rows[static_cast<size_t>(row)];
        ApplyDialogRow(kind, entry.selectedRow, row, entry.dependent);
    }
    return true;
}

// Brings the number of marks back to the wanted one after a click by changing other rows. With 3
// rows, 1 mark wanted and row 0 marked, a click on row 2 gives two marks; the walk goes on to row
// 0, clears it and stops.
void GraphVarNDepCheck(int32_t clicked, int32_t rows) {
    if (rows < 2 || rows > MAX_GRAPH_VAR_ROWS) {
        return;
    }
    const int32_t wanted = _graphRoles.dependents.wanted;
    const auto marked = [rows] {
        int32_t count = 0;
        for (int32_t row = 0; row < rows; ++row) {
            count += xGetCheckBox(DepCheckRid(row, rows)) ? 1 : 0;
        }
        return count;
    };
    int32_t row = std::clamp(clicked, 0, rows - 1);
    // Starts after the clicked row and comes to it last, so the user's choice holds if another row
    // can give way. The limit of two rounds ends the loop when the wanted number cannot be
    // reached.
    for (int32_t steps = 0; steps < 2 * rows; ++steps) {
        const int32_t count = marked();
        if (count == wanted) {
            break;
        }
        row = (row + 1) % rows;
        const int32_t rid = DepCheckRid(row, rows);
        const bool on = xGetCheckBox(rid);
        if (count < wanted && !on) {
            xSetCheckBox(rid, true);
        } else if (count > wanted && on) {
            xSetCheckBox(rid, false);
        }
    }
    // For kinds with fixed marks the boxes are disabled, once their number is right.
    if (!_graphRoles.marksEditable) {
        for (int32_t r = 0; r < rows; ++r) {
            xEnableItem(DepCheckRid(r, rows), false);
        }
    }
}

// Splits the label at %c so that the letter can be drawn in another font. A row beyond the kind's
// letters shows a question mark.
GraphVarLabelText GraphVarLabelParts(int32_t row) {
    const GraphRoles& r = _graphRoles;
    GraphVarLabelText parts;
    parts.letter = row >= 0 && row < static_cast<int32_t>(r.letters.size())
                       ? r.letters[static_cast<size_t>(row)]
                       : '?';
    int32_t rid = rid_ParameterString;
    if (row < r.axes.wanted) {
        rid = rid_AxisString;
    } else if (parts.letter == 'A') {
        rid = rid_ContourVariableString;
    }
    const char* format = xGetResString(rid);
    const std::string text = format != nullptr ? format : "";
    const size_t at = text.find("%c");
    // Without %c the whole text becomes the first part and the second stays empty.
    parts.before = text.substr(0, at);
    parts.after = at != std::string::npos ? text.substr(at + 2) : std::string();
    return parts;
}

void GraphVarLabel(int32_t row, oGraphPort& port) {
    const GraphVarLabelText parts = GraphVarLabelParts(row);
    const int32_t font = xStdFontIndex('d');
    // The letter is a variable's name: drawn in the serif italic the notebook's variables use.
    const int32_t letterFont = xStdFontIndex('t');
    const std::string letter(1, parts.letter);
    const int32_t height = port.bounds.bottom - port.bounds.top;
    // Two thirds down the port: a height of 24 gives 12 + 4 = 16.
    const int32_t baseline = height / 2 + height / 6;
    int32_t x = 0;
    port.drawString(parts.before, font, x, baseline);
    x += port.stringWidth(parts.before, font);
    port.drawString(letter, letterFont, x, baseline);
    x += port.stringWidth(letter, letterFont);
    port.drawString(parts.after, font, x, baseline);
}

oListBox* GraphVarList(int32_t listRid, int32_t row) {
    const GraphRoles& r = _graphRoles;
    std::string extra = ResText(rid_ArbitraryVariableString);
    MathObj var = RowVar(row);
    // In a complex plot the first two rows offer the real or imaginary part as the extra entry and
    // preselect no variable; ApplyDialogRow turns that entry into a name with the same text.
    if (r.kind == KIND_COMPLEX_3D && row < 2) {
        extra = ResText(row == 0 ? rid_RealString : rid_ImaginaryString);
        var = nullptr;
    }
    return VarListBox(listRid, var, extra);
}

// Answers a new range for a variable: the limits of the table it came from, else the bounds known
// for it, else -3 to 3. A bound known on one side is completed from its value.
MathObj RangeForVariable(MathObj var) {
    const GraphRoles& r = _graphRoles;
    if (var != nullptr && r.tableVar != nullptr && EquivObj(var, r.tableVar.get())) {
        return NewRangeObj(NewRealObj(r.tableStart), NewRealObj(r.tableEnd));
    }
    double low = NAN;
    double high = NAN;
    if (var != nullptr && ObjType(var) == OBJ_VAR) {
        // Each bound is evaluated on its own, so an error in one makes just that one unknown and
        // leaves the other usable.
        const auto evaluate = [](MathObj bound) {
            if (bound == nullptr) {
                return static_cast<double>(NAN);
            }
            try {
                const ErrorFrame frame;
                return CalcReal(bound);
            } catch (const QvError&) {
                return static_cast<double>(NAN);
            }
        };
        try {
            const ErrorFrame frame;
            const VarBounds bounds = GetVarBounds(var);
            low = evaluate(bounds.lower);
            high = evaluate(bounds.upper);
        } catch (const QvError&) {
            low = NAN;
            high = NAN;
        }
    }
    // NaN marks an unknown bound, and an infinite one is treated alike, since neither can end a
    // plotted range.
    const bool hasLow = std::isfinite(low);
    const bool hasHigh = std::isfinite(high);
    if (!hasLow && !hasHigh) {
        low = -DEFAULT_RANGE_END;
        high = DEFAULT_RANGE_END;
    } else if (!hasLow) {
        // With just an upper bound: -2 gives -4 to -2, 5 gives 0 to 5, and 0 gives -3 to 0. The
        // lower end stays below the upper in each case.
        low = high < 0 ? 2 * high : (high > 0 ? 0 : -DEFAULT_RANGE_END);
    } else if (!hasHigh) {
        // The mirror case: 2 gives 2 to 4, -5 gives -5 to 0, and 0 gives 0 to 3.
        high = low > 0 ? 2 * low : (low < 0 ? 0 : DEFAULT_RANGE_END);
    }
    return NewRangeObj(NewRealObj(low), NewRealObj(high));
}

} // namespace qv
