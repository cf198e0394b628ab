/*
 * Lets a typed key sequence turn on test keys that fill the selection with random expressions or
 * run a regression test written as a notebook. CheckTestKeySequence matches the keys and, once on,
 * turns two key ranges into action numbers for RunTestAction. The notebook test walks the rows of
 * a theory in order: directive comments set testState, and a statement starts a case that selects
 * its operands, runs the command or graph request, and compares the resulting row with the
 * expected one. The random generators share one state, so their values depend on the order of
 * draws.
 */
#include "dispatch/test_keys.h"

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "commands/integrate_by_parts.h"
#include "commands/integrate_by_subst.h"
#include "commands/manip_commands.h"
#include "commands/substitute.h"
#include "commands/take.h"
#include "commands/taylor.h"
#include "display/highlight.h"
#include "display/invalidate.h"
#include "editor/expr.h"
#include "editor/text_items.h"
#include "graph/new_graph.h"
#include "math/apply.h"
#include "math/collect.h"
#include "math/commute.h"
#include "math/equiv.h"
#include "math/expand.h"
#include "math/factor.h"
#include "math/isolate.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/rule_rows.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "math/uncalculate.h"
#include "notebook/comment_rows.h"
#include "notebook/notebook.h"
#include "notebook/outline.h"
#include "notebook/selection.h"
#include "numeric/calc.h"
#include "x11/process_services.h"

