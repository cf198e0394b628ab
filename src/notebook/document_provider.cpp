// The document's services to the engine: the selection, the undo record, the notebooks'
// state, the queues of conclusions to derive again and the settings the engine reads.

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>

#include "math/current_notebook.h"
#include "math/document_selection.h"
#include "math/document_state.h"
#include "math/document_undo.h"
#include "math/engine_settings.h"
#include "math/recompute_queue.h"
#include "math/type_chars.h"
#include "notebook/notebook.h"
#include "notebook/outline.h"
#include "notebook/selection.h"
#include "notebook/settings.h"
#include "notebook/undo.h"

namespace qv {
namespace {

// Adapts the engine's abstract interfaces to the document, so that the engine can work on
// notebooks through the interfaces alone. The selection, undo and state classes mostly pass each
// call on to a Doc function; the recompute queue and the engine settings carry logic of their own.
// None of the classes has data members: what they act on lives in the notebooks, in _notebookList,
// _undoCount and _curSettings. The SeamDefault functions at the end hand the engine one shared
// object per interface.
class NotebookSelection final : public DocumentSelection {
public:
    void get(SelList& out) override { DocGetSelection(out); }
    void set(const SelList& list) override { DocSetSelection(list); }
    void select(MathObj obj, SelPos position) override { DocSelectObj(obj, position); }
    void add(MathObj obj, SelPos position) override { DocSelectAdd(obj, position); }
    void unselectAll() override { DocUnselectAll(); }
    void trimDead() override { DocTrimDeadSelection(); }
    bool isLive(MathObj obj) override { return DocIsLiveObj(obj); }
    int32_t count() override { return DocSelectionCount(); }
};

class NotebookUndo final : public DocumentUndo {
public:
    void reset() override { DocUndoReset(); }
    void save(MathObj parent, int32_t index) override { DocUndoSave(parent, index); }
    void saveRowInserted(MathObj row) override { DocUndoSavePropIns(row); }
    void saveRowDeleted(MathObj row) override { DocUndoSavePropDel(row); }
    int32_t length() override { return _undoCount; }
    void saveInForce(MathObj row, bool was, int32_t at) override {
        DocUndoSaveInForce(row, was, at);
    }
    void saveRederived(MathObj conclusion) override { DocUndoSaveRederived(conclusion); }
    void saveBinding(MathObj name, MathObj decl) override { DocUndoSaveBinding(name, decl); }
    bool mayTakeBindings() override { return DocUndoMayTakeBindings(); }
    // The span is only a view, so the caller's array has to live at least until the call returns.
    void saveBindings(std::span<const NameBinding> bindings) override {
        DocUndoSaveBindings(bindings);
    }
    void refreshSaved(MathObj obj) override { DocUndoRefreshSaved(obj); }
    void rowTakenAway(MathObj row) override { DocUndoRowTakenAway(row); }
    void saveOutdated(MathObj conclusion) override { DocUndoSaveOutdated(conclusion); }
    void saveBroken(MathObj conclusion, MathObj source) override {
        DocUndoSaveBroken(conclusion, source);
    }
    bool holdsReplayedState() override { return DocUndoHoldsReplayedState(); }
};

class NotebookState final : public DocumentState {
public:
    void setChanged() override { DocSetNotebookChanged(); }
    void revealSelection() override { DocRevealSelection(); }
    void revealInViews(MathObj obj, int32_t position) override { DocRevealInViews(obj, position); }
    void relayoutViews(MathObj obj, int32_t position, const std::array<int32_t, 4>* rect) override {
        DocRelayoutViews(obj, position, rect);
    }
    void refresh() override { DocRefreshNotebook(); }
    MathObj exposeRow(MathObj obj) override { return DocExposeRow(obj); }
    // Flags just the notebook given, by a plain store; setChanged takes no notebook and leaves the
    // work to the document.
    void markChanged(Notebook& notebook) override { notebook.changed = true; }
};

// Works on the deque that each notebook keeps. add puts new objects at the front and next searches
// from there, so the latest addition is offered first.
class NotebookReComputeQueue final : public ReComputeQueue {
public:
    void add(Notebook& notebook, MathObj obj) override {
        std::deque<MathObj>& queue = notebook.reComputeQueue;
        // An object already queued keeps its place: with B, C queued, adding A gives A, B, C, and
        // adding C after that changes nothing.
        if (std::find(queue.begin(), queue.end(), obj) == queue.end()) {
            queue.push_front(obj);
        }
    }
    // The caller names no notebook, so every notebook in the list is searched, and the search goes
    // on after a hit because the object may wait in several queues. One erase per queue is enough,
    // since add admits no duplicates.
    bool remove(MathObj obj) override {
        bool found = false;
        for (Notebook* n = _notebookList; n != nullptr; n = n->next) {
            std::deque<MathObj>& queue = n->reComputeQueue;
            const auto it = std::find(queue.begin(), queue.end(), obj);
            if (it != queue.end()) {
                queue.erase(it);
                found = true;
            }
        }
        return found;
    }
    // Looks without removing: the object stays queued until remove is called, and a caller that
    // wants to go past it lists it in passedOver. With A, B, C queued and A passed over the result
    // is B; null means the queue is empty or everything in it was passed over.
    MathObj next(Notebook& notebook, std::span<const MathObj> passedOver) override {
        const std::deque<MathObj>& queue = notebook.reComputeQueue;
        const auto it = std::find_if(queue.begin(), queue.end(), [passedOver](MathObj o) {
            return std::find(passedOver.begin(), passedOver.end(), o) == passedOver.end();
        });
        return it != queue.end() ? *it : nullptr;
    }
    bool empty(Notebook& notebook) override { return notebook.reComputeQueue.empty(); }
    // Both settings must be on, and they are the given notebook's own, not those of _curSettings.
    bool reComputesAtOnce(Notebook& notebook) override {
        return notebook.settings.autoReCompute != 0 && notebook.settings.immediateRecalc != 0;
    }
};

// Reads _curSettings afresh on each call, so the answers follow the current settings. Without any,
// the getters answer null, nullopt or false.
class NotebookEngineSettings final : public EngineSettings {
public:
    const char* generatedNameStem(char stemKind) override {
        if (_curSettings == nullptr) {
            return nullptr;
        }
        // Kinds other than real and int share the third text. The pointer leads into the settings
        // themselves, so it must not be used after they are gone.
        return stemKind == OBJ_REAL  ? _curSettings->formatText1.data()
               : stemKind == OBJ_INT ? _curSettings->formatText2.data()
                                     : _curSettings->formatText3.data();
    }
    std::optional<int32_t> subscriptCounter() override {
        if (_curSettings == nullptr) {
            return std::nullopt;
        }
        return _curSettings->subscriptCounter;
    }
    void setSubscriptCounter(int32_t value) override {
        // Without current settings the value is dropped; subscriptCounter then returns nullopt, by
        // which a caller can tell.
        if (_curSettings != nullptr) {
            _curSettings->subscriptCounter = value;
        }
    }
    bool guessWorkingStatements() override {
        return _curSettings != nullptr && _curSettings->guessWorkingStatements != 0;
    }
    std::optional<NumericIntegralSettings> numericIntegral() override {
        if (_curSettings == nullptr) {
            return std::nullopt;
        }
        // The four values are taken in one go, so they belong to the same settings.
        return NumericIntegralSettings{_curSettings->numIntEpsilon, _curSettings->numIntEpsilon2,
                                       _curSettings->numIntEpsilonN, _curSettings->numIntLevels};
    }
};

} // namespace

// Here and below, the local static is made on the first call, and later calls return the same
// object.
DocumentSelection& SeamDefault<DocumentSelection>::instance() {
    static NotebookSelection selection;
    return selection;
}

DocumentUndo& SeamDefault<DocumentUndo>::instance() {
    static NotebookUndo undo;
    return undo;
}

DocumentState& SeamDefault<DocumentState>::instance() {
    static NotebookState state;
    return state;
}

ReComputeQueue& SeamDefault<ReComputeQueue>::instance() {
    static NotebookReComputeQueue queue;
    return queue;
}

EngineSettings& SeamDefault<EngineSettings>::instance() {
    static NotebookEngineSettings settings;
    return settings;
}

} // namespace qv
