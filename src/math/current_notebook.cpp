/*
 * Keeps the current notebook, selection list and theory root as three independent pointers.
 * Setting one leaves the others alone, so a caller switching context must set each.
 */
#include "math/current_notebook.h"

namespace qv {
namespace {

MathObj _curTheoryRoot = nullptr;
Notebook* _curNotebook = nullptr;
SelRec* _curSelList = nullptr;

} // namespace

Notebook* CurrentNotebook() noexcept {
    return _curNotebook;
}

void SetCurrentNotebook(Notebook* notebook) noexcept {
    _curNotebook = notebook;
}

SelRec* CurrentSelList() noexcept {
    return _curSelList;
}

void SetCurrentSelList(SelRec* list) noexcept {
    _curSelList = list;
}

std::span<const SelRec> CurrentSelection() noexcept {
    size_t n = 0;
    // The list ends at its first null obj or at MAX_SELECTIONS entries; a null list gives an empty
    // span.
    while (_curSelList != nullptr && n < static_cast<size_t>(MAX_SELECTIONS) &&
           _curSelList[n].obj != nullptr) {
        ++n;
    }
    return {_curSelList, n};
}

MathObj CurrentTheoryRoot() noexcept {
    return _curTheoryRoot;
}

void SetCurrentTheoryRoot(MathObj root) noexcept {
    _curTheoryRoot = root;
}

} // namespace qv
