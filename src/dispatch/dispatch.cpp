#include "dispatch/dispatch.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "base/bell.h"
#include "base/error_stack.h"
#include "commands/generate_table.h"
#include "commands/integrate_by_parts.h"
#include "commands/integrate_by_subst.h"
#include "commands/manip_commands.h"
#include "commands/numeric_solve.h"
#include "commands/prefs_commands.h"
#include "commands/print_notebook.h"
#include "commands/starters.h"
#include "commands/substitute.h"
#include "commands/taylor.h"
#include "dispatch/clipboard_commands.h"
#include "dispatch/file_commands.h"
#include "dispatch/key_handlers.h"
#include "dispatch/key_replay.h"
#include "dispatch/object_info.h"
#include "dispatch/paste_commands.h"
#include "dispatch/unfilled_row.h"
#include "display/comment_commands.h"
#include "display/comment_edit.h"
#include "display/comment_paste.h"
#include "display/highlight.h"
#include "display/invalidate.h"
#include "display/layout_notebook.h"
#include "display/move_selection.h"
#include "display/replace.h"
#include "display/settings_apply.h"
#include "editor/insert_template.h"
#include "graph/animation.h"
#include "graph/graph_image.h"
#include "graph/new_graph.h"
#include "math/apply.h"
#include "math/collect.h"
#include "math/commute.h"
#include "math/declarations.h"
#include "math/error_obj.h"
#include "math/expand.h"
#include "math/factor.h"
#include "math/isolate.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/rederive.h"
#include "math/rule_rows.h"
#include "math/simplify.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/symbol_chars.h"
#include "math/theory.h"
#include "math/uncalculate.h"
#include "math/unchanged_notice.h"
#include "notebook/edit_modes.h"
#include "notebook/file_reader.h"
#include "notebook/notebook.h"
#include "notebook/outline.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "numeric/calc.h"
#include "x11/alert.h"
#include "x11/process_services.h"

