#pragma once

// Which row the editor edits and in which notebook, as its undo snapshots keep them, and the
// edit started again on a row a snapshot names. The rows sit in a higher layer, which provides
// them (SeamDefault<EditOwners>).

#include "base/seam.h"
#include "editor/forward.h"

namespace qv {

class EditOwners {
public:
    EditOwners() = default;
    virtual ~EditOwners() = default;
    EditOwners(const EditOwners&) = delete;
    EditOwners& operator=(const EditOwners&) = delete;
    EditOwners(EditOwners&&) = delete;
    EditOwners& operator=(EditOwners&&) = delete;

    // The edited row (null when none) and the current notebook.
    [[nodiscard]] virtual MathObj editedHandle() = 0;
    [[nodiscard]] virtual Notebook* notebookHandle() = 0;
    // Starts editing `edited` again when it still belongs to the current notebook.
    virtual bool resume(MathObj edited) = 0;
};

template <>
struct SeamDefault<EditOwners> {
    static EditOwners& instance();
};

} // namespace qv
