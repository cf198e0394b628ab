/*
 * Puts a built-in function, a power of e or the imaginary unit in place of the selected part, or
 * types a times-ten power by running selection commands. ApplyFunctionToSelection checks the code
 * and the selection, then either calls timesTen or leaves the code in pendingCode for
 * applyPending, which DoEngineCommand runs.
 */
#include "plugin/apply_function.h"

#include "base/error_codes.h"
#include "dispatch/dispatch.h"
#include "display/invalidate.h"
#include "display/replace.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/types.h"
#include "notebook/edit_modes.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "x11/alert.h"

namespace qv {
namespace {

// Symbol code of e.
constexpr int32_t SYMBOL_E = 2;
// Times ten to a power: the selection commands around the typed "e".
constexpr CommandCode SELECT_POWER_BASE = 0x6311;
constexpr CommandCode TYPED_E = 101;
constexpr CommandCode SELECT_OUT = 0x6301;

// The engine command runs without arguments; the code waits here.
int32_t pendingCode = 0;

// Callers must test obj for null before using the entry.
SelRec firstEntry() {
    SelList list;
    GetSelection(list);
    return list[0];
}

void applyPending() {
    const SelRec entry = firstEntry();
    if (entry.obj == nullptr) {
        return;
    }
    // One undoable step, as a key's edit is.
    _quietEdit = false;
    _undoEachStep = true;
    UndoReset();
    OwnedObj part(ExtractSelPart(entry.obj, entry.pos, false));
    if (part == nullptr) {
        part.reset(NewPlaceholderObj());
    }
    MathObj replacement = nullptr;
    // The imaginary unit takes no argument, so the extracted part stays with its owner and is
    // freed on return; the other branches release it into the new expression.
    if (pendingCode == APPLY_IMAGINARY_CODE) {
        replacement = SpecialSymbolObj(APPLY_IMAGINARY_CODE);
    } else if (pendingCode == APPLY_EXP_CODE) {
        replacement = NewPowerObj(SpecialSymbolObj(SYMBOL_E), part.release());
    } else {
        replacement = NewFunctionCallObj(pendingCode, part.release());
    }
    UnselectAll();
    ReplaceSelection(replacement, entry, replacement, SEL_WHOLE);
}

void timesTen() {
    DoCommand(SELECT_POWER_BASE);
    DoCommand(TYPED_E);
    DoCommand(SELECT_OUT);
    // The entry is read anew because the commands above have changed the selection.
    const SelRec entry = firstEntry();
    if (entry.obj != nullptr) {
        RedrawObj(entry.obj);
        FinishReplace(entry.obj);
    }
    DoCommand(SELECT_POWER_BASE);
}

} // namespace

void ApplyFunctionToSelection(int32_t code) {
    if (code == 0) {
        return;
    }
    if (CurrentNotebook() == nullptr || firstEntry().obj == nullptr) {
        (void)xErrorAlert(NeedToSelectFirstError);
        return;
    }
    if (code == APPLY_TIMES_TEN_CODE) {
        timesTen();
        return;
    }
    // Must be set before the command is started, as applyPending reads it.
    pendingCode = code;
    DoEngineCommand(&applyPending);
}

} // namespace qv
