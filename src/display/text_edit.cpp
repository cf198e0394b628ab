/*
 * Turns a key on a name, a number text or a placeholder into a change of the object tree. A SelPos
 * packs a start and an end into one integer, or is negative for the whole text; TextRangeOf
 * unpacks and clamps it, TextCaret packs an empty range. splitNameAtCaret may leave
 * SEL_TYPED_SPACE in the position, which typeIntoText tests on a later key. Edits made directly
 * here keep one order: UndoNoteReplace, the change itself, FinishReplace, then ReselectObj.
 */
#include "display/text_edit.h"

#include <algorithm>
#include <cstring>

#include "base/command_codes.h"
#include "base/error_stack.h"
#include "display/insert_structure.h"
#include "display/invalidate.h"
#include "display/replace.h"
#include "display/row_kinds.h"
#include "math/decl_index.h"
#include "math/error_obj.h"
#include "math/matrix.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/types.h"
#include "notebook/edit_modes.h"

namespace qv {
namespace {

// Pieces of a split text keep its kind: number text stays number text, and the rest become names.
MathObj NewTextLike(char type, const std::string& text) {
    return type == OBJ_NUM_TEXT ? NewNumTextObj(text) : NewNameObj(text);
}

bool IsNaryType(char type) {
    return type == OBJ_SUM || type == OBJ_PRODUCT || type == OBJ_LIST;
}

// The placeholder's parent replaced by `keep` (one of its children).
void ReplaceParentBy(MathObj parent, MathObj keep, SelPos position) {
    UndoNoteReplace(parent);
    // keep is still a child of parent, so it is detached before parent is replaced; owned holds it
    // until release() hands it to the tree.
    OwnedObj owned(DetachFromParent(keep));
    ReplaceInParent(parent, owned.release());
    TrimDeadSelection();
    FinishReplace(keep);
    ReselectObj(keep, position);
}

// Cells are numbered row by row. Only a matrix of a single row or column loses the cell; a larger
// one just gets the cell's column selected.
void DeleteMatrixCell(MathObj matrix, int32_t i, MathObj placeholder) {
    const MatrixDims dims = GetMatrixDims(matrix);
    const int32_t count = SubObjCount(matrix);
    // With two cells the other one, 1 - i, takes the matrix's place; with one, the placeholder
    // itself does.
    if (count < 3) {
        MathObj keep = count == 2 ? GetSubObj(matrix, 1 - i) : placeholder;
        ReplaceParentBy(matrix, keep, SEL_WHOLE);
        return;
    }
    if (dims.rows == 1) {
        UndoNoteReplace(matrix);
        DeleteMatrixColumn(matrix, i);
        FinishReplace(matrix);
        SelRec block;
        // Block ends are exclusive, so columns i to i are an empty block: a caret where the
        // deleted column stood.
        block.setBlock(matrix, 0, i, 1, i);
        ReselectObj(block.obj, block.pos);
        return;
    }
    if (dims.columns == 1) {
        UndoNoteReplace(matrix);
        DeleteMatrixRow(matrix, i);
        FinishReplace(matrix);
        SelRec block;
        block.setBlock(matrix, i, 0, i, 1);
        ReselectObj(block.obj, block.pos);
        return;
    }
    // In a matrix of 2 rows and 3 columns, cell 4 gives column 1, and the block covers rows 0 to
    // 2, columns 1 to 2.
    const int32_t column = i % dims.columns;
    SelRec block;
    block.setBlock(matrix, 0, column, dims.rows, column + 1);
    ReselectObj(block.obj, block.pos);
}

} // namespace

TextRange TextRangeOf(SelPos position, int32_t length) {
    if (position < 0) {
        return TextRange{0, length};
    }
    const int32_t start = std::min(position >> SEL_RANGE_SHIFT, length);
    // The end is never below the start, so a reversed range becomes a caret at its start, and a
    // stale position past the text becomes a caret at its end.
    const int32_t end = std::clamp(position & SEL_RANGE_END_MASK, start, length);
    return TextRange{start, end};
}

SelPos TextCaret(int32_t at) {
    return (at << SEL_RANGE_SHIFT) | at;
}

bool InValueTableRow(MathObj obj) {
    MathObj parent = ParentOf(obj);
    return parent != nullptr && ObjType(parent) == OBJ_VALUE_TABLE && IndexInParent(obj) == 1;
}

void SetObjText(MathObj obj, const std::string& text) {
    char* payload = ObjPayload<char>(obj);
    // Longer text is cut without an error, so typeIntoText checks the length first. The payload is
    // not resized here and must have room for the text and its terminator.
    const size_t n = std::min(text.size(), MAX_NUM_TEXT_LENGTH);
    std::memcpy(payload, text.data(), n);
    payload[n] = '\0';
    // A declared name edited in place is found under its new text.
    NoteNameWritten(obj);
}

void SelRec::typeIntoText() const {
    const bool spaced = pos >= 0 && (pos & SEL_TYPED_SPACE) != 0;
    // A whole selection or a typed space starts new structure, except in a value-table cell, where
    // the key always edits the text.
    if ((pos < 0 || spaced) && !InValueTableRow(obj)) {
        InsertForKey(*this);
        return;
    }
    const std::string text = ObjText(obj);
    const TextRange range = TextRangeOf(pos, static_cast<int32_t>(text.size()));
    // The length after the edit: replacing one character of "abc" gives 3 - 1 + 1 = 3. The check
    // precedes the undo note, so a refused key leaves the text as it was.
    const size_t length = text.size() - static_cast<size_t>(range.end - range.start) + 1;
    if (length > MAX_NUM_TEXT_LENGTH) {
        InvalObj(obj);
        ReselectObj(obj, SEL_WHOLE);
        ThrowErrorObj(NameTooLongError, obj);
    }
    UndoNoteReplace(obj);
    std::string edited = text.substr(0, static_cast<size_t>(range.start));
    edited += static_cast<char>(_curKey);
    edited += text.substr(static_cast<size_t>(range.end));
    SetObjText(obj, edited);
    FinishReplace(obj);
    ReselectObj(obj, TextCaret(range.start + 1));
}

// Splits the text into factors of a product. In "abcd" a caret at 2 gives "ab" and "cd" with the
// caret between them; the range 1 to 3 gives "a", "bc" and "d" with "bc" selected.
void SelRec::splitNameAtCaret() const {
    const std::string text = ObjText(obj);
    const auto length = static_cast<int32_t>(text.size());
    const char type = ObjType(obj);
    if (pos >= 0 && (type == OBJ_NAME || type == OBJ_NUM_TEXT)) {
        const TextRange r = TextRangeOf(pos, length);
        const bool caretInside = r.start == r.end && r.start > 0 && r.start < length;
        const bool rangeInside = r.start < r.end && r.start > 0 && r.end < length;
        if (caretInside || rangeInside) {
            const auto at = [&text](int32_t from, int32_t to) {
                return text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
            };
            OwnedObj product(NewNaryObj(OBJ_PRODUCT, rangeInside ? 3 : 2));
            SetSubObj(product.get(), 0, NewTextLike(type, at(0, r.start)));
            if (rangeInside) {
                SetSubObj(product.get(), 1, NewTextLike(type, at(r.start, r.end)));
            }
            SetSubObj(product.get(), rangeInside ? 2 : 1, NewTextLike(type, at(r.end, length)));
            UndoNoteReplace(obj);
            // release() empties product, so the pointer needed for the reselection is taken before
            // it.
            MathObj made = product.get();
            ReplaceInParent(obj, product.release());
            FinishReplace(made);
            ReselectObj(made, rangeInside ? ((1 << SEL_RANGE_SHIFT) | 2) : TextCaret(1));
            return;
        }
    }
    // Nothing to split, as at either end of the text: the space is only remembered in the
    // position. A negative position needs no mark, since typeIntoText already treats it as a start
    // of new structure.
    ReselectObj(obj, pos >= 0 ? (pos | SEL_TYPED_SPACE) : pos);
}

// Removes the placeholder obj from its parent, or the parent around it when too few children would
// remain.
void SelRec::deleteBackward() const {
    MathObj parent = ParentOf(obj);
    if (parent == nullptr) {
        return;
    }
    const int32_t i = IndexInParent(obj);
    const int32_t count = SubObjCount(parent);
    const char type = ObjType(parent);
    if (IsRowObj(parent)) {
        ReselectObj(parent, SEL_WHOLE);
        return;
    }
    if (IsNaryType(type)) {
        if (count < 3) {
            MathObj other = count == 2 ? GetSubObj(parent, 1 - i) : obj;
            // The caret goes to the side of the survivor where the placeholder stood.
            ReplaceParentBy(parent, other, i > 0 ? SEL_AFTER : SEL_BEFORE);
            return;
        }
        UndoNoteReplace(parent);
        DeleteSubObjs(parent, i, i + 1);
        FinishReplace(parent);
        ReselectObj(parent, TextCaret(i));
        return;
    }
    if (type == OBJ_MATRIX) {
        DeleteMatrixCell(parent, i, obj);
        return;
    }
    // A summation keeps at least its term and one bound.
    const bool dropsSlot = type == OBJ_INTEGRAL || (type == OBJ_SUMMATION && count == 3) ||
                           (type == OBJ_EVAL_BAR && count == 3) ||
                           (type == OBJ_INDEX_PRODUCT && count >= 3);
    // Slot 0 is not dropped this way; it falls through to the general cases by child count.
    if (dropsSlot && i >= 1) {
        UndoNoteReplace(parent);
        DeleteSubObjs(parent, i, i + 1);
        FinishReplace(parent);
        ReselectObj(GetSubObj(parent, SubObjCount(parent) - 1), SEL_AFTER);
        return;
    }
    if (count == 1) {
        ReplaceParentBy(parent, obj, SEL_WHOLE);
    } else if (count == 2) {
        ReplaceParentBy(parent, GetSubObj(parent, 1 - i), i > 0 ? SEL_AFTER : SEL_BEFORE);
    } else {
        ReselectObj(parent, SEL_WHOLE);
    }
}

void DeleteInText(const SelRec& entry) {
    MathObj obj = entry.obj;
    const std::string text = ObjText(obj);
    const auto length = static_cast<int32_t>(text.size());
    TextRange r = TextRangeOf(entry.pos, length);
    // A caret is widened to the one character the key removes: in "abc" at 1, backward takes 0 to
    // 1 and leaves "bc", while forward takes 1 to 2 and leaves "ac".
    if (entry.pos >= 0 && r.start == r.end) {
        if (_curKey == CMD_DELETE_BACKWARD && r.start > 0) {
            --r.start;
        } else if (_curKey != CMD_DELETE_BACKWARD && r.end < length) {
            ++r.end;
        } else if (r.start > 0) {
            ReselectObj(obj, entry.pos);
            return;
        }
    }
    // An already empty text also passes this test, so it too gives way to a placeholder.
    if (r.start == 0 && r.end >= length) {
        // A table's cell editor stays: its table empties the text or deletes the line.
        if (InValueTableRow(obj)) {
            seam<TableRowKind>().cellKey(entry);
            return;
        }
        ReplaceSelectedBy(obj, NewPlaceholderObj(), SEL_WHOLE);
        return;
    }
    // Left for a backward delete at the start of a non-empty text, which selects the whole text
    // instead of removing any.
    if (r.end == 0) {
        ReselectObj(obj, SEL_WHOLE);
        return;
    }
    UndoNoteReplace(obj);
    SetObjText(obj, text.substr(0, static_cast<size_t>(r.start)) +
                        text.substr(static_cast<size_t>(r.end)));
    FinishReplace(obj);
    ReselectObj(obj, TextCaret(r.start));
}

} // namespace qv
