// The host of the engine's own tests, which link the engine library and no layer above it:
// the notebook a test opens (OpenTestNotebook), and what the program's higher layers provide
// to the engine's seams, as they behave with that notebook current and no display. A test
// installs its own provider for a scope as it would in the program's tests. What the engine
// asks of the dispatcher or of a comment's editor tree cannot happen without those layers:
// reaching it fails the test.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include <gtest/gtest.h>

#include "base/abort_poll.h"
#include "base/alert.h"
#include "base/bell.h"
#include "base/seam.h"
#include "base/stop_signals.h"
#include "base/string_resources.h"
#include "framework/font_metrics.h"
#include "framework/postscript_port.h"
#include "math/command_dispatcher.h"
#include "math/current_notebook.h"
#include "math/current_theory.h"
#include "math/document_selection.h"
#include "math/document_state.h"
#include "math/document_undo.h"
#include "math/engine_settings.h"
#include "math/graph_settings.h"
#include "math/graph_work.h"
#include "math/integration.h"
#include "math/menu_items.h"
#include "math/questions.h"
#include "math/recompute_queue.h"
#include "math/simplify.h"
#include "math/step_commands.h"
#include "math/store.h"
#include "math/store_hooks.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/view_services.h"
#include "support/compiled_texts.h"
#include "support/notebook_fixture.h"
#include "x11/runner_seam.h"

