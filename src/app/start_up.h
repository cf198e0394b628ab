#pragma once

// The program's entry: the command-line options, the toolkit start and the interface file,
// then the run function.

#include <string>

struct _WidgetRec; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv {

// The program's entry; answers the exit status (the run function itself ends by exit).
int xMain(int argc, char** argv);

// Starts the toolkit on the display and answers the top shell; null when no display can be
// opened (logged as "xgGraph.xoDisplay").
_WidgetRec* xInitToolkit(int& argc, char** argv);
// Fills the application resource record from the resource database.
void xFetchAppResources(_WidgetRec* shell);

} // namespace qv
