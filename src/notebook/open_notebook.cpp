#include "notebook/open_notebook.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "framework/scoped_value.h"
#include "math/document_selection.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "notebook/file_reader.h"
#include "notebook/open_timing.h"
#include "notebook/undo.h"
#include "x11/alert.h"

namespace qv {
namespace {

template <size_t N>
void CutHeaderText(std::array<char, N>& field, const std::string& text) {
    field.fill('\0');
    std::copy_n(text.begin(), std::min(text.size(), N - 1), field.begin());
}

} // namespace

void TakeHeaderTexts(Notebook& notebook, const std::string& name, const std::string& detail) {
    CutHeaderText(notebook.userName, name);
    CutHeaderText(notebook.userDetail, detail);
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

void PrepareOpenedNotebook(Notebook& notebook) {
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
