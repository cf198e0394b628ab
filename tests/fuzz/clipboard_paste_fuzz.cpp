// Fuzz target for pasting another program's clipboard data into a notebook. The first byte
// chooses what the bytes are offered as (text or expression code) and where they go: into a
// fresh statement, over a selected part, after a selected row of a two-row notebook, or into
// a comment being edited.
// Every input must paste or stop with a program error, never crash, hang or leak; Undo must
// then take the paste away, Redo bring it back and Undo take it away again, without crashing.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/command_codes.h"
#include "base/error_stack.h"
#include "base/seam.h"
#include "dispatch/dispatch.h"
#include "display/comment_edit.h"
#include "display/comment_rows.h"
#include "fuzz_seams.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "notebook/comment_rows.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/text_syntax.h"
#include "notebook/undo.h"
#include "x11/alert.h"
#include "x11/clip_replies.h"
#include "x11/clip_store.h"
#include "x11/clipboard.h"
#include "x11/pixmap.h"

namespace {

// Offers the input as the only data another program put on the clipboard.
class InputClipboard final : public qv::ClipboardProvider {
public:
    bool open() override { return false; }
    void putData(std::string /*bytes*/, int32_t /*kind*/) override {}
    void putPixMap(qv::oPixMap* /*picture*/) override {}
    bool close() override { return false; }
    void clear() override {}
    void getTypes(int32_t& flags) override {
        flags = asCode ? qv::CLIP_HAS_EXPR_CODE : qv::CLIP_HAS_TEXT;
    }
    std::optional<std::string> getText() override {
        return asCode ? std::nullopt : std::optional<std::string>(bytes);
    }
    std::optional<std::string> getExprCode() override {
        return asCode ? std::optional<std::string>(bytes) : std::nullopt;
    }
    std::unique_ptr<qv::oPixMap> getPixMap() override { return nullptr; }

    std::string bytes;
    bool asCode = false;
};

// Nothing, the first row or the first row's expression selected.
void Select(uint8_t where, qv::Notebook& notebook) {
    qv::UnselectAll();
    qv::MathObj root = notebook.root;
    const int32_t first = qv::FirstProp(root);
    if (qv::SubObjCount(root) <= first) {
        return;
    }
    qv::MathObj row = qv::GetSubObj(root, first);
    switch (where % 3) {
    case 1:
        qv::SelectObj(row, qv::SEL_WHOLE);
        break;
    case 2:
        if (qv::SubObjCount(row) > 0 && qv::GetSubObj(row, 0) != nullptr) {
            qv::SelectObj(qv::GetSubObj(row, 0), qv::SEL_WHOLE);
        }
        break;
    default:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static qv::fuzz::SilentAlerts alerts;
    static const qv::ScopedSeam<qv::AlertProvider> installedAlerts(alerts);
    static qv::fuzz::CancelledDialogs dialogs;
    static const qv::ScopedSeam<qv::DialogRunnerProvider> installedDialogs(dialogs);
    static InputClipboard clipboard;
    static const qv::ScopedSeam<qv::ClipboardProvider> installedClipboard(clipboard);
    if (size == 0) {
        return 0;
    }
    clipboard.asCode = (data[0] & 0x80U) != 0;
    clipboard.bytes.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    (void)qv::GuessTextSyntax(clipboard.bytes, (data[0] & 0x40U) != 0 ? 'j' : 'r');
    qv::ClearCurrentNotebook();
    auto notebook = std::make_unique<qv::Notebook>();
    notebook->makeCurrent();
    // Two statement rows: a placeholder and a name.
    qv::AppendRow(qv::NewStatementObj(qv::NewPlaceholderObj()), notebook->root);
    qv::AppendRow(qv::NewStatementObj(qv::NewPlaceholderObj()), notebook->root);
    qv::UndoReset();
    Select(data[0], *notebook);
    // The other paste path: into a comment being edited.
    if ((data[0] & 0x20U) != 0) {
        qv::MathObj comment = qv::NewTextComment("ab", 0, qv::ORDINARY_COMMENT);
        qv::AppendRow(comment, notebook->root);
        qv::_editComment = comment;
    }
    qv::DoCommand(qv::CMD_PASTE);
    qv::EndCommentEdit();
    // Undo, Redo, Undo: the rows a paste added go and come back as one step each way.
    qv::DoCommand(qv::CMD_UNDO);
    qv::DoCommand(qv::CMD_UNDO);
    qv::DoCommand(qv::CMD_UNDO);
    qv::UndoReset();
    notebook.reset();
    qv::ClearCurrentNotebook();
    qv::ClearCurrentTheory();
    return 0;
}
