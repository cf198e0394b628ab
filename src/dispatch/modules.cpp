#include "dispatch/modules.h"

#include "display/comment_edit.h"
#include "display/insert_structure.h"
#include "display/page_breaks.h"
#include "display/palette_window.h"
#include "editor/text_catalog.h"
#include "math/manip_driver.h"
#include "math/symbols.h"
#include "notebook/notebook.h"
#include "notebook/undo.h"
#include "numeric/calc_stack.h"
#include "x11/help.h"
#include "x11/key_table.h"

namespace qv {

// The notebook modules' start-up, in the order their tables depend on each other.
void InitNotebookModules() {
    // Built-in symbols are named in the interface file's language.
    LoadSymbolNames();
    InitCalcStack();
    AllocManipBuffers();
    InitScriptKeyTable();
    InitPrintMetrics();
    SeedFromClock16();
    InitComments();
    kInitPalettes();
    // The first command's changes are recorded only into a record that exists.
    UndoReset();
}

void InitScriptKeyTable() {
    constexpr int32_t FIRST_TYPED = 32;
    constexpr int32_t LAST_TYPED = 255;
    constexpr int32_t TYPE_CHARACTER = 0x0F00;
    if (xHelpScriptClass() == 'r') {
        return;
    }
    for (int32_t code = FIRST_TYPED; code <= LAST_TYPED; ++code) {
        _keyTable[static_cast<size_t>(code)] = TYPE_CHARACTER + code;
    }
}

bool IsEmptyText(const char* text) {
    if (_reComputeRunning) {
        return false;
    }
    return text == nullptr || text[0] == '\0';
}

void InitComments() {
    InitCommentEditing();
    etInitCatalog(_textCatalog);
}

void ShutdownNotebookModules() {
    UndoReset();
    FreeManipBuffers();
    etFreeCatalog(_textCatalog);
    FreeSymbolNames();
}

} // namespace qv
