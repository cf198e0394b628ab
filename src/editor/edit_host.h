#pragma once

// What the editor asks of the row whose text it edits: showing the caret and the changes,
// ending or leaving the edit, the notebook's commands and paste, joining and splitting rows,
// whether a word names a declared variable, the style cell, the handles its undo keeps, and
// the template items built from the notebook's objects. The rows sit in a higher layer,
// which provides the host (SeamDefault<EditHost>).

#include <cstdint>
#include <string>
#include <string_view>

#include "base/seam.h"
#include "editor/forward.h"

namespace qv {

class EditHost {
public:
    EditHost() = default;
    virtual ~EditHost() = default;
    EditHost(const EditHost&) = delete;
    EditHost& operator=(const EditHost&) = delete;
    EditHost(EditHost&&) = delete;
    EditHost& operator=(EditHost&&) = delete;

    // At the end of every editor command: reveals the edited text and shows its highlight.
    virtual void showCaret() = 0;
    // `item` changed: its row is marked changed, sized again and redrawn.
    virtual void changed(eExpr& item) = 0;
    // Ends the edit, if one is going on.
    virtual void end() = 0;
    // Ends the edit with the edited row selected whole.
    virtual void leave() = 0;
    // Runs a command code of the notebook.
    virtual void dispatch(int32_t code) = 0;
    // The clipboard's paste into the edited text.
    virtual void paste() = 0;
    // Shows or hides the rulers of the edited rows.
    virtual void toggleRulers() = 0;
    // A Backspace at the very start of the edited text; false when the editor's own Backspace
    // should run.
    virtual bool joinPrevious() = 0;
    // The new-row command inside the edited text: the text is split at the caret.
    virtual void split() = 0;
    // True for a word that names no declared variable where the edited row stands.
    [[nodiscard]] virtual bool isUndeclaredName(std::string_view text) = 0;
    // The selection's style may have changed: the style cell shows it again.
    virtual void styleChanged() = 0;

    // The undo snapshot's owners: the edited row (null when none) and the current notebook.
    [[nodiscard]] virtual MathObj editedHandle() = 0;
    [[nodiscard]] virtual Notebook* notebookHandle() = 0;
    // Starts editing `edited` again when it still belongs to the current notebook.
    virtual bool resume(MathObj edited) = 0;
    // Reveals and redraws the edited row.
    virtual void reveal() = 0;

    // The items of a limit template code; null for other codes.
    [[nodiscard]] virtual OwnedItem limitItems(int32_t code) = 0;
    // The name of the declaration a variables-palette key stands for, and whether it declares
    // a function; "" when there is no such declaration.
    [[nodiscard]] virtual std::string variableKeyName(int32_t code, bool& isFunction) = 0;
};

template <>
struct SeamDefault<EditHost> {
    static EditHost& instance();
};

} // namespace qv
