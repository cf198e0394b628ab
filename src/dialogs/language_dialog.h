#pragma once

// The dialog that lets the user choose the interface language.

#include <cstdint>

namespace qv {

struct ChangeLanguageRecord {
    // In: the row shown selected; out: the row the user chose.
    int32_t chosenRow = -1;
};

// 1 when the user confirms a language (chosenRow holds its row), 0 otherwise.
int32_t RunChangeLanguageDialog(ChangeLanguageRecord* record);

} // namespace qv
