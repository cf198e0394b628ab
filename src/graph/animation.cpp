#include "graph/animation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/assert_log.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "base/string_resources.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/invalidate.h"
#include "display/layout.h"
#include "display/notebook_fonts.h"
#include "display/notebook_view.h"
#include "display/pix_hash.h"
#include "framework/graph_port.h"
#include "framework/pixel_format.h"
#include "framework/undo_on_throw.h"
#include "gen/rids.h"
#include "graph/graph_controls.h"
#include "graph/graph_draw.h"
#include "graph/graph_geometry.h"
#include "graph/graph_image.h"
#include "graph/notebook_switch.h"
#include "graph/recompute.h"
#include "graph/rotation.h"
#include "graph/views_showing.h"
#include "math/declarations.h"
#include "math/error_obj.h"
#include "math/expand.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/theory.h"
#include "math/theory_scope.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "math/value_class.h"
#include "notebook/graph_objects.h"
#include "notebook/nice_step.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "numeric/calc.h"
#include "numeric/evaluate.h"
#include "numeric/range.h"
#include "x11/pixmap.h"
#include "x11/process_services.h"

namespace qv {
namespace {

// Hundredths of a second per sixtieth, as the frame period is kept: delay x 100 / 60.
constexpr int64_t TICKS_SCALE = 100;
constexpr int64_t SIXTIETHS = 60;
// More frames than this are no animation but a mistyped step: a frame list that long would
// exhaust memory before the first frame shows.
constexpr int32_t MAX_FRAMES = 10000;
// Selection entries looked at for the variable to animate.
constexpr int32_t VARIABLE_ENTRIES = 5;
constexpr int32_t DIGITS_MORE = 3;
constexpr size_t LABEL_BUFFER = 64;
// The calculator of the computing note is 16 points square; its pictures come in 8, 16 and
// 32 pixels.
constexpr int32_t CALCULATOR_POINTS = 16;
constexpr int32_t CALCULATOR_SMALL = 8;
constexpr int32_t CALCULATOR_MEDIUM = 16;

struct AnimState {
    MathObj graph = nullptr;
    MathObj framesGraph = nullptr;
    MathObj clickedGraph = nullptr;
    // The animated variable (in the graph's range child; not owned) and the frames' values.
    MathObj variable = nullptr;
    int32_t index = 0;
    int32_t frames = 0;
    double start = 0;
    double end = 0;
    double step = 0;
    double value = 0;
    std::vector<std::unique_ptr<oPixMap>> pictures;
    int32_t startTime = 0;
    int32_t nextTime = 0;
    bool advanceOne = false;
    int32_t precision = 1;
};
AnimState anim;

struct Children {
    MathObj range = nullptr;
    MathObj step = nullptr;
    MathObj frames = nullptr;
    int32_t at = 0;
};

Children AnimChildren(MathObj graph) {
    const int32_t at = GraphSettingsIndex(graph) + (ObjType(graph) == OBJ_GRAPH_3D ? 3 : 2);
    return {GetSubObj(graph, at), GetSubObj(graph, at + 1), GetSubObj(graph, at + 2), at};
}

bool SameVariable(MathObj a, MathObj b) {
    return a != nullptr && b != nullptr && ObjType(a) == OBJ_VAR && ObjType(b) == OBJ_VAR &&
           getvardef(a) == getvardef(b);
}

// The graph's declaration row "v = value" for the variable (any variable when null).
MathObj FindAnimValueDecl(MathObj graph, MathObj variable) {
    for (int32_t i = FirstProp(graph); i < SubObjCount(graph); ++i) {
        MathObj row = GetSubObj(graph, i);
        if (row == nullptr || ObjType(row) != OBJ_STATEMENT) {
            continue;
        }
        MathObj eq = StatementExpr(row);
        if (eq == nullptr || ObjType(eq) != OBJ_EQUAL || ObjType(Child(eq, 0)) != OBJ_VAR) {
            continue;
        }
        if (variable == nullptr || SameVariable(Child(eq, 0), variable)) {
            return row;
        }
    }
    return nullptr;
}

void ResetFrameList() {
    anim.pictures.clear();
    anim.pictures.resize(static_cast<size_t>(std::max(anim.frames, 1)));
}

// The value of the current index goes into the graph's declaration row (made when missing)
// and the graph's knowledge is built again.
void SetAnimValue() {
    MathObj graph = anim.graph;
    if (graph == nullptr || anim.variable == nullptr) {
        return;
    }
    anim.value = anim.index * anim.step + anim.start;
    // The graph's own frame value is no change of what it depends on: rebuilding its
    // knowledge must not drop its picture and frames or queue it for drawing.
    struct Drawing {
        bool was = _graphDrawing;
        Drawing() { _graphDrawing = true; }
        ~Drawing() { _graphDrawing = was; }
        Drawing(const Drawing&) = delete;
        Drawing& operator=(const Drawing&) = delete;
        Drawing(Drawing&&) = delete;
        Drawing& operator=(Drawing&&) = delete;
    } drawing;
    MathObj decl = FindAnimValueDecl(graph, anim.variable);
    if (decl != nullptr) {
        MathObj eq = StatementExpr(decl);
        OwnedObj old(DetachSubObj(eq, 1));
        SetSubObj(eq, 1, NewRealObj(anim.value));
    } else {
        decl = NewStatementObj(NewEqualObj(DupObj(anim.variable), NewRealObj(anim.value)));
        (void)InsertDecl(decl, graph);
    }
    StatementFields(decl).flags |= STATEMENT_WORKING;
    RebuildKnowledgeWithoutQuestions(graph);
}

using Box = std::array<int32_t, M_ABS_SECOND - M_ABS_LEFT + 1>;

// Runs step(view, box) for each view of the notebook that shows the graph. The frame's value
// row may have changed the graph's rows: a view without the graph's box is laid out again.
template <class Step>
void ForEachView(Notebook& notebook, MathObj graph, const Step& step) {
    ForEachViewShowing(notebook, graph, GraphBoxMissing::LAY_OUT_AGAIN, [&](NotebookView* view) {
        Box box{};
        std::copy_n(_dispMetrics.begin() + M_ABS_LEFT, box.size(), box.begin());
        step(*view, box);
    });
}

void SetBox(const Box& box) {
    std::copy(box.begin(), box.end(), _dispMetrics.begin() + M_ABS_LEFT);
}

// The graph with the frame's value and number in its top corners.
void DrawFrameLabels(MathObj graph) {
    DrawGraphContents(graph);
    const NotebookSettings* s = _curSettings;
    const int32_t font = _textFonts[1];
    const oZone& frame = _graphGeom.frame;
    const int32_t margin = _dispMetrics[M_UNIT] + _dispMetrics[M_HALF_PEN];
    oZone size;
    const int32_t ascent = _curPort->measureString("0", font, size);
    const int32_t baseline = frame.top + margin + ascent;
    std::array<char, LABEL_BUFFER> text{};
    if (s == nullptr || s->optionByteC != 0) {
        (void)std::snprintf(text.data(), text.size(), "%#1.*g", anim.precision, anim.value);
        const int32_t width = _curPort->stringWidth(text.data(), font);
        // Left of the control column, which covers the frame's top right.
        const int32_t right = GraphControlsHidden() ? frame.right : GraphControlColumn().left;
        _curPort->drawString(text.data(), font, right - margin - width, baseline);
    }
    if (s == nullptr || s->optionByteD != 0) {
        (void)std::snprintf(text.data(), text.size(), "%d", anim.index + 1);
        // Right of the properties icon in the top-left cell.
        _curPort->drawString(text.data(), font, frame.left + _dispMetrics[M_CELL] + margin,
                             baseline);
    }
}

// The calculator picture of the note, picked for its side in pixels.
int32_t CalculatorRid(int32_t side) {
    if (side <= CALCULATOR_SMALL) {
        return rid_Calculator8OEImage;
    }
    return side <= CALCULATOR_MEDIUM ? rid_Calculator16OEImage : rid_Calculator32OEImage;
}

} // namespace

// While a frame is computed the view says so at the frame's bottom left: the calculator,
// and right of it the two lines of the note.
void DrawComputingNote(MathObj graph) {
    const GraphFields* f = GraphFieldsOf(graph);
    if (f != nullptr && (f->flags & GRAPH_QUICK) != 0 && anim.index > 5) {
        return;
    }
    const int32_t font = _textFonts[1];
    const oZone& frame = _graphGeom.frame;
    const int32_t q = _dispMetrics[M_QUARTER_SCALE];
    const int32_t side = CALCULATOR_POINTS * std::max(_dispMetrics[M_UNIT], 1);
    oZone size;
    const int32_t ascent = _curPort->measureString("M", font, size);
    const int32_t line = size.bottom - size.top;
    const std::string first = xGetResString(rid_ReComputeFrame1String);
    const std::string second = xGetResString(rid_ReComputeFrame2String);
    const int32_t width =
        std::max(_curPort->stringWidth(first, font), _curPort->stringWidth(second, font));
    const oZone calculator{
        frame.left + q, frame.bottom - q - side, frame.left + q + side, frame.bottom - q, 0, 0};
    oZone box{calculator.right, frame.bottom - q - std::max(2 * line, side), 0, 0, 0, 0};
    box.right = box.left + width + 2 * q;
    box.bottom = frame.bottom - q;
    oZone clip;
    if (!oZoneIntersect(frame, oZone{calculator.left, box.top, box.right, box.bottom, 0, 0},
                        clip)) {
        return;
    }
    const oZone saved = _curPort->clip;
    _curPort->clipToZone(&clip);
    _curPort->eraseZone(calculator);
    _curPort->stretchImage(CalculatorRid(side), calculator);
    _curPort->eraseZone(box);
    const int32_t textTop = box.bottom - 2 * line;
    _curPort->drawString(first, font, box.left + q, textTop + ascent);
    _curPort->drawString(second, font, box.left + q, textTop + line + ascent);
    _curPort->clipToZone(&saved);
}

namespace {

void DoOneFrame() {
    MathObj graph = anim.graph;
    if (graph == nullptr) {
        return;
    }
    const int32_t delay = AnimationDelay(graph);
    const int32_t frames = std::max(anim.frames, 1);
    const AnimFrameTime t =
        AnimationFrameAt(xTickCount(), anim.startTime, delay, frames, anim.advanceOne, anim.index);
    anim.index = t.index;
    if (anim.pictures.size() != static_cast<size_t>(frames)) {
        // Its frames were dropped while it ran: they are recorded again.
        anim.frames = frames;
        ResetFrameList();
        anim.framesGraph = graph;
    }
    Notebook* notebook = NotebookOfObj(graph);
    if (notebook == nullptr) {
        QV_CHECK(false, "DoOneFrame");
        return;
    }
    {
        const NotebookSwitch keep(*notebook);
        bool valueSet = false;
        ForEachView(*notebook, graph, [&](NotebookView& view, const Box& box) {
            // The frames are copied over the front view: a selection shown there stays right.
            const HiliteHidden hidden(&view == _notebookPort && CurrentNotebook() == notebook);
            anim.advanceOne = false;
            SetGraphGeometry(graph);
            const oZone frame = _graphGeom.frame;
            if (static_cast<size_t>(anim.index) >= anim.pictures.size()) {
                QV_CHECK(false, "PixListOFlow");
                return;
            }
            std::unique_ptr<oPixMap>& slot = anim.pictures[static_cast<size_t>(anim.index)];
            if (slot != nullptr && slot->bounds.width() == frame.width() &&
                slot->bounds.height() == frame.height()) {
                view.restorePix(frame.left, frame.top, *slot);
                for (int32_t k = 0; k < 4; ++k) {
                    xCheckAbort();
                }
                anim.advanceOne = true;
                return;
            }
            if (!valueSet) {
                const BuiltTheoryScope scope(graph);
                SetAnimValue();
                ResetGraphSamples(graph);
                valueSet = true;
            }
            DrawComputingNote(graph);
            std::unique_ptr<oPixMap> picture =
                xNewPixMap(frame, view.resolution, OCC_DISPLAY | OCC_COLOR);
            if (picture == nullptr) {
                view.clipToZone(&frame);
                DrawGraphError(oOutOfMemoryError);
                view.clipToZone(nullptr);
                return;
            }
            picture->setColors(&view.foreColor, &view.backColor);
            SetCurPort(picture.get());
            SetBox(box);
            _updateBox = frame;
            picture->eraseZone(frame);
            SetGraphGeometry(graph);
            DrawFrameLabels(graph);
            DrawGraphFrameControls(graph);
            SetCurPort(&view);
            view.restorePix(frame.left, frame.top, *picture);
            slot = std::move(picture);
            anim.advanceOne = true;
        });
    }
    const int64_t period = static_cast<int64_t>(delay) * TICKS_SCALE;
    anim.nextTime =
        static_cast<int32_t>(static_cast<uint32_t>(anim.startTime) +
                             static_cast<uint32_t>(period * (t.periods + 1) / SIXTIETHS));
}

// Reads the graph's animation children into the state: variable, start, end, step and the
// number of frames. Throws 66170, 66177, 66178, 66299 or 66300.
void ReadAnimationParams(MathObj graph) {
    const Children c = AnimChildren(graph);
    const GraphFields* f = GraphFieldsOf(graph);
    Range range;
    double step = 0;
    {
        const BuiltTheoryScope scope(graph);
        SetErrorObj(c.step);
        step = CalcReal(c.step);
        range.initFromExpr(c.range, step, RANGE_STEP);
        UnbindVar(range.variable);
        ClearErrorObj();
    }
    if (range.lastIndex <= 0) {
        if (range.start == range.end) {
            ThrowErrorObj(AnimationRangeZeroError, c.range);
        }
        if (!std::isfinite(step)) {
            ThrowErrorObj(UndefinedValueError, c.step);
        }
        ThrowErrorObj(AnimationBogusNStepsError, c.frames);
    }
    if (range.lastIndex > MAX_FRAMES) {
        ThrowErrorObj(AnimationBogusNStepsError, c.step);
    }
    int32_t frames = range.lastIndex;
    if (f != nullptr && f->upTo.value == ANIMATION_THROUGH) {
        ++frames;
    }
    anim.variable = range.variable;
    anim.start = range.start;
    anim.end = range.end;
    anim.step = step;
    anim.frames = frames;
}

void BeginAnimation(MathObj graph) {
    if (graph == anim.clickedGraph) {
        // The click that stopped this animation does not start it again.
        anim.clickedGraph = nullptr;
        return;
    }
    anim.clickedGraph = nullptr;
    PixHashForget(graph);
    anim.graph = graph;
    ReadAnimationParams(graph);
    if (graph != anim.framesGraph || anim.pictures.size() != static_cast<size_t>(anim.frames)) {
        // Frames of another graph or another count: the animation starts at its first.
        ResetFrameList();
        anim.framesGraph = graph;
        anim.index = 0;
    }
    anim.precision = DigitsForRange(anim.step, anim.end, anim.start) + DIGITS_MORE;
    anim.index = std::clamp(anim.index, 0, anim.frames - 1);
    const int64_t delay = AnimationDelay(graph);
    anim.startTime =
        static_cast<int32_t>(static_cast<uint32_t>(xTickCount()) -
                             static_cast<uint32_t>(anim.index * delay * TICKS_SCALE / SIXTIETHS));
    anim.advanceOne = false;
    DoOneFrame();
}

void EndAnimation() {
    MathObj graph = anim.graph;
    if (graph == nullptr) {
        return;
    }
    if (anim.variable != nullptr) {
        try {
            ErrorFrame frame;
            const BuiltTheoryScope scope(graph);
            SetAnimValue();
        } catch (const QvError&) {
            ClearErrorObj();
        }
    }
    if (MathObj decl = FindAnimValueDecl(graph, anim.variable)) {
        const GraphFields* f = GraphFieldsOf(graph);
        if (f != nullptr && (f->flags & GRAPH_DETAILS_SHOWN) != 0) {
            InvalObj(decl);
        }
    }
    anim.framesGraph = graph;
    anim.graph = nullptr;
    anim.variable = nullptr;
    Notebook* notebook = NotebookOfObj(graph);
    if (notebook == nullptr) {
        return;
    }
    const NotebookSwitch keep(*notebook);
    ForEachView(*notebook, graph, [&](NotebookView& view, const Box& /*box*/) {
        const HiliteHidden hidden(&view == _notebookPort && CurrentNotebook() == notebook);
        SetGraphGeometry(graph);
        DrawGraphMessage(xGetResString(rid_ClickToAnimateString), 'b');
        DrawGraphFrameControls(graph);
    });
}

// The variable the selection names: a selected variable, else the first variable of the
// first selected entry that is no graph.
MathObj SelectedAnimVariable() {
    SelList list{};
    GetSelection(list);
    for (int32_t i = 0; i < VARIABLE_ENTRIES && list[static_cast<size_t>(i)].obj != nullptr; ++i) {
        MathObj obj = list[static_cast<size_t>(i)].obj;
        if (ObjType(obj) == OBJ_VAR) {
            return obj;
        }
    }
    return nullptr;
}

// The graph a press inside its frame last went to (such a press selects nothing).
MathObj clickedGraph = nullptr;

constexpr int32_t MAX_DEFINITION_DEPTH = 8;

bool Holds(const std::vector<MathObj>& vars, MathObj v) {
    return std::any_of(vars.begin(), vars.end(), [v](MathObj w) { return SameVariable(v, w); });
}

// The first variable below obj that nothing defines and no range runs over, following the
// definitions of the variables met (y of y = a x^2 leads to a).
MathObj FreeVariableIn(MathObj obj, const std::vector<MathObj>& ranges, std::vector<MathObj>& seen,
                       int32_t depth) {
    if (obj == nullptr || depth > MAX_DEFINITION_DEPTH) {
        return nullptr;
    }
    if (ObjType(obj) == OBJ_VAR) {
        if (SymbolCodeOf(obj) != 0 || Holds(ranges, obj) || Holds(seen, obj) ||
            GetClass(obj) > CLASS_VARIABLE) {
            return nullptr;
        }
        seen.push_back(obj);
        MathObj definition = nullptr;
        try {
            const ErrorFrame frame;
            definition = GetVarDefinition(obj, /*mayLookUp=*/true, /*tablesAsNull=*/true);
        } catch (const QvError&) {
            return nullptr;
        }
        return definition == nullptr ? obj : FreeVariableIn(definition, ranges, seen, depth + 1);
    }
    for (int32_t i = FirstSubObjIndex(obj); i < SubObjCount(obj); ++i) {
        if (MathObj found = FreeVariableIn(GetSubObj(obj, i), ranges, seen, depth)) {
            return found;
        }
    }
    return nullptr;
}

// What a graph made from the menus animates when no variable is selected: a parameter its
// plotted expressions depend on that nothing defines (a of y = a x^2); null when none.
MathObj FreeParameterOf(MathObj graph) {
    const BuiltTheoryScope scope(graph);
    std::vector<MathObj> seen;
    for (int32_t i = FirstProp(graph); i < SubObjCount(graph); ++i) {
        MathObj row = GetSubObj(graph, i);
        const char type = row != nullptr ? ObjType(row) : 0;
        if (type != OBJ_CURVE && type != OBJ_SURFACE && type != OBJ_CONTOUR &&
            type != OBJ_VECTOR_FIELD && type != OBJ_POINT_SET) {
            continue;
        }
        // The element's ranges (x = left ... right) name what it runs over.
        std::vector<MathObj> ranges;
        for (int32_t k = FirstSubObjIndex(row); k < SubObjCount(row); ++k) {
            MathObj child = GetSubObj(row, k);
            if (child != nullptr && ObjType(child) == OBJ_EQUAL &&
                ObjType(Child(child, 0)) == OBJ_VAR) {
                ranges.push_back(Child(child, 0));
            }
        }
        for (int32_t k = FirstSubObjIndex(row); k < SubObjCount(row); ++k) {
            MathObj child = GetSubObj(row, k);
            if (child == nullptr || ObjType(child) == OBJ_EQUAL) {
                continue;
            }
            if (MathObj found = FreeVariableIn(child, ranges, seen, 0)) {
                return found;
            }
        }
    }
    return nullptr;
}

} // namespace

void NoteGraphPressed(MathObj graph) {
    clickedGraph = graph;
}

int32_t ClampAnimationDelay(int32_t delay) {
    return std::max(delay, 1);
}

int32_t AnimationDelay(MathObj graph) {
    const GraphFields* f = GraphFieldsOf(graph);
    return ClampAnimationDelay(f != nullptr ? f->speed.value : DEFAULT_ANIMATION_SPEED);
}

AnimFrameTime AnimationFrameAt(int32_t now, int32_t start, int32_t delay, int32_t frames,
                               bool advanceOne, int32_t previous) {
    const int64_t period = static_cast<int64_t>(ClampAnimationDelay(delay)) * TICKS_SCALE;
    const int32_t count = std::max(frames, 1);
    // Ticks wrap at 32 bits: the elapsed time is their difference.
    const auto elapsed = static_cast<int64_t>(
        static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(start)));
    const int64_t k = std::max<int64_t>(elapsed * SIXTIETHS / period, 0);
    auto index = static_cast<int32_t>(k % count);
    if (advanceOne && index != previous) {
        index = (previous + 1) % count;
    }
    return {index, k};
}

