#pragma once

// In-place editing of one comment row at a time: which comment is edited, starting an edit
// at a click or on the whole text, ending it, and the host side of the editor's changes,
// caret and undo.

#include <cstdint>
#include <string_view>

#include "editor/forward.h"
#include "framework/zone.h"
#include "math/forward.h"

namespace qv {

class eEditContext;

// The comment row being edited, or null.
extern MathObj _editComment;
// The theory holding the comment being edited or laid out: its words look up their
// declarations from there.
extern MathObj _editCommentParent;
// The one edit context of comments.
extern eEditContext _commentContext;

// At start-up: the comment edit context, with an empty selection table, edits nothing.
void InitCommentEditing();

// Makes `row` the edited comment: another one's edit ends first.
void StartCommentEdit(MathObj row);
// StartCommentEdit with the whole text selected and the highlight shown.
void BeginCommentEdit(MathObj row);
// StartCommentEdit with the caret placed (or a drag started) at `point`, in view
// coordinates; the row's box is the current absolute box.
void BeginCommentEditAt(MathObj row, oPoint point);
// Ends the in-place edit of a comment, if one is going on, hiding its highlight.
void EndCommentEdit();
// Replaces the edited comment's tree.
void SetEditCommentExpr(OwnedItem root);
// The editor's report that `item` changed: the row is marked changed, sized again and
// redrawn.
void EditCommentChanged(eExpr& item);
// At the end of every editor command: reveals the edited text and shows its highlight.
void ShowEditComment();
// The comment half of the notebook's caret blink.
void CommentBlinkCaret();

// Counts the comment rows disposed while edited: a saved edit state naming one of them is
// stale.
extern uint32_t _editedCommentsDisposed;
// A comment row is being disposed: it stops being edited and its undo snapshot goes.
void ForgetCommentRow(MathObj row);

// What the editor's undo and commands ask of their host.
[[nodiscard]] MathObj EditedCommentHandle();
// Starts editing `row` again when it still belongs to the current notebook.
bool ResumeCommentEdit(MathObj row);
void RevealEditedComment();
// Leaves the comment with its row selected whole.
void LeaveEditedComment();

// True for a comment word that names no declared variable: any word that is not a single
// letter, and a single letter with no declaration visible from _editCommentParent.
[[nodiscard]] bool IsUndeclaredCommentName(std::string_view text);

} // namespace qv
