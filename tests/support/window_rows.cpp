/*
 * Builds notebook text, opens it through a file in a temporary folder, and selects objects in the
 * resulting view, settling after each visible change.
 */
#include "support/window_rows.h"

#include "dispatch/open_document.h"
#include "display/highlight.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "support/window_fixture.h"
#include "x11/file_names.h"

namespace qv::test {

std::string RowsFileText(std::initializer_list<const char*> texts, int32_t height, int32_t width) {
    std::string file =
        "~v356 200\n~w143 5 " + std::to_string(height) + " " + std::to_string(width) + " 0 0 0 0 ";
    for (const char* text : texts) {
        // The header ends in a space, so the first row gets no "0 "; later rows follow a newline
        // and do.
        file += std::string(file.back() == ' ' ? "" : "0 ") + "~A(" + text + ")~p0\n";
    }
    file += "0 ~e\n";
    return file;
}

FileView* OpenNotebookText(const TempFolder& folder, const std::string& name,
                           const std::string& text) {
    folder.writeFile(name, text);
    const std::string path = folder.path() + "/" + name;
    (void)OpenDocumentArg(path.c_str(), xGetFileType(path));
    Settle();
    FileView* view = _frontFileView;
    if (view != nullptr) {
        view->notebook->makeCurrent();
    }
    return view;
}

void SelectWhole(FileView* view, MathObj obj) {
    view->notebook->makeCurrent();
    // These calls name no notebook, hence makeCurrent first; the old highlight is hidden before
    // its selection is dropped.
    ShowSelection(false);
    UnselectAll();
    SelectObj(obj, SEL_WHOLE);
    ShowSelection(true);
    Settle();
}

} // namespace qv::test