MathObj AnimatedGraph() {
    return anim.graph;
}
MathObj AnimationFramesGraph() {
    return anim.framesGraph;
}
int32_t RecordedFrameCount() {
    return static_cast<int32_t>(std::count_if(anim.pictures.begin(), anim.pictures.end(),
                                              [](const auto& p) { return p != nullptr; }));
}
int32_t AnimationFrameCount() {
    return anim.frames;
}
int32_t AnimationFrameIndex() {
    return anim.index;
}
double AnimationValue() {
    return anim.value;
}

void RunAnimation(MathObj graph) {
    // An animation that cannot start leaves none behind, and its graph is drawn again.
    const UndoOnThrow unset([graph] {
        anim.graph = nullptr;
        anim.variable = nullptr;
        InvalObjRect(graph);
    });
    const ErrorFrame frame;
    BeginAnimation(graph);
}

void StopAnimation() {
    StopSpin();
    if (anim.graph != nullptr) {
        EndAnimation();
    }
}

void ReleaseAnimation(MathObj graph) {
    if (graph != nullptr && graph == anim.framesGraph) {
        anim.pictures.clear();
        anim.framesGraph = nullptr;
        anim.index = 0;
    }
    anim.clickedGraph = nullptr;
}

void StopGraphAnimation(MathObj graph) {
    if (anim.graph != nullptr) {
        ReleaseAnimation(anim.graph);
        EndAnimation();
    }
    GraphFields* f = GraphFieldsOf(graph);
    if (f != nullptr && (f->flags & GRAPH_ANIMATABLE) != 0) {
        f->flags &= static_cast<uint8_t>(~GRAPH_ANIMATABLE);
        InvalObj(graph);
        SetNotebookChanged();
        const Children c = AnimChildren(graph);
        MathObj variable =
            c.range != nullptr && ObjType(c.range) == OBJ_EQUAL ? Child(c.range, 0) : nullptr;
        if (variable != nullptr && ObjType(variable) == OBJ_VAR) {
            if (MathObj decl = FindAnimValueDecl(graph, variable)) {
                MathObj parent = ParentOf(decl);
                const int32_t at = IndexInParent(decl);
                ClearLaidOutUp(decl);
                DeleteSubObjs(parent, at, at + 1);
                InvalObj(graph);
                RebuildKnowledgeWithoutQuestions(graph);
            }
        }
        RecomputeGraph(graph, 0);
    }
    ReleaseAnimation(graph);
    anim.framesGraph = nullptr;
}

