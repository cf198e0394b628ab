/*
 * Runs the two notebook preference dialogs and keeps the three expression font sizes in step while
 * they are typed. Each command copies the current settings into a record, lets the dialog edit
 * that record, and on OK writes it back and calls ApplyNotebookSettings; a cancelled dialog leaves
 * the settings alone. During the font dialog, ExprFontSizeChanged reads the fields, has
 * OrderExprFontSizes work out the followers and writes back what differs.
 */
#include "commands/font_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/pref_dialogs.h"
#include "display/highlight.h"
#include "display/settings_apply.h"
#include "framework/scoped_value.h"
#include "gen/rids.h"
#include "notebook/notebook.h"
#include "x11/dialog.h"
#include "x11/font_family.h"
#include "x11/font_list_box.h"

namespace qv {
namespace {

constexpr int32_t DECIMAL_RADIX = 10;
constexpr uint8_t HYPHEN_SUBSTITUTE = 0x01;

template <size_t N>
void PutNumber(std::array<char, N>& field, int32_t value) {
    (void)std::snprintf(field.data(), N, "%d", value);
}

// Text without a leading number gives 0 and a negative one is raised to 0; ClampExprFontSize then
// lifts either to the smallest size allowed.
int32_t ParseSize(const char* text) {
    return static_cast<int32_t>(
        std::clamp(std::strtol(text, nullptr, DECIMAL_RADIX), 0L, static_cast<long>(INT32_MAX)));
}

// Set while the dialog's fields are rewritten, so the rewrites do not order them again.
bool reordering = false;

} // namespace

ExprFontSizes OrderExprFontSizes(ExprFontField edited, ExprFontSizes sizes) {
    // Refers into the by-value copy, so writing through it changes the sizes returned and not the
    // caller's.
    int32_t& value = edited == ExprFontField::MAIN    ? sizes.main
                     : edited == ExprFontField::SMALL ? sizes.small
                                                      : sizes.tiny;
    // Only the followers use this substitute: an emptied main field gives 6 and 6 for the others,
    // while its own value stays 0 and the field is not rewritten under the user.
    const int32_t taken = value <= 0 ? EXPR_FONT_EMPTY_SIZE : value;
    // Typing 12 passes through 1, which would otherwise shrink the other two sizes at the first
    // keystroke.
    if (value > 0 && value < EXPR_FONT_FOLLOW_MIN) {
        return sizes;
    }
    switch (edited) {
    case ExprFontField::MAIN: {
        value = std::min(value, EXPR_FONT_TYPED_MAX);
        const int32_t m = std::min(taken, EXPR_FONT_TYPED_MAX);
        // Integer division throughout: a main size of 12 gives small 8 + 3 = 11 and tiny 5 + 4 =
        // 9. The cap matters at 6, where the formula alone would give 7.
        sizes.small = std::min(m, 2 * m / 3 + 3);
        sizes.tiny = 4 * m / 9 + 4;
        return sizes;
    }
    case ExprFontField::SMALL:
        value = std::min(value, sizes.main);
        // With main 12 and small 10, tiny becomes 6 + 2 = 8.
        sizes.tiny = 2 * std::min(taken, sizes.main) / 3 + 2;
        return sizes;
    case ExprFontField::TINY:
        value = std::min(value, sizes.small);
        return sizes;
    }
    return sizes;
}

int32_t ClampExprFontSize(int32_t size) {
    return std::clamp(size, EXPR_FONT_SIZE_MIN, EXPR_FONT_SIZE_MAX);
}

void ExprFontSizeChanged(int32_t rid) {
    // Besides the program's own rewrites, this skips changes that arrive while the dialog has no
    // record.
    if (reordering || xDialogDataOf(rid_ExprFontDialog) == nullptr) {
        return;
    }
    const ScopedValue guard(reordering, true);
    const ExprFontField edited = rid == rid_ExprFontMainSize    ? ExprFontField::MAIN
                                 : rid == rid_ExprFontSmallSize ? ExprFontField::SMALL
                                                                : ExprFontField::TINY;
    const ExprFontSizes before{xGetItemLong(rid_ExprFontMainSize),
                               xGetItemLong(rid_ExprFontSmallSize),
                               xGetItemLong(rid_ExprFontTinySize)};
    const ExprFontSizes after = OrderExprFontSizes(edited, before);
    // Only fields whose value changed are written: the one being typed in keeps its text.
    if (after.main != before.main) {
        xSetItemLong(rid_ExprFontMainSize, after.main);
    }
    if (after.small != before.small) {
        xSetItemLong(rid_ExprFontSmallSize, after.small);
    }
    if (after.tiny != before.tiny) {
        xSetItemLong(rid_ExprFontTinySize, after.tiny);
    }
}

oListBox* ExprFontFamilyList() {
    auto* record = static_cast<ExprFontRecord*>(xDialogDataOf(rid_ExprFontDialog));
    if (record == nullptr || _curSettings == nullptr) {
        return nullptr;
    }
    // The stored name is passed on as a C string, so its last byte is forced to zero first.
    _curSettings->fontName.back() = '\0';
    record->list = xGetFontListBox(rid_ExprFontFamily, _curSettings->fontName.data());
    return record->list;
}

void NotebookFontCommand() {
    if (CurrentNotebook() == nullptr || _curSettings == nullptr) {
        return;
    }
    ShowSelection(false);
    ExprFontRecord record;
    PutNumber(record.mainSize, _curSettings->mainSize);
    PutNumber(record.smallSize, _curSettings->smallSize);
    PutNumber(record.tinySize, _curSettings->tinySize);
    record.useItalics = _curSettings->useItalics;
    // The settings pointer is tested again because the dialog ran in between; the value checked at
    // the top may no longer hold.
    if (RunExprFontDialog(record) == PREF_OK && _curSettings != nullptr) {
        NotebookSettings& s = *_curSettings;
        s.mainSize = ClampExprFontSize(ParseSize(record.mainSize.data()));
        s.smallSize = ClampExprFontSize(ParseSize(record.smallSize.data()));
        s.tinySize = ClampExprFontSize(ParseSize(record.tinySize.data()));
        s.useItalics = record.useItalics != 0 ? 1 : 0;
        // With no row selected the name stays empty, and the notebook keeps its present font.
        const std::string family = record.selectedRow >= 0 ? xGetFontName(record.selectedRow) : "";
        if (!family.empty()) {
            // Clearing the whole array and copying at most one byte less than its size leaves the
            // name terminated, with no remains of a longer old one.
            s.fontName.fill('\0');
            std::memcpy(s.fontName.data(), family.data(),
                        std::min(family.size(), s.fontName.size() - 1));
        }
        ApplyNotebookSettings();
    }
    // Reached after OK and Cancel alike, to pair with the hiding above.
    ShowSelection(true);
}

void EnterKeyPrefsCommand() {
    if (CurrentNotebook() == nullptr || _curSettings == nullptr) {
        return;
    }
    EnterKeyRecord record;
    record.returnCommand = _curSettings->returnKeyCommand;
    record.enterCommand = _curSettings->enterKeyCommand;
    record.shiftReturnCommand = _curSettings->shiftReturnKeyCommand;
    record.shiftEnterCommand = _curSettings->shiftEnterKeyCommand;
    // The flag bit becomes a plain 0 or 1 for the dialog and is turned back into the bit after OK.
    record.hyphenSubstitute = (_curSettings->enterKeyFlags & HYPHEN_SUBSTITUTE) != 0 ? 1 : 0;
    if (RunEnterKeyPrefsDialog(record) != PREF_OK || _curSettings == nullptr) {
        return;
    }
    _curSettings->returnKeyCommand = record.returnCommand;
    _curSettings->enterKeyCommand = record.enterCommand;
    _curSettings->shiftReturnKeyCommand = record.shiftReturnCommand;
    _curSettings->shiftEnterKeyCommand = record.shiftEnterCommand;
    _curSettings->enterKeyFlags = record.hyphenSubstitute != 0 ? HYPHEN_SUBSTITUTE : 0;
    ApplyNotebookSettings();
}

} // namespace qv
