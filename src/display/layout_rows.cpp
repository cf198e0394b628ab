// Size routines of the notebook rows: statements and conclusions, page breaks, theories,
// comments, worded rows, and fixed boxes for graphs and value tables.

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/string_resources.h"
#include "display/decl_name_size.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/layout.h"
#include "display/math_text.h"
#include "display/notebook_fonts.h"
#include "display/row_kinds.h"
#include "display/size_routines.h"
#include "display/theory_layout.h"
#include "display/worded_rows.h"
#include "framework/font_metrics.h"
#include "framework/measure_port.h"
#include "gen/rids.h"
#include "math/declarations.h"
#include "math/rule_rows.h"
#include "math/statement.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/graph_objects.h"
#include "notebook/settings.h"

namespace qv {
namespace {

// Graph and sub-theory widths are rounded up to a multiple of 32 with 2 pixels to spare.
constexpr int32_t WIDTH_ROUND = 32;
constexpr int32_t WIDTH_ROUND_SLACK = 2;
// Least height of a conclusion that shows an error, counted in lines of _varFonts[1]; see
// SizeConclusionRow.
constexpr int32_t ERROR_TEXT_LINES = 4;

// Integer division drops the remainder after 34 is added: 29 gives 63 / 32 * 32 = 32, while 30
// gives 64. A width that is already a multiple still moves up, so 32 gives 64, and an empty row of
// width 0 gets 32.
int32_t RoundedWidth(int32_t width) {
    return (width + WIDTH_ROUND + WIDTH_ROUND_SLACK) / WIDTH_ROUND * WIDTH_ROUND;
}

// Type, sentence resource and the number of WordyLine slots handed to the sentence layout. A type
// missing here counts as not worded: SizeWordedRow un-sizes it and PlacedWordedArgs returns no
// arguments.
constexpr WordedRowSpec WORDED_ROWS[] = {
    {OBJ_VECTOR_FIELD, rid_FieldPWordsString, 8},
    {OBJ_POINT_SET, rid_ScatPlotWordsString, 6},
    {OBJ_CONTOUR, rid_ContourPlotWordsBString, 8},
    {OBJ_GRID_LINES, rid_GridPlotWordsBString, 6},
    {OBJ_AXES, rid_AxisPlotWordsString, 6},
    {OBJ_CURVE, rid_CurvePlotWordsString, 6},
    {OBJ_RULE, rid_RuleWordsString, 2},
    {OBJ_INDEPENDENCE, rid_IndepWordsString, 2},
    {OBJ_DECLARATION, rid_VarDefWordsString, 3},
    {OBJ_SURFACE, rid_SurfacePlotWordsString, 6},
    {OBJ_TITLE_TAG, rid_TagPlotWordsString, 3},
};

// Sizes the row's expression and shifts it right past the cell and onto the row's baseline. The
// measure is returned rather than set, because SizeConclusionRow still has to widen it before
// SetMeasure.
Measure StatementMeasure(MathObj row) {
    const int32_t cell = M[M_CELL];
    const int32_t halfCell = M[M_HALF_CELL];
    const MathObj expr = Child(row, 0);
    Measure e;
    if (expr != nullptr) {
        SizeObj(expr);
        // LastMeasure takes no object, so it has to follow directly on the SizeObj call whose
        // result is wanted.
        e = LastMeasure();
    }
    // Half a cell is the minimum on both sides of the baseline, so a low expression cannot make
    // the row smaller than its cell. With a pen of 1, a half cell of 8, a baseline of 5 and a
    // descent of 12, above is 9, below is 13 and the expression moves down by 4.
    const int32_t below = Pen() + std::max(e.descent(), halfCell);
    const int32_t above = Pen() + std::max(halfCell, e.baseline);
    if (expr != nullptr) {
        OffsetObj(expr, cell + QuarterFontPx(0), above - e.baseline);
    }
    return Measure{below + above, cell + e.width + FontPx(0), above};
}

// A missing child still yields an argument, with a null obj, so the arguments after it keep their
// positions in the sentence.
WordyArg ChildArg(MathObj row, int32_t index) {
    WordyArg arg;
    arg.obj = Child(row, index);
    return arg;
}

// Only the address is stored, so the field must outlive the argument list. The callers pass fields
// that belong to the row itself.
WordyArg PopupArg(const RowPopupField* field) {
    WordyArg arg;
    arg.popup = field;
    return arg;
}

// The icon a worded row shows before its sentence, one picture per cell size. Its sentence
// names it as the argument after the row's own.
struct WordedRowIcon {
    char type = OBJ_NO_TYPE;
    RowIcon icon;
};
// Holds the same eleven types as WORDED_ROWS. WordedArgs hands out pointers to these entries, so
// the table must keep static storage.
constexpr std::array<WordedRowIcon, 11> WORDED_ROW_ICONS{{
    {OBJ_VECTOR_FIELD, {rid_FieldP8OEImage, rid_FieldP16OEImage, rid_FieldP32OEImage, 'F'}},
    {OBJ_POINT_SET, {rid_ScatPlot8OEImage, rid_ScatPlot16OEImage, rid_ScatPlot32OEImage, 'S'}},
    {OBJ_CONTOUR,
     {rid_ContourPlot8OEImage, rid_ContourPlot16OEImage, rid_ContourPlot32OEImage, 'O'}},
    {OBJ_GRID_LINES, {rid_GridPlot8OEImage, rid_GridPlot16OEImage, rid_GridPlot32OEImage, 'R'}},
    {OBJ_AXES, {rid_AxisPlot8OEImage, rid_AxisPlot16OEImage, rid_AxisPlot32OEImage, 'X'}},
    {OBJ_CURVE, {rid_CurvePlot8OEImage, rid_CurvePlot16OEImage, rid_CurvePlot32OEImage, 'L'}},
    {OBJ_RULE, {rid_RuleProp8OEImage, rid_RuleProp16OEImage, rid_RuleProp32OEImage, 'H'}},
    {OBJ_INDEPENDENCE,
     {rid_IndepDecl8OEImage, rid_IndepDecl16OEImage, rid_IndepDecl32OEImage, 'I'}},
    {OBJ_DECLARATION, {rid_NameDecl8OEImage, rid_NameDecl16OEImage, rid_NameDecl32OEImage, 'V'}},
    {OBJ_SURFACE,
     {rid_SurfacePlot8OEImage, rid_SurfacePlot16OEImage, rid_SurfacePlot32OEImage, 'D'}},
    {OBJ_TITLE_TAG, {rid_TagPlot8OEImage, rid_TagPlot16OEImage, rid_TagPlot32OEImage, 'Y'}},
}};

// A plot element's option popups and colour, in the order of its sentence.
std::vector<WordyArg> WordedSlotArgs(MathObj row) {
    // These three types are no plot elements and take their popups from their own fields, so they
    // are dealt with before ElemOptionsOf is asked.
    switch (ObjType(row)) {
    case OBJ_DECLARATION:
        return {PopupArg(&DeclFields(row).kindField), ChildArg(row, 0),
                PopupArg(&DeclFields(row).symbolField)};
    case OBJ_INDEPENDENCE:
        return {ChildArg(row, 0), PopupArg(&IndependenceLabel(row))};
    case OBJ_RULE:
        return {PopupArg(&RuleKindField(row)), ChildArg(row, 0), ChildArg(row, 1)};
    default:
        break;
    }
    const ElemOptions* o = ElemOptionsOf(row);
    if (o == nullptr) {
        return {};
    }
    // Points into the row's own options, not at a copy, so the result stays tied to the row.
    const auto opt = [o](int32_t index) {
        return PopupArg(&o->popups[static_cast<size_t>(index)]);
    };
    const WordyArg colour = PopupArg(&o->colour.popup);
    // The order within a list is the order in which the sentence refers to its arguments, so
    // swapping two entries puts them in each other's place. Child 0 is not an argument of these
    // sentences; their children start at 1.
    switch (ObjType(row)) {
    case OBJ_VECTOR_FIELD:
        return {ChildArg(row, 1), ChildArg(row, 2), ChildArg(row, 3), opt(OPT_ARMS),
                opt(OPT_HEAD),    opt(OPT_DENSITY), opt(OPT_SIZE),    colour};
    case OBJ_CONTOUR:
        return {ChildArg(row, 1),       ChildArg(row, 2), ChildArg(row, 3),
                opt(OPT_SPACING),       ChildArg(row, 4), opt(OPT_RESOLUTION),
                opt(OPT_CONTOUR_STYLE), colour,           opt(OPT_LABELS)};
    case OBJ_GRID_LINES:
        return {ChildArg(row, 1), ChildArg(row, 2), ChildArg(row, 3),
                ChildArg(row, 4), colour,           opt(OPT_STYLE)};
    case OBJ_CURVE:
        return {ChildArg(row, 1), ChildArg(row, 2), opt(OPT_STYLE), colour};
    case OBJ_SURFACE:
        return {ChildArg(row, 1), ChildArg(row, 2), ChildArg(row, 3),
                opt(OPT_OPTICAL), opt(OPT_MESH),    opt(OPT_MAPPING)};
    case OBJ_TITLE_TAG:
        return {opt(OPT_ALIGNMENT), ChildArg(row, 1), opt(OPT_STEM)};
    case OBJ_AXES:
        return {ChildArg(row, 1), ChildArg(row, 2), ChildArg(row, 3), opt(OPT_SIDE), colour};
    // A row that has element options but no case above also lands here and gets the point set's
    // arguments.
    default: // OBJ_POINT_SET
        return {ChildArg(row, 1), ChildArg(row, 2), ChildArg(row, 3), opt(OPT_MARKER), colour};
    }
}

} // namespace

// Appends the icon after the slot arguments, so its number follows from their count: a declaration
// has three slots and its icon is the fourth, a vector field has eight and its icon is the ninth.
// Adding a slot therefore moves the icon's number in the sentence.
std::vector<WordyArg> WordedArgs(MathObj row) {
    std::vector<WordyArg> args = WordedSlotArgs(row);
    for (const WordedRowIcon& entry : WORDED_ROW_ICONS) {
        if (entry.type == ObjType(row)) {
            WordyArg icon;
            icon.icon = &entry.icon;
            args.push_back(icon);
        }
    }
    return args;
}

// Repeats the layout of SizeWordedRow with the same pen, text, wrap width and line count, so that
// the places agree with the measured size; a change to those inputs belongs in both. The lines are
// scratch space and are dropped.
std::vector<WordyArg> PlacedWordedArgs(MathObj row) {
    const WordedRowSpec* spec = WordedRowSpecOf(ObjType(row));
    if (spec == nullptr) {
        return {};
    }
    std::vector<WordyArg> args = WordedArgs(row);
    std::vector<WordyLine> lines(static_cast<size_t>(spec->lines));
    PlaceWordyArgs(Pen(), xGetResString(spec->text), RowWrapWidth(row), lines, args);
    return args;
}

// Returns a pointer into the static table, or null for a type that is not worded; both callers
// here test for null.
const WordedRowSpec* WordedRowSpecOf(char type) {
    for (const WordedRowSpec& spec : WORDED_ROWS) {
        if (spec.type == type) {
            return &spec;
        }
    }
    return nullptr;
}

void SizeStatementRow(MathObj row) {
    SetMeasure(StatementMeasure(row));
}

// Extra room is added to the right of the statement, so the expression keeps the place
// StatementMeasure gave it. An error takes precedence: the steps summary is measured only when
// there is none.
void SizeConclusionRow(MathObj row) {
    Measure m = StatementMeasure(row);
    if (StatementFields(row).error != 0) {
        m.width += ERROR_TEXT_FONTS * FontPx(1);
        const int32_t resolution = _drawPane != nullptr ? _drawPane->resolution : 0;
        const int32_t lineHeight = oFontMetrics(_varFonts[1], resolution).lineHeight;
        // Only the height grows and the baseline stays, so the added room lies below the
        // statement.
        m.height = std::max(m.height, ERROR_TEXT_LINES * lineHeight);
    } else if (_curSettingsRec != nullptr && _curSettingsRec->showSteps != 0) {
        m.width += PlainTextWidth(StepsSummary(row), _varFonts[2]) + QuarterFontPx(0);
    }
    SetMeasure(m);
}

// A square of one cell with a pen's width on both sides. A cell of 16 and a pen of 1 give 18 by 18
// with the baseline at 9.
void SizePageBreakRow(MathObj /*row*/) {
    const int32_t side = M[M_CELL] + 2 * Pen();
    SetMeasure(Measure{side, side, side / 2});
}

// The measuring is left to the registered graph row kind; only its width is changed here, while
// height and baseline pass through.
void SizeGraphRow(MathObj row) {
    const RowSize size = seam<GraphRowKind>().measure(row);
    SetMeasure(Measure{size.height, RoundedWidth(size.width), size.baseline});
}

void SizeTableRow(MathObj row) {
    const RowSize size = seam<TableRowKind>().measure(row);
    SetMeasure(Measure{size.height, RoundedWidth(size.width), size.baseline});
}

// Subtracts the box's left and top edges, so the size does not depend on where the rows started.
void SizeRootTheory(MathObj row) {
    RowsBox box;
    LayoutTheoryRows(row, box);
    SetMeasure(Measure{box.bottom - box.top, box.right - box.left, box.baseline});
}

// Starts the rows at an inset and then uses box.right and box.bottom without subtracting that
// inset, so the left and top margins count in the size. A further quarter is added to the height,
// which is never less than a quarter plus one cell.
void SizeSubTheory(MathObj row) {
    const int32_t quarter = QuarterFontPx(0);
    RowsBox box;
    box.left = quarter + Pen();
    box.top = quarter;
    LayoutTheoryRows(row, box);
    SetMeasure(
        Measure{quarter + std::max(M[M_CELL], box.bottom), box.right, quarter + box.baseline});
}

void SizeWordedRow(MathObj row) {
    const char type = ObjType(row);
    if (type == OBJ_DECLARATION && DeclFields(row).sizesValid == 0) {
        // The name is an argument of the sentence, so outdated name sizes must be renewed before
        // dwSize lays the sentence out.
        MeasureDeclName(row, _drawPane);
    }
    const WordedRowSpec* spec = WordedRowSpecOf(type);
    if (spec == nullptr) {
        UnSize(row);
        return;
    }
    std::vector<WordyArg> args = WordedArgs(row);
    std::vector<WordyLine> lines(static_cast<size_t>(spec->lines));
    // No SetMeasure follows, unlike in the other size routines; the row's measure is left to
    // dwSize.
    dwSize(Pen(), xGetResString(spec->text), RowWrapWidth(row), lines, args);
}

} // namespace qv