void ForgetGraphMotion(MathObj graph) {
    if (graph == nullptr) {
        return;
    }
    if (SpinningGraph() == graph) {
        StopSpin();
    }
    if (anim.graph == graph) {
        anim.graph = nullptr;
        anim.variable = nullptr;
    }
    if (anim.framesGraph == graph) {
        anim.pictures.clear();
        anim.framesGraph = nullptr;
        anim.index = 0;
    }
    if (anim.clickedGraph == graph) {
        anim.clickedGraph = nullptr;
    }
}

void AnimateSelection() {
    MathObj graph = SelectedGraph();
    // A press inside a graph's frame selects nothing, but it is the graph the user means: it
    // comes before the graph animated last.
    if (graph == nullptr && clickedGraph != nullptr && CurrentNotebook() != nullptr &&
        LiesInTree(CurrentNotebook()->root, clickedGraph) && IsGraphObj(clickedGraph)) {
        graph = clickedGraph;
    }
    if (graph == nullptr) {
        graph = anim.graph != nullptr ? anim.graph : anim.framesGraph;
    }
    if (graph != nullptr &&
        (CurrentNotebook() == nullptr || NotebookOfObj(graph) != CurrentNotebook())) {
        graph = CurrentGraph();
    }
    if (graph == nullptr) {
        xThrowError(BadAnimateError);
    }
    StopGraphAnimation(graph);
    FlushKnowledge();
    const Children c = AnimChildren(graph);
    MathObj variable = SelectedAnimVariable();
    // A new graph's animation line names no variable yet: without a selected one, the
    // parameter its curves depend on is animated.
    if (variable == nullptr && c.range != nullptr && ObjType(c.range) == OBJ_EQUAL &&
        ObjType(Child(c.range, 0)) != OBJ_VAR) {
        variable = FreeParameterOf(graph);
    }
    if (variable != nullptr && c.range != nullptr && ObjType(c.range) == OBJ_EQUAL) {
        OwnedObj old(DetachSubObj(c.range, 0));
        SetSubObj(c.range, 0, DupObj(variable));
        InvalObj(c.range);
    } else if (c.range == nullptr || ObjType(c.range) != OBJ_EQUAL ||
               ObjType(Child(c.range, 0)) != OBJ_VAR) {
        ThrowErrorObj(BadAnimateError, c.range);
    }
    GraphFields* f = GraphFieldsOf(graph);
    if (f != nullptr && (f->flags & GRAPH_ANIMATABLE) == 0) {
        f->flags |= GRAPH_ANIMATABLE;
        InvalObj(graph);
        SetNotebookChanged();
        RevealInViews(graph, -1);
    }
    RunAnimation(graph);
}

