#include "notebook/open_notebook.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "framework/file_access.h"
#include "framework/file_lock.h"
#include "framework/memory_stream.h"
#include "framework/scoped_value.h"
#include "math/document_selection.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "notebook/file_reader.h"
#include "notebook/notebook_windows.h"
#include "notebook/open_timing.h"
#include "notebook/undo.h"
#include "x11/alert.h"
#include "x11/file_names.h"

namespace qv {
namespace {

template <size_t N>
void CutHeaderText(std::array<char, N>& field, const std::string& text) {
    field.fill('\0');
    std::copy_n(text.begin(), std::min(text.size(), N - 1), field.begin());
}

void ReadNotebookBody(Notebook& notebook) {
    // Reading types the file in as edits; the notebook read has no unsaved change, also when
    // the read stops at an error and the part read is kept.
    notebook.changed = false;
    const ScopedValue<bool> unchanged(notebook.changed);
    const ErrorFrame frame;
    UnselectAll();
    SelectObj(notebook.root, SEL_WHOLE);
    ReadNotebook();
}

// The head and body of the file's text read into a new notebook in a new window, whose place
// the head gives: null when the read failed.
Notebook* ReadFileText(const std::string& text, const std::string& path, bool untitled,
                       oZone& fromFile) {
    const std::unique_ptr<oIMemoryStream> in = oNewIMemoryStream(text.data(), text.size());
    const ScopedValue<oIStream*> reading(_textInStream, in.get());
    const FileHead head = ReadNotebookHead(*in);
    const WindowFields& w = head.window;
    fromFile = {w.left, w.top, w.left + w.width, w.top + w.height, 0, 0};
    NoteOpenPhase("head");
    Notebook& notebook = seam<NotebookWindows>().newWindow(path, fromFile, untitled);
    NoteOpenPhase("window");
    return ReadOpenedNotebook(notebook, head) ? &notebook : nullptr;
}

} // namespace

Notebook* OpenNotebookFile(const std::string& path, bool untitled) {
    NotebookWindows& windows = seam<NotebookWindows>();
    if (Notebook* open = windows.broughtToFront(path)) {
        return open;
    }
    switch (xGetFileType(path)) {
    case file_kind::STARTER:
        untitled = true;
        break;
    case file_kind::CATALOG:
        return nullptr;
    default:
        break;
    }
    // The file is locked before it is read, so that what is read is what this copy of the
    // program holds: another copy's save cannot come in between.
    oFileLock guard;
    const oFileLock::Outcome outcome = untitled ? oFileLock::Outcome::HELD : guard.take(path);
    oZone fromFile;
    Notebook* const notebook = ReadFileText(oReadWholeFile(path), path, untitled, fromFile);
    if (notebook == nullptr) {
        return nullptr;
    }
    NoteOpenPhase("read");
    windows.keepFile(*notebook, std::move(guard), outcome);
    PrepareOpenedNotebook(*notebook);
    windows.show(*notebook, fromFile);
    return notebook;
}

bool ReadOpenedNotebook(Notebook& notebook, const FileHead& head) {
    notebook.makeCurrent();
    TakeHeaderTexts(notebook, head.userName, head.userDetail);
    try {
        ReadNotebookBody(notebook);
    } catch (const QvError& error) {
        if (KeepPartlyReadNotebook(error.code)) {
            return true;
        }
        ClearCurrentNotebook();
        seam<NotebookWindows>().closeWindow(notebook);
        (void)xErrorAlert(error.code);
        return false;
    }
    return true;
}

void TakeHeaderTexts(Notebook& notebook, const std::string& name, const std::string& detail) {
    CutHeaderText(notebook.userName, name);
    CutHeaderText(notebook.userDetail, detail);
}

void PrepareOpenedNotebook(Notebook& notebook) {
    notebook.makeCurrent();
    try {
        const ErrorFrame frame;
        // Opening is no command: what the knowledge adds stays out of the undo record.
        const UndoRecordingPaused notRecorded;
        RebuildKnowledgeWithoutQuestions(notebook.root);
        NoteOpenPhase("knowledge");
    } catch (const QvError& error) {
        if (error.code != oUserInterruptError) {
            (void)xErrorAlert(error.code);
        }
    }
    const int32_t count = SubObjCount(notebook.root);
    if (count > FirstSubObjIndex(notebook.root)) {
        const MathObj last = GetSubObj(notebook.root, count - 1);
        const MathObj first =
            last != nullptr && ObjType(last) == OBJ_STATEMENT ? Child(last, 0) : nullptr;
        if (first != nullptr && ObjType(first) == OBJ_PLACEHOLDER) {
            UnselectAll();
            SelectObj(first, SEL_WHOLE);
        }
    }
}

} // namespace qv
