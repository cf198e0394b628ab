#pragma once

// The file selection dialogs: open (offering the files of some kinds) and save (asking
// before an existing file is replaced).

#include <string>

namespace qv {

// What a file dialog is asked and answers; scripted answers fill `path`.
struct FileRequest {
    const char* prompt = nullptr;
    const char* kindLetters = nullptr;
    std::string path;
};

// Runs the open dialog titled `prompt`, showing the files of the first kind in `kindLetters`
// that is offered as a pattern (all files for null). True with the chosen path in `out`;
// false when cancelled.
[[nodiscard]] bool xAskOpenFile(const char* prompt, std::string& out, const char* kindLetters);
// Both dialogs run as the dialog runners "xAskOpenFile" and "xAskSaveFile".
// Runs the save dialog titled `prompt`; choosing an existing file asks before replacing it,
// and "no" leaves the dialog up for another choice. A name or path in `out` on entry is
// proposed (a bare name in the folder last used). True with the chosen path in `out`.
[[nodiscard]] bool xAskSaveFile(const char* prompt, std::string& out);
// The next file dialog starts in `folder`; every dialog that returns a path remembers its
// folder in the same way.
void xSetFileDialogFolder(const std::string& folder);
// The folder the next file dialog starts in, ending in "/"; empty for the working folder.
[[nodiscard]] const std::string& xFileDialogFolder();
// The choice the last file dialog ended with, when one was made there: the server's time of
// the OK and the dialog's shell window (0 and 0 when it was cancelled or answered otherwise).
struct FileChoice {
    unsigned long time = 0;
    unsigned long dialog = 0;
};
[[nodiscard]] FileChoice xLastFileChoice();
// The path the replace question is about.
[[nodiscard]] const std::string& xReplaceFilePath();
// The replace question's fill step: shows the path in its label.
void ReplaceFileFillName();

} // namespace qv