void AnimateCommand() {
    MathObj graph = anim.graph != nullptr ? anim.graph : CurrentGraph();
    if (graph == nullptr) {
        xBeep();
        return;
    }
    StopGraphAnimation(graph);
    UnselectAll();
}

bool AnimationTick(Notebook& notebook) {
    MathObj graph = anim.graph;
    if (graph == nullptr || NotebookOfObj(graph) != &notebook) {
        return false;
    }
    const auto early = static_cast<int32_t>(static_cast<uint32_t>(xTickCount()) -
                                            static_cast<uint32_t>(anim.nextTime));
    if (early < 0) {
        return false;
    }
    // However late the tick, one frame is shown: the event loop is never held.
    try {
        ErrorFrame frame;
        DoOneFrame();
    } catch (const QvError&) {
        anim.graph = nullptr;
        anim.variable = nullptr;
        ClearErrorObj();
        InvalObjRect(graph);
    }
    return true;
}

bool AnimationClick(oPoint point) {
    if (SpinningGraph() != nullptr) {
        StopAnimation();
    }
    MathObj graph = anim.graph;
    if (graph == nullptr) {
        return false;
    }
    StopAnimation();
    GetObjBox(graph);
    SetGraphGeometry(graph);
    // The press is used up here, so nothing can start the animation again from it; keeping
    // the graph to ignore its next start would swallow the user's next click instead.
    return oPtInZone(_graphGeom.frame, point);
}

