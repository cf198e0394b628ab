#include "dialogs/big_expand_dialog.h"

#include "dialogs/runner_seam.h"

namespace qv {
namespace {

// Until the dialog exists on screen, the expansion goes ahead as asked.
int32_t GoAhead(void* /*record*/) {
    return BIG_EXPAND_YES;
}

} // namespace

int32_t RunBigExpandDialog(BigExpandRecord& record) {
    return xRunDialogRunner("RunBigExpandDialog", &record, &GoAhead);
}

} // namespace qv
