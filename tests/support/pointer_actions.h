#pragma once

// What a user does in the x11 tests, through the server and xdotool: clicks, menu choices,
// the keyboard focus, and pointer scripts that run while the program handles the events they
// make.

#include <initializer_list>
#include <string>

#include "display/file_view.h"
#include "framework/zone.h"

struct _WidgetRec; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv::test {

// A point of the screen as xdotool takes it: "x y".
[[nodiscard]] std::string At(oPoint p);

// A click of the first button at a point of the screen, then the events it makes handled.
void ClickScreen(oPoint p);

// The menu bar of the view's window.
[[nodiscard]] _WidgetRec* MenuBarOf(FileView* view);

// Makes the view's window `height` pixels tall, as a user dragging its edge does, and lets
// the program lay it out again.
void SetWindowHeight(FileView* view, int height);

// Opens the menus along `path` in the view's menu bar and clicks its last item, as the user
// does: "InsertMenu", "IDerivMenu", "IDeriv__i2".
void ChooseMenu(FileView* view, std::initializer_list<const char*> path);

// Opens the menus along `path` in `bar` as the user does while something may refuse them: each
// item is clicked only while it is on the screen (a menu refused is never posted, and a click
// where its items would lie lands on whatever is there). The number of items clicked.
int ChooseShownMenu(_WidgetRec* bar, std::initializer_list<const char*> path);

// The xdotool actions of a drag as a hand makes it, up to the release: pressed at `from`,
// moved to `to` in `steps` steps.
[[nodiscard]] std::string PressAndMove(oPoint from, oPoint to, int steps);

// Gives the view's window the keyboard focus, as a click on it would.
void FocusNotebook(FileView* view);
// Gives the view's window the focus and types `keys` (xdotool's type) there before the program
// sees the focus arrive, as a user typing right after a click does.
void TypeAtOnce(FileView* view, const std::string& keys);

// Runs `xdotool actions` beside the program, which handles the events while a button is
// still down (a drag is tracked from the pointer's live state), until the command has
// finished.
void WhileHandling(const std::string& actions);

// Runs the pointer script in the background while the program handles its events. The
// program tracks a drag until the button comes up, and this thread is inside that loop
// while the button is down, so the release is made by the shell itself, also when the
// script fails or is cut short by its bound: the drag always ends.
void RunDrag(const std::string& script);

} // namespace qv::test
