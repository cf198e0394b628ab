#pragma once

// The highlight of the edited tree: selections and carets are shown by inverting their
// rectangles in the editor's pane, so the same call shows and hides them, and the caret
// blinks by inverting again.

#include "editor/forward.h"

namespace qv {

class oGraphPort;
struct eSelection;

// The pane the edited tree is shown and highlighted in; null when none.
extern oGraphPort* _editorPane;
// Whether the carets are currently drawn inverted.
extern bool _caretShown;

// Inverts the highlight of one selection: a caret only with `caret`, a range only with
// `ranges`.
void eHiliteSelection(const eSelection& selection, bool caret, bool ranges);
// eHiliteSelection for every record of the current table.
void eHiliteSelections(bool caret, bool ranges);
// Flips the carets only: the blink.
void eShowCaretBlink();
// Inverts the ranges, and the carets when they are shown: every edit calls it before
// changing the tree and after.
void eToggleHilite();

} // namespace qv
