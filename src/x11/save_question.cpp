/*
 * Asks the two questions as modal Motif message boxes and turns the button pressed into an answer.
 * Each public function goes through the dialog runner seam, whose real body builds the box,
 * attaches the button callbacks and runs a nested event loop. The callbacks leave their answer in
 * two file-wide variables, which are reset before each box is shown and read once the loop ends.
 * Whatever ends a question without a button counts as Cancel or No.
 */
#include "x11/save_question.h"

#include <string>

#include <X11/Intrinsic.h>
#include <Xm/MessageB.h>
#include <Xm/Xm.h>

#include "base/string_resources.h"
#include "base/trampoline.h"
#include "framework/scoped_value.h"
#include "gen/rids.h"
#include "x11/app_context.h"
#include "x11/dialog.h"
#include "x11/dialog_placement.h"
#include "x11/graphics.h"
#include "x11/question_hold.h"
#include "x11/runner_seam.h"
#include "x11/window_port.h"

namespace qv {
namespace {

// Carries the name into the runner and the answer out through the seam's untyped pointer; the name
// is borrowed and must outlive the call.
struct QuestionRecord {
    const char* name = nullptr;
    SaveAnswer answer = SaveAnswer::CANCEL;
};

// The answer of the dialog being shown; set by its buttons.
SaveAnswer _pendingAnswer = SaveAnswer::CANCEL;
bool _answered = false;

// Owns one compound string for the length of a scope. The message box keeps its own copy of a
// string resource, so these may be freed when the function setting them returns. Copying is
// deleted because two owners would free the same string twice.
class XmText {
public:
    explicit XmText(const std::string& text)
        : value(XmStringCreateLocalized(const_cast<char*>(text.c_str()))) {}
    ~XmText() { XmStringFree(value); }
    XmText(const XmText&) = delete;
    XmText& operator=(const XmText&) = delete;
    XmText(XmText&&) = delete;
    XmText& operator=(XmText&&) = delete;
    [[nodiscard]] XmString get() const { return value; }

private:
    XmString value = nullptr;
};

// Both variables are set before the box is taken down, so the waiting loop finds the answer when
// control returns to it.
void Answer(Widget dialog, SaveAnswer answer) {
    _pendingAnswer = answer;
    _answered = true;
    XtUnmanageChild(dialog);
}

void xSaveOkCB(Widget dialog, XtPointer /*client*/, XtPointer /*call*/) noexcept {
    xTrampoline([&] { Answer(dialog, SaveAnswer::SAVE); });
}

// Don't Save sits on the message box's Help button, the third button Motif provides, hence the
// callback's name.
void xSaveHelpCB(Widget dialog, XtPointer /*client*/, XtPointer /*call*/) noexcept {
    xTrampoline([&] { Answer(dialog, SaveAnswer::DONT_SAVE); });
}

void xSaveCancelCB(Widget dialog, XtPointer /*client*/, XtPointer /*call*/) noexcept {
    xTrampoline([&] { Answer(dialog, SaveAnswer::CANCEL); });
}

// Runs the shown question until a button answers, as every question runs: it is the current
// dialog (a notebook that takes the focus gives it back to it), it has the focus, and keys
// typed meanwhile wait for it.
void AskUntilAnswered(Widget dialog) {
    const ScopedValue<bool> modal(_inModalDialog, true);
    const ScopedValue<Widget> current(xoCurrentDialog, dialog);
    const QuestionHold hold(dialog);
    // The second condition ends the wait when the box goes away without a button, and the answer
    // then stays CANCEL.
    while (!_answered && XtIsManaged(dialog)) {
        XtAppProcessEvent(xAppContext(), XtIMAll);
    }
}

// Shows `dialog` until a button answers; the dialog is gone afterwards.
SaveAnswer RunUntilAnswered(Widget dialog) {
    xCentreWhenShown(dialog);
    // The last question's values are still here; left set, _answered would end the loop before the
    // user could press anything.
    _answered = false;
    _pendingAnswer = SaveAnswer::CANCEL;
    xMakeQuestionModal(dialog);
    XtManageChild(dialog);
    AskUntilAnswered(dialog);
    // XmCreateQuestionDialog returns the box inside a dialog shell it made for it, so the shell is
    // destroyed and takes the box along.
    XtDestroyWidget(XtParent(dialog));
    return _pendingAnswer;
}

bool CanAsk() {
    return xgGraph.xoDisplay != nullptr && xAppContext() != nullptr;
}

int32_t RunQuestion(void* data) {
    auto* record = static_cast<QuestionRecord*>(data);
    // Set first, so the early returns below leave the record agreeing with their code 0, which is
    // CANCEL.
    record->answer = SaveAnswer::CANCEL;
    if (!CanAsk()) {
        return 0;
    }
    Widget dialog =
        XmCreateQuestionDialog(xDialogParentShell(), const_cast<char*>("saveChanges"), nullptr, 0);
    if (dialog == nullptr) {
        return 0;
    }
    // For the name notes the middle of the message reads "notes" in quotes; a null name leaves an
    // empty pair of quotes.
    const std::string message = std::string(xGetResString(rid_SaveChangesToString)) + " \"" +
                                (record->name != nullptr ? record->name : "") + "\" " +
                                xGetResString(rid_BeforeClosingString);
    const XmText text(message);
    const XmText title(xGetResString(rid_SaveChangesString));
    const XmText save(xGetResString(rid_Save2FileString));
    const XmText dontSave(xGetResString(rid_DontSaveString));
    const XmText cancel(xGetResString(rid_CancelString));
    XtVaSetValues(dialog, XmNmessageString, text.get(), XmNdialogTitle, title.get(),
                  XmNokLabelString, save.get(), XmNhelpLabelString, dontSave.get(),
                  XmNcancelLabelString, cancel.get(), XmNdefaultButtonType, XmDIALOG_OK_BUTTON,
                  nullptr);
    XtAddCallback(dialog, XmNokCallback, xSaveOkCB, nullptr);
    XtAddCallback(dialog, XmNhelpCallback, xSaveHelpCB, nullptr);
    XtAddCallback(dialog, XmNcancelCallback, xSaveCancelCB, nullptr);
    // Blocks here while events are processed; the dialog pointer must not be used after this call.
    record->answer = RunUntilAnswered(dialog);
    return static_cast<int32_t>(record->answer);
}

// Yes answers SAVE, No answers CANCEL; No is the default, so Return loses nothing.
int32_t RunRevertQuestion(void* /*record*/) {
    if (!CanAsk()) {
        return 0;
    }
    Widget dialog =
        XmCreateQuestionDialog(xDialogParentShell(), const_cast<char*>("revert"), nullptr, 0);
    if (dialog == nullptr) {
        return 0;
    }
    const XmText text(xGetResString(rid_RevertQuestionString));
    const XmText title(xGetResString(rid_RevertTitleString));
    const XmText yes(xGetResString(rid_YesString));
    const XmText no(xGetResString(rid_NoString));
    XtVaSetValues(dialog, XmNmessageString, text.get(), XmNdialogTitle, title.get(),
                  XmNokLabelString, yes.get(), XmNcancelLabelString, no.get(), XmNdefaultButtonType,
                  XmDIALOG_CANCEL_BUTTON, nullptr);
    // This question has two answers, so the Help button is hidden.
    XtUnmanageChild(XmMessageBoxGetChild(dialog, XmDIALOG_HELP_BUTTON));
    XtAddCallback(dialog, XmNokCallback, xSaveOkCB, nullptr);
    XtAddCallback(dialog, XmNcancelCallback, xSaveCancelCB, nullptr);
    // The callbacks are shared with the save question: Yes arrives as SAVE and gives 1, while No,
    // or a box closed without a button, arrives as CANCEL and gives 0.
    return RunUntilAnswered(dialog) == SaveAnswer::SAVE ? 1 : 0;
}

} // namespace

SaveAnswer xAskSaveChanges(const char* name) {
    QuestionRecord record{name, SaveAnswer::CANCEL};
    const int32_t code = xRunDialogRunner("xAskSaveChanges", &record, &RunQuestion);
    // The code may come from another provider than the real one, so a value outside the enum, such
    // as 7, is taken as CANCEL.
    switch (code) {
    case static_cast<int32_t>(SaveAnswer::SAVE):
        return SaveAnswer::SAVE;
    case static_cast<int32_t>(SaveAnswer::DONT_SAVE):
        return SaveAnswer::DONT_SAVE;
    default:
        return SaveAnswer::CANCEL;
    }
}

bool xAskRevert() {
    return xRunDialogRunner("xAskRevert", nullptr, &RunRevertQuestion) == 1;
}

} // namespace qv
