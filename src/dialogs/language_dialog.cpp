#include "dialogs/language_dialog.h"

#include "dialogs/runner_seam.h"

namespace qv {
namespace {

// TODO(dialogs): the language dialog's layout and list come with the dialog runners; until
// then the dialog cannot be opened, which its runner answers like a cancel.
int32_t runChangeLanguage(void* /*record*/) {
    return 0;
}

} // namespace

int32_t RunChangeLanguageDialog(ChangeLanguageRecord* record) {
    return xRunDialogRunner("RunChangeLanguageDialog", record, &runChangeLanguage);
}

} // namespace qv
