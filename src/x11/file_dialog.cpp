#include "x11/file_dialog.h"

#include <cerrno>

#include <X11/Intrinsic.h>
#include <Xm/FileSB.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include "base/error_stack.h"
#include "base/trampoline.h"
#include "x11/alert.h"
#include "x11/app_context.h"
#include "x11/app_dialogs.h"
#include "x11/dialog.h"
#include "x11/dialog_placement.h"
#include "x11/file_names.h"
#include "x11/focus_request.h"
#include "x11/gone_window_keys.h"
#include "x11/graphics.h"
#include "x11/question_hold.h"
#include "x11/runner_seam.h"
#include "x11/window_port.h"

namespace qv {
namespace {

// The label of the replace question that shows the path.
constexpr int32_t REPLACE_FILE_PATH_RID = 0x20005;

struct FileDialogState {
    // The folder of the last path chosen, ending in "/"; empty at first and for the working
    // folder.
    std::string lastFolder;
    std::string result;
    bool askReplace = false;
    bool running = false;
    std::string replacePath;
    // The running dialog starts in a folder it cannot show: one inside a working folder whose
    // path is too long to name. The dialog then shows another one in its place (the root);
    // while it still does, a name chosen without a folder is kept as it stands, from the
    // working folder, as the program reaches its notebooks there.
    bool blind = false;
    std::string blindShown;
    FileChoice choice;
};

FileDialogState state;

// An XmString that frees itself.
class CompoundString {
public:
    explicit CompoundString(const char* text)
        : value(XmStringCreateLocalized(const_cast<char*>(text != nullptr ? text : ""))) {}
    ~CompoundString() { XmStringFree(value); }
    CompoundString(const CompoundString&) = delete;
    CompoundString& operator=(const CompoundString&) = delete;
    CompoundString(CompoundString&&) = delete;
    CompoundString& operator=(CompoundString&&) = delete;
    XmString get() const { return value; }

private:
    XmString value = nullptr;
};

// The folder the dialog shows, ending in "/".
std::string shownFolder(Widget dialog) {
    XmString value = nullptr;
    XtVaGetValues(dialog, XmNdirectory, &value, nullptr);
    std::string folder = xCompoundStringText(value);
    if (value != nullptr) {
        XmStringFree(value);
    }
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

// The path the user chose. A name typed without a folder is a file of the folder the dialog
// shows (not of the program's working folder), and a leading "~" is the home folder.
std::string selectedPath(Widget dialog, XtPointer call) {
    auto* data = static_cast<XmFileSelectionBoxCallbackStruct*>(call);
    if (data == nullptr || data->value == nullptr) {
        return {};
    }
    std::string path = xCompoundStringText(data->value);
    if (path.empty()) {
        return path;
    }
    xExpandHome(path);
    if (path.front() != '/' && !(state.blind && shownFolder(dialog) == state.blindShown)) {
        path.insert(0, shownFolder(dialog));
    }
    return path;
}

// The folder of `path` ending in "/"; empty for a name of the working folder.
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Whether the dialog can show `folder` (ending in "/"; empty for the working folder): a
// folder relative to a working folder that cannot be named cannot be.
bool canShow(const std::string& folder) {
    if (!folder.empty() && folder.front() == '/') {
        return true;
    }
    const std::string absolute = xAbsolutePath(folder.empty() ? "." : folder);
    return !absolute.empty() && absolute.front() == '/';
}

void chosen(Widget dialog, XtPointer call) {
    state.result = selectedPath(dialog, call);
    if (state.result.size() > MAX_PATH_LENGTH) {
        // Cut short it would name another file; say so and let the user choose again.
        xSetErrorParam(state.result.c_str());
        state.result.clear();
        (void)xErrorAlert(ENAMETOOLONG);
        return;
    }
    if (state.askReplace && !state.result.empty() && xFileExists(state.result)) {
        state.replacePath = state.result;
        if (RunxReplaceFileDialog(nullptr) != 1) {
            // Leave the file dialog up for another choice.
            state.result.clear();
            return;
        }
    }
    // Keys typed from now on were typed after the choice (the OK is the event just read).
    state.choice = {XtLastTimestampProcessed(XtDisplay(dialog)), XtWindow(XtParent(dialog))};
    XtUnmanageChild(dialog);
}

void xFileOkCB(Widget dialog, XtPointer /*client*/, XtPointer call) noexcept {
    xTrampoline([&] { chosen(dialog, call); });
}

void xFileCancelCB(Widget dialog, XtPointer /*client*/, XtPointer /*call*/) noexcept {
    xTrampoline([&] {
        state.result.clear();
        // The notebook behind takes the focus before the dialog goes: left to a window manager,
        // the focus passes through windows of its own first, and keys typed on meanwhile are
        // lost to them.
        if (InternalWindowPort* port = xNotebookTakingKeys()) {
            if (Widget area = port->drawArea(); area != nullptr && XtIsRealized(area)) {
                xGiveFocus(XtDisplay(area), XtWindow(area));
            }
        }
        XtUnmanageChild(dialog);
    });
}

// Puts `proposed` into the name field: a path opens its folder, a bare name stands in the
// folder shown. The folder and the name are joined here once, into an absolute path, which
// the OK button takes as it stands (a relative one would be joined to the folder again).
void propose(Widget dialog, const std::string& proposed) {
    std::string path = proposed;
    if (path.find('/') != std::string::npos) {
        path = xAbsolutePath(path);
        state.blind = path.front() != '/';
        if (!state.blind) {
            const CompoundString folder((xDirName(path) + "/").c_str());
            XtVaSetValues(dialog, XmNdirectory, folder.get(), nullptr);
        }
    } else if (!state.blind) {
        path.insert(0, shownFolder(dialog));
    }
    const CompoundString text(path.c_str());
    XtVaSetValues(dialog, XmNdirSpec, text.get(), nullptr);
}

// The folder the dialog starts in cannot be shown: it lists nothing and names no folder in its
// filter, rather than show the folder put in its place as if it were that one.
void listNothing(Widget dialog) {
    XtVaSetValues(dialog, XmNdirListItems, nullptr, XmNdirListItemCount, 0, XmNfileListItems,
                  nullptr, XmNfileListItemCount, 0, XmNlistUpdated, True, nullptr);
    if (Widget filter = XmFileSelectionBoxGetChild(dialog, XmDIALOG_FILTER_TEXT)) {
        XmTextFieldSetString(filter, const_cast<char*>(""));
    }
}

// Runs one file dialog; empty when cancelled.
std::string runFileDialog(const char* title, const std::string& pattern, bool askReplace,
                          const std::string& proposed = {}) {
    if (xgGraph.xoDisplay == nullptr || xAppContext() == nullptr) {
        return {};
    }
    Widget dialog = XmCreateFileSelectionDialog(xDialogParentShell(),
                                                const_cast<char*>("fileselection"), nullptr, 0);
    if (dialog == nullptr) {
        return {};
    }
    XtAddCallback(dialog, XmNokCallback, xFileOkCB, nullptr);
    XtAddCallback(dialog, XmNcancelCallback, xFileCancelCB, nullptr);
    XtUnmanageChild(XmFileSelectionBoxGetChild(dialog, XmDIALOG_HELP_BUTTON));
    const CompoundString titleText(title);
    const CompoundString patternText(pattern.c_str());
    XtVaSetValues(dialog, XmNdialogTitle, titleText.get(), XmNpattern, patternText.get(), nullptr);
    xMakeQuestionModal(dialog);
    // The box's own preferred size is narrow enough to cut folder names.
    XtVaSetValues(dialog, XmNresizePolicy, XmRESIZE_GROW, XmNwidth,
                  static_cast<Dimension>(FILE_DIALOG_MIN_WIDTH), XmNheight,
                  static_cast<Dimension>(FILE_DIALOG_MIN_HEIGHT), nullptr);
    xCentreWhenShown(dialog);
    state.blind = !canShow(state.lastFolder);
    if (!state.lastFolder.empty() && !state.blind) {
        const CompoundString folder(xAbsolutePath(state.lastFolder).c_str());
        XtVaSetValues(dialog, XmNdirectory, folder.get(), nullptr);
    }
    if (!proposed.empty()) {
        propose(dialog, proposed);
    }
    state.blindShown = state.blind ? shownFolder(dialog) : std::string();
    if (state.blind) {
        listNothing(dialog);
    }
    state.result.clear();
    state.choice = {};
    state.askReplace = askReplace;
    state.running = true;
    XtManageChild(dialog);
    {
        const QuestionHold hold(dialog);
        while (XtIsManaged(dialog)) {
            XtAppProcessEvent(xAppContext(), XtIMAll);
        }
    }
    state.running = false;
    state.askReplace = false;
    state.blind = false;
    XtDestroyWidget(XtParent(dialog));
    std::string result = state.result;
    if (!result.empty()) {
        state.lastFolder = folderOf(result);
    }
    return result;
}

} // namespace

namespace {

int32_t runOpen(void* data) {
    auto* request = static_cast<FileRequest*>(data);
    request->path = runFileDialog(request->prompt, xFileTypePattern(request->kindLetters), false);
    return request->path.empty() ? 0 : 1;
}

int32_t runSave(void* data) {
    auto* request = static_cast<FileRequest*>(data);
    request->path = runFileDialog(request->prompt, "", true, request->path);
    return request->path.empty() ? 0 : 1;
}

} // namespace

bool xAskOpenFile(const char* prompt, std::string& out, const char* kindLetters) {
    state.choice = {};
    FileRequest request{prompt, kindLetters, {}};
    if (xRunDialogRunner("xAskOpenFile", &request, &runOpen) == 0 || request.path.empty()) {
        return false;
    }
    out = request.path;
    return true;
}

bool xAskSaveFile(const char* prompt, std::string& out) {
    FileRequest request{prompt, nullptr, out};
    if (xRunDialogRunner("xAskSaveFile", &request, &runSave) == 0 || request.path.empty()) {
        return false;
    }
    out = request.path;
    return true;
}

void xSetFileDialogFolder(const std::string& folder) {
    state.lastFolder = folder;
}

const std::string& xFileDialogFolder() {
    return state.lastFolder;
}

FileChoice xLastFileChoice() {
    return state.result.empty() ? FileChoice{} : state.choice;
}

const std::string& xReplaceFilePath() {
    return state.replacePath;
}

void ReplaceFileFillName() {
    (void)xSetItemText(REPLACE_FILE_PATH_RID, state.replacePath.c_str());
}

} // namespace qv
