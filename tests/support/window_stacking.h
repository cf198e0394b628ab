#pragma once

// How the program's top-level windows lie on the screen, as the user sees them: which is above
// which, which has the keyboard focus, and where a window shows past the others. Frames a
// window manager puts around the windows are taken into account. X tests only.

#include <optional>
#include <vector>

#include "display/file_view.h"
#include "framework/zone.h"

struct _WidgetRec; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv::test {

// The top-level shell of the view's window.
[[nodiscard]] _WidgetRec* ShellOf(FileView* view);
// The shell a dialog of the interface file runs in.
[[nodiscard]] _WidgetRec* DialogShellOf(_WidgetRec* dialog);
// The Save Changes question, under whichever window it was asked; null when none is made.
[[nodiscard]] _WidgetRec* SaveChangesQuestion();
// Whether `shell` shows above each of `others`.
[[nodiscard]] bool StackedAbove(_WidgetRec* shell, const std::vector<_WidgetRec*>& others);
// Whether the keyboard focus lies in `shell`'s window or in a window inside it.
[[nodiscard]] bool HasFocus(_WidgetRec* shell);
// Where UncoveredPoint starts to look: at the top of the drawing area, or at its bottom (below
// the rows).
enum class Scan { FROM_TOP, FROM_BOTTOM };
// A point of the view's drawing area on the screen that none of `covering` covers.
[[nodiscard]] std::optional<oPoint> UncoveredPoint(FileView* view,
                                                   const std::vector<_WidgetRec*>& covering,
                                                   Scan scan = Scan::FROM_TOP);
// Whether the view's window is on the screen for the user to see: mapped, and some of its
// drawing area not covered by any window stacked above it (the program's or another's).
[[nodiscard]] bool InSight(FileView* view);
// Moves the view's window to (x, y) of the screen, as the user drags it there.
void MoveWindow(FileView* view, int x, int y);
// File > New, its window moved to (x, y) and clicked into, as the user does (without a
// manager nothing else focuses it); null when no window came.
FileView* NewNotebookAt(int x, int y);
// Sends the window manager's close to a shell, as the manager does for a click on its frame's
// close button (with no manager running, the test stands in for it).
void SendManagerClose(_WidgetRec* shell);

} // namespace qv::test
