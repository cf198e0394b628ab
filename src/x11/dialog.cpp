#include "x11/dialog.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <X11/Intrinsic.h>
#include <Xm/PushB.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include "base/assert_log.h"
#include "base/trampoline.h"
#include "x11/app_context.h"
#include "x11/colour_manager.h"
#include "x11/dialog_placement.h"
#include "x11/graphics.h"
#include "x11/question_hold.h"
#include "x11/resources.h"
#include "x11/splash.h"
#include "x11/window_port.h"

namespace qv {

int32_t _dialogResult = DIALOG_RUNNING;
bool _inModalDialog = false;
void* _dialogData = nullptr;
int32_t _dialogDataRid = 0;
Widget xoCurrentDialog = nullptr;

namespace {

ModalTurnHook modalTurnHook = nullptr;

// One run of xModalDialog. A run can be ended from outside while a callback of its own
// loop runs: another dialog opened from another window's menu takes it down, and when that
// dialog is the same one under another shell its widget tree is destroyed and made again.
// The run then holds a widget that may be gone, so it is marked here and its loop reads
// nothing of it any more.
struct ModalRun {
    Widget dialog = nullptr;
    bool endedOutside = false;
    ModalRun* outer = nullptr;
};

// The innermost run in progress; the runs it interrupted hang off it.
ModalRun* innermostRun = nullptr;

void MarkRunsOf(Widget dialog) {
    for (ModalRun* run = innermostRun; run != nullptr; run = run->outer) {
        if (dialog == nullptr || run->dialog == dialog) {
            run->endedOutside = true;
        }
    }
}

// Called by the toolkit when a running dialog's widget is destroyed.
void RunDialogDestroyedCB(Widget dialog, XtPointer /*client*/, XtPointer /*call*/) {
    MarkRunsOf(dialog);
}

// Keeps the chain of runs right however the loop is left.
class ModalRunScope {
public:
    explicit ModalRunScope(Widget dialog)
        : run{dialog, false, innermostRun} {
        innermostRun = &run;
        XtAddCallback(dialog, XtNdestroyCallback, &RunDialogDestroyedCB, nullptr);
    }
    ~ModalRunScope() {
        innermostRun = run.outer;
        if (!run.endedOutside) {
            XtRemoveCallback(run.dialog, XtNdestroyCallback, &RunDialogDestroyedCB, nullptr);
        }
    }
    ModalRunScope(const ModalRunScope&) = delete;
    ModalRunScope& operator=(const ModalRunScope&) = delete;
    ModalRunScope(ModalRunScope&&) = delete;
    ModalRunScope& operator=(ModalRunScope&&) = delete;

