#include "dispatch/clipboard_commands.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/assert_log.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/highlight.h"
#include "display/layout.h"
#include "display/math_to_items.h"
#include "display/port_scope.h"
#include "editor/expr.h"
#include "editor/expr_code.h"
#include "editor/layout.h"
#include "framework/pixel_format.h"
#include "framework/scoped_value.h"
#include "math/conclusions.h"
#include "math/numbers.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/file_writer.h"
#include "notebook/notebook.h"
#include "notebook/outline.h"
#include "notebook/selection.h"
#include "x11/clip_store.h"
#include "x11/clipboard.h"
#include "x11/picture_port.h"
#include "x11/process_services.h"

namespace qv {

namespace {

// Pairs of (source row, copied row) for every row copied, theories' rows included.
using RowMap = std::vector<std::pair<MathObj, MathObj>>;

int32_t EntryCount(const SelList& list) {
    int32_t n = 0;
    while (n < MAX_SELECTIONS && list[n].obj != nullptr) {
        ++n;
    }
    return n;
}

bool IsRowEntry(const SelRec& entry) {
    return IsRowObj(entry.obj);
}

MathObj PartOrPlaceholder(const SelRec& entry) {
    MathObj part = ExtractSelPart(entry.obj, entry.pos, /*forManipulation=*/false);
    return part != nullptr ? part : NewPlaceholderObj();
}

void MapTheoryRows(MathObj source, MathObj copy, RowMap& map) {
    if (!IsTheoryObj(source)) {
        return;
    }
    const int32_t first = FirstProp(source);
    for (int32_t i = first; i < SubObjCount(source) && i < SubObjCount(copy); ++i) {
        map.emplace_back(GetSubObj(source, i), GetSubObj(copy, i));
        MapTheoryRows(GetSubObj(source, i), GetSubObj(copy, i), map);
    }
}

// Copies the entry row's outline group into `root`, indents lowered by the entry row's.
void CopyRowGroup(MathObj row, MathObj root, RowMap& map) {
    MathObj parent = ParentOf(row);
    if (parent == nullptr) {
        return;
    }
    const uint8_t base = Blk(row).indent == ROW_CONTINUES ? 0 : Blk(row).indent;
    const int32_t end = RowGroupEnd(parent, IndexInParent(row));
    for (int32_t i = IndexInParent(row); i < end; ++i) {
        MathObj source = GetSubObj(parent, i);
        MathObj copy = DupObj(source);
        const uint8_t indent = Blk(source).indent;
        AppendRow(copy, root);
        Blk(copy).indent =
            indent == ROW_CONTINUES ? ROW_CONTINUES : static_cast<uint8_t>(indent - base);
        map.emplace_back(source, copy);
        MapTheoryRows(source, copy, map);
    }
}

MathObj CopyOf(const RowMap& map, MathObj source) {
    for (const auto& [from, to] : map) {
        if (from == source) {
            return to;
        }
    }
    return nullptr;
}

// Dependencies on copied rows follow the copies; a conclusion that depends on a row left
// behind becomes a statement, and a graph forgets its list.
void RelinkDependencies(MathObj theory, const RowMap& map) {
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        MathObj row = GetSubObj(theory, i);
        if (ObjHandle* list = ContingListOf(row); list != nullptr) {
            bool complete = true;
            for (int32_t k = 0; k < ContingCount(list); ++k) {
                MathObj copy = CopyOf(map, ContingItem(list, k));
                complete = complete && copy != nullptr;
                if (copy != nullptr) {
                    SetContingItem(list, k, copy);
                }
            }
            if (!complete) {
                if (ObjType(row) == OBJ_CONCLUSION) {
                    RevertToStatement(row);
                } else {
                    ZeroContings(row);
                }
            }
        }
        if (IsTheoryObj(row)) {
            RelinkDependencies(row, map);
        }
    }
}

MathObj CopyRows(const SelList& list, int32_t n) {
    OwnedObj root(NewNotebookRootObj(nullptr));
    RowMap map;
    for (int32_t i = 0; i < n; ++i) {
        if (IsRowEntry(list[i])) {
            CopyRowGroup(list[i].obj, root.get(), map);
            continue;
        }
        OwnedObj part(PartOrPlaceholder(list[i]));
        AppendRow(NewStatementObj(part.release()), root.get());
    }
    RelinkDependencies(root.get(), map);
    return root.release();
}

bool Collapsed(MathObj obj) {
    return (Blk(obj).flags & OBJ_COLLAPSED) != 0;
}

// The object a picture entry stands for: a '(' entry's inner object; with several entries a
// part stands for its whole row.
MathObj PictureObject(const SelRec& entry, int32_t entries) {
    MathObj obj = entry.obj;
    if (ObjType(obj) == OBJ_PAREN && SubObjCount(obj) > 0) {
        obj = GetSubObj(obj, 0);
    }
    if (entries > 1 && !IsRowObj(obj)) {
        MathObj row = RowOf(obj);
        obj = row != nullptr ? row : obj;
    }
    return obj;
}

void AddZone(oZone& to, const oZone& box, bool& any) {
    if (!any) {
        to = box;
        any = true;
        return;
    }
    to.left = std::min(to.left, box.left);
    to.top = std::min(to.top, box.top);
    to.right = std::max(to.right, box.right);
    to.bottom = std::max(to.bottom, box.bottom);
}

// The union of the entries' boxes, with the visible rows of each uncollapsed row's group.
bool PictureUnion(const SelList& list, int32_t n, oZone& area) {
    bool any = false;
    for (int32_t i = 0; i < n; ++i) {
        MathObj obj = PictureObject(list[i], n);
        oZone box;
        GetObjPageBox(obj, box);
        AddZone(area, box, any);
        MathObj parent = ParentOf(obj);
        if (Collapsed(obj) || !IsRowObj(obj) || parent == nullptr) {
            continue;
        }
        const int32_t end = RowGroupEnd(parent, IndexInParent(obj));
        for (int32_t k = IndexInParent(obj) + 1; k < end; ++k) {
            MathObj row = GetSubObj(parent, k);
            if ((Blk(row).flags & OBJ_HIDDEN) == 0) {
                GetObjPageBox(row, box);
                AddZone(area, box, any);
            }
        }
    }
    return any && area.right > area.left && area.bottom > area.top;
}

// Hides the highlight and takes the selection away for its lifetime; both come back after.
// Bringing it back into view may scroll and draw rows, which polls for Escape: on the way out
// without an error `restore` does it, where an Escape reaches the command; after an error the
// destructor gives the selection back and leaves the view to the next redraw.
class SelectionAside {
public:
    SelectionAside() {
        GetSelection(saved);
        ShowSelection(false);
        UnselectAll();
    }
    void restore() {
        restored = true;
        SetSelection(saved);
        ShowSelection(true);
        RevealSelection();
    }
    ~SelectionAside() {
        if (restored) {
            return;
        }
        try {
            SetSelection(saved);
            ShowSelection(true);
        } catch (...) {
            // The error on its way to the command is the one to show.
        }
    }
    SelectionAside(const SelectionAside&) = delete;
    SelectionAside& operator=(const SelectionAside&) = delete;
    SelectionAside(SelectionAside&&) = delete;
    SelectionAside& operator=(SelectionAside&&) = delete;

private:
    SelList saved{};
    bool restored = false;
};

// Draws the root into a picture of `area` (notebook coordinates, margins included).
std::unique_ptr<oPictPort> DrawPicture(MathObj root, const oZone& area, int32_t margin) {
    const oZone bounds{
        0, 0, area.right - area.left + 2 * margin, area.bottom - area.top + 2 * margin, 0, 0};
    std::unique_ptr<oPictPort> port = xNewPictPort(bounds, OCC_DISPLAY, 0);
    if (port == nullptr) {
        return nullptr;
    }
    const int32_t rootLeft = Blk(root).box[BOX_LEFT];
    const int32_t rootTop = Blk(root).box[BOX_TOP];
    {
        const DrawPortScope drawing(*port);
        // A new picture holds no pixels of its own: the page's background comes first.
        port->eraseZone(bounds);
        const ScopedValue<bool> print(_printMode, true);
        const ScopedValue<bool> picture(_drawingIntoPicture, true);
        _updateBox = bounds;
        PlaceObj(root, oPoint{margin - area.left, margin - area.top});
    }
    // The rows keep their places in the views: only the root was moved.
    OffsetObj(root, rootLeft - Blk(root).box[BOX_LEFT], rootTop - Blk(root).box[BOX_TOP]);
    return port;
}

// Closes the clipboard write opened before it, on every way out.
class ClipboardWrite {
public:
    ClipboardWrite() = default;
    ~ClipboardWrite() { (void)xClipboardClose(); }
    ClipboardWrite(const ClipboardWrite&) = delete;
    ClipboardWrite& operator=(const ClipboardWrite&) = delete;
    ClipboardWrite(ClipboardWrite&&) = delete;
    ClipboardWrite& operator=(ClipboardWrite&&) = delete;
};

} // namespace

