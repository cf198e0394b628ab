#pragma once

// The dialog that lets the user choose the interface language.

#include <cstdint>

namespace qv {

class oListBox;

struct ChangeLanguageRecord {
    // In: the row shown selected; out: the row selected when the dialog ended, whatever the
    // result.
    int32_t chosenRow = -1;
    // The list box of the languages, made by the list's handler.
    oListBox* list = nullptr;
};

// 1 when the user confirms a language (chosenRow holds its row), 0 otherwise.
int32_t RunChangeLanguageDialog(ChangeLanguageRecord* record);
// The handler of the language list: makes its list box on ItemDraw; a pick only selects.
void LanguageListHandler(int32_t message);

} // namespace qv