namespace {

// A new expression built from expr, simplified and expanded; a placeholder on an error or
// for a step of 0.
MathObj Settled(MathObj expr, bool isStep) {
    try {
        ErrorFrame frame;
        OwnedObj out(ExpandOne(expr));
        if (isStep && CalcReal(out.get()) == 0) {
            return NewPlaceholderObj();
        }
        return out.release();
    } catch (const QvError&) {
        ClearErrorObj();
        return NewPlaceholderObj();
    }
}

void ReplaceChild(MathObj parent, int32_t index, MathObj child) {
    OwnedObj old(DetachSubObj(parent, index));
    SetSubObj(parent, index, child);
    InvalObj(child);
}

bool IsNameOrVar(MathObj obj) {
    return obj != nullptr && (ObjType(obj) == OBJ_VAR || ObjType(obj) == OBJ_NAME);
}

// A range child that is no "v = a : b" is completed with placeholders; true when it was.
bool RebuildRangeChild(MathObj graph, const Children& c) {
    MathObj range = c.range;
    if (range == nullptr) {
        return false;
    }
    if (ObjType(range) != OBJ_EQUAL) {
        MathObj decl = FindAnimValueDecl(graph, nullptr);
        MathObj left = nullptr;
        MathObj right = nullptr;
        if (IsNameOrVar(range)) {
            left = DupObj(range);
            right = NewRangeObj(NewPlaceholderObj(), NewPlaceholderObj());
        } else if (decl != nullptr) {
            left = DupObj(Child(StatementExpr(decl), 0));
            right = NewRangeObj(DupObj(range), NewPlaceholderObj());
        } else {
            left = DupObj(range);
            right = NewRangeObj(NewPlaceholderObj(), NewPlaceholderObj());
        }
        ReplaceChild(graph, c.at, NewEqualObj(left, right));
        return true;
    }
    if (!IsNameOrVar(Child(range, 0))) {
        return false;
    }
    MathObj right = Child(range, 1);
    if (right == nullptr || ObjType(right) != OBJ_RANGE) {
        OwnedObj kept(DetachSubObj(range, 1));
        SetSubObj(range, 1, NewRangeObj(kept.release(), NewPlaceholderObj()));
        InvalObj(range);
        return true;
    }
    return false;
}

} // namespace

