#include "display/row_controls.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/string_resources.h"
#include "display/click.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/invalidate.h"
#include "display/notebook_view.h"
#include "display/replace.h"
#include "display/row_kinds.h"
#include "display/worded_rows.h"
#include "framework/pixel_format.h"
#include "gen/rids.h"
#include "math/current_notebook.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/rule_rows.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "x11/colour_picker.h"
#include "x11/dialog.h"
#include "x11/pane.h"
#include "x11/popup_field.h"

namespace qv {
namespace {

// A graph's animation line shows its range, step and frame count.
constexpr int32_t GRAPH_ANIM_CHILDREN = 3;

// Behaviour values that give a placeholder name no built-in name.
constexpr int32_t BEHAVIOUR_NONE = 1023;

class WidgetRowControls final : public RowControlUi {
public:
    int32_t trackField(PopupField& field, oPoint point, int32_t dx, int32_t dy,
                       int32_t onlyEntry) override {
        if (_curPort == nullptr) {
            return 0;
        }
        const std::vector<int32_t> entries =
            onlyEntry != 0 ? xPopupEntries(field.menuRid) : std::vector<int32_t>{};
        if (onlyEntry != 0) {
            (void)xFetchPopupMenu(field.menuRid);
            for (const int32_t entry : entries) {
                xEnableItem(entry, entry == onlyEntry);
            }
        }
        const int32_t answer = xPopupFieldTrack(field, point, *_curPort, dx, dy);
        for (const int32_t entry : entries) {
            xEnableItem(entry, true);
        }
        return answer;
    }
    bool pickColour(const char* prompt, oColor& colour) override {
        return xPickColor(prompt, colour);
    }
};

PopupField AsPopupField(const RowPopupField& field, const oZone& zone) {
    PopupField popup;
    popup.zone = zone;
    popup.menuRid = field.menu;
    popup.entryRid = field.item;
    popup.value = field.value;
    return popup;
}

oZone ZoneOf(const WordyArg& arg) {
    const TextBox& p = arg.placed;
    return oZone{p.left, p.top, p.right, p.bottom, p.baseline, p.second};
}

// A row's field at argument `index` of its sentence; null when the row shows no field there.
const WordyArg* FieldArg(const std::vector<WordyArg>& args, size_t index) {
    return index < args.size() && args[index].popup != nullptr ? &args[index] : nullptr;
}

// A new class changes how every use of the name is laid out.
void ClassChanged(MathObj row) {
    RefreshObj(row);
    InvalNotebook(CurrentNotebook());
}

void BehaviourChanged(MathObj row) {
    SyncDeclSymbolKind(row);
    const int32_t code = DeclSymbolCode(row);
    const MathObj name = Child(row, 0);
    if ((name == nullptr || ObjType(name) == OBJ_PLACEHOLDER) && code != 0 &&
        code != BEHAVIOUR_NONE && code != -1) {
        const std::string predefined = PredefNameOf(code);
        if (!predefined.empty()) {
            SetFirstSubObj(row, NewNameObj(predefined));
            DeclFields(row).sizesValid = 0;
        }
    }
    RefreshObj(row);
    if (CurrentTheoryRoot() != nullptr) {
        RebuildKnowledge(CurrentTheoryRoot());
    }
}

// One field of a row: true when the press ended on it (the click selects nothing).
bool FieldPress(RowPopupField& field, const WordyArg* arg, oPoint point, int32_t onlyEntry,
                void (*onChange)(MathObj), MathObj row) {
    if (arg == nullptr) {
        return false;
    }
    bool changed = false;
    if (!PopupFieldClick(field, ZoneOf(*arg), point, &changed, onlyEntry)) {
        return false;
    }
    if (changed) {
        onChange(row);
    }
    return true;
}

void Refresh(MathObj row) {
    RefreshObj(row);
}

// One press on a push button: its zone inverted while the pointer is inside it.
struct ButtonTrack {
    oWidget* pane = nullptr;
    oZone zone;
    bool inside = false;

