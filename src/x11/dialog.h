#pragma once

// Dialog support: opening a dialog of the interface file under the current shell, the modal
// loop that ends when a button callback sets the result, and the get and set operations on
// dialog items by rid.
//
// Every runner opens its dialog with xOpenDialog (null: the runner answers 0), keeps its
// data record in _dialogData, resets and fills the items, runs xModalDialog, reads the items
// back and answers the result.

#include <cstdint>
#include <string>
#include <vector>

#include "base/seam.h"

struct _WidgetRec; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv {

// -1 while a modal dialog runs; any other value ends the loop. Button callbacks set it.
extern int32_t _dialogResult;
// The results the Cancel and OK buttons leave there.
constexpr int32_t CANCEL = 0;
constexpr int32_t CONFIRM = 1;
// True while xModalDialog runs.
extern bool _inModalDialog;
// The data record of the dialog that runs now (runners set it; item handlers read it).
extern void* _dialogData;
// The dialog last opened.
extern _WidgetRec* xoCurrentDialog;

// The result of a running dialog; any other value ends it.
constexpr int32_t DIALOG_RUNNING = -1;
// xModalDialog was given no dialog.
constexpr int32_t DIALOG_NONE = -19;
// Item texts travel in buffers of this size (255 characters and the end).
constexpr size_t ITEM_TEXT_SIZE = 256;
// xGetOptionValue when no entry is chosen.
constexpr int32_t NO_OPTION_VALUE = static_cast<int32_t>(0x80000000U);

[[nodiscard]] bool xInModalDialog();

// The dialog whose record _dialogData holds; 0 when none.
extern int32_t _dialogDataRid;

// A runner's hold on _dialogData: the record and its dialog set for the run, the previous
// pair put back after, so that no handler reaches a record that no longer exists.
class DialogDataScope {
public:
    DialogDataScope(void* record, int32_t dialogRid)
        : previous(_dialogData)
        , previousRid(_dialogDataRid) {
        _dialogData = record;
        _dialogDataRid = dialogRid;
    }
    ~DialogDataScope() {
        _dialogData = previous;
        _dialogDataRid = previousRid;
    }
    DialogDataScope(const DialogDataScope&) = delete;
    DialogDataScope& operator=(const DialogDataScope&) = delete;
    DialogDataScope(DialogDataScope&&) = delete;
    DialogDataScope& operator=(DialogDataScope&&) = delete;

private:
    void* previous = nullptr;
    int32_t previousRid = 0;
};

// The record of dialog `dialogRid` while its runner holds _dialogData; null otherwise, so a
// handler or callback never reads another dialog's record as its own.
[[nodiscard]] void* xDialogDataOf(int32_t dialogRid);

// Takes down a running modal dialog (its loop then ends with 0), makes the dialog's widget
// tree under the current shell (again when the shell changed) and manages it. Null when the
// dialog cannot be made.
[[nodiscard]] _WidgetRec* xOpenDialog(int32_t rid);
// Makes the button the one Return presses and, unless the dialog has a text field (which
// keeps it for typing), the one that has the keyboard focus first.
void xSetDefaultButton(_WidgetRec* dialog, int32_t buttonRid);
// Runs the dialog modally; answers the result, 0 when it was closed from outside, -19 for
// null.
int32_t xModalDialog(_WidgetRec* dialog);

// What stops before a modal dialog runs, so that nothing moves behind it (a running
// animation). Provided by the code that has such motion (SeamDefault<ModalDialogStart>).
class ModalDialogStart {
public:
    ModalDialogStart() = default;
    virtual ~ModalDialogStart() = default;
    ModalDialogStart(const ModalDialogStart&) = delete;
    ModalDialogStart& operator=(const ModalDialogStart&) = delete;
    ModalDialogStart(ModalDialogStart&&) = delete;
    ModalDialogStart& operator=(ModalDialogStart&&) = delete;

    virtual void stopMotion() = 0;
};

template <>
struct SeamDefault<ModalDialogStart> {
    static ModalDialogStart& instance();
};

// Per-turn work of the modal loop, for tests: called before each event is taken.
using ModalTurnHook = void (*)();
void xSetModalTurnHook(ModalTurnHook hook);

// Item accessors. Each does nothing and answers 0, "" or false when the item has no widget.
// Text of a label or edit text, at most 255 characters.
[[nodiscard]] std::string xGetItemText(int32_t rid);
[[nodiscard]] double xGetItemDouble(int32_t rid);
// strtol of the text, clamped to int32.
[[nodiscard]] int32_t xGetItemLong(int32_t rid);
// Labels are broken into lines at their width. A call made while another is in progress
// does nothing and answers false.
bool xSetItemText(int32_t rid, const char* text);
void xSetItemDouble(int32_t rid, double value);
void xSetItemLong(int32_t rid, long value);
// The first call keeps the item's text; every call sets the item back to it.
bool xResetItemText(int32_t rid);
[[nodiscard]] bool xGetCheckBox(int32_t rid);
void xSetCheckBox(int32_t rid, bool on);
// Index of the first set button among the siblings of the radio button; -1 when none.
[[nodiscard]] int32_t xGetRadioIndex(int32_t rid);
bool xSetRadioIndex(int32_t rid, int32_t index);
void xEnableItem(int32_t rid, bool on);
void xSelectEditText(int32_t rid, int32_t first, int32_t last);
[[nodiscard]] int32_t xGetOptionValue(int32_t rid);
bool xSetOptionValue(int32_t rid, int32_t value);
// From the menu's value table; 0 when no entry has the value.
[[nodiscard]] int32_t xPopupItemForValue(int32_t menuRid, int32_t value);
// 0 when the entry is not in the table.
[[nodiscard]] int32_t xPopupValueOfItem(int32_t menuRid, int32_t entryRid);
// The entries of the menu's value table, in its order.
[[nodiscard]] std::vector<int32_t> xPopupEntries(int32_t menuRid);

// The text of a compound string (an XmString), whatever its character-set tags.
[[nodiscard]] std::string xCompoundStringText(void* value);
// Breaks `text` into lines that fit the label's width, at white space; false for a label of
// width 0.
bool xWrapLabelText(_WidgetRec* label, const char* text);

} // namespace qv