void GraphAnimParamEdit(MathObj graph, MathObj child) {
    if (graph == nullptr || !IsGraphObj(graph)) {
        return;
    }
    const Children c = AnimChildren(graph);
    MathObj edited = child != nullptr ? child : c.range;
    // Which animation child holds the edited object.
    int32_t which = -1;
    for (MathObj at = edited; at != nullptr && at != graph; at = ParentOf(at)) {
        if (at == c.range) {
            which = 0;
        } else if (at == c.step) {
            which = 1;
        } else if (at == c.frames) {
            which = 2;
        }
    }
    if (which < 0) {
        return;
    }
    const GraphFields* f = GraphFieldsOf(graph);
    const bool through = f != nullptr && f->upTo.value == ANIMATION_THROUGH;
    if (which == 0 && RebuildRangeChild(graph, c)) {
        ReleaseAnimation(graph);
        return;
    }
    {
        const BuiltTheoryScope scope(graph);
        MathObj span = ObjType(c.range) == OBJ_EQUAL ? Child(c.range, 1) : nullptr;
        if (span != nullptr && ObjType(span) == OBJ_RANGE) {
            MathObj a = Child(span, 0);
            MathObj b = Child(span, 1);
            MathObj s = c.step;
            MathObj n = nullptr;
            double frames = 0;
            try {
                ErrorFrame frame;
                frames = std::floor(CalcReal(c.frames));
            } catch (const QvError&) {
                ClearErrorObj();
                frames = std::nan("");
            }
            if (std::isfinite(frames)) {
                n = NewRealObj(frames);
            }
            const OwnedObj count(n);
            if (through) {
                if (which == 0 && n != nullptr) {
                    // s := (b - a) / (n - 1)
                    MathObj e = NewQuotientObj(NewDiffObj(DupObj(b), DupObj(a)),
                                               NewDiffObj(DupObj(n), NewIntObj(1)));
                    ReplaceChild(graph, c.at + 1, Settled(e, true));
                } else if (which != 0 && n != nullptr) {
                    // b := a + (n - 1) s
                    MathObj e = NewSumObj(
                        DupObj(a), NewProductObj(NewDiffObj(DupObj(n), NewIntObj(1)), DupObj(s)));
                    ReplaceChild(span, 1, Settled(e, false));
                }
            } else if (which == 1) {
                // n := (b - a) / s
                MathObj e = NewQuotientObj(NewDiffObj(DupObj(b), DupObj(a)), DupObj(s));
                ReplaceChild(graph, c.at + 2, Settled(e, false));
            } else if (n != nullptr) {
                // s := (b - a) / n
                MathObj e = NewQuotientObj(NewDiffObj(DupObj(b), DupObj(a)), DupObj(n));
                ReplaceChild(graph, c.at + 1, Settled(e, true));
            }
        }
    }
    ReleaseAnimation(graph);
    if (which == 0 && edited == Child(c.range, 0)) {
        RebuildKnowledgeWithoutQuestions(graph);
    }
}

void SaveAnimation() {
    MathObj graph = anim.graph != nullptr ? anim.graph : anim.framesGraph;
    if (graph == nullptr) {
        MathObj current = CurrentGraph();
        const GraphFields* f = GraphFieldsOf(current);
        if (f != nullptr && (f->flags & GRAPH_ANIMATABLE) != 0) {
            graph = current;
        }
    }
    if (graph == nullptr) {
        xThrowError(BadAnimateError);
    }
    anim.clickedGraph = nullptr;
    BeginAnimation(graph);
    if (RecordedFrameCount() == 0) {
        xThrowError(AnimationSaveNoFramesError);
    }
    EndAnimation();
    // No picture-file writer exists: saying so beats a command that silently does nothing.
    xThrowError(CantSaveAnimationError);
}

} // namespace qv
