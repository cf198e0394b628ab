/*
 * Building an UnchangedWatch records the driver's tally and the alert count, so it must exist
 * before the command runs; sayIfUnchanged later compares both with their current values.
 * SayWhyUnchanged shows a nonzero code as given, and for 0 searches the current selections for an
 * integral to choose the message.
 */
#include "math/unchanged_notice.h"

#include "base/alert.h"
#include "base/error_codes.h"
#include "math/current_notebook.h"
#include "math/selection_record.h"
#include "math/store.h"
#include "math/type_chars.h"

namespace qv {
namespace {

bool HoldsIntegral(MathObj obj) {
    bool found = false;
    if (obj != nullptr) {
        ForEachObj(obj, [&](MathObj o) { found = found || ObjType(o) == OBJ_INTEGRAL; });
    }
    return found;
}

// The general message, or the one for an integral left unsolved when the selection holds one.
int32_t GeneralMessage() {
    const SelRec* list = CurrentSelList();
    for (int32_t k = 0; list != nullptr && k < MAX_SELECTIONS && list[k].obj != nullptr; ++k) {
        if (HoldsIntegral(list[k].obj)) {
            return CantTakeIntegralError;
        }
    }
    return NothingChangedError;
}

} // namespace

void SayWhyUnchanged(int32_t code) {
    (void)xInfoAlert(code != 0 ? code : GeneralMessage());
}

UnchangedWatch::UnchangedWatch() noexcept
    : start(ManipTallySoFar())
    , alertsBefore(xAlertsShown()) {
}

bool UnchangedWatch::sayIfUnchanged() {
    const ManipTally now = ManipTallySoFar();
    // Only differences count: from compared 5, kept 2 to compared 7, kept 2 the message appears;
    // kept 3 stays silent.
    if (now.compared == start.compared || now.kept != start.kept ||
        xAlertsShown() != alertsBefore) {
        return false;
    }
    SayWhyUnchanged(0);
    return true;
}

} // namespace qv
