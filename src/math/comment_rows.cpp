/*
 * Builds, copies, reads and disposes comment rows, which are store objects whose payload owns a
 * CommentRecord. The record owns a header, and the comment's content is the editor tree in that
 * header's slot 0. The header also points back to its row, so the two are made and taken down
 * together.
 */
#include "math/comment_rows.h"

#include <memory>

#include "display/comment_edit.h"
#include "editor/expr.h"
#include "editor/templates.h"
#include "editor/text_items.h"
#include "math/store.h"
#include "math/type_chars.h"

namespace qv {

namespace {

// The flags a copy takes over from its source; other flags are dropped.
constexpr uint8_t COPIED_ROW_FLAGS = OBJ_COLLAPSED | OBJ_LOCKED_ROW;

// The row's payload owns its record; the block is raw store memory, so the owner is made in
// it when the row is made and destroyed when the row is disposed.
using RecordOwner = std::unique_ptr<CommentRecord>;

RecordOwner& RecordSlot(MathObj row) {
    return *ObjPayload<RecordOwner>(row);
}

} // namespace

MathObj NewCommentRow(OwnedItem content, char kind, int32_t background) {
    auto record = std::make_unique<CommentRecord>();
    record->kind = kind;
    record->background = background;
    Owned<eHeader> header = oMake<eHeader>(std::move(content), nullptr);
    MathObj row = NewObj(OBJ_COMMENT, sizeof(RecordOwner));
    // The row must exist before the header can name it as owner, and the header must be complete
    // before the record takes it.
    header->owner = row;
    record->root = std::move(header);
    (void)MakeObjPayload<RecordOwner>(row, std::move(record));
    return row;
}

CommentRecord& CommentFields(MathObj row) {
    return *RecordSlot(row);
}

// Null when the record, its header or the first slot is missing, so callers must check.
eExpr* CommentContent(MathObj row) {
    const CommentRecord* record = RecordSlot(row).get();
    if (record == nullptr || record->root == nullptr || record->root->slotCount() < 1) {
        return nullptr;
    }
    return record->root->getSlot(0);
}

MathObj DupCommentRow(MathObj row) {
    const CommentRecord& record = CommentFields(row);
    eExpr* content = CommentContent(row);
    // The content is copied, so the two rows never share an editor tree.
    MathObj copy = NewCommentRow(content != nullptr ? content->copy() : nullptr, record.kind,
                                 record.background);
    Blk(copy).indent = Blk(row).indent;
    Blk(copy).flags = static_cast<uint8_t>(Blk(row).flags & COPIED_ROW_FLAGS);
    return copy;
}

void DisposeCommentRow(MathObj row) {
    // Runs first, while the record and its tree still exist.
    ForgetCommentRow(row);
    // The record owns the editor tree, which goes with it.
    std::destroy_at(&RecordSlot(row));
    FreeObjHandle(row);
}

namespace {

void AppendWords(const eExpr& item, std::string& out) {
    // Checked only on entry, so the last word can overshoot the limit; CommentFirstLine trims the
    // result.
    if (out.size() >= MAX_COMMENT_LINE) {
        return;
    }
    if (const auto* word = dynamic_cast<const eWord*>(&item)) {
        out += word->text();
        return;
    }
    if (item.isSpace() || item.isTab()) {
        out += ' ';
        return;
    }
    for (int32_t i = 0; i < item.slotCount(); ++i) {
        if (const eExpr* child = item.getSlot(i)) {
            AppendWords(*child, out);
        }
    }
}

} // namespace

std::string CommentFirstLine(MathObj row) {
    std::string text;
    if (const eExpr* content = CommentContent(row)) {
        AppendWords(*content, text);
    }
    // The text is cut at the first line break, then at the length limit.
    const size_t end = text.find_first_of("\r\n");
    if (end != std::string::npos) {
        text.resize(end);
    }
    if (text.size() > MAX_COMMENT_LINE) {
        text.resize(MAX_COMMENT_LINE);
    }
    return text;
}

} // namespace qv
