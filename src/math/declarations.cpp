#include "math/declarations.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "base/assert_log.h"
#include "base/error_stack.h"
#include "math/current_notebook.h"
#include "math/decl_index.h"
#include "math/document_selection.h"
#include "math/document_state.h"
#include "math/document_undo.h"
#include "math/engine_settings.h"
#include "math/equiv.h"
#include "math/knowledge.h"
#include "math/menu_items.h"
#include "math/numbers.h"
#include "math/questions.h"
#include "math/store.h"
#include "math/symbol_naming.h"
#include "math/symbols.h"
#include "math/theory.h"
#include "math/types.h"
#include "math/value_class.h"
#include "math/view_services.h"

namespace qv {

bool _queryDecls = true;
bool _deferDeclQuestions = false;
bool _declQuestionsDeferred = false;

namespace {

// Generated names count up to this and start again at 0.
constexpr int32_t GENERATED_NAME_LIMIT = 1000000000;

MathObj UnwrapParens(MathObj obj) {
    while (obj != nullptr && ObjType(obj) == OBJ_PAREN && SubObjCount(obj) > 0) {
        obj = GetSubObj(obj, 0);
    }
    return obj;
}

void WriteNameText(MathObj obj, const std::string& text) {
    SetObjTypeAndSize(OBJ_NAME, obj);
    char* payload = ObjPayload<char>(obj);
    const size_t n = std::min(text.size(), MAX_NUM_TEXT_LENGTH);
    std::memcpy(payload, text.data(), n);
    payload[n] = '\0';
    NoteNameWritten(obj);
}

// Kind guessed for a new name from where it stands.
int32_t GuessKind(MathObj name) {
    MathObj parent = ParentOf(name);
    if (parent == nullptr) {
        return CLASS_VARIABLE;
    }
    // The base of a subscript stands where the subscript stands: log_b (x) is a function
    // applied, as log (x) is.
    MathObj factor = name;
    if (ObjType(parent) == OBJ_SUBSCRIPT && IndexInParent(name) == FirstSubObjIndex(parent) &&
        ParentOf(parent) != nullptr) {
        factor = parent;
        parent = ParentOf(parent);
    }
    const int32_t i = IndexInParent(factor);
    if (ObjType(parent) == OBJ_PRODUCT && i + 1 < SubObjCount(parent)) {
        MathObj next = GetSubObj(parent, i + 1);
        if (next != nullptr && ObjType(next) == OBJ_PAREN) {
            return CLASS_FUNCTION;
        }
    }
    if (ObjType(parent) == OBJ_EQUAL && i == 0 && SubObjCount(parent) > 1) {
        MathObj right = UnwrapParens(GetSubObj(parent, 1));
        if (right != nullptr && ObjType(right) == OBJ_MATRIX) {
            return CLASS_MATRIX;
        }
    }
    return CLASS_VARIABLE;
}

int32_t RunDeclareDialog(DeclareDialogRecord& record) {
    NoteDeclarationQuestion();
    const auto candidates = std::count_if(record.codes.begin(), record.codes.end(),
                                          [](int32_t code) { return code > 0; });
    switch (candidates) {
    case 0:
        return seam<Questions>().declareName(record);
    case 1:
        return seam<Questions>().declareSpecialName(record);
    case 2:
        return seam<Questions>().declareSpecialName2(record);
    default:
        return seam<Questions>().declareSpecialName3(record);
    }
}

// The independence row listing var, or null when there is none or no knowledge yet.
MathObj IndependenceRowOf(MathObj var) {
    try {
        ErrorFrame frame;
        return KnIndependenceRow(var);
    } catch (const QvError&) {
        return nullptr;
    }
}

bool ListsAllVariables(MathObj row) {
    return row != nullptr && IndependenceLabel(row).item == IndependenceAllVariables;
}

MathObj FindVarIn(MathObj expr, MathObj not1, MathObj not2, int32_t cls, bool allowSymbols) {
    if (expr == nullptr) {
        return nullptr;
    }
    if (IsVarObj(expr)) {
        const bool excluded = (not1 != nullptr && EquivObj(expr, not1)) ||
                              (not2 != nullptr && EquivObj(expr, not2)) ||
                              (!allowSymbols && SymbolCodeOfBase(expr) != 0);
        const int32_t c = GetClass(expr);
        const bool classFits = cls == 0 ? c == CLASS_VARIABLE : (c == cls || c == CLASS_VARIABLE);
        if (!excluded && classFits) {
            return expr;
        }
    }
    for (int32_t i = FirstSubObjIndex(expr); i < SubObjCount(expr); ++i) {
        MathObj found = FindVarIn(GetSubObj(expr, i), not1, not2, cls, allowSymbols);
        if (found != nullptr) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

MathObj DeclaredNameOf(MathObj decl) {
    return SubObjCount(decl) > 0 ? UnwrapParens(GetSubObj(decl, 0)) : nullptr;
}

// --- Nodes -------------------------------------------------------------------------------

MathObj NewVarObj(MathObj decl) {
    MathObj v = NewObj(OBJ_VAR, sizeof(MathObj));
    Blk(v).count = 0;
    *ObjPayload<MathObj>(v) = decl;
    return v;
}

void SetVarDecl(MathObj obj, MathObj decl) {
    ResizeObjHandle(obj, ObjBlockSize(0, sizeof(MathObj)), 0);
    Blk(obj).type = OBJ_VAR;
    Blk(obj).count = 0;
    *ObjPayload<MathObj>(obj) = decl;
}

MathObj getvardef(MathObj v) {
    if (v == nullptr || ObjType(v) != OBJ_VAR) {
        QV_CHECK(false, "getvardef");
        return nullptr;
    }
    MathObj decl = *ObjPayload<MathObj>(v);
    if (decl == nullptr) {
        QV_CHECK(false, "getvardef_notprop");
    }
    return decl;
}

void VarToName(MathObj v) {
    MathObj decl = getvardef(v);
    MathObj name = decl != nullptr ? DeclaredNameOf(decl) : nullptr;
    if (name != nullptr && ObjType(name) == OBJ_NAME) {
        WriteNameText(v, ObjText(name));
    } else {
        Blk(v).type = OBJ_PLACEHOLDER;
        Blk(v).count = 0;
    }
    InvalObj(v);
}

bool DeclHasName(MathObj decl) {
    MathObj name = decl != nullptr ? DeclaredNameOf(decl) : nullptr;
    return name != nullptr && ObjType(name) == OBJ_NAME;
}

void VarsToNames(MathObj obj) {
    WalkObjTree(
        obj,
        [](MathObj o) {
            if (ObjType(o) == OBJ_VAR) {
                VarToName(o);
            }
        },
        nullptr);
}

// --- Declaration fields ------------------------------------------------------------------

DeclPayload& DeclFields(MathObj decl) {
    return *ObjPayload<DeclPayload>(decl);
}

int32_t DeclKind(MathObj decl) {
    return DeclFields(decl).kindField.value;
}

void SetDeclKind(MathObj decl, int32_t kind) {
    // The field keeps the menu entry of the value, which is what it shows.
    DeclFields(decl).kindField =
        RowPopupField{ClassMenu, seam<MenuItems>().popupItemForValue(ClassMenu, kind), kind};
}

int32_t DeclSymbolCode(MathObj decl) {
    return DeclFields(decl).symbolField.value;
}

void SetDeclSymbolCode(MathObj decl, int32_t code) {
    if (code < 0) {
        return;
    }
    const int32_t entry = seam<MenuItems>().popupItemForValue(BehaviorMenu, code);
    DeclFields(decl).symbolField =
        RowPopupField{BehaviorMenu, code == 0 || entry == 0 ? BehaviorNormal : entry, code};
    SyncDeclSymbolKind(decl);
}

void SyncDeclSymbolKind(MathObj decl) {
    const int32_t code = DeclSymbolCode(decl);
    const int32_t index = code > 0 ? SpecialSymbolIndex(code) : -1;
    if (index >= 0) {
        SetDeclKind(decl, SpecialSymbols()[static_cast<size_t>(index)].kind);
    }
}

std::string DeclName(MathObj decl) {
    MathObj name = DeclaredNameOf(decl);
    return name != nullptr && ObjType(name) == OBJ_NAME ? ObjText(name) : std::string();
}

RowPopupField& IndependenceLabel(MathObj row) {
    return ObjPayload<IndependencePayload>(row)->labelField;
}

// --- Lookup and binding ------------------------------------------------------------------

namespace {

// The declaration rows read in row order, theory after enclosing theory: what the index
// must answer.
[[maybe_unused]] MathObj ScanFindDecl(MathObj theory, std::string_view text) {
    for (MathObj t = theory; t != nullptr; t = ParentTheory(t)) {
        for (int32_t i = FirstProp(t); i < SubObjCount(t); ++i) {
            MathObj row = GetSubObj(t, i);
            if (row == nullptr || ObjType(row) != OBJ_DECLARATION) {
                continue;
            }
            MathObj name = DeclaredNameOf(row);
            if (name != nullptr && ObjType(name) == OBJ_NAME && ObjText(name) == text) {
                return row;
            }
        }
    }
    return nullptr;
}

#ifdef QV_CHECK_DECL_INDEX
// The test build compares every answer with the scan while the theories are small, and
// one in CHECK_PERIOD answers beyond, so a large notebook's lookups stay cheap.
constexpr int32_t CHECK_ALWAYS_ROWS = 4096;
constexpr int32_t CHECK_PERIOD = 97;

bool CheckThisLookup(MathObj theory) {
    static int32_t lookups = 0;
    int32_t rows = 0;
    for (MathObj t = theory; t != nullptr; t = ParentTheory(t)) {
        rows += SubObjCount(t);
    }
    return rows <= CHECK_ALWAYS_ROWS || ++lookups % CHECK_PERIOD == 0;
}
#endif

} // namespace

MathObj FindDecl(MathObj theory, std::string_view text) {
    QV_CHECK(text.find(' ') == std::string_view::npos, "lookup of name with space");
    MathObj found = nullptr;
    for (MathObj t = theory; t != nullptr && found == nullptr; t = ParentTheory(t)) {
        found = IndexedDeclIn(t, text);
    }
#ifdef QV_CHECK_DECL_INDEX
    if (CheckThisLookup(theory)) {
        QV_CHECK(found == ScanFindDecl(theory, text), "FindDecl index differs from the scan");
    }
#endif
    return found;
}

MathObj VarLookup(MathObj theory, MathObj name) {
    if (name == nullptr || ObjType(name) != OBJ_NAME) {
        QV_CHECK(false, "VarLookup_badname");
        return nullptr;
    }
    return FindDecl(theory, ObjText(name));
}

MathObj DeclToBindName(MathObj name) {
    if (name == nullptr || ObjType(name) != OBJ_NAME) {
        return nullptr;
    }
    // A declaration's own name stays a name, also in a second declaration of the name: bound
    // to the first, the row would declare a variable instead of a name, and every later
    // rebuild of the knowledge would refuse it.
    MathObj row = RowOf(name);
    if (row != nullptr && ObjType(row) == OBJ_DECLARATION && Child(row, 0) == name) {
        return nullptr;
    }
    MathObj decl = FindDecl(TheoryOf(name), ObjText(name));
    return decl == row ? nullptr : decl;
}

char BindName(MathObj name) {
    if (ObjType(name) != OBJ_NAME) {
        return ObjType(name);
    }
    return BindNameTo(name, DeclToBindName(name));
}

char BindNameTo(MathObj name, MathObj decl) {
    if (ObjType(name) != OBJ_NAME) {
        return ObjType(name);
    }
    if (decl == nullptr) {
        return OBJ_NAME;
    }
    const bool laidOut = (Blk(name).flags & OBJ_LAID_OUT) != 0;
    SetVarDecl(name, decl);
    // A name bound to its declaration lays out as a variable (a function's name upright, say):
    // the layout kept for the name and its rows no longer fits. A name never laid out (one
    // inside a graph's picture, say) has no layout to lose, and its row's picture stays.
    if (laidOut) {
        ClearLaidOutUp(name);
    }
    return OBJ_VAR;
}

void BindNumberOrName(MathObj obj) {
    if (obj == nullptr) {
        return;
    }
    if (ObjType(obj) == OBJ_NAME) {
        (void)BindName(obj);
    } else if (ObjType(obj) == OBJ_NUM_TEXT) {
        (void)ConvertNumText(obj);
    }
}

bool IsVarObj(MathObj obj) {
    if (obj == nullptr) {
        return false;
    }
    BindNumberOrName(obj);
    if (ObjType(obj) == OBJ_VAR) {
        return true;
    }
    if (ObjType(obj) != OBJ_SUBSCRIPT || SubObjCount(obj) < 2) {
        return false;
    }
    MathObj base = GetSubObj(obj, 0);
    MathObj subscript = GetSubObj(obj, 1);
    return base != nullptr && subscript != nullptr && IsVarObj(base) &&
           IsUsableSubscriptKey(SubscriptKey(subscript));
}

MathObj FindVarOfClass(MathObj expr, MathObj not1, MathObj not2, int32_t cls, bool allowSymbols) {
    MathObj found = FindVarIn(expr, not1, not2, cls, allowSymbols);
    return found != nullptr ? DupObj(found) : nullptr;
}

MathObj VarOfClassIn(MathObj expr, MathObj not1, MathObj not2, int32_t cls, bool allowSymbols) {
    return FindVarIn(expr, not1, not2, cls, allowSymbols);
}

bool IndependentVars(MathObj a, MathObj b) {
    if (EquivObj(a, b)) {
        return false;
    }
    const int32_t codeA = SymbolCodeOfBase(a);
    if (codeA > 0) {
        return codeA != DIFFERENTIAL_CODE;
    }
    const int32_t codeB = SymbolCodeOfBase(b);
    if (codeB > 0) {
        return codeB != DIFFERENTIAL_CODE;
    }
    MathObj rowA = IndependenceRowOf(a);
    MathObj rowB = IndependenceRowOf(b);
    if (rowA != nullptr && rowA == rowB) {
        return true;
    }
    return ListsAllVariables(rowA) || ListsAllVariables(rowB);
}

// --- Declaring -----------------------------------------------------------------------------

MathObj NewDeclObj(MathObj name, int32_t kind) {
    MathObj decl = NewObj(OBJ_DECLARATION, sizeof(MathObj) + sizeof(DeclPayload));
    Blk(decl).count = 1;
    SubObjSlots(decl)[0] = nullptr;
    (void)MakeObjPayload<DeclPayload>(decl);
    SetDeclKind(decl, kind);
    SetDeclSymbolCode(decl, 0);
    SetSubObj(decl, 0, name);
    if (name != nullptr && !IsPlaceholderObj(name)) {
        seam<ViewServices>().measureDeclName(decl);
    }
    return decl;
}

MathObj DeclareVar(std::string_view text, int32_t kind, MathObj theory) {
    QV_CHECK(text.find(' ') == std::string_view::npos, "var name has space char");
    MathObj decl = NewDeclObj(NewNameObj(text), kind);
    (void)InsertDecl(decl, theory);
    return decl;
}

MathObj DeclareSpecialVar(std::string_view text, int32_t code, MathObj theory) {
    MathObj decl = DeclareVar(text, CLASS_VARIABLE, theory);
    SetDeclSymbolCode(decl, code);
    return decl;
}

namespace {

// The dialog record for an undeclared name: its built-in candidates and a guessed kind.
DeclareDialogRecord DeclareRecordFor(MathObj name) {
    DeclareDialogRecord record;
    const std::array<int32_t, 3> codes = FindCodesByDefaultName(ObjText(name));
    std::transform(codes.begin(), codes.end(), record.codes.begin(),
                   [](int32_t code) { return code > 0 ? code : 0; });
    record.kind = GuessKind(name);
    record.name = name;
    return record;
}

// The kind a dialog answer declares; any answer without a kind of its own keeps the record's.
int32_t KindOfAnswer(int32_t answer, int32_t recordKind) {
    switch (answer) {
    case DECLARE_KIND_1:
        return CLASS_CONSTANT;
    case DECLARE_KIND_2:
        return CLASS_VARIABLE;
    case DECLARE_KIND_5:
        return CLASS_FUNCTION;
    default:
        return recordKind;
    }
}

// The built-in symbol a dialog answer picks among the candidates, if it picks one.
std::optional<int32_t> SymbolOfAnswer(int32_t answer, const std::array<int32_t, 3>& codes) {
    switch (answer) {
    case DECLARE_FIRST_SYMBOL:
        return codes[0];
    case DECLARE_SECOND_SYMBOL:
        return codes[1];
    case DECLARE_THIRD_SYMBOL:
        return codes[2];
    default:
        return std::nullopt;
    }
}

// The notebook root at the top of the name's tree, else the current notebook's root.
MathObj DeclarationRootFor(MathObj name) {
    MathObj top = name;
    while (ParentOf(top) != nullptr) {
        top = ParentOf(top);
    }
    return ObjType(top) == OBJ_NOTEBOOK_ROOT ? top : CurrentTheoryRoot();
}

// Inserts the new declaration of name, records it for undo and binds the name to it. Without
// a notebook to hold it the declaration is dropped and the name stays unbound.
char InsertNewDecl(MathObj name, MathObj decl, bool reveal) {
    MathObj root = DeclarationRootFor(name);
    if (root == nullptr) {
        DisposeObj(decl);
        return OBJ_NAME;
    }
    const bool visible = InsertDecl(decl, root);
    if (visible && reveal) {
        RelayoutViews(decl, SEL_WHOLE, nullptr);
    }
    UndoSavePropIns(decl);
    _knPending = true;
    _knNeedsRebuild = true;
    const bool laidOut = (Blk(name).flags & OBJ_LAID_OUT) != 0;
    const char bound = BindName(name);
    if (bound == OBJ_VAR && laidOut) {
        // The row shows the declared name from now on, drawn anew where it stands.
        InvalObj(name);
    }
    return bound;
}

// Asks the user to declare a name that `bound` (what binding it answered) left free, the dialog
// proposing `kind` when one is given and otherwise the kind guessed from where the name stands.
char QueryDeclAfterBinding(MathObj name, char bound, bool interactive, bool reveal,
                           std::optional<int32_t> kind) {
    if (bound == OBJ_VAR || !_queryDecls) {
        return bound;
    }
    if (!interactive || _deferDeclQuestions) {
        _declQuestionsDeferred = _declQuestionsDeferred || interactive;
        _knPending = true;
        _knNeedsRebuild = true;
        return OBJ_NAME;
    }
    if (ObjType(name) != OBJ_NAME) {
        QV_CHECK(false, "QueryDecl");
        return ObjType(name);
    }
    DeclareDialogRecord record = DeclareRecordFor(name);
    if (kind.has_value()) {
        record.kind = *kind;
    }
    const int32_t answer = RunDeclareDialog(record);
    if (answer == DECLARE_STOP) {
        // Stop asking until knowledge is next rebuilt.
        _queryDecls = false;
        return OBJ_NAME;
    }
    MathObj decl = NewDeclObj(DupObj(name), KindOfAnswer(answer, record.kind));
    if (const std::optional<int32_t> code = SymbolOfAnswer(answer, record.codes)) {
        SetDeclSymbolCode(decl, *code);
    }
    return InsertNewDecl(name, decl, reveal);
}

// Binds the name or asks the user to declare it.
char QueryDeclProposing(MathObj name, bool interactive, bool reveal, std::optional<int32_t> kind) {
    return QueryDeclAfterBinding(name, BindName(name), interactive, reveal, kind);
}

} // namespace

char QueryDecl(MathObj name, bool interactive, bool reveal) {
    return QueryDeclProposing(name, interactive, reveal, std::nullopt);
}

char QueryDeclFound(MathObj name, MathObj decl, bool interactive, bool reveal) {
    return QueryDeclAfterBinding(name, BindNameTo(name, decl), interactive, reveal, std::nullopt);
}

MathObj NewDeclWithName(char stemKind) {
    EngineSettings& settings = seam<EngineSettings>();
    const char* stem = settings.generatedNameStem(stemKind);
    if (stem == nullptr) {
        stem = stemKind == OBJ_REAL ? "c" : stemKind == OBJ_INT ? "n" : "k";
    }
    MathObj name = NewNameObj(stem);
    // A generated name stands for an arbitrary constant (of integration, or the integer of a
    // period), so its stem is proposed as a constant: declared as a variable, the name would
    // depend on every variable, and a constant of integration integrated again would stay
    // unsolved.
    (void)QueryDeclProposing(name, /*interactive=*/true, /*reveal=*/false, CLASS_CONSTANT);
    int32_t subscript = DEFAULT_SUBSCRIPT_COUNTER;
    if (const std::optional<int32_t> counter = settings.subscriptCounter()) {
        subscript = *counter;
        settings.setSubscriptCounter((subscript + 1) % GENERATED_NAME_LIMIT);
    }
    return NewSubscriptObj(name, NewIntObj(subscript));
}

MathObj NewIndependenceRow(MathObj child, int32_t label) {
    MathObj row = NewObj(OBJ_INDEPENDENCE, sizeof(MathObj) + sizeof(IndependencePayload));
    Blk(row).count = 1;
    SubObjSlots(row)[0] = nullptr;
    const int32_t item = label == 1 ? IndependenceEachOther : IndependenceAllVariables;
    (void)MakeObjPayload<IndependencePayload>(row, RowPopupField{IndependenceMenu, item, item});
    SetSubObj(row, 0, child);
    return row;
}

namespace {

constexpr std::array<std::string_view, NAME_MARK_COUNT> MARK_SUFFIXES = {
    "DOT", "DDT", "TIL", "VEC", "DVE", "BAR", "HAT", "ARC", "DDD", "BVE", "DBA"};
// Only this much of a name is looked at for its mark.
constexpr size_t MARK_SCAN_LENGTH = 63;

// Inserts a new row holding a placeholder after `reference`, records it for undo and
// selects the placeholder.
MathObj InsertRowWithPlaceholder(MathObj row, MathObj reference) {
    InsertRowAfter(row, reference);
    InvalObj(row);
    UndoReset();
    UndoSavePropIns(row);
    ShowSelection(false);
    UnselectAll();
    SelectObj(GetSubObj(row, 0), SEL_WHOLE);
    return row;
}

} // namespace

std::string NameWithoutMark(std::string_view name) {
    const std::string_view scanned = name.substr(0, std::min(name.size(), MARK_SCAN_LENGTH));
    for (std::string_view suffix : MARK_SUFFIXES) {
        if (scanned.size() > suffix.size() &&
            scanned.substr(scanned.size() - suffix.size()) == suffix) {
            return std::string(name.substr(0, scanned.size() - suffix.size()));
        }
    }
    return std::string(name);
}

void RenameVarWithSuffix(int32_t mark) {
    if (CurrentSelList() == nullptr || CurrentSelList()[0].obj == nullptr ||
        ObjType(CurrentSelList()[0].obj) != OBJ_VAR || mark < 0 || mark > NAME_MARK_COUNT) {
        return;
    }
    MathObj decl = getvardef(CurrentSelList()[0].obj);
    MathObj name = decl != nullptr ? DeclaredNameOf(decl) : nullptr;
    if (name == nullptr || ObjType(name) != OBJ_NAME) {
        return;
    }
    std::string renamed = NameWithoutMark(ObjText(name));
    if (mark > 0) {
        renamed += MARK_SUFFIXES[static_cast<size_t>(mark - 1)];
    }
    if (renamed.size() > MAX_NUM_TEXT_LENGTH) {
        xThrowError(NameTooLongError);
    }
    WriteNameText(name, renamed);
    SetNotebookChanged();
    RefreshNotebook();
}

void NewDeclCommand() {
    if (CurrentNotebook() == nullptr) {
        return;
    }
    MathObj decl =
        InsertRowWithPlaceholder(NewDeclObj(NewPlaceholderObj(), CLASS_VARIABLE), nullptr);
    (void)ExposeRow(decl);
    ShowSelection(true);
}

void NewRowCommand() {
    MathObj reference = CurrentSelList() != nullptr ? CurrentSelList()[0].obj : nullptr;
    (void)InsertRowWithPlaceholder(NewIndependenceRow(NewPlaceholderObj(), 1), reference);
    RevealSelection();
    ShowSelection(true);
}

namespace {
// Declaration and naming questions put to the user.
int32_t declarationQuestions = 0;
} // namespace

void NoteDeclarationQuestion() {
    ++declarationQuestions;
}

int32_t DeclarationQuestionsAsked() {
    return declarationQuestions;
}

} // namespace qv
