#include "dialogs/name_dialogs.h"

#include "dialogs/runner_seam.h"

namespace qv {
namespace {

// Until the dialogs exist on screen, a declaration keeps the kind guessed for it.
int32_t KeepGuessedKind(void* /*record*/) {
    return 0;
}

// Until the dialogs exist on screen, a proposed name is accepted and an empty one cancels.
int32_t AcceptProposedName(void* record) {
    const auto* data = static_cast<const PredefNameRecord*>(record);
    return data->editText[0] != '\0' ? PREDEF_ACCEPT : PREDEF_CANCEL;
}

int32_t CancelNaming(void* /*record*/) {
    return PREDEF_CANCEL;
}

} // namespace

int32_t RunDeclareNormalDialog(DeclareDialogRecord& record) {
    return xRunDialogRunner("RunDeclareNormalDialog", &record, &KeepGuessedKind);
}

int32_t RunDeclareSpecialDialog(DeclareDialogRecord& record) {
    return xRunDialogRunner("RunDeclareSpecialDialog", &record, &KeepGuessedKind);
}

int32_t RunDeclareSpecial2Dialog(DeclareDialogRecord& record) {
    return xRunDialogRunner("RunDeclareSpecial2Dialog", &record, &KeepGuessedKind);
}

int32_t RunDeclareSpecial3Dialog(DeclareDialogRecord& record) {
    return xRunDialogRunner("RunDeclareSpecial3Dialog", &record, &KeepGuessedKind);
}

int32_t RunConfirmPredefNameDialog(PredefNameRecord& record) {
    return xRunDialogRunner("RunConfirmPredefNameDialog", &record, &AcceptProposedName);
}

int32_t RunChoosePredefNameDialog(PredefNameRecord& record) {
    return xRunDialogRunner("RunChoosePredefNameDialog", &record, &CancelNaming);
}

} // namespace qv
