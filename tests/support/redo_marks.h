#pragma once

// How a walk judges Redo. Redo puts back what the command made and notes each row whose part
// it puts back as changed, unless that row is a conclusion: the conclusions depending on it are
// then out of date, though the command itself left them up to date. Redo gives back the text
// after the command apart from those marks, and nothing else may differ.

#include <string>
#include <vector>

#include "math/forward.h"
#include "notebook/notebook.h"

namespace qv::test {

// The out-of-date mark of each conclusion of the tree of `root`, in the order a walk of the
// tree meets them.
[[nodiscard]] std::vector<bool> ConclusionMarks(MathObj root);

// The rows the last replay of the undo record noted as changed: the row of each replaced
// child, unless that row is a conclusion or the entry only takes back a name's binding.
[[nodiscard]] std::vector<MathObj> RowsReplayNotesChanged();

// The saved text of the notebook with the out-of-date mark taken off each conclusion that the
// replay's notes can have marked: it was up to date when `marksAfter` was read, is out of date
// now, and names in its contingencies one of `changed` or such a conclusion. The marks are put
// back before this returns. Equal to the text after the command when Redo gave back that text
// apart from those marks.
[[nodiscard]] std::string SavedTextWithoutRedoMarks(Notebook& notebook,
                                                    const std::vector<bool>& marksAfter,
                                                    const std::vector<MathObj>& changed);

} // namespace qv::test
