#pragma once

// The dialogs that declare names and name built-in symbols.

#include <array>
#include <cstddef>
#include <cstdint>

#include "math/forward.h"

namespace qv {

// Data of the four declaration dialogs: the class proposed and chosen, the name shown, and
// the built-in meanings offered. A dialog closed without a button keeps the class proposed.
struct DeclareDialogRecord {
    int32_t kind = 2;
    MathObj name = nullptr;
    // Candidate built-in symbols (0 where there is none).
    std::array<int32_t, 3> codes{};
};

// Answers of the declaration dialogs.
constexpr int32_t DECLARE_FIRST_SYMBOL = 1;
constexpr int32_t DECLARE_STOP = 3;
constexpr int32_t DECLARE_SECOND_SYMBOL = 5;
constexpr int32_t DECLARE_THIRD_SYMBOL = 6;
constexpr int32_t DECLARE_KIND_1 = 11;
constexpr int32_t DECLARE_KIND_2 = 12;
constexpr int32_t DECLARE_KIND_5 = 15;

int32_t RunDeclareNormalDialog(DeclareDialogRecord& record);
int32_t RunDeclareSpecialDialog(DeclareDialogRecord& record);
int32_t RunDeclareSpecial2Dialog(DeclareDialogRecord& record);
int32_t RunDeclareSpecial3Dialog(DeclareDialogRecord& record);

// Data of the two dialogs that name a built-in symbol.
constexpr size_t PREDEF_NAME_TEXT_SIZE = 256;
struct PredefNameRecord {
    int32_t code = 0;
    // The name in its typed form: an apostrophe and a letter stand for a special character.
    std::array<char, PREDEF_NAME_TEXT_SIZE> editText{};
};

// Answers of the confirm dialog.
constexpr int32_t PREDEF_CANCEL = 0;
constexpr int32_t PREDEF_ACCEPT = 1;
constexpr int32_t PREDEF_CHOOSE_OTHER = 2;

int32_t RunConfirmPredefNameDialog(PredefNameRecord& record);
int32_t RunChoosePredefNameDialog(PredefNameRecord& record);
// The proposed name of the confirm dialog: drawn centred; a press accepts it.
void ConfirmPredefNameShortNameHandler(int32_t message);

} // namespace qv