namespace qv {
namespace {

// The notebook a headless test opens: its theory root, its selection list (which stays
// empty), its queue of conclusions to derive again and a new notebook's settings. The engine
// never reads a notebook's members: it tests the pointer for null, compares it and hands it
// back to the seams below, so the pointer it is given is this record's address.
struct HeadlessNotebook {
    MathObj root = nullptr;
    SelList selection{};
    std::deque<MathObj> reComputes;
    int32_t subscriptCounter = DEFAULT_SUBSCRIPT_COUNTER;
};

HeadlessNotebook* _openNotebook = nullptr;

Notebook* AsNotebook(HeadlessNotebook* notebook) {
    return reinterpret_cast<Notebook*>(notebook);
}

// The open notebook, when `notebook` is it.
HeadlessNotebook* Opened(const Notebook* notebook) {
    return _openNotebook != nullptr && notebook == AsNotebook(_openNotebook) ? _openNotebook
                                                                             : nullptr;
}

HeadlessNotebook* CurrentHeadless() {
    return Opened(CurrentNotebook());
}

// The questions and alerts reach the dialog runner seam under their dialogs' names, so the
// tests answer them by script as they do in the program's tests. Without a display no dialog
// opens: each then answers as its dialog does when it cannot open, but a built-in symbol takes
// the name proposed, as a user who accepts the proposal would, so tests reach the symbols
// they use.
int32_t AskRunner(std::string_view runner, void* record, RealRunner noDisplay) {
    DialogRunnerProvider* provider = seamSlot<DialogRunnerProvider>();
    return provider != nullptr ? provider->run(runner, record, noDisplay) : noDisplay(record);
}

int32_t NoDialog(void* /*record*/) {
    return 0;
}

int32_t ProposedName(void* record) {
    return static_cast<PredefNameRecord*>(record)->editText[0] != '\0' ? PREDEF_ACCEPT
                                                                       : PREDEF_CANCEL;
}

class RunnerQuestions final : public Questions {
public:
    int32_t declareName(DeclareDialogRecord& record) override {
        return AskRunner("RunDeclareNormalDialog", &record, &NoDialog);
    }
    int32_t declareSpecialName(DeclareDialogRecord& record) override {
        return AskRunner("RunDeclareSpecialDialog", &record, &NoDialog);
    }
    int32_t declareSpecialName2(DeclareDialogRecord& record) override {
        return AskRunner("RunDeclareSpecial2Dialog", &record, &NoDialog);
    }
    int32_t declareSpecialName3(DeclareDialogRecord& record) override {
        return AskRunner("RunDeclareSpecial3Dialog", &record, &NoDialog);
    }
    int32_t confirmPredefName(PredefNameRecord& record) override {
        return AskRunner("RunConfirmPredefNameDialog", &record, &ProposedName);
    }
    int32_t choosePredefName(PredefNameRecord& record) override {
        return AskRunner("RunChoosePredefNameDialog", &record, &NoDialog);
    }
    int32_t chooseTransformResult(TransformAmbiguityRecord& record) override {
        return AskRunner("RunTransformAmbiguityDialog", &record, &NoDialog);
    }
    int32_t confirmBigExpand(BigExpandRecord& record) override {
        return AskRunner("RunBigExpandDialog", &record, &NoDialog);
    }
    int32_t confirmLoadIntegralTable() override {
        return AskRunner("RunLoadIntTablesDialog", nullptr, &NoDialog);
    }
};

class RunnerAlerts final : public AlertProvider {
public:
    int32_t showAlert(AlertKind kind, const char* /*text*/) override {
        return AskRunner(kind == AlertKind::ERROR ? "RunxErrorDialog" : "RunxInfoDialog", nullptr,
                         &NoDialog);
    }
};

class SilentBell final : public Bell {
public:
    void ring() override {}
};

// No display, so no key is ever pressed.
class NoKeys final : public KeyEventSource {
public:
    std::optional<bool> takeEscape() override { return std::nullopt; }
    bool pressPending() override { return false; }
};

class NoFonts final : public FontMetricsProvider {
public:
    std::optional<TextExtent> textExtent(std::string_view /*text*/, int32_t /*font*/,
                                         int32_t /*resolution*/,
                                         MetricsSource /*source*/) override {
        return std::nullopt;
    }
    FontLineMetrics lineMetrics(int32_t /*font*/, int32_t /*resolution*/) override { return {}; }
};

class NoPSResources final : public PSResourceProvider {
public:
    bool fontSpec(int32_t /*font*/, PSFontSpec& /*out*/) override { return false; }
    PSPictureData pictureData(oPixMap& /*picture*/) override { return {}; }
    std::optional<PSPictureData> imageData(int32_t /*rid*/, int32_t /*resolution*/) override {
        return std::nullopt;
    }
};

class NoDispatcher final : public CommandDispatcher {
public:
    int32_t command(CommandCode code) override {
        ADD_FAILURE() << "an engine test reached the command dispatcher with command " << code;
        return 0;
    }
    void engineCommand(void (* /*engine*/)()) override {
        ADD_FAILURE() << "an engine test reached the dispatcher with an engine command";
    }
    void replayKey(int32_t ch) override {
        ADD_FAILURE() << "an engine test reached the dispatcher with key " << ch;
    }
    void replayText(const std::string& text) override {
        ADD_FAILURE() << "an engine test reached the dispatcher with text " << text;
    }
    bool selectCommand(const SelRec& /*entry*/, int32_t key) override {
        ADD_FAILURE() << "an engine test reached the dispatcher with selection key " << key;
        return false;
    }
    void pasteClipboard() override { ADD_FAILURE() << "an engine test pasted the clipboard"; }
};

// Comment rows are made by the document, which these tests do not link.
class NoCommentRows final : public CommentRowHooks {
public:
    MathObj copyRow(MathObj /*row*/) override {
        ADD_FAILURE() << "an engine test copied a comment row";
        return nullptr;
    }
    void disposeRow(MathObj /*row*/) override {
        ADD_FAILURE() << "an engine test freed a comment row";
    }
};

// No document: the selection stays empty (what the engine selects is a view's to show and
// the document's to keep), nothing is recorded for Undo and no view shows a row. A test of
// what the engine selects runs inside the document (a doc test).
class NoSelection final : public DocumentSelection {
public:
    void get(SelList& out) override { ClearSelList(out.data()); }
    void set(const SelList& /*list*/) override {}
    void select(MathObj /*obj*/, SelPos /*position*/) override {}
    void add(MathObj /*obj*/, SelPos /*position*/) override {}
    void unselectAll() override {}
    void trimDead() override {}
    // An object is live while it hangs in the front theory.
    bool isLive(MathObj obj) override {
        const MathObj root = CurrentTheoryRoot();
        for (MathObj o = obj; o != nullptr; o = ParentOf(o)) {
            if (o == root) {
                return true;
            }
        }
        return false;
    }
    int32_t count() override { return 0; }
};

class NoUndo final : public DocumentUndo {
public:
    void reset() override {}
    void save(MathObj /*parent*/, int32_t /*index*/) override {}
    void saveRowInserted(MathObj /*row*/) override {}
    void saveRowDeleted(MathObj /*row*/) override {}
    int32_t length() override { return 0; }
    void saveInForce(MathObj /*row*/, bool /*was*/, int32_t /*at*/) override {}
    void saveRederived(MathObj /*conclusion*/) override {}
    void saveBinding(MathObj /*name*/, MathObj /*decl*/) override {}
    void refreshSaved(MathObj /*obj*/) override {}
    bool mayTakeBindings() override { return false; }
    void saveBindings(std::span<const NameBinding> /*bindings*/) override {}
    void rowTakenAway(MathObj /*row*/) override {}
    void saveOutdated(MathObj /*conclusion*/) override {}
    void saveBroken(MathObj /*conclusion*/, MathObj /*source*/) override {}
    bool holdsReplayedState() override { return false; }
};

class NoDocument final : public DocumentState {
public:
    void setChanged() override {}
    void revealSelection() override {}
    void revealInViews(MathObj /*obj*/, int32_t /*position*/) override {}
    void relayoutViews(MathObj /*obj*/, int32_t /*position*/,
                       const std::array<int32_t, 4>* /*rect*/) override {}
    void refresh() override {}
    MathObj exposeRow(MathObj obj) override { return obj; }
    void markChanged(Notebook& /*notebook*/) override {}
};

// The open notebook's queue, kept as the document keeps a notebook's.
class HeadlessReComputes final : public ReComputeQueue {
public:
    void add(Notebook& notebook, MathObj obj) override {
        if (HeadlessNotebook* opened = Opened(&notebook)) {
            std::deque<MathObj>& queue = opened->reComputes;
            if (std::find(queue.begin(), queue.end(), obj) == queue.end()) {
                queue.push_front(obj);
            }
        }
    }
    bool remove(MathObj obj) override {
        if (_openNotebook == nullptr) {
            return false;
        }
        std::deque<MathObj>& queue = _openNotebook->reComputes;
        const auto it = std::find(queue.begin(), queue.end(), obj);
        if (it == queue.end()) {
            return false;
        }
        queue.erase(it);
        return true;
    }
    MathObj next(Notebook& notebook, std::span<const MathObj> passedOver) override {
        const HeadlessNotebook* opened = Opened(&notebook);
        if (opened == nullptr) {
            return nullptr;
        }
        const auto it = std::find_if(
            opened->reComputes.begin(), opened->reComputes.end(), [passedOver](MathObj o) {
                return std::find(passedOver.begin(), passedOver.end(), o) == passedOver.end();
            });
        return it != opened->reComputes.end() ? *it : nullptr;
    }
    bool empty(Notebook& notebook) override {
        const HeadlessNotebook* opened = Opened(&notebook);
        return opened == nullptr || opened->reComputes.empty();
    }
    // A new notebook derives again at once.
    bool reComputesAtOnce(Notebook& notebook) override { return Opened(&notebook) != nullptr; }
};

// A new notebook's settings while the headless notebook is current; none otherwise.
class HeadlessSettings final : public EngineSettings {
public:
    const char* generatedNameStem(char stemKind) override {
        if (CurrentHeadless() == nullptr) {
            return nullptr;
        }
        return stemKind == OBJ_REAL  ? DEFAULT_REAL_STEM
               : stemKind == OBJ_INT ? DEFAULT_INT_STEM
                                     : DEFAULT_OTHER_STEM;
    }
    std::optional<int32_t> subscriptCounter() override {
        const HeadlessNotebook* notebook = CurrentHeadless();
        return notebook != nullptr ? std::optional<int32_t>(notebook->subscriptCounter)
                                   : std::nullopt;
    }
    void setSubscriptCounter(int32_t value) override {
        if (HeadlessNotebook* notebook = CurrentHeadless()) {
            notebook->subscriptCounter = value;
        }
    }
    bool guessWorkingStatements() override { return CurrentHeadless() != nullptr; }
    std::optional<NumericIntegralSettings> numericIntegral() override {
        return CurrentHeadless() != nullptr ? std::optional(DEFAULT_NUMERIC_INTEGRAL)
                                            : std::nullopt;
    }
};

class NoViews final : public ViewServices {
public:
    void clearLaidOutUp(MathObj /*obj*/) override {}
    void invalObj(MathObj /*obj*/) override {}
    void redrawObj(MathObj /*obj*/) override {}
    void invalNotebook(Notebook* /*notebook*/, NotebookStale /*stale*/) override {}
    void showSelection(bool /*on*/) override {}
    void forgetCommentRow(MathObj /*row*/) override {}
    void measureDeclName(MathObj /*decl*/) override {}
};

class NoViewCaches final : public ViewStoreHooks {
public:
    void rowFreed(MathObj /*row*/) override {}
    void theoryFreed(MathObj /*theory*/) noexcept override {}
    void rowSlotChanged(MathObj /*theory*/, int32_t /*index*/) override {}
};

// Graphs are the document's: none is drawn, turned or sampled here.
class NoGraphs final : public GraphStoreHooks, public GraphWork, public GraphSettings {
public:
    void graphFreed(MathObj /*graph*/) override {}
    void graphCopied(MathObj /*copy*/) override {}
    void recompute(MathObj /*graph*/) override {}
    void recomputeTree(MathObj /*parent*/) override {}
    void stopTree(MathObj /*parent*/) override {}
    void stopAnimation() override {}
    bool same(MathObj /*a*/, MathObj /*b*/) override { return true; }
};

class NoMenus final : public MenuItems {
public:
    void checkItem(int32_t /*rid*/, bool /*on*/) override {}
    int32_t popupItemForValue(int32_t /*menuRid*/, int32_t /*value*/) override { return 0; }
};

// The manipulation commands are the commands layer's: no step replays here.
class NoStepCommands final : public StepCommands {
public:
    ManipFunction replayFunction(int32_t /*kind*/) override { return nullptr; }
    StepReplay ownReplay(int32_t /*kind*/) override { return nullptr; }
    int32_t grabNumber() override { return 0; }
};

// No event loop and no notebooks of the program's: a stop signal served here just ends.
class PlainStop final : public StopSignalService {
public:
    void stop(int sig) override { std::_Exit(sig); }
};

NoGraphs& Graphs() {
    static NoGraphs graphs;
    return graphs;
}

} // namespace

#define QV_HEADLESS_DEFAULT(Interface, Provider)                                                   \
    Interface& SeamDefault<Interface>::instance() {                                                \
        static Provider provider;                                                                  \
        return provider;                                                                           \
    }

QV_HEADLESS_DEFAULT(Questions, RunnerQuestions)
QV_HEADLESS_DEFAULT(AlertProvider, RunnerAlerts)
QV_HEADLESS_DEFAULT(Bell, SilentBell)
QV_HEADLESS_DEFAULT(KeyEventSource, NoKeys)
QV_HEADLESS_DEFAULT(FontMetricsProvider, NoFonts)
QV_HEADLESS_DEFAULT(PSResourceProvider, NoPSResources)
QV_HEADLESS_DEFAULT(CommandDispatcher, NoDispatcher)
QV_HEADLESS_DEFAULT(CommentRowHooks, NoCommentRows)
QV_HEADLESS_DEFAULT(DocumentSelection, NoSelection)
QV_HEADLESS_DEFAULT(DocumentUndo, NoUndo)
QV_HEADLESS_DEFAULT(DocumentState, NoDocument)
QV_HEADLESS_DEFAULT(ReComputeQueue, HeadlessReComputes)
QV_HEADLESS_DEFAULT(EngineSettings, HeadlessSettings)
QV_HEADLESS_DEFAULT(ViewServices, NoViews)
QV_HEADLESS_DEFAULT(ViewStoreHooks, NoViewCaches)
QV_HEADLESS_DEFAULT(MenuItems, NoMenus)
QV_HEADLESS_DEFAULT(StepCommands, NoStepCommands)
QV_HEADLESS_DEFAULT(StopSignalService, PlainStop)

#undef QV_HEADLESS_DEFAULT

GraphStoreHooks& SeamDefault<GraphStoreHooks>::instance() {
    return Graphs();
}
GraphWork& SeamDefault<GraphWork>::instance() {
    return Graphs();
}
GraphSettings& SeamDefault<GraphSettings>::instance() {
    return Graphs();
}

// The English texts compiled into the tests, as the test main installs them for every test.
StringProvider& SeamDefault<StringProvider>::instance() {
    return test::compiledStrings();
}

namespace test {

void ClosesNotebook::operator()(Notebook* notebook) const {
    std::unique_ptr<HeadlessNotebook> record(reinterpret_cast<HeadlessNotebook*>(notebook));
    ClearCurrentTheory();
    if (CurrentNotebook() == notebook) {
        ForgetCurrentNotebook();
    }
    if (_openNotebook == record.get()) {
        _openNotebook = nullptr;
    }
    DisposeObj(record->root);
}

TestNotebookPtr OpenTestNotebook() {
    ForgetCurrentNotebook();
    auto record = std::make_unique<HeadlessNotebook>();
    record->root = NewNotebookRootObj(AsNotebook(record.get()));
    ClearSelList(record->selection.data());
    SetCurrentNotebook(AsNotebook(record.get()));
    SetCurrentSelList(record->selection.data());
    SetCurrentTheoryRoot(record->root);
    // A new notebook simplifies again on its own and names arbitrary constants.
    _autoReSimplify = true;
    _arbitraryConstants = true;
    _openNotebook = record.get();
    return TestNotebookPtr(AsNotebook(record.release()));
}

// Every notebook of these tests is a record OpenTestNotebook made.
MathObj TestNotebookRoot(const Notebook& notebook) {
    return reinterpret_cast<const HeadlessNotebook&>(notebook).root;
}

void ForgetCurrentNotebook() {
    SetCurrentNotebook(nullptr);
    SetCurrentSelList(nullptr);
    SetCurrentTheoryRoot(nullptr);
}

} // namespace test
} // namespace qv
