#pragma once

// What the editor asks of the row whose text it edits about showing it: the caret and the
// changes revealed, the rulers and the style cell shown, the edit ended or left. The rows sit
// in a higher layer, which provides the host (SeamDefault<EditHost>); the notebook's commands,
// the undo's owners and what the editor reads of the notebook are seams of their own.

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
    // Reveals and redraws the edited row.
    virtual void reveal() = 0;
    // The selection's style may have changed: the style cell shows it again.
    virtual void styleChanged() = 0;
    // Shows or hides the rulers of the edited rows.
    virtual void toggleRulers() = 0;
    // Ends the edit, if one is going on.
    virtual void end() = 0;
    // Ends the edit with the edited row selected whole.
    virtual void leave() = 0;
};

template <>
struct SeamDefault<EditHost> {
    static EditHost& instance();
};

} // namespace qv