namespace qv {

namespace {

constexpr double RANDOM_START = 0.234567374;
constexpr double RANDOM_A = 987.6541;
constexpr double RANDOM_B = 76.59876;
constexpr double RANDOM_C = 3456.782145;
constexpr double RANDOM_SCALE = 65535;
constexpr double RANDOM_OFFSET = 32768;
// Random integers keep at most this many bits, so that they fit an integer object.
constexpr int32_t RANDOM_INT_BITS = 30;
// Codes 368 to 383 give actions 0 to 15 and codes 384 to 415 give actions 0 to 31, so 369 and 385
// both run action 1.
constexpr int32_t FIRST_SHIFTED_KEY = 368;
constexpr int32_t FIRST_FUNCTION_KEY = 384;
constexpr int32_t LAST_FUNCTION_KEY = 415;
constexpr size_t MEMORY_EXERCISE_BYTES = 100000;
constexpr size_t TEST_NAME_LIMIT = 15;
constexpr int32_t UNKNOWN_COMMAND_ERROR = 4321;
constexpr int32_t UNKNOWN_GRAPH_KIND_ERROR = 1234;
constexpr int32_t NEW_GRAPH_REQUEST = 2;

struct GraphDirective {
    std::string_view name;
    // For a plot kind this is the second argument of NewGraph, beside NEW_GRAPH_REQUEST; for an
    // element it is the request itself, so no element may use 2.
    int32_t code;
};
// "@" directives that make a new graph of a plot kind.
constexpr std::array<GraphDirective, 25> GRAPH_KINDS = {{
    {"Linear", 129},           {"Semilog", 642},    {"SemilogX", 387},    {"LogLog", 900},
    {"Polar", 1157},           {"Complex", 196},    {"Density", 21},      {"Contour", 22},
    {"ZeroContour", 151},      {"Color", 216},      {"Illuminated", 217}, {"Spherical", 1114},
    {"Cylindrical", 1115},     {"Scatter", 161},    {"ScatSemilog", 674}, {"ScatSemilogX", 419},
    {"ScatLogLog", 932},       {"ScatPolar", 1189}, {"ScatThreeD", 230},  {"Parametric", 177},
    {"ParametricThreeD", 242}, {"Implicit", 180},   {"Field", 156},       {"FieldThreeD", 114},
    {"NoviceGraph", 182},
}};
// "@" directives that add an element to the selected graph.
constexpr std::array<GraphDirective, 9> GRAPH_ELEMENTS = {{
    {"AddLine", 3},
    {"AddSurface", 4},
    {"AddContour", 5},
    {"AddScatter", 6},
    {"AddAxes", 7},
    {"AddGrids", 8},
    {"AddField", 9},
    {"AddTag", 10},
    {"AddImplicit", 95},
}};
constexpr int32_t TEST_SUBSCRIPT_COUNTER = 100;

double randomState = RANDOM_START;
bool testKeysOn = false;
// How many keys of the sequence have matched so far; between calls it is below the sequence's
// length, since a full match sets it to zero.
size_t sequencePosition = 0;

// The test state of a run: the command and the graph kind named by directives.
struct TestState {
    std::string command;
    // While this is not empty, cases make graphs and the command is not run.
    std::string graphKind;
};
TestState testState;

// --- Random values ---------------------------------------------------------------------------

MathObj RandomInteger() {
    int32_t value = TestRandom() & 1;
    // The first bit is drawn above, and each further one follows with a chance of about three in
    // four. Bits 1, 0, 1 build 1, 2, 5. The draw stands before the limit test, so it is used up
    // even when the limit ends the loop.
    for (int32_t bits = 1; (TestRandom() & 3) != 0 && bits < RANDOM_INT_BITS; ++bits) {
        value = (value << 1) | (TestRandom() & 1);
    }
    if ((TestRandom() & 1) != 0) {
        value = -value;
    }
    return NewIntObj(value);
}

bool IsZeroInt(MathObj obj) {
    return ObjType(obj) == OBJ_INT && IntObjValue(obj) == 0;
}

MathObj RandomRational() {
    OwnedObj numerator(RandomInteger());
    if ((TestRandom() & 1) == 0) {
        return numerator.release();
    }
    OwnedObj denominator(RandomInteger());
    while (IsZeroInt(denominator.get())) {
        denominator.reset(RandomInteger());
    }
    return Simplify(NewQuotientObj(numerator.release(), denominator.release()));
}

MathObj RandomPolynomial() {
    OwnedObj sum(RandomRational());
    for (int32_t k = 1; (TestRandom() & 3) != 0; ++k) {
        MathObj power = NewPowerObj(NewNameObj("x"), NewIntObj(k));
        MathObj term = NewProductObj(RandomRational(), power);
        sum.reset(NewSumObj(sum.release(), term));
    }
    return Simplify(sum.release());
}

int32_t NonZeroRandom() {
    int32_t value = TestRandom();
    while (value == 0) {
        value = TestRandom();
    }
    return value;
}

MathObj RandomReal() {
    const double v = TestRandom();
    double x = v / std::sqrt(std::fabs(static_cast<double>(NonZeroRandom())));
    while ((TestRandom() & 7) != 0) {
        // The two draws stand in separate statements because C++ does not fix the order in which
        // the operands of a division are evaluated; the same state must give the same value.
        const double a = TestRandom();
        x *= a / NonZeroRandom();
    }
    return NewRealObj(x);
}

// Puts a fresh value from the generator in the place of each selected expression and selects it
// whole. Rows and objects without a parent are passed over and end up unselected.
void ReplaceSelection(MathObj (*generator)()) {
    if (CurrentNotebook() == nullptr) {
        return;
    }
    SetTheoryImmature(CurrentNotebook()->root);
    ShowSelection(false);
    // The selection is copied before it is cleared, because the loop below selects the new objects
    // while it goes through the old entries.
    SelList entries{};
    GetSelection(entries);
    UnselectAll();
    for (const SelRec& entry : entries) {
        if (entry.obj == nullptr) {
            break;
        }
        if (ParentOf(entry.obj) == nullptr || IsRowObj(entry.obj)) {
            continue;
        }
        MathObj made = generator();
        ReplaceInParent(entry.obj, made);
        InvalObj(made);
        SelectObj(made, SEL_WHOLE);
    }
    ShowSelection(true);
    ClearCurrentTheory();
}

// --- The notebook test -------------------------------------------------------------------------

// The joined text of a comment made of one or two words; empty for any other comment.
std::string CommentWords(MathObj row) {
    const eExpr* content = CommentContent(row);
    if (content == nullptr) {
        return {};
    }
    std::string text;
    int32_t words = 0;
    for (int32_t i = 0; i < content->slotCount(); ++i) {
        // Slots that are not words are skipped without being counted, so a marker and a name, such
        // as # and Expand, join to #Expand.
        const auto* word = dynamic_cast<const eWord*>(content->getSlot(i));
        if (word == nullptr) {
            continue;
        }
        if (++words > 2) {
            return {};
        }
        text += word->text();
    }
    return text;
}

// A directive comment sets the test state; answers whether the row was one.
bool ApplyDirective(MathObj row) {
    const std::string text = CommentWords(row);
    if (text.empty()) {
        return false;
    }
    // The text is not empty, so position 1 is valid even for a lone marker; the name is then
    // empty. A lone @ thus takes cases back from graphs to commands.
    const std::string name = text.substr(1, TEST_NAME_LIMIT);
    switch (text[0]) {
    case '#':
        testState.command = name;
        return true;
    case '@':
        testState.graphKind = name;
        return true;
    case '(':
    case ')':
        if (_curSettings != nullptr) {
            // An opening parenthesis turns automatic simplification off for the cases that follow
            // and a closing one turns it on.
            _curSettings->autoSimplify = text[0] == ')' ? 1 : 0;
            _autoReSimplify = text[0] == ')';
        }
        SetNotebookChanged();
        return true;
    default:
        return false;
    }
}

// A directive name is kept to its first characters, so a longer kind name is known by them.
bool SameDirective(std::string_view known, const std::string& name) {
    // ParametricThreeD has 16 characters, so it is compared as ParametricThree, which is what
    // ApplyDirective kept.
    return known.substr(0, TEST_NAME_LIMIT) == name;
}

void RunGraphRequest(const std::string& name) {
    for (const GraphDirective& kind : GRAPH_KINDS) {
        if (SameDirective(kind.name, name)) {
            (void)NewGraph(NEW_GRAPH_REQUEST, kind.code);
            return;
        }
    }
    for (const GraphDirective& element : GRAPH_ELEMENTS) {
        if (SameDirective(element.name, name)) {
            (void)NewGraph(element.code, 0);
            return;
        }
    }
    xThrowError(UNKNOWN_GRAPH_KIND_ERROR);
}

void RunTestCommand(const std::string& name) {
    if (name == "Simplify") {
        ManipSimplify();
        return;
    }
    if (name == "UnCalculate") {
        ManipUnCalculate();
        return;
    }
    // The table is built on the first call that gets here and kept. Before the first # directive
    // the name is empty, matches nothing and ends in the throw below.
    static const std::vector<std::pair<std::string_view, void (*)()>> built = {
        {"Expand", ManipExpand},
        {"MiniExpand", ManipMiniExpand},
        {"Collect", ManipCollect},
        {"Factor", ManipFactor},
        {"Commute", ManipCommute},
        {"FactorNice", ManipFactorNicely},
        {"Isolate", ManipIsolate},
        {"MoveOver", ManipMoveOver},
        {"Apply", ManipApply},
        {"Calculate", ManipulateCalculate},
        {"Transform", ManipTransform},
        {"Substitute", ManipSubstitute},
        {"IntegrateByParts", IntByPartsCommand},
        {"IntegrateByUSub", IntBySubstCommand},
        {"Taylor", MacCalTaylor}};
    for (const auto& [known, command] : built) {
        if (name == known) {
            command();
            return;
        }
    }
    xThrowError(UNKNOWN_COMMAND_ERROR);
}

MathObj RowExpr(MathObj row) {
    return row != nullptr && SubObjCount(row) > 0 ? GetSubObj(row, 0) : nullptr;
}

// Whether `part` equals a part of `whole`; that part is answered.
MathObj FindEquivPart(MathObj whole, MathObj part) {
    MathObj found = nullptr;
    ForEachObj(whole, [&found, part](MathObj obj) {
        if (found == nullptr && EquivObj(obj, part)) {
            found = obj;
        }
    });
    return found;
}

[[noreturn]] void FailCase() {
    if (CurrentNotebook() != nullptr) {
        // The throw leaves the run at once, so the notebook is invalidated and the selection
        // revealed first, to show the state in which the case failed.
        InvalNotebook(CurrentNotebook());
    }
    RevealSelection();
    xThrowError(TestFailedError);
}

// Selects what the case's command acts on: the statement's expression alone, or the parts
// the further rows of its line name.
void SelectCase(MathObj theory, int32_t first, int32_t lineEnd) {
    UnselectAll();
    MathObj statement = GetSubObj(theory, first);
    if (lineEnd == first + 1) {
        SelectObj(RowExpr(statement), SEL_WHOLE);
        return;
    }
    if (!testState.graphKind.empty()) {
        // Every row of the line is plotted: statements and tables by their expressions.
        for (int32_t k = first; k < lineEnd; ++k) {
            MathObj row = GetSubObj(theory, k);
            const char type = ObjType(row);
            if (type != OBJ_STATEMENT && type != OBJ_VALUE_TABLE) {
                FailCase();
            }
            SelectAdd(RowExpr(row), SEL_WHOLE);
        }
        return;
    }
    for (int32_t k = first + 1; k < lineEnd; ++k) {
        MathObj expr = RowExpr(GetSubObj(theory, k));
        // For the statement a+b=c and a further row b, the b inside the statement is selected, not
        // the row's copy. An expression the statement does not hold is selected in its own row.
        MathObj inside = expr != nullptr ? FindEquivPart(RowExpr(statement), expr) : nullptr;
        SelectAdd(inside != nullptr ? inside : expr, SEL_WHOLE);
    }
}

// Runs one case starting at row `first`; answers the index to go on from.
int32_t RunCase(MathObj theory, int32_t first) {
    // With a statement at row 4 and one continuation at row 5, lineEnd is 6. The command must
    // insert its result at row 6, which pushes the expected row from 6 to 7.
    int32_t lineEnd = first + 1;
    while (lineEnd < SubObjCount(theory) &&
           Blk(GetSubObj(theory, lineEnd)).indent == ROW_CONTINUES) {
        ++lineEnd;
    }
    if (lineEnd >= SubObjCount(theory)) {
        FailCase();
    }
    SelectCase(theory, first, lineEnd);
    if (!testState.graphKind.empty()) {
        RunGraphRequest(testState.graphKind);
    } else {
        RunTestCommand(testState.command);
    }
    if (lineEnd + 1 >= SubObjCount(theory)) {
        FailCase();
    }
    MathObj produced = GetSubObj(theory, lineEnd);
    MathObj expected = GetSubObj(theory, lineEnd + 1);
    // Graphs are compared whole, with their settings and elements; other rows by their
    // expressions.
    const bool graphs = IsGraphObj(produced) || IsGraphObj(expected);
    if (graphs ? !EquivObj(produced, expected) : !EquivObj(RowExpr(produced), RowExpr(expected))) {
        FailCase();
    }
    // Cleared first, so that no entry refers to the row about to be deleted. Only the expected row
    // goes; the produced one stays in the notebook.
    UnselectAll();
    const int32_t at = IndexInParent(expected);
    DeleteSubObjs(theory, at, at + 1);
    return RowGroupEnd(theory, first);
}

} // namespace

// The state stays at or above 0 and below 1, because only the fraction of the sum is kept. From
// the start value the fraction is about 0.092274, which gives 0.092274 * 65535 - 32768, rounded
// down to -26721.
int32_t TestRandom() {
    double x = randomState;
    x = x * (x * RANDOM_A + RANDOM_B) + RANDOM_C;
    x -= std::floor(x);
    randomState = x;
    return static_cast<int32_t>(std::floor(x * RANDOM_SCALE - RANDOM_OFFSET));
}

void ResetTestRandom() {
    randomState = RANDOM_START;
}

bool TestKeysOn() {
    return testKeysOn;
}

int32_t CheckTestKeySequence(int32_t keyCode) {
    if (testKeysOn) {
        if (keyCode >= FIRST_SHIFTED_KEY && keyCode < FIRST_FUNCTION_KEY) {
            RunTestAction(keyCode - FIRST_SHIFTED_KEY);
            return 1;
        }
        if (keyCode >= FIRST_FUNCTION_KEY && keyCode <= LAST_FUNCTION_KEY) {
            RunTestAction(keyCode - FIRST_FUNCTION_KEY);
            return 1;
        }
        return 0;
    }
    const std::string_view sequence = TEST_KEY_SEQUENCE;
    if (keyCode == static_cast<unsigned char>(sequence[sequencePosition])) {
        if (++sequencePosition == sequence.size()) {
            testKeysOn = true;
            sequencePosition = 0;
            xBeep();
            xBeep();
        }
    } else {
        // A wrong key is not tried as a first letter: after the first letter typed twice, the
        // sequence has to begin again.
        sequencePosition = 0;
    }
    return 0;
}

void RunTestAction(int32_t action) {
    switch (action) {
    case 1:
        ReplaceSelection(&RandomInteger);
        return;
    case 2:
        ReplaceSelection(&RandomReal);
        return;
    case 3:
        ReplaceSelection(&RandomRational);
        return;
    case 4:
        ReplaceSelection(&RandomPolynomial);
        return;
    case 5: {
        // A memory exercise: allocated and given back at once.
        const auto block = std::make_unique_for_overwrite<char[]>(MEMORY_EXERCISE_BYTES);
        return;
    }
    case 6:
        _takeDropEnabled = 1;
        return;
    case 7:
    case 12:
        if (CurrentNotebook() == nullptr) {
            return;
        }
        // Directives left by an earlier run must not reach this one, and the counter starts from
        // the same number each time, so that repeated runs begin alike.
        testState = TestState{};
        CurrentNotebook()->settings.subscriptCounter = TEST_SUBSCRIPT_COUNTER;
        RunNotebookTest(CurrentNotebook()->root);
        // Not reached when a case fails, as RunNotebookTest throws; FailCase invalidates the
        // notebook itself.
        InvalNotebook(CurrentNotebook());
        return;
    default:
        return;
    }
}

void RunNotebookTest(MathObj theory) {
    int32_t i = FirstProp(theory);
    // The count is read again on every pass, because a case inserts and deletes rows.
    while (i < SubObjCount(theory)) {
        xCheckAbort();
        MathObj row = GetSubObj(theory, i);
        const char type = ObjType(row);
        const bool collapsed = (Blk(row).flags & OBJ_COLLAPSED) != 0;
        if (type == OBJ_COMMENT) {
            (void)ApplyDirective(row);
            // The directive of a collapsed comment still counts, but the rows grouped under it are
            // left out of the test.
            i = collapsed ? RowGroupEnd(theory, i) : i + 1;
        } else if (type == OBJ_SUB_THEORY) {
            // A collapsed theory is still tested. The test state is shared, so a directive inside
            // it stays in force for the rows after it.
            RunNotebookTest(row);
            i = collapsed ? RowGroupEnd(theory, i) : i + 1;
        } else if (type == OBJ_STATEMENT) {
            i = RunCase(theory, i);
        } else {
            ++i;
        }
    }
}

} // namespace qv