    void invert() {
        oGraphPort* const previous = _curPort;
        _curPort = pane;
        InvertFeedback(zone);
        _curPort = previous;
        inside = !inside;
    }
    void follow(oPoint point) {
        if (oPtInZone(zone, point) != inside) {
            invert();
        }
    }
};

} // namespace

RowControlUi& SeamDefault<RowControlUi>::instance() {
    static WidgetRowControls controls;
    return controls;
}

bool PopupFieldClick(RowPopupField& field, const oZone& zone, oPoint point, bool* changed,
                     int32_t onlyEntry) {
    PopupField popup = AsPopupField(field, zone);
    const int32_t answer =
        seam<RowControlUi>().trackField(popup, point, M[M_ABS_LEFT], M[M_ABS_TOP], onlyEntry);
    const bool hit = answer != 0;
    bool isNew = answer == 2;
    if (answer == 2) {
        field.item = popup.entryRid;
        field.value = popup.value;
    }
    if (field.menu == rid_ColorMenu && field.item == rid_ColorOther) {
        isNew = hit;
    }
    if (changed != nullptr) {
        *changed = isNew;
    }
    return hit;
}

bool ChooseMenuColor(RowPopupField& field, int32_t previousItem, oColor* colour) {
    if (colour == nullptr) {
        return false;
    }
    if (field.item == rid_ColorOther) {
        oColor chosen = *colour;
        if (seam<RowControlUi>().pickColour(xGetResString(rid_ChooseOtherColorString), chosen)) {
            *colour = chosen;
            return true;
        }
        field.item = previousItem;
        field.value = xPopupValueOfItem(rid_ColorMenu, previousItem);
        return false;
    }
    // Colour menus keep 24-bit RGB values, whatever the display's own format.
    oPixelToRGBA(*colour, static_cast<uint32_t>(field.value), OCC_TRUE_COLOR_24);
    return true;
}

bool RowFieldsPress(MathObj row, oPoint point) {
    const char type = ObjType(row);
    const std::vector<WordyArg> args = PlacedWordedArgs(row);
    if (type == OBJ_DECLARATION) {
        DeclPayload& fields = DeclFields(row);
        // With a built-in behaviour the class is the built-in's: only it can be chosen.
        const int32_t only = fields.symbolField.value != 0 ? fields.kindField.item : 0;
        return FieldPress(fields.kindField, FieldArg(args, 0), point, only, &ClassChanged, row) ||
               FieldPress(fields.symbolField, FieldArg(args, 2), point, 0, &BehaviourChanged, row);
    }
    if (type == OBJ_RULE) {
        return FieldPress(RuleKindField(row), FieldArg(args, 0), point, 0, &Refresh, row);
    }
    if (type == OBJ_INDEPENDENCE) {
        return FieldPress(IndependenceLabel(row), FieldArg(args, 1), point, 0, &Refresh, row);
    }
    return false;
}

namespace {

constexpr int32_t RES_MATCH = 1;
constexpr int32_t MATCH_BASE = 11;

// The resolution a contour's PlotResMenu value stands for: Match follows the graph.
int32_t EffectiveResolution(MathObj row, int32_t value) {
    return value == RES_MATCH ? MATCH_BASE - GraphDrawMode(GraphOf(row)) : value;
}

// The changed option of a plot row takes effect: a colour is chosen, a contour's grid is
// stepped to the new resolution, and the row and its graph are drawn again.
void PlotOptionChanged(MathObj row, RowPopupField& field, int32_t previousItem,
                       int32_t previousValue) {
    ElemOptions& o = *ElemOptionsOf(row);
    for (ColourOption* colour : {&o.colour, &o.colour2}) {
        if (&field == &colour->popup && field.menu == rid_ColorMenu) {
            oColor chosen{colour->rgba[0], colour->rgba[1], colour->rgba[2], colour->rgba[3]};
            if (ChooseMenuColor(field, previousItem, &chosen)) {
                colour->rgba = {chosen.red, chosen.green, chosen.blue, 0xFF};
            }
        }
    }
    if (ObjType(row) == OBJ_CONTOUR && &field == &o.popups[OPT_RESOLUTION]) {
        const int32_t steps =
            EffectiveResolution(row, field.value) - EffectiveResolution(row, previousValue);
        for (int32_t k = 0; k < std::abs(steps); ++k) {
            RefreshObj(row);
            seam<GraphRowKind>().resample(row, steps < 0 ? 1 : -1);
        }
    }
    RefreshObj(row);
    if (MathObj graph = GraphOf(row); graph != nullptr) {
        seam<GraphRowKind>().pictureChanged(graph);
    }
}

// The option fields of a plot row, in the order its sentence shows them.
bool PlotRowFieldsPress(MathObj row, oPoint point) {
    for (const WordyArg& arg : PlacedWordedArgs(row)) {
        if (arg.popup == nullptr) {
            continue;
        }
        // The sentence shows the row's own fields; they change in place.
        auto& field = const_cast<RowPopupField&>(*arg.popup);
        const int32_t previousItem = field.item;
        const int32_t previousValue = field.value;
        bool changed = false;
        if (!PopupFieldClick(field, ZoneOf(arg), point, &changed, 0)) {
            continue;
        }
        if (changed) {
            PlotOptionChanged(row, field, previousItem, previousValue);
        }
        return true;
    }
    return false;
}

// Graphs: their fields, then the expressions of the lines under the frame (the animation
// line, and the ranges and element rows with details shown). The top-left cell, where the
// properties icon sits, selects the graph; any other press goes to the graph's own controls
// and gestures and selects nothing.
void ClickGraphRow(MathObj graph, oPoint anchor, oPoint current, SelRec* result) {
    const bool press = anchor.x == current.x && anchor.y == current.y;
    if (press && seam<GraphRowKind>().fieldsPress(graph, anchor)) {
        result->set(nullptr, 0);
        return;
    }
    const GraphFields* fields = GraphFieldsOf(graph);
    const uint8_t flags = fields != nullptr ? fields->flags : 0;
    const int32_t settings = GraphSettingsIndex(graph);
    const int32_t ranges = ObjType(graph) == OBJ_GRAPH_3D ? 3 : 2;
    auto hit = [&](int32_t from, int32_t to) {
        for (int32_t i = from; i < std::min(to, SubObjCount(graph)); ++i) {
            const MathObj child = GetSubObj(graph, i);
            if (child != nullptr && ClickTest(child, anchor, current, result)) {
                return true;
            }
        }
        return false;
    };
    if ((flags & GRAPH_ANIMATABLE) != 0 &&
        hit(settings + ranges, settings + ranges + GRAPH_ANIM_CHILDREN)) {
        return;
    }
    if ((flags & GRAPH_DETAILS_SHOWN) != 0 &&
        (hit(settings, settings + ranges) || hit(FirstProp(graph), SubObjCount(graph)))) {
        return;
    }
    if (seam<GraphRowKind>().inCornerCell(graph, anchor)) {
        RowClick(graph, anchor, current, result, true);
        return;
    }
    result->set(nullptr, 0);
    if (press && _notebookPort != nullptr) {
        (void)seam<GraphRowKind>().controlPress(graph, anchor, *_notebookPort);
    }
}

} // namespace

bool TrackObjDrag(const oZone& zone, oWidget& pane, TrackAction action, MathObj object) {
    ButtonTrack track{&pane, zone, false};
    // The press starts inside the button.
    track.invert();
    const int32_t released = pane.trackDrag([&track](oPoint point) { track.follow(point); },
                                            [&track](oPoint point) {
                                                track.follow(point);
                                                if (!track.inside) {
                                                    return 0;
                                                }
                                                track.invert();
                                                return 1;
                                            });
    if (released == 0 || action == nullptr) {
        return false;
    }
    action(object, pane);
    return true;
}

void ClickFieldRow(MathObj row, oPoint anchor, oPoint current, SelRec* result) {
    const char type = ObjType(row);
    if (type == OBJ_DECLARATION || type == OBJ_RULE || type == OBJ_INDEPENDENCE) {
        const int32_t children = type == OBJ_RULE ? 2 : 1;
        for (int32_t i = 0; i < children; ++i) {
            const MathObj child = Child(row, i);
            if (child != nullptr && ClickTest(child, anchor, current, result)) {
                return;
            }
        }
        // Fields open their menus on the press itself, never while the pointer is dragged.
        const bool press = anchor.x == current.x && anchor.y == current.y;
        if (press && RowFieldsPress(row, anchor)) {
            result->set(nullptr, 0);
            return;
        }
    }
    if (IsPlotElem(row)) {
        // The expressions first, then the options; a press on nothing else selects the row.
        for (int32_t i = FirstSubObjIndex(row); i < SubObjCount(row); ++i) {
            const MathObj child = Child(row, i);
            if (child != nullptr && ClickTest(child, anchor, current, result)) {
                return;
            }
        }
        const bool press = anchor.x == current.x && anchor.y == current.y;
        if (press && PlotRowFieldsPress(row, anchor)) {
            result->set(nullptr, 0);
            return;
        }
    }
    if (IsGraphObj(row)) {
        ClickGraphRow(row, anchor, current, result);
        return;
    }
    RowClick(row, anchor, current, result, true);
}

} // namespace qv