namespace qv {

int32_t _lastCommandError = 0;

namespace {

// The kind of comment a key starts.
constexpr int32_t NEW_COMMENT_KIND = 99;
// A key's entries up to this many are copied without an allocation.
constexpr size_t FEW_ENTRIES = 4;

// Runs a guarded step: an error is shown and stops the command, and `endApply` ends the apply
// in progress, whose parts no longer follow one operation. Answers false on an error.
template <class Step>
bool Guarded(Step&& step, void (*endApply)() = ApplyCommandFailed) {
    try {
        const ErrorFrame frame;
        step();
        return true;
    } catch (const QvError& e) {
        _lastCommandError = e.code;
        (void)xErrorAlert(e.code);
        endApply();
        return false;
    }
}

// Commands with handlers of their own (display precision, new graphs, Undo, the notebook's
// toggles, grouping, working and collapsed rows, recomputing, Get Info, animation, redrawing
// graphs, Print). False for every other code.
bool RunFixedCommand(CommandCode code) {
    if ((code & CMD_PRECISION_MASK) == CMD_PRECISION_GROUP) {
        SetDisplayPrecision(code & ~CMD_PRECISION_MASK);
        return true;
    }
    if ((code & CMD_GROUP_MASK) == CMD_NEW_GRAPH_GROUP) {
        if (!NewGraphCommand(code)) {
            xBeep(); // no graph kind has this code: nothing changes
        }
        return true;
    }
    switch (code) {
    case CMD_UNDO:
        DoUndo();
        return true;
    case CMD_TOGGLE_AUTO_SIMPLIFY:
        ToggleSetting(&NotebookSettings::autoSimplify);
        return true;
    case CMD_TOGGLE_AUTO_CASING:
        ToggleSetting(&NotebookSettings::autoCasing);
        return true;
    case CMD_CLARIFY:
        RefreshNotebook();
        return true;
    case CMD_GROUP_INTO_SUB_THEORY:
        GroupIntoSubTheory();
        return true;
    case CMD_WORKING_OFF:
    case CMD_WORKING_ON:
        ToggleWorkingStatements(code == CMD_WORKING_ON);
        return true;
    case CMD_EXPOSE:
    case CMD_COLLAPSE:
        IndentSelected(code == CMD_COLLAPSE ? 1 : 0);
        return true;
    case CMD_RECOMPUTE:
        RunReComputeQueue();
        return true;
    case CMD_GET_INFO:
        ObjectInfoCommand();
        return true;
    case CMD_ANIMATE_SELECTION:
        AnimateSelection();
        return true;
    case CMD_ANIMATE:
        AnimateCommand();
        return true;
    case CMD_REDRAW_GRAPHS:
        RedrawAllGraphs();
        return true;
    case CMD_PRINT:
        PrintNotebook();
        return true;
    default:
        return false;
    }
}

// Operator characters and templates of the menus act as the characters they stand for: the
// code is mapped to its typed one.
CommandCode MapMenuCode(CommandCode code) {
    if ((code & CMD_GROUP_MASK) == CMD_OPERATOR_MENU_GROUP) {
        return code - CMD_OPERATOR_MENU_OFFSET;
    }
    switch (code) {
    case CMD_SUBSCRIPT:
    case CMD_SUBSCRIPT_ALT:
        return CMD_TYPED_GROUP | '_';
    case CMD_POWER:
    case CMD_POWER_ALT:
        return CMD_TYPED_GROUP | '^';
    case CMD_ABS:
        return CMD_TYPED_GROUP | '|';
    case CMD_FENCE:
        return CMD_TYPED_GROUP | '(';
    case CMD_NEGATION:
        return CMD_TYPED_GROUP | '-';
    case CMD_TYPED_E:
        return CMD_TYPED_GROUP | 'e';
    default:
        return code;
    }
}

// The key word the handlers act on: a typed character, a special character or a symbol key
// becomes the character itself.
CommandCode ReduceToKey(CommandCode code) {
    if ((code & CMD_GROUP_MASK) == CMD_TYPED_GROUP) {
        return code & CMD_MEMBER_MASK;
    }
    constexpr std::array<std::pair<CommandCode, CommandCode>, 7> SPECIAL_CHARS{{
        {0x5321, 0xEE},
        {0x5322, 0x80},
        {0x5323, 0x82},
        {0x5324, 0xDB},
        {0x5326, 0xB4},
        {0x5325, 0x85},
        {0x5327, 0x40},
    }};
    for (const auto& [from, to] : SPECIAL_CHARS) {
        if (code == from) {
            return to;
        }
    }
    if ((code & CMD_GROUP_MASK) == CMD_SYMBOL_GROUP) {
        const uint8_t symbol = SymbolKeyChar(static_cast<uint8_t>(code & CMD_MEMBER_MASK));
        if (symbol != 0) {
            return symbol;
        }
    }
    return code;
}

// Codes that build editor structures: the angle, square, brace, floor and ceiling brackets,
// the full script frame and the range and ellipsis templates, and symbol codes with no
// character of the notebook's set. They act in a comment being edited; on math no handler
// takes them, so they must not fall through to the key path, which would start an empty row.
bool IsCommentOnlyCode(CommandCode code) {
    switch (code) {
    case 0x4002:
    case 0x4005:
    case 0x4006:
    case 0x4007:
    case 0x400A:
    case 0x4205:
    case 0x4601:
    case 0x4602:
    case 0x4610:
        return true;
    default:
        return (code & CMD_GROUP_MASK) == CMD_SYMBOL_GROUP &&
               SymbolKeyChar(static_cast<uint8_t>(code & CMD_MEMBER_MASK)) == 0;
    }
}

bool IsDeletingCode(CommandCode code) {
    return code == CMD_CLEAR || code == CMD_DELETE_BACKWARD || code == CMD_CUT;
}

// Deleting two placeholders of one parent at once would leave no sound tree.
void RefuseMultiDelete() {
    if (CurrentSelList() == nullptr) {
        return;
    }
    for (int32_t i = 0; CurrentSelList()[i].obj != nullptr; ++i) {
        MathObj a = CurrentSelList()[i].obj;
        if (!IsPlaceholderObj(a) || ParentOf(a) == nullptr) {
            continue;
        }
        for (int32_t j = i + 1; CurrentSelList()[j].obj != nullptr; ++j) {
            MathObj b = CurrentSelList()[j].obj;
            if (IsPlaceholderObj(b) && ParentOf(b) == ParentOf(a)) {
                ThrowErrorObj(BadMultiDeleteError, ParentOf(a));
            }
        }
    }
}

// The manipulation commands. True when the code is one of them.
bool RunManipulation(CommandCode k) {
    switch (k) {
    case CMD_SIMPLIFY:
        ManipSimplify();
        _commandChanged = true;
        return true;
    case CMD_CALCULATE:
        ManipulateCalculate();
        _commandChanged = true;
        return true;
    case CMD_UNCALCULATE:
        ManipUnCalculate();
        _commandChanged = true;
        return true;
    case CMD_EXPAND:
        ManipExpand();
        _commandChanged = true;
        return true;
    case CMD_MINI_EXPAND:
        ManipMiniExpand();
        _commandChanged = true;
        return true;
    case CMD_COLLECT:
        ManipCollect();
        _commandChanged = true;
        return true;
    case CMD_FACTOR:
        ManipFactor();
        _commandChanged = true;
        return true;
    case CMD_COMMUTE:
        ManipCommute();
        _commandChanged = true;
        return true;
    case CMD_TRANSFORM:
        ManipTransform();
        _commandChanged = true;
        return true;
    case CMD_SUBSTITUTE:
        ManipSubstitute();
        _commandChanged = true;
        return true;
    case CMD_NUMERIC_SOLVE:
        ManipNSolve();
        return true;
    case CMD_APPLY:
        ManipApply();
        _commandChanged = true;
        return true;
    case CMD_INTEGRATE_BY_PARTS:
    case CMD_INTEGRATE_BY_PARTS_2:
        IntByPartsCommand();
        _commandChanged = true;
        return true;
    case CMD_INTEGRATE_BY_SUBSTITUTION:
        IntBySubstCommand();
        _commandChanged = true;
        return true;
    case CMD_ISOLATE:
        ManipIsolate();
        _commandChanged = true;
        return true;
    case CMD_MOVE_OVER:
        ManipMoveOver();
        _commandChanged = true;
        return true;
    case CMD_TAYLOR:
        MacCalTaylor();
        _commandChanged = true;
        return true;
    case CMD_GENERATE_TABLE:
        GenerateTable();
        _commandChanged = true;
        return true;
    default:
        return false;
    }
}

// A manipulation that leaves the selection as it was says why (an error on the way is shown
// by the guard around the command instead).
bool RunManipulationCommand(CommandCode k) {
    UnchangedWatch watch;
    if (!RunManipulation(k)) {
        return false;
    }
    (void)watch.sayIfUnchanged();
    return true;
}

// Key-level commands with fixed handlers: the clipboard, rulers, numbering and the manipulation
// commands. True when the command is done; false when it goes on to the per-object path.
bool RunFixedKeyCommand(CommandCode k) {
    switch (k) {
    case 0:
        _commandChanged = true;
        return true;
    case CMD_NUMBERING:
        // The dialog sets how cells are counted; Cancel ends the command, OK goes on to number
        // the selected cell.
        return kNumberingDialog() == 0;
    case CMD_TOGGLE_RULERS:
        ToggleShowRulers();
        _commandChanged = true;
        return true;
    case CMD_CUT:
        // Cut deletes only what it has copied.
        if (!CopyToClipboard()) {
            return true;
        }
        _commandChanged = true;
        return false;
    case CMD_COPY:
        (void)CopyToClipboard();
        return true;
    case CMD_COPY_AS_PICTURE:
        CopyAsPicture();
        return true;
    case CMD_COPY_AS_EXPRESSION:
        CopyAsExprCode();
        return true;
    case CMD_PASTE:
        PasteClipboard();
        _commandChanged = true;
        return true;
    case CMD_CLEAR:
        _commandChanged = true;
        return false;
    default:
        return RunManipulationCommand(k);
    }
}

bool NeedsSelection(CommandCode k) {
    for (const CommandCode c :
         {CMD_CUT, CMD_COPY, CMD_CLEAR, CMD_COPY_AS_PICTURE, CMD_COPY_AS_EXPRESSION,
          CMD_DELETE_BACKWARD, CMD_OUTDENT, CMD_INDENT}) {
        if (k == c) {
            return true;
        }
    }
    return false;
}

// A key with nothing selected starts a new row at the end of the notebook.
void StartNewRow(CommandCode k) {
    if (MoveSelectionCmd(k, nullptr, SEL_WHOLE) || NeedsSelection(k)) {
        return;
    }
    if (_curSettings != nullptr && _curSettings->returnKeyCommand == KEY_COMMAND_NEW_COMMENT) {
        if (InsertComment(nullptr, false, NEW_COMMENT_KIND) != nullptr) {
            CommentCommand(k);
        }
        return;
    }
    // The new row is recorded like every other change, so that Undo takes it away again.
    MathObj placeholder = InsertNewStatement(nullptr, true);
    UnselectAll();
    _curKey = k;
    (void)KeyIntoNewRow(placeholder, k);
}

// Every command ends here: the selection is shown again and, when the command changed the
// notebook, the views are laid out around the first selected object.
void Finish(CommandCode k) {
    ShowSelection(true);
    if (_commandChanged && k != CMD_CLEAR && k != CMD_CUT && CurrentSelList() != nullptr &&
        CurrentSelList()[0].obj != nullptr) {
        RelayoutViews(CurrentSelList()[0].obj, CurrentSelList()[0].pos, nullptr);
    }
}

// What runs before a notebook is needed: the code offered to the apply recorder, then the
// commands that work without a notebook. True when the command is done.
bool RunEarlyCommand(CommandCode code) {
    // Offered before anything runs: the command may end the apply, or be recorded into it.
    if (!Guarded([code] { ApplyKeyFilter(code); })) {
        Finish(code);
        return true;
    }
    if (code == CMD_STARTERS) {
        // The starter notebooks need no current notebook.
        (void)Guarded([] { EditStarters(); });
        if (CurrentNotebook() != nullptr) {
            Finish(code);
        }
        return true;
    }
    bool handled = false;
    if (!Guarded([&handled, code] { handled = RunFileCommand(code); }) || handled) {
        if (CurrentNotebook() != nullptr) {
            Finish(code);
        }
        return true;
    }
    return false;
}

} // namespace

void DoKeyCommand(CommandCode k) {
    // A command sees every row laid out, also just after an open that left some for later.
    if (CurrentNotebook() != nullptr) {
        LayOutWaitingRows(*CurrentNotebook());
    }
    if ((k & CMD_GROUP_MASK) == CMD_COMMENT_STYLE_GROUP ||
        (k & CMD_GROUP_MASK) == CMD_COMMENT_COLOUR_GROUP || k == CMD_COMMENT_FONT) {
        StyleSelectedComments(k);
        return;
    }
    if ((k & CMD_GROUP_MASK) == CMD_MARK_GROUP) {
        RenameVarWithSuffix(k & CMD_MEMBER_MASK);
        return;
    }
    if (RunFixedKeyCommand(k)) {
        return;
    }
    if (_undoEachStep) {
        UndoReset();
    }
    // Made while the entries are still selected, so that facts kept about them last.
    const SelectionFactsScope kept;
    // Only the live part of the list is copied, in place when it is short: the reader types
    // every character of a file through here, and a whole list per key cost more than the
    // key's own edit.
    const size_t count = CurrentNotebook() != nullptr && CurrentSelList() != nullptr
                             ? static_cast<size_t>(SelectionCount())
                             : 0;
    std::array<SelRec, FEW_ENTRIES> few{};
    std::vector<SelRec> many;
    std::span<const SelRec> entries;
    if (count <= few.size()) {
        std::copy(CurrentSelList(), CurrentSelList() + count, few.begin());
        entries = std::span<const SelRec>(few.data(), count);
    } else {
        many.assign(CurrentSelList(), CurrentSelList() + count);
        entries = many;
    }
    UnselectAll();
    if (k == CMD_SELECT_EVERYTHING) {
        SelectEverything();
        return;
    }
    if (entries.empty()) {
        StartNewRow(k);
        return;
    }
    for (const SelRec& entry : entries) {
        // An earlier entry's edit may have disposed this one's object. The reader's first
        // entry is its own live insertion point: sparing it the walk over the notebook keeps
        // reading a file, which types every character, from slowing down with its size.
        const bool readersOwn = _readingNotebook && &entry == entries.data();
        if (!readersOwn && !IsLiveObj(entry.obj)) {
            continue;
        }
        _curKey = k;
        KeyObj(entry);
        xCheckAbort();
    }
}

namespace {

void RunEngineCommand(void (*command)()) {
    if (CurrentNotebook() == nullptr) {
        return;
    }
    const CommandRunning running;
    const OneBigExpandQuestion oneQuestion;
    ShowSelection(false);
    // An engine command was never recorded into the apply: the apply only ends.
    _commandChanged = Guarded(
        [command] {
            UnchangedWatch watch;
            command();
            (void)watch.sayIfUnchanged();
        },
        FinishApply);
    Finish(0);
}

void RunCommand(CommandCode code) {
    const CommandRunning running;
    const OneBigExpandQuestion oneQuestion;
    _lastCommandError = 0;
    ShowSelection(false);
    if (RunEarlyCommand(code)) {
        return;
    }
    if (CurrentNotebook() == nullptr) {
        return;
    }
    bool fixed = false;
    if (!Guarded([&fixed, code] { fixed = RunFixedCommand(code); }) || fixed) {
        Finish(code);
        return;
    }
    if (_editComment != nullptr) {
        _quietEdit = false;
        _undoEachStep = true;
        if (Guarded([code] { code == CMD_PASTE ? PasteIntoComment() : CommentCommand(code); })) {
            return;
        }
        Finish(code);
        return;
    }
    _commandChanged = false;
    if (IsCommentOnlyCode(code)) {
        // Nothing on math applies: the notebook stays as it was and the bell says so, as the
        // comment editor does for a code it has no use for.
        xBeep();
        Finish(code);
        return;
    }
    const CommandCode mapped = MapMenuCode(code);
    CommandCode k = mapped;
    bool batch = false;
    Guarded([&] {
        if (IsDeletingCode(mapped)) {
            RefuseMultiDelete();
        }
        k = ReduceToKey(mapped);
        _fortranish = _curSettings == nullptr || _curSettings->fortranish != 0;
        const int32_t count = SelectionCount();
        _multiSelection = count >= 2;
        _quietEdit = false;
        batch = count >= 4;
        _undoEachStep = !batch;
        if (batch) {
            UndoReset();
        }
        DoKeyCommand(k);
    });
    if (batch) {
        // Batch edits redraw nothing one by one: the whole notebook once, also after an error.
        InvalObj(CurrentTheoryRoot());
        if (CurrentNotebook() != nullptr) {
            CurrentNotebook()->invalViews();
        }
    }
    Finish(k);
}

class DispatchingProvider final : public CommandDispatcher {
public:
    int32_t command(CommandCode code) override {
        if (CurrentNotebook() != nullptr) {
            LayOutWaitingRows(*CurrentNotebook());
        }
        RunCommand(code);
        return _lastCommandError;
    }
    void engineCommand(void (*engine)()) override { RunEngineCommand(engine); }
    void replayKey(int32_t ch) override { ReplayKey(ch); }
    void replayText(const std::string& text) override { ReadPastedText(text); }
    bool selectCommand(const SelRec& entry, int32_t key) override {
        return RunSelectCommand(entry, key);
    }
    void pasteClipboard() override { PasteClipboard(); }
};

} // namespace

CommandDispatcher& SeamDefault<CommandDispatcher>::instance() {
    static DispatchingProvider provider;
    return provider;
}

} // namespace qv
