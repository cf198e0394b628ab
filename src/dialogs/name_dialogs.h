#pragma once

// The dialogs that declare names and name built-in symbols.

#include <cstdint>

#include "math/questions.h"

namespace qv {

int32_t RunDeclareNormalDialog(DeclareDialogRecord& record);
int32_t RunDeclareSpecialDialog(DeclareDialogRecord& record);
int32_t RunDeclareSpecial2Dialog(DeclareDialogRecord& record);
int32_t RunDeclareSpecial3Dialog(DeclareDialogRecord& record);

int32_t RunConfirmPredefNameDialog(PredefNameRecord& record);
int32_t RunChoosePredefNameDialog(PredefNameRecord& record);
// The proposed name of the confirm dialog: drawn centred; a press accepts it.
void ConfirmPredefNameShortNameHandler(int32_t message);

} // namespace qv
