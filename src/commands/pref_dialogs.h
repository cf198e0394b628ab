#pragma once

// The preference dialogs: the commands of the Return and Enter keys, the font and sizes of a
// notebook's expressions, and the font, size and faces of selected comment text. The runners
// only move values between a record and the items; their callers decide what they mean.

#include <array>
#include <cstddef>
#include <cstdint>

#include "editor/style_question.h"

namespace qv {

class oListBox;

// Texts hold at most 254 characters and their end.
constexpr size_t PREF_TEXT_SIZE = 255;

// Results of the three runners.
constexpr int32_t PREF_CANCEL = 0;
constexpr int32_t PREF_OK = 1;

struct EnterKeyRecord {
    int32_t returnCommand = 0;
    int32_t enterCommand = 0;
    int32_t shiftReturnCommand = 0;
    int32_t shiftEnterCommand = 0;
    int32_t hyphenSubstitute = 0;
};

struct ExprFontRecord {
    int32_t selectedRow = -1; // out: the family chosen, -1 none
    oListBox* list = nullptr; // set by the family list's handler
    std::array<char, PREF_TEXT_SIZE> mainSize{};
    std::array<char, PREF_TEXT_SIZE> smallSize{};
    std::array<char, PREF_TEXT_SIZE> tinySize{};
    uint8_t useItalics = 0;
};

// Each shows the record, runs its dialog modally and reads every item back (after Cancel
// too); 1 for OK (or a double click in the family list), 0 for Cancel or when the dialog
// cannot be opened (the record is then untouched).
int32_t RunEnterKeyPrefsDialog(EnterKeyRecord& record);
int32_t RunExprFontDialog(ExprFontRecord& record);
int32_t RunFSSDialog(FSSRecord& record);

// The family lists' handlers: ItemDraw fills the list, ItemHit follows a choice.
void ExprFontFamilyHandler(int32_t message);
void FSSFamilyHandler(int32_t message);

} // namespace qv
