#include "editor/edit_commands.h"

#include <algorithm>
#include <exception>

#include "base/assert_log.h"
#include "editor/clipboard_copy.h"
#include "editor/edit_host.h"
#include "editor/edit_row_commands.h"
#include "editor/edit_undo.h"
#include "editor/expr.h"
#include "editor/highlight.h"
#include "editor/insert_template.h"
#include "editor/layout.h"
#include "editor/matrix.h"
#include "editor/nudge.h"
#include "editor/style_apply.h"
#include "editor/style_dialog.h"
#include "editor/text_items.h"
#include "editor/traverse.h"
#include "editor/unmark.h"
#include "framework/graph_port.h"
#include "x11/font_table.h"
#include "x11/process_services.h"

namespace qv {

bool _editBatch = false;
bool _deferRedraw = false;
uint8_t _pendingKeyCount = 0;
bool _editChanged = false;
bool _styleConsumed = false;

namespace {

constexpr int32_t CODE_KEY_LIMIT = 0x4000;
constexpr int32_t CODE_TEMPLATE_LIMIT = 0x6000;
constexpr int32_t HIGH_BYTE_STYLE = 0x60;
constexpr int32_t HIGH_BYTE_COLOUR = 0x67;
constexpr int32_t LOW_BYTE = 0xFF;
constexpr int32_t STYLE_SELECTOR_MASK = 31;
constexpr int32_t DEFER_RECORD_COUNT = 4;
// The dispatcher's codes for the four editor codes passed on to it.
constexpr int32_t DISPATCHED_FIRST = 0x6101;
constexpr std::array<int32_t, 4> DISPATCHED_CODES = {30048, 30049, 30051, 30052};

enum : int32_t {
    CODE_UNDO = 0x6111,
    CODE_CUT = 0x6113,
    CODE_COPY = 0x6114,
    CODE_PASTE = 0x6115,
    CODE_CLEAR = 0x6116,
    CODE_COPY_PICTURE = 0x6124,
    CODE_COPY_TEXT = 0x6125,
    CODE_CHANGE = 0x6153,
    CODE_RULERS = 0x6203,
    CODE_SELECT_CHILDREN = 0x6300,
    CODE_SELECT_PARENT = 0x6301,
    CODE_LEAVE = 0x6302,
    CODE_SELECT_FIRST_CHILD = 0x6303,
    CODE_TAB = 0x6304,
    CODE_ESCAPE = 0x6305,
    CODE_SELECT_STATEMENTS = 0x6307,
    CODE_LEFT = 0x6310,
    CODE_RIGHT = 0x6311,
    CODE_UP = 0x6312,
    CODE_DOWN = 0x6313,
    CODE_STYLE_DIALOG = 0x6400,
    CODE_DIALOG_STYLE = 0x6401,
    CODE_NUDGE_LEFT = 0x6501,
    CODE_NUDGE_RIGHT = 0x6502,
    CODE_NUDGE_UP = 0x6503,
    CODE_NUDGE_DOWN = 0x6504,
    CODE_NUDGE_RESET = 0x6511,
    CODE_NUDGE_RESET_DEEP = 0x6512,
    CODE_BACKSPACE = 0x6602,
    CODE_NEW_LINE = 0x6603,
    CODE_NEW_FIELD = 0x6604,
    CODE_UNMARK = 0x6611,
    CODE_EXPAND_ON = 0x6620,
    CODE_EXPAND_OFF = 0x6621,
    CODE_CONVERT = 0x6641,
};

// Where a command acts when nothing is selected: the end of the content of the root's first
// slot, or the end of the last cell of a content that is one matrix.
eSelection endOfContent() {
    eSelection out;
    eExpr* root = _editContext != nullptr ? _editContext->root : nullptr;
    eExpr* content = root != nullptr && root->slotCount() > 0 ? root->getSlot(0) : nullptr;
    if (content == nullptr) {
        return out;
    }
    if (content->slotCount() == 1 && content->getSlot(0) != nullptr &&
        content->getSlot(0)->isMatrix()) {
        eExpr* matrix = content->getSlot(0);
        if (eExpr* cell = matrix->getSlot(matrix->slotCount() - 1)) {
            content = cell;
        }
    }
    content->getEndSelection(out);
    return out;
}

bool isRunByte(uint8_t c) {
    return xCharKind(c) == 1 || c == '.';
}

// Bit 15: the record is widened over what precedes its caret.
void actBeforeCaret(eSelection& r) {
    if (r.owner == nullptr || r.start != r.end || r.start <= 0) {
        return;
    }
    --r.start;
    if (r.owner->isWord()) {
        const auto& word = static_cast<const eWord&>(*r.owner);
        if (word.isUndeclaredName()) {
            r.start = 0;
            r.end = word.length();
            return;
        }
        const std::string_view text = word.text();
        if (r.start < word.length() &&
            isRunByte(static_cast<uint8_t>(text[static_cast<size_t>(r.start)]))) {
            while (r.start > 0 &&
                   isRunByte(static_cast<uint8_t>(text[static_cast<size_t>(r.start - 1)]))) {
                --r.start;
            }
        }
        return;
    }
    if (r.owner->isString()) {
        const eExpr* before = r.owner->getSlot(r.start);
        if (before != nullptr && (before->isSpace() || before->isTab())) {
            ++r.start;
        }
    }
}

// A Backspace at the very start of the edited text belongs to the host: it may join the
// comment onto the one before it.
bool atStartOfText(const eSelection& r) {
    if (r.owner == nullptr || r.start != 0 || r.end != 0 || _editContext == nullptr ||
        _editContext->root == nullptr) {
        return false;
    }
    const eExpr* content = _editContext->root->getSlot(0);
    // In a text that is one table, the start is the start of its first row.
    if (content != nullptr && content->slotCount() == 1 && content->getSlot(0) != nullptr &&
        content->getSlot(0)->isMatrix() &&
        static_cast<const eMatrix*>(content->getSlot(0))->isParagraphList()) {
        content = content->getSlot(0)->getSlot(0);
    }
    if (r.owner == content) {
        return true;
    }
    return r.owner->isWord() && r.owner->parent == content && r.owner->index == 0;
}

void bellOnce() {
    xBeep();
}

// One record: the action of the code.
void applyToRecord(int32_t code, eSelection& r) {
    eExpr* owner = r.owner;
    if (owner == nullptr) {
        return;
    }
    if (code < CODE_KEY_LIMIT) {
        owner->keystroke();
        return;
    }
    if (code < CODE_TEMPLATE_LIMIT) {
        kInsertTemplate();
        return;
    }
    const int32_t high = code >> 8;
    if (high == HIGH_BYTE_STYLE) {
        tsApplyToSelection(r, _storedStyles[static_cast<size_t>(code & STYLE_SELECTOR_MASK)]);
        return;
    }
    if (high == HIGH_BYTE_COLOUR) {
        eApplyColour(r, static_cast<uint8_t>(code & LOW_BYTE));
        return;
    }
    if (code == CODE_STYLE_DIALOG || code == CODE_DIALOG_STYLE) {
        tsApplyToSelection(r, _fssStyle);
        return;
    }
    switch (code) {
    case CODE_CUT:
    case CODE_CLEAR:
        owner->backspace(0);
        return;
    case CODE_CHANGE:
        // The application's change operation does nothing for items; the record stays.
        eAddSelectionRecord(&r);
        return;
    case CODE_SELECT_CHILDREN:
        owner->selectChildren(r);
        return;
    case CODE_SELECT_PARENT:
        owner->selectParent(r);
        return;
    case CODE_SELECT_FIRST_CHILD:
        owner->selectFirstChild(r);
        return;
    case CODE_ESCAPE:
        owner->exitToParent(r);
        return;
    case CODE_LEFT:
        owner->moveLeft(r);
        return;
    case CODE_RIGHT:
        owner->moveRight(r);
        return;
    case CODE_UP:
        owner->moveUp(r);
        return;
    case CODE_DOWN:
        owner->moveDown(r);
        return;
    case CODE_BACKSPACE:
        if (atStartOfText(r) && seam<EditRowCommands>().joinPrevious()) {
            return;
        }
        owner->backspace(-1);
        return;
    case CODE_NEW_LINE:
        owner->newLine(-1);
        return;
    case CODE_NEW_FIELD:
        owner->newField(-1);
        return;
    case CODE_NUDGE_LEFT:
        eNudgeBy(r, -1, 0);
        return;
    case CODE_NUDGE_RIGHT:
        eNudgeBy(r, 1, 0);
        return;
    case CODE_NUDGE_UP:
        eNudgeBy(r, 0, -1);
        return;
    case CODE_NUDGE_DOWN:
        eNudgeBy(r, 0, 1);
        return;
    case CODE_NUDGE_RESET:
    case CODE_NUDGE_RESET_DEEP:
        eResetNudges(r, code == CODE_NUDGE_RESET_DEEP);
        return;
    case CODE_EXPAND_ON:
    case CODE_EXPAND_OFF:
        if (owner->parent != nullptr) {
            owner->parent->expandAt(code == CODE_EXPAND_ON, owner->index);
        } else {
            eAddSelectionRecord(&r);
        }
        return;
    default:
        // Nothing acts on this code: the record stays and the bell rings for it.
        eAddSelectionRecord(&r);
        bellOnce();
        return;
    }
}

bool resetsInsertion(int32_t code);

// Codes that only move or select: the text stays as it was.
bool onlySelects(int32_t code) {
    return resetsInsertion(code) && code != CODE_BACKSPACE;
}

// After an edit the items around every new record, and their ancestors, are laid out again,
// and the host is told the text changed.
void noteEdited() {
    if (_editContext == nullptr || _editContext->root == nullptr) {
        return;
    }
    // One record names the changed place; with several, the whole text is the change.
    eExpr* changed = _editContext->root;
    const std::vector<eSelection>& records = _editContext->records();
    for (const eSelection& r : records) {
        if (r.owner != nullptr) {
            eInvalidateUp(*r.owner);
        }
    }
    if (records.size() == 1 && records[0].owner != nullptr) {
        changed = records[0].owner;
    }
    seam<EditHost>().changed(*changed);
}

bool resetsInsertion(int32_t code) {
    switch (code) {
    case CODE_SELECT_CHILDREN:
    case CODE_SELECT_PARENT:
    case CODE_SELECT_FIRST_CHILD:
    case CODE_ESCAPE:
    case CODE_LEFT:
    case CODE_RIGHT:
    case CODE_UP:
    case CODE_DOWN:
    case CODE_BACKSPACE:
        return true;
    default:
        return false;
    }
}

// Codes that act before the edit and end the command without a snapshot; true when `code`
// was one of them.
bool runWithoutEdit(int32_t code) {
    if (code >= DISPATCHED_FIRST && code < DISPATCHED_FIRST + 4) {
        seam<EditRowCommands>().command(
            DISPATCHED_CODES[static_cast<size_t>(code - DISPATCHED_FIRST)]);
        return true;
    }
    switch (code) {
    case CODE_UNDO:
        eUndoEdit();
        return true;
    case CODE_LEAVE:
        eToggleHilite();
        _editContext->clearSelections();
        seam<EditHost>().leave();
        return true;
    case CODE_SELECT_STATEMENTS:
        seam<EditHost>().end();
        seam<EditRowCommands>().command(CODE_SELECT_STATEMENTS);
        return true;
    case CODE_CONVERT:
        seam<EditRowCommands>().split();
        return true;
    case CODE_COPY:
    case CODE_COPY_TEXT:
        kCopySelection(/*forCut=*/false, /*asPicture=*/false, /*withCode=*/true);
        return true;
    case CODE_COPY_PICTURE:
        kCopySelection(/*forCut=*/false, /*asPicture=*/true, /*withCode=*/false);
        return true;
    case CODE_PASTE:
        seam<EditRowCommands>().paste();
        return true;
    case CODE_RULERS:
        seam<EditHost>().toggleRulers();
        return true;
    case CODE_UNMARK:
        DoUnmark();
        return true;
    default:
        return false;
    }
}

// When a step throws, the records it had not reached yet go back into the table, so the
// selection is not lost with the command.
class UnprocessedBack {
public:
    UnprocessedBack(const TakenSelection& taken, const size_t& at)
        : records(taken)
        , next(at)
        , exceptions(std::uncaught_exceptions()) {}
    ~UnprocessedBack() {
        if (std::uncaught_exceptions() <= exceptions) {
            return;
        }
        for (size_t k = next; k < records.size(); ++k) {
            if (records[k].owner != nullptr) {
                eAddSelectionRecord(&records[k]);
            }
        }
    }
    UnprocessedBack(const UnprocessedBack&) = delete;
    UnprocessedBack& operator=(const UnprocessedBack&) = delete;
    UnprocessedBack(UnprocessedBack&&) = delete;
    UnprocessedBack& operator=(UnprocessedBack&&) = delete;

private:
    const TakenSelection& records;
    const size_t& next;
    int exceptions;
};

void insertTab() {
    SelectionTaken taken;
    eResetInsertion();
    TakenSelection& records = taken.records();
    if (records.empty()) {
        records.push_back(endOfContent());
    }
    eSelection& first = records.front();
    if (first.owner == nullptr) {
        return;
    }
    TextStyle unchanged = tsUnchangedStyle();
    _curSelection = &first;
    _editCode = CODE_TAB;
    eInsertAtCaret(oMake<ePseudo>(PSEUDO_TAB, &unchanged, 0), true);
    _curSelection = nullptr;
}

} // namespace

void kBeginEdit(int32_t undoKind) {
    if (_editBatch) {
        return;
    }
    eSaveUndo(undoKind);
    _editChanged = false;
    eToggleHilite();
    bool defer = _editContext != nullptr &&
                 _editContext->records().size() >= static_cast<size_t>(DEFER_RECORD_COUNT);
    if (!defer && xUserEventPending()) {
        // Every fourth command that finds a press waiting still draws.
        defer = _pendingKeyCount % 4 != 0;
        ++_pendingKeyCount;
    }
    _deferRedraw = defer;
}

void kBeginEditBatch() {
    kBeginEdit(UNDO_ALWAYS);
    _editBatch = true;
}

void kEndEdit() {
    _editBatch = false;
    seam<EditHost>().showCaret();
}

int32_t kEditCommand(int32_t code, int32_t undoKind) {
    if (_editContext == nullptr) {
        return 0;
    }
    _styleConsumed = false;
    if (code == 0) {
        return 1;
    }
    const int32_t plain = code & ~CODE_ACT_BEFORE_CARET;
    const int32_t high = plain >> 8;
    if (high == HIGH_BYTE_STYLE) {
        tsSetCurrentStyle(plain & STYLE_SELECTOR_MASK);
    } else if (high == HIGH_BYTE_COLOUR) {
        _editContext->insertionColour = plain & LOW_BYTE;
    } else if (plain == NUMBERING_CODE) {
        if (kNumberingDialog() == 0) {
            return 1;
        }
    } else if (plain == CODE_CUT) {
        // Cut puts only the plain text on the clipboard, then deletes what was selected.
        kCopySelection(/*forCut=*/true, /*asPicture=*/false, /*withCode=*/false);
    } else if (plain == CODE_STYLE_DIALOG) {
        if (tsRunFSSDialog() != FSS_ACCEPTED) {
            return 1;
        }
    } else if (runWithoutEdit(plain)) {
        return 1;
    }
    int32_t kind = (plain & 0x3FFF) != 0 ? undoKind : UNDO_ALWAYS;
    if (plain == CODE_BACKSPACE) {
        kind = UNDO_BACKSPACE;
    } else if (plain == CODE_NEW_LINE) {
        kind = UNDO_NEW_LINE;
    }
    kBeginEdit(kind);
    if (plain == CODE_TAB) {
        insertTab();
        noteEdited();
        seam<EditHost>().showCaret();
        return 1;
    }
    if (resetsInsertion(plain)) {
        eResetInsertion();
    }
    {
        // The taken copy is given back and _takenSelection cleared even when a step throws.
        SelectionTaken taken;
        TakenSelection& records = taken.records();
        if (records.empty()) {
            records.push_back(endOfContent());
        }
        // Records are walked by index: a step may add records to the current table, never to
        // the taken copy, but retargeting writes into the copy.
        size_t i = 0;
        const UnprocessedBack keep(records, i);
        for (; i < records.size(); ++i) {
            eSelection& r = records[i];
            if (r.owner == nullptr) {
                continue;
            }
            _editCode = code;
            _curSelection = &r;
            if ((code & CODE_ACT_BEFORE_CARET) != 0) {
                actBeforeCaret(r);
                _editCode = plain;
            }
            applyToRecord(plain, r);
            xCheckAbort();
        }
        _curSelection = nullptr;
    }
    if (!_editBatch) {
        eMergeAdjacentWords();
    }
    if (!onlySelects(plain)) {
        noteEdited();
    }
    seam<EditHost>().showCaret();
    if (_styleConsumed) {
        eResetInsertion();
    }
    if (!_editBatch) {
        seam<EditHost>().styleChanged();
    }
    return 1;
}

void eNoteEdited() {
    noteEdited();
}

void eInvalidateUp(eExpr& item) {
    for (eExpr* at = &item; at != nullptr; at = at->parent) {
        at->invalidate();
    }
}

OwnedItem eCopyDetached(const eExpr& item) {
    OwnedItem copy = item.copy();
    // A copy is linked to no ring already; nothing of it reaches outside.
    return copy;
}

void eRedrawInPlace(eExpr& item) {
    seam<EditHost>().changed(item);
    if (_editBatch || _deferRedraw || item.slotCount() > 0 || _editorPane == nullptr) {
        return;
    }
    const DrawStateSaver saved;
    _editPane = _editorPane;
    _editPort = _editorPane;
    eDrawBox box;
    if ((item.flags & EXPR_PLACED) != 0 && item.laidOut()) {
        eComputeScreenBox(item);
        box = _drawRect;
    } else {
        const eExpr* before = item.parent != nullptr && item.index > 0
                                  ? item.parent->getSlot(item.index - 1)
                                  : nullptr;
        if (before == nullptr || !before->laidOut() || item.isString()) {
            return;
        }
        item.ensureLayout();
        eComputeScreenBox(*item.parent);
        const int32_t left = _drawRect.left + before->boxRight;
        const int32_t top =
            _drawRect.top + before->boxTop + before->referenceLine - item.referenceLine;
        box = {left,
               top,
               left + item.boxWidth(),
               top + item.boxHeight(),
               item.referenceLine,
               item.textBaseline};
    }
    if (_editContext != nullptr) {
        const std::array<uint8_t, 4>& o = _editContext->drawingOptions;
        eSetDrawOptions(o[0], o[1], o[2], o[3]);
    }
    _editPort->eraseZone({box.left, box.top, box.right, box.bottom, 0, 0});
    _drawRect = box;
    _editorDrawing = true;
    item.draw();
}

} // namespace qv