void GetObjPageBox(MathObj obj, oZone& zone) {
    if (obj == nullptr) {
        QV_CHECK(false, "GetObjPageBox");
        zone = oZone{};
        return;
    }
    const ObjBlock& b = Blk(obj);
    zone = oZone{b.box[BOX_LEFT],   b.box[BOX_TOP],      b.box[BOX_RIGHT],
                 b.box[BOX_BOTTOM], b.box[BOX_BASELINE], b.box[BOX_SECOND]};
    for (MathObj p = ParentOf(obj); p != nullptr && ParentOf(p) != nullptr; p = ParentOf(p)) {
        zone.left += Blk(p).box[BOX_LEFT];
        zone.right += Blk(p).box[BOX_LEFT];
        zone.top += Blk(p).box[BOX_TOP];
        zone.bottom += Blk(p).box[BOX_TOP];
    }
}

MathObj CopySelectionObject() {
    SelList list{};
    GetSelection(list);
    const int32_t n = EntryCount(list);
    if (n == 0) {
        return nullptr;
    }
    CheckNotebookUnlocked();
    bool anyRow = false;
    for (int32_t i = 0; i < n; ++i) {
        anyRow = anyRow || IsRowEntry(list[i]);
    }
    if (n == 1 && !anyRow) {
        return ExtractSelPart(list[0].obj, list[0].pos, /*forManipulation=*/false);
    }
    if (!anyRow) {
        OwnedObj matrix(NewMatrixObj(1, n));
        for (int32_t i = 0; i < n; ++i) {
            SetSubObj(matrix.get(), i, PartOrPlaceholder(list[i]));
        }
        return matrix.release();
    }
    return CopyRows(list, n);
}

