/*
 * Makes, reads, copies and frees comment rows, store objects whose payload is an owning pointer to
 * a record. A row starts either with its editor tree or with the code for one, and CommentFields
 * turns the second kind into the first on demand. Content, first line and copy go through it, so
 * using them on a waiting row builds the tree, while CommentTreeWaiting only looks. The store
 * reaches copying and disposal through the hooks at the end.
 */
#include "notebook/comment_rows.h"

#include <memory>

#include "editor/expr.h"
#include "editor/expr_code.h"
#include "editor/templates.h"
#include "editor/text_items.h"
#include "math/store.h"
#include "math/store_hooks.h"
#include "math/type_chars.h"
#include "math/view_services.h"

namespace qv {

namespace {

// The bits a copy takes over from its original; DupCommentRow clears the others.
constexpr uint8_t COPIED_ROW_FLAGS = OBJ_COLLAPSED | OBJ_LOCKED_ROW;

// The row's payload owns its record; the block is raw store memory, so the owner is made in
// it when the row is made and destroyed when the row is disposed.
using RecordOwner = std::unique_ptr<CommentRecord>;

// Valid only between MakeObjPayload and the destroy_at in DisposeCommentRow; outside that span the
// block holds no owner object.
RecordOwner& RecordSlot(MathObj row) {
    return *ObjPayload<RecordOwner>(row);
}

uint64_t _waitingTreesBuilt = 0;

// The code was read once when the file was: it reads the same again, quietly. The record
// keeps it until the tree is there, so an error on the way loses nothing.
void BuildWaitingTree(MathObj row, CommentRecord& record) {
    const ExprReadContext context{&record.waitingPlainFont, true};
    OwnedItem content = etReadExprCodeAgain(record.waitingCode, context);
    Owned<eHeader> header = oMake<eHeader>(std::move(content), nullptr);
    header->owner = row;
    record.root = std::move(header);
    // Emptied last: the context above points into waitingPlainFont, and an empty waitingCode is
    // what marks the tree as built. Swapping with a temporary gives the buffers back, which
    // clear() need not do.
    std::string().swap(record.waitingCode);
    std::string().swap(record.waitingPlainFont);
    ++_waitingTreesBuilt;
}

} // namespace

MathObj NewCommentRow(OwnedItem content, char kind, int32_t background) {
    auto record = std::make_unique<CommentRecord>();
    record->kind = kind;
    record->background = background;
    Owned<eHeader> header = oMake<eHeader>(std::move(content), nullptr);
    MathObj row = NewObj(OBJ_COMMENT, sizeof(RecordOwner));
    header->owner = row;
    record->root = std::move(header);
    (void)MakeObjPayload<RecordOwner>(row, std::move(record));
    return row;
}

// Empty code makes a row that counts as not waiting and has no root, so CommentContent returns
// null for it.
MathObj NewWaitingCommentRow(std::string code, std::string plainFont, char kind,
                             int32_t background) {
    auto record = std::make_unique<CommentRecord>();
    record->kind = kind;
    record->background = background;
    record->waitingCode = std::move(code);
    record->waitingPlainFont = std::move(plainFont);
    MathObj row = NewObj(OBJ_COMMENT, sizeof(RecordOwner));
    (void)MakeObjPayload<RecordOwner>(row, std::move(record));
    return row;
}

CommentRecord& CommentFields(MathObj row) {
    // Dereferenced without a test, so the row must have a record; CommentContent checks for one
    // before it calls this.
    CommentRecord& record = *RecordSlot(row);
    if (!record.waitingCode.empty()) {
        BuildWaitingTree(row, record);
    }
    return record;
}

bool CommentTreeWaiting(MathObj row) {
    const CommentRecord* record = RecordSlot(row).get();
    return record != nullptr && !record->waitingCode.empty();
}

uint64_t WaitingCommentTreesBuilt() {
    return _waitingTreesBuilt;
}

eExpr* CommentContent(MathObj row) {
    if (RecordSlot(row) == nullptr) {
        return nullptr;
    }
    const CommentRecord& record = CommentFields(row);
    if (record.root == nullptr || record.root->slotCount() < 1) {
        return nullptr;
    }
    return record.root->getSlot(0);
}

MathObj DupCommentRow(MathObj row) {
    // Builds the original's tree if it still waits, so the copy starts with a finished tree.
    const CommentRecord& record = CommentFields(row);
    eExpr* content = CommentContent(row);
    MathObj copy = NewCommentRow(content != nullptr ? content->copy() : nullptr, record.kind,
                                 record.background);
    Blk(copy).indent = Blk(row).indent;
    Blk(copy).flags = static_cast<uint8_t>(Blk(row).flags & COPIED_ROW_FLAGS);
    return copy;
}

void DisposeCommentRow(MathObj row) {
    // Comes first, so that the views let go of the row while its handle and record still exist.
    seam<ViewServices>().forgetCommentRow(row);
    // The record owns the editor tree, which goes with it.
    std::destroy_at(&RecordSlot(row));
    FreeObjHandle(row);
}

namespace {

// Walks the tree depth first, turning a space or tab into one blank. The length is tested on entry
// only, so a word may overshoot: 195 bytes plus a word of 10 gives 205, which CommentFirstLine
// cuts to 200.
void AppendWords(const eExpr& item, std::string& out) {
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
    const size_t end = text.find_first_of("\r\n");
    if (end != std::string::npos) {
        text.resize(end);
    }
    if (text.size() > MAX_COMMENT_LINE) {
        text.resize(MAX_COMMENT_LINE);
    }
    return text;
}

namespace {

// The store copies and frees comment rows through these.
class CommentRowOwner final : public CommentRowHooks {
public:
    MathObj copyRow(MathObj row) override { return DupCommentRow(row); }
    void disposeRow(MathObj row) override { DisposeCommentRow(row); }
};

} // namespace

CommentRowHooks& SeamDefault<CommentRowHooks>::instance() {
    static CommentRowOwner owner;
    return owner;
}

} // namespace qv