    // Whether the run may still read its dialog: not taken down by another dialog, not
    // destroyed, and still managed.
    [[nodiscard]] bool showing() const { return !run.endedOutside && XtIsManaged(run.dialog); }

private:
    ModalRun run;
};
// Set while xSetItemText runs: a label's resize callback may call it again.
bool settingItemText = false;

Widget itemWidget(int32_t rid) {
    ResRecord* record = xResTableEntry(rid);
    return record != nullptr ? static_cast<Widget>(record->internal) : nullptr;
}

// The texts labels and edit texts had when first reset, by rid, for the program's run.
std::unordered_map<int32_t, std::string>& keptTexts() {
    static std::unordered_map<int32_t, std::string> texts;
    return texts;
}

// The text of a compound string, at most 255 characters.
std::string plainText(XmString value) {
    std::string out = xCompoundStringText(value);
    if (out.size() >= ITEM_TEXT_SIZE) {
        xAssertFailed(__FILE__, __LINE__, "strlen( text ) < maxlen");
        out.resize(ITEM_TEXT_SIZE - 1);
    }
    return out;
}

const int32_t* popupTable(int32_t menuRid) {
    ResRecord* record = xResTableEntry(menuRid);
    if (record == nullptr || record->extra.popupTab == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "popup_tab");
        return nullptr;
    }
    return record->extra.popupTab;
}

// Runs the idle update of one modal turn; its errors are shown and the dialog goes on.
void modalIdle() {
    try {
        if (modalTurnHook != nullptr) {
            modalTurnHook();
        }
        xRunIdleUpdate(true);
    } catch (const QvError& error) {
        xReportLoopError(error.code);
    }
}

// A push button's size in its dialog.
struct ButtonBox {
    Widget button = nullptr;
    Dimension width = 0;
    Dimension height = 0;
};

std::vector<ButtonBox> PushButtonBoxes(Widget dialog) {
    std::vector<ButtonBox> boxes;
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(dialog, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    for (Cardinal i = 0; i < count; ++i) {
        if (XmIsPushButton(children[i]) || XmIsPushButtonGadget(children[i])) {
            ButtonBox box{children[i]};
            XtVaGetValues(box.button, XmNwidth, &box.width, XmNheight, &box.height, nullptr);
            boxes.push_back(box);
        }
    }
    return boxes;
}

// Once a dialog has a default button, the toolkit widens each of its push buttons by room for
// the default frame, from the top left corner: the default button's frame then ran into the
// dialog's edge and a button on its left. Each button keeps its centre instead, so the faces
// stay where the layout puts them and the frame falls into the margin around them.
void KeepButtonCentres(const std::vector<ButtonBox>& before) {
    for (const ButtonBox& box : before) {
        Dimension width = 0;
        Dimension height = 0;
        XtVaGetValues(box.button, XmNwidth, &width, XmNheight, &height, nullptr);
        if (width == box.width && height == box.height) {
            continue;
        }
        // The dialogs place their items by offsets from the form's top left corner.
        int left = 0;
        int top = 0;
        XtVaGetValues(box.button, XmNleftOffset, &left, XmNtopOffset, &top, nullptr);
        XtVaSetValues(box.button, XmNleftOffset, left - (width - box.width) / 2, XmNtopOffset,
                      top - (height - box.height) / 2, nullptr);
    }
}

} // namespace

std::string xCompoundStringText(void* value) {
    if (value == nullptr) {
        return {};
    }
    // Texts from the interface file carry a character-set tag of their own, so the text is
    // taken whatever its tag.
    char* text =
        static_cast<char*>(XmStringUnparse(static_cast<XmString>(value), nullptr, XmCHARSET_TEXT,
                                           XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
    std::string out = text != nullptr ? text : "";
    XtFree(text);
    return out;
}

bool xInModalDialog() {
    return _inModalDialog;
}

void* xDialogDataOf(int32_t dialogRid) {
    return dialogRid != 0 && _dialogDataRid == dialogRid ? _dialogData : nullptr;
}

void xSetModalTurnHook(ModalTurnHook hook) {
    modalTurnHook = hook;
}

Widget xOpenDialog(int32_t rid) {
    if (_inModalDialog && xoCurrentDialog != nullptr) {
        XtUnmanageChild(xoCurrentDialog);
        _inModalDialog = false;
        xoCurrentDialog = nullptr;
    }
    // Every run in progress ends with 0 once the new dialog's run returns; none of them reads
    // its dialog again, which the lines below may destroy.
    MarkRunsOf(nullptr);
    QV_CHECK(extractType(rid) == RT_Dialog, "extractType(rid) == RT_Dialog");
    // Without a display (headless work) no dialog can be shown.
    if (xgGraph.xoDisplay == nullptr || xTopShell == nullptr) {
        return nullptr;
    }
    ResRecord* record = xResTableEntry(rid);
    Widget shell = xDialogParentShell();
    if (record == nullptr || record->name == nullptr || shell == nullptr) {
        return nullptr;
    }
    XtAppLock(xAppContext());
    if (record->extra.value != shell || record->internal == nullptr) {
        if (record->internal != nullptr) {
            XtDestroyWidget(static_cast<Widget>(record->internal));
            record->internal = nullptr;
        }
        Widget fetched = static_cast<Widget>(xFetchWidget(record->name, shell));
        if (fetched == nullptr) {
            xAssertFailed(__FILE__, __LINE__, "xgGraph.xoCurrentDialog");
            XtAppUnlock(xAppContext());
            return nullptr;
        }
        // The creation callback has stored the widget; the record keeps the shell.
        record->internal = fetched;
        record->extra.value = shell;
        // A window-manager close takes the dialog down without destroying it, so the modal
        // loop sees it unmanaged and ends with 0.
        XtVaSetValues(XtParent(fetched), XmNdeleteResponse, XmUNMAP, nullptr);
        xCentreWhenShown(fetched);
    }
    // Every question holds the whole program while it runs: the toolkit then dispatches no
    // press or key outside it, whichever loop reads them.
    xMakeQuestionModal(static_cast<Widget>(record->internal));
    auto* dialog = static_cast<Widget>(record->internal);
    if (!XtIsManaged(dialog)) {
        XtManageChild(dialog);
    }
    XtVaSetValues(dialog, XmNbackground, xWhitePixel(), nullptr);
    XtAppUnlock(xAppContext());
    xoCurrentDialog = dialog;
    return dialog;
}

void xSetDefaultButton(Widget dialog, int32_t buttonRid) {
    Widget button = itemWidget(buttonRid);
    if (dialog == nullptr || button == nullptr) {
        return;
    }
    // The form would shrink to its items once the buttons move back; it keeps its size.
    XtVaSetValues(dialog, XmNresizePolicy, XmRESIZE_GROW, nullptr);
    const std::vector<ButtonBox> before = PushButtonBoxes(dialog);
    // A dialog with a text field starts with the focus in it, so typing goes there and no
    // button shows the focus frame; Return still presses the default button.
    Widget field = xFirstTextField(dialog);
    XtVaSetValues(dialog, XmNdefaultButton, button, XmNinitialFocus,
                  field != nullptr ? field : button, nullptr);
    KeepButtonCentres(before);
    // The toolkit orders a dialog's buttons by place and would give the focus, and with it
    // the default frame that Return presses, to the leftmost one ("Acknowledgements" before
    // "OK", "Cancel" before "OK").
    (void)XmProcessTraversal(field != nullptr ? field : button, XmTRAVERSE_CURRENT);
}

int32_t xModalDialog(Widget dialog) {
    if (dialog == nullptr) {
        return DIALOG_NONE;
    }
    (void)xCloseSplash();
    _inModalDialog = true;
    _dialogResult = DIALOG_RUNNING;
    seam<ModalDialogStart>().stopMotion();
    const ModalRunScope run(dialog);
    const QuestionHold hold(dialog);
    while (run.showing() && _dialogResult == DIALOG_RUNNING) {
        modalIdle();
        XEvent event{};
        XtAppNextEvent(xAppContext(), &event);
        XtDispatchEvent(&event);
    }
    if (run.showing()) {
        XtUnmanageChild(dialog);
    } else {
        // Closed from outside: by the window manager or by another dialog opening (whose
        // result, left in _dialogResult, was not this run's answer).
        _dialogResult = 0;
    }
    _inModalDialog = false;
    return _dialogResult;
}

std::string xGetItemText(int32_t rid) {
    Widget widget = itemWidget(rid);
    if (widget == nullptr) {
        return {};
    }
    const int32_t type = extractType(rid);
    if (type == RT_Label) {
        XmString value = nullptr;
        XtVaGetValues(widget, XmNlabelString, &value, nullptr);
        std::string text = plainText(value);
        XmStringFree(value);
        return text;
    }
    if (type == RT_EText) {
        char* value = XmTextGetString(widget);
        std::string text = value != nullptr ? value : "";
        XtFree(value);
        if (text.size() >= ITEM_TEXT_SIZE) {
            text.resize(ITEM_TEXT_SIZE - 1);
        }
        return text;
    }
    return {};
}

double xGetItemDouble(int32_t rid) {
    return std::strtod(xGetItemText(rid).c_str(), nullptr);
}

int32_t xGetItemLong(int32_t rid) {
    const long value = std::strtol(xGetItemText(rid).c_str(), nullptr, 10);
    return static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

bool xSetItemText(int32_t rid, const char* text) {
    Widget widget = itemWidget(rid);
    if (widget == nullptr || settingItemText) {
        return false;
    }
    settingItemText = true;
    const char* value = text != nullptr ? text : "";
    bool done = false;
    if (extractType(rid) == RT_Label) {
        done = xWrapLabelText(widget, value);
    } else if (extractType(rid) == RT_EText) {
        XmTextSetString(widget, const_cast<char*>(value));
        done = true;
    }
    settingItemText = false;
    return done;
}

void xSetItemDouble(int32_t rid, double value) {
    char text[ITEM_TEXT_SIZE] = {};
    std::snprintf(text, sizeof text, "%g", value);
    (void)xSetItemText(rid, text);
}

void xSetItemLong(int32_t rid, long value) {
    char text[ITEM_TEXT_SIZE] = {};
    std::snprintf(text, sizeof text, "%ld", value);
    (void)xSetItemText(rid, text);
}

bool xResetItemText(int32_t rid) {
    const int32_t type = extractType(rid);
    if (type != RT_Label && type != RT_EText) {
        return false;
    }
    if (itemWidget(rid) == nullptr) {
        return false;
    }
    auto kept = keptTexts().find(rid);
    if (kept == keptTexts().end()) {
        kept = keptTexts().emplace(rid, xGetItemText(rid)).first;
    }
    return xSetItemText(rid, kept->second.c_str());
}

bool xGetCheckBox(int32_t rid) {
    QV_CHECK(extractType(rid) == RT_CheckB, "extractType( rid ) == RT_CheckB");
    Widget widget = itemWidget(rid);
    return widget != nullptr && XmToggleButtonGetState(widget) != False;
}

void xSetCheckBox(int32_t rid, bool on) {
    QV_CHECK(extractType(rid) == RT_CheckB, "extractType( rid ) == RT_CheckB");
    if (Widget widget = itemWidget(rid)) {
        XmToggleButtonSetState(widget, on ? True : False, False);
    }
}

int32_t xGetRadioIndex(int32_t rid) {
    QV_CHECK(extractType(rid) == RT_RadioB, "extractType( first_rid ) == RT_RadioB");
    Widget widget = itemWidget(rid);
    if (widget == nullptr) {
        return -1;
    }
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(XtParent(widget), XmNchildren, &children, XmNnumChildren, &count, nullptr);
    for (Cardinal i = 0; i < count; ++i) {
        if (XmIsToggleButton(children[i]) && XmToggleButtonGetState(children[i]) != False) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

bool xSetRadioIndex(int32_t rid, int32_t index) {
    QV_CHECK(extractType(rid) == RT_RadioB, "extractType( rid ) == RT_RadioB");
    Widget widget = itemWidget(rid);
    if (widget == nullptr) {
        return false;
    }
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(XtParent(widget), XmNchildren, &children, XmNnumChildren, &count, nullptr);
    if (index < 0 || static_cast<Cardinal>(index) >= count) {
        return false;
    }
    XmToggleButtonSetState(children[index], True, True);
    return true;
}

void xEnableItem(int32_t rid, bool on) {
    if (Widget widget = itemWidget(rid)) {
        XtSetSensitive(widget, on ? True : False);
    }
}

void xSelectEditText(int32_t rid, int32_t first, int32_t last) {
    QV_CHECK(extractType(rid) == RT_EText, "extractType( rid ) == RT_EText");
    if (Widget widget = itemWidget(rid)) {
        XmTextSetSelection(widget, first, last, CurrentTime);
    }
}

int32_t xGetOptionValue(int32_t rid) {
    Widget widget = itemWidget(rid);
    const int32_t* table = popupTable(rid);
    if (widget == nullptr || table == nullptr) {
        return NO_OPTION_VALUE;
    }
    Widget chosen = nullptr;
    XtVaGetValues(widget, XmNmenuHistory, &chosen, nullptr);
    for (int32_t i = 0; i < table[0]; ++i) {
        if (chosen != nullptr && itemWidget(table[2 + 2 * i + 1]) == chosen) {
            return table[2 + 2 * i];
        }
    }
    return NO_OPTION_VALUE;
}

bool xSetOptionValue(int32_t rid, int32_t value) {
    Widget widget = itemWidget(rid);
    const int32_t entry = xPopupItemForValue(rid, value);
    Widget entryWidget = entry != 0 ? itemWidget(entry) : nullptr;
    if (widget == nullptr || entryWidget == nullptr) {
        return false;
    }
    XtVaSetValues(widget, XmNmenuHistory, entryWidget, nullptr);
    return true;
}

int32_t xPopupItemForValue(int32_t menuRid, int32_t value) {
    const int32_t* table = popupTable(menuRid);
    if (table == nullptr) {
        return 0;
    }
    for (int32_t i = 0; i < table[0]; ++i) {
        if (table[2 + 2 * i] == value) {
            return table[2 + 2 * i + 1];
        }
    }
    return 0;
}

std::vector<int32_t> xPopupEntries(int32_t menuRid) {
    std::vector<int32_t> entries;
    if (const int32_t* table = popupTable(menuRid)) {
        for (int32_t i = 0; i < table[0]; ++i) {
            entries.push_back(table[2 + 2 * i + 1]);
        }
    }
    return entries;
}

int32_t xPopupValueOfItem(int32_t menuRid, int32_t entryRid) {
    const int32_t* table = popupTable(menuRid);
    if (table == nullptr) {
        return 0;
    }
    for (int32_t i = 0; i < table[0]; ++i) {
        if (table[2 + 2 * i + 1] == entryRid) {
            return table[2 + 2 * i];
        }
    }
    return 0;
}

namespace {

// Width of `text` in the label's font.
Dimension textWidth(XmFontList fonts, const std::string& text) {
    XmString value = XmStringCreateLocalized(const_cast<char*>(text.c_str()));
    const Dimension width = XmStringWidth(fonts, value);
    XmStringFree(value);
    return width;
}

// Where the next line of `rest` ends: the last white space before which the text fits, or
// the whole rest when there is none.
size_t lineEnd(XmFontList fonts, const std::string& rest, Dimension labelWidth) {
    size_t end = rest.size();
    Dimension width = textWidth(fonts, rest);
    while (width >= labelWidth) {
        size_t space = end * labelWidth / std::max<Dimension>(width, 1);
        if (space >= end) {
            space = end - 1;
        }
        while (space > 0 && std::isspace(static_cast<unsigned char>(rest[space])) == 0) {
            --space;
        }
        if (space == 0 && std::isspace(static_cast<unsigned char>(rest[0])) == 0) {
            return end;
        }
        end = space;
        width = textWidth(fonts, rest.substr(0, end));
    }
    return end;
}

} // namespace

bool xWrapLabelText(Widget label, const char* text) {
    XmFontList fonts = nullptr;
    Dimension width = 0;
    XtVaGetValues(label, XmNfontList, &fonts, XmNwidth, &width, nullptr);
    if (width == 0) {
        return false;
    }
    // The label keeps the width its lines are made for.
    XtVaSetValues(label, XmNrecomputeSize, False, nullptr);
    std::string rest = text != nullptr ? text : "";
    if (rest.size() >= ITEM_TEXT_SIZE) {
        rest.resize(ITEM_TEXT_SIZE - 1);
    }
    XmString joined = XmStringCreateLocalized(const_cast<char*>(""));
    bool first = true;
    while (true) {
        const size_t end = lineEnd(fonts, rest, width);
        XmString line = XmStringCreateLocalized(const_cast<char*>(rest.substr(0, end).c_str()));
        if (!first) {
            XmString separator = XmStringSeparatorCreate();
            XmString withSeparator = XmStringConcat(joined, separator);
            XmStringFree(joined);
            XmStringFree(separator);
            joined = withSeparator;
        }
        XmString longer = XmStringConcat(joined, line);
        XmStringFree(joined);
        XmStringFree(line);
        joined = longer;
        first = false;
        if (end >= rest.size()) {
            break;
        }
        // The white space at the break is dropped.
        rest = rest.substr(end + 1);
    }
    XtVaSetValues(label, XmNlabelString, joined, nullptr);
    XmStringFree(joined);
    return true;
}

} // namespace qv