namespace {

std::string WrittenText(MathObj obj) {
    OpenTextConvOutput();
    SetTextConvDisplayedDigits(CurrentNotebook() != nullptr &&
                               CurrentNotebook()->settings.copyDisplayedDigits != 0);
    try {
        TextConvWrite(obj, /*asOperand=*/false);
    } catch (...) {
        (void)TakeTextConvOutput();
        throw;
    }
    return TakeTextConvOutput();
}

// What other programs get for copied rows: each statement's expression as typed, one a line
// (y=3*x+1); rows without an expression (graphs, comments) give no line.
std::string ReadableRows(MathObj root) {
    std::string text;
    for (int32_t i = FirstProp(root); i < SubObjCount(root); ++i) {
        MathObj row = GetSubObj(root, i);
        if (row != nullptr && IsStatementObj(row) && StatementExpr(row) != nullptr) {
            text += WrittenText(StatementExpr(row));
            text += '\n';
        }
    }
    return text;
}

} // namespace

std::optional<std::string> CopyRowsAsText() {
    const OwnedObj copy(CopySelectionObject());
    if (copy == nullptr) {
        return std::nullopt;
    }
    return WrittenText(copy.get());
}

bool CopyToClipboard() {
    const OwnedObj copy(CopySelectionObject());
    if (copy == nullptr) {
        return false;
    }
    // Rows travel as their file records under the program's own target, which its paste
    // reads first; text targets carry only what a reader of text can use.
    const bool rows = ObjType(copy.get()) == OBJ_NOTEBOOK_ROOT;
    const std::string records = rows ? WrittenText(copy.get()) : std::string();
    const std::string text = rows ? ReadableRows(copy.get()) : WrittenText(copy.get());
    if (text.empty() && records.empty()) {
        return false;
    }
    if (!xClipboardOpen()) {
        xBeep();
        return false;
    }
    if (!records.empty()) {
        xClipboardPutData(records, CLIP_KIND_ROWS);
    }
    if (!text.empty()) {
        xClipboardPutData(text, CLIP_KIND_TEXT);
    }
    try {
        const ErrorFrame frame;
        CopyAsExprCode();
    } catch (const QvError&) {
        // Rows and several parts have no expression code: the text alone is copied.
    }
    (void)xClipboardClose();
    return true;
}

void CopyAsExprCode() {
    SelList list{};
    GetSelection(list);
    const int32_t n = EntryCount(list);
    if (n == 0) {
        return;
    }
    CheckNotebookUnlocked();
    if (n > 1) {
        xThrowError(MultiCopyError);
    }
    Owned<eSimpString> items;
    {
        const OwnedObj part(ExtractSelPart(list[0].obj, list[0].pos, /*forManipulation=*/false));
        items = ObjToDisplayString(part.get(), ConvertMode::COPY);
    }
    if (items == nullptr) {
        return;
    }
    const std::string code = etExprCodeText(*items, "\n", ExprBackground{}, /*picturePng=*/false,
                                            /*selfContained=*/false);
    if (code.empty()) {
        return;
    }
    if (!xClipboardOpen()) {
        xBeep();
        return;
    }
    xClipboardPutData(code, CLIP_KIND_EXPR_CODE);
    (void)xClipboardClose();
}

void CopyAsPicture() {
    SelList list{};
    GetSelection(list);
    const int32_t n = EntryCount(list);
    if (n == 0 || CurrentNotebook() == nullptr || CurrentNotebook()->root == nullptr) {
        return;
    }
    CheckNotebookUnlocked();
    oZone area;
    if (!PictureUnion(list, n, area)) {
        return;
    }
    // The clipboard is asked first: without one there is nothing to draw for.
    if (!xClipboardOpen()) {
        xBeep();
        return;
    }
    const ClipboardWrite write;
    std::unique_ptr<oPictPort> port;
    {
        SelectionAside aside;
        port = DrawPicture(CurrentNotebook()->root, area, _dispMetrics[M_DOUBLE_UNIT]);
        aside.restore();
    }
    if (port != nullptr) {
        xClipboardPutPixMap(&port->picture());
    }
}

} // namespace qv
