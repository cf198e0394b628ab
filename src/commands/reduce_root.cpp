/*
 * Runs a fixed sequence of manipulations on the selection, factoring inside roots, expanding twice
 * and then simplifying, with selection moves in between that pick the part the next step works on.
 */
#include "commands/reduce_root.h"

#include <initializer_list>

#include "base/command_codes.h"
#include "commands/manip_macros.h"
#include "math/expand.h"
#include "math/factor.h"
#include "math/manip_driver.h"
#include "math/simplify.h"
#include "math/steps.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"

namespace qv {

void ReduceRoot() {
    ApplyToSelections(FactorInsideRoots, STEP_FACTOR_INSIDE_ROOT);
    ApplyToSelections(ExpandOne, STEP_EXPAND);
    ApplyToSelections(ExpandOne, STEP_EXPAND);
    // A failed move ends the command here; the steps already applied stay.
    if (!RunSelectionMoves(
            {CMD_SELECT_RELATION, CMD_SELECT_FIRST, CMD_SELECT_NEXT, CMD_SELECT_IN})) {
        return;
    }
    ApplyToSelections(Simplify, STEP_SIMPLIFY);
    if (!RunSelectionMoves({CMD_SELECT_ROW, CMD_SELECT_FIRST, CMD_SELECT_FIRST, CMD_SELECT_NEXT})) {
        return;
    }
    ApplyToSelections(Simplify, STEP_SIMPLIFY);
    ApplyToSelections(Simplify, STEP_SIMPLIFY);
}

} // namespace qv
