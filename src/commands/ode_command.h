#pragma once

// The ODE table command: one value table per selected equation dy/dx = f, integrated over
// the range the dialogs ask for and inserted after its statement.

namespace qv {

void ODETableCommand();

} // namespace qv
