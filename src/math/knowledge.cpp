#include "math/knowledge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/alert.h"
#include "base/assert_log.h"
#include "base/error_stack.h"
#include "framework/at_scope_end.h"
#include "framework/undo_on_throw.h"
#include "math/conclusions.h"
#include "math/current_notebook.h"
#include "math/declarations.h"
#include "math/document_selection.h"
#include "math/document_state.h"
#include "math/document_undo.h"
#include "math/engine_settings.h"
#include "math/equiv.h"
#include "math/error_obj.h"
#include "math/numbers.h"
#include "math/numeric_values.h"
#include "math/selection_record.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/symbol_naming.h"
#include "math/symbols.h"
#include "math/theory.h"
#include "math/types.h"
#include "math/value_class.h"
#include "math/view_services.h"

namespace qv {

bool _knPending = true;
bool _knNeedsRebuild = true;
bool _knCheckDecls = true;
bool _knInteractive = false;
bool _knFullRebuild = false;

namespace {

// Element records of a variable start with this many and double when full.
constexpr int32_t FIRST_ELEMENT_CAPACITY = 2;
// Orders at which powers may vanish.
constexpr int32_t MIN_ORDER = 2;
constexpr int32_t MAX_ORDER = 250;
constexpr uint64_t SUBSCRIPT_VALUE_MASK = 0xFFFFFFFFu;

// Slot letters in the order they are tried, each list a string so that it reads as one.
template <char... Letters>
struct LetterList {
    static constexpr char TEXT[] = {Letters..., '\0'};
    static constexpr std::string_view VIEW{TEXT, sizeof...(Letters)};
};
constexpr std::string_view DEFINITION_LETTERS =
    LetterList<OBJ_EQUAL, KN_LETTER_FUNCTION, KN_LETTER_TABLE>::VIEW;
constexpr std::string_view RECORD_LETTERS =
    LetterList<OBJ_EQUAL, OBJ_LESS, OBJ_GREATER, OBJ_LESS_EQUAL, OBJ_GREATER_EQUAL,
               KN_LETTER_DIFFERENTIAL, KN_LETTER_FUNCTION, KN_LETTER_ORDER>::VIEW;
constexpr std::string_view WORKING_LETTERS =
    LetterList<KN_LETTER_FUNCTION, OBJ_LESS, OBJ_GREATER, OBJ_LESS_EQUAL, OBJ_GREATER_EQUAL,
               KN_LETTER_DIFFERENTIAL, KN_LETTER_ORDER, OBJ_EQUAL>::VIEW;
constexpr std::string_view LOWER_BOUND_LETTERS = LetterList<OBJ_GREATER_EQUAL, OBJ_GREATER>::VIEW;
constexpr std::string_view UPPER_BOUND_LETTERS = LetterList<OBJ_LESS_EQUAL, OBJ_LESS>::VIEW;
constexpr std::string_view ORDER_LETTERS = LetterList<KN_LETTER_ORDER>::VIEW;
constexpr std::string_view DIFFERENTIAL_LETTERS = LetterList<KN_LETTER_DIFFERENTIAL>::VIEW;

// A block: this header, count + 1 theory records, then the element area.
struct KnowledgeHeader {
    int32_t count = 0;
    int32_t elementsUsed = 0;
    int32_t elementsCapacity = 0;
    int32_t reserved = 0;
};

KnowledgeHeader& Header(ObjHandle* block) {
    return *reinterpret_cast<KnowledgeHeader*>(*block);
}

KnowledgeRecord* Records(ObjHandle* block) {
    return reinterpret_cast<KnowledgeRecord*>(&Header(block) + 1);
}

int32_t ElementBase(ObjHandle* block) {
    return Header(block).count + 1;
}

size_t BlockBytes(int32_t count, int32_t elementCapacity) {
    return sizeof(KnowledgeHeader) +
           static_cast<size_t>(count + 1 + elementCapacity) * sizeof(KnowledgeRecord);
}

ObjHandle*& TheoryBlockSlot(MathObj theory) {
    return SubObjSlots(theory)[0];
}

void ResetRecord(KnowledgeRecord& r) {
    r.elements = 0;
    r.elementCapacity = 0;
    r.definition = KnNotLookedUp();
    r.lowerBound = KnNotLookedUp();
    r.upperBound = KnNotLookedUp();
    r.differential = KnNotLookedUp();
    r.order = KnNotLookedUp();
    r.independence = nullptr;
    r.flags &= static_cast<uint8_t>(~KN_VALUE_BOUND);
}

void ResetKnowledgeBlock(ObjHandle* block) {
    KnowledgeHeader& header = Header(block);
    KnowledgeRecord* records = Records(block);
    for (int32_t i = 0; i <= header.count; ++i) {
        ResetRecord(records[i]);
    }
    header.elementsUsed = 0;
}

// Takes `n` fresh element records from the block's element area (growing the block);
// answers their offset in the area.
int32_t NewElementChunk(ObjHandle* block, int32_t n) {
    KnowledgeHeader& header = Header(block);
    if (header.elementsUsed + n > header.elementsCapacity) {
        const int32_t capacity = 2 * (header.elementsUsed + n);
        ResizeObjHandle(block, BlockBytes(Header(block).count, capacity), 0);
        Header(block).elementsCapacity = capacity;
    }
    const int32_t offset = Header(block).elementsUsed;
    Header(block).elementsUsed += n;
    KnowledgeRecord* first = Records(block) + ElementBase(block) + offset;
    for (int32_t i = 0; i < n; ++i) {
        first[i] = KnowledgeRecord{};
        ResetRecord(first[i]);
    }
    return offset;
}

// The element record of `key` under the record at `owner`, made when missing.
int32_t FindSubscriptRecord(ObjHandle* block, int32_t owner, KnowledgeKey key) {
    if (Records(block)[owner].elements == 0) {
        const int32_t chunk = NewElementChunk(block, FIRST_ELEMENT_CAPACITY);
        Records(block)[owner].elements = chunk + 1;
        Records(block)[owner].elementCapacity = FIRST_ELEMENT_CAPACITY;
    }
    const int32_t capacity = Records(block)[owner].elementCapacity;
    const int32_t first = ElementBase(block) + Records(block)[owner].elements - 1;
    for (int32_t j = 0; j < capacity; ++j) {
        if (Records(block)[first + j].key == key) {
            return first + j;
        }
    }
    for (int32_t j = 0; j < capacity; ++j) {
        if (Records(block)[first + j].key == 0) {
            Records(block)[first + j].key = key;
            return first + j;
        }
    }
    const int32_t chunk = NewElementChunk(block, 2 * capacity);
    const int32_t moved = ElementBase(block) + chunk;
    const int32_t old = ElementBase(block) + Records(block)[owner].elements - 1;
    std::memmove(static_cast<void*>(Records(block) + moved), Records(block) + old,
                 static_cast<size_t>(capacity) * sizeof(KnowledgeRecord));
    Records(block)[owner].elements = chunk + 1;
    Records(block)[owner].elementCapacity = 2 * capacity;
    Records(block)[moved + capacity].key = key;
    return moved + capacity;
}

MathObj TopOf(MathObj obj) {
    while (ParentOf(obj) != nullptr) {
        obj = ParentOf(obj);
    }
    return obj;
}

bool IsRowHandle(MathObj slot) {
    return slot != nullptr && slot != KnNotLookedUp();
}

// --- The target of a definition, by slot letter -------------------------------------------

struct Target {
    MathObj var = nullptr;
    int32_t code = 0;
};

Target DifferentialTarget(MathObj left) {
    if (left != nullptr && ObjType(left) == OBJ_PRODUCT && SubObjCount(left) == 2 &&
        IsDifferentialD(GetSubObj(left, 0)) && IsVarObj(GetSubObj(left, 1)) &&
        GetClass(GetSubObj(left, 1)) < CLASS_FUNCTION) {
        return Target{GetSubObj(left, 1), 0};
    }
    const bool startsWithD = left != nullptr && ObjType(left) == OBJ_PRODUCT &&
                             SubObjCount(left) > 0 && IsDifferentialD(GetSubObj(left, 0));
    return Target{nullptr, startsWithD ? BadDefDifferentialError : BadDefTypeError};
}

int32_t CheckFunctionArguments(MathObj argument) {
    if (argument != nullptr && ObjType(argument) == OBJ_PATTERN) {
        return 0;
    }
    if (argument == nullptr || ObjType(argument) != OBJ_MATRIX ||
        GetMatrixDims(argument).rows != 1) {
        return BadDefFunctionArgumentError;
    }
    const int32_t n = SubObjCount(argument);
    for (int32_t i = 0; i < n; ++i) {
        MathObj letter = GetSubObj(argument, i);
        if (letter == nullptr || ObjType(letter) != OBJ_PATTERN) {
            return BadDefFunctionArgumentError;
        }
        for (int32_t j = 0; j < i; ++j) {
            if (EquivObj(letter, GetSubObj(argument, j))) {
                return BadDefFunctionDupArgError;
            }
        }
    }
    return 0;
}

Target FunctionTarget(MathObj left) {
    if (left == nullptr || ObjType(left) != OBJ_APPLY || SubObjCount(left) != 2) {
        return Target{nullptr, BadDefTypeError};
    }
    const int32_t argumentError = CheckFunctionArguments(Unparen(GetSubObj(left, 1)));
    if (argumentError != 0) {
        return Target{nullptr, argumentError};
    }
    MathObj function = GetSubObj(left, 0);
    if (function == nullptr || !IsVarObj(function) || GetClass(function) != CLASS_FUNCTION) {
        return Target{nullptr, BadDefFunctionNameError};
    }
    return Target{function, 0};
}

Target OrderTarget(MathObj left, MathObj right) {
    if (left == nullptr || ObjType(left) != OBJ_POWER || SubObjCount(left) != 2) {
        return Target{nullptr, BadDefTypeError};
    }
    MathObj base = GetSubObj(left, 0);
    MathObj exponent = GetSubObj(left, 1);
    if (exponent == nullptr || !IsIntegerConst(exponent) || base == nullptr || !IsVarObj(base)) {
        return Target{nullptr, BadDefOrderLHSError};
    }
    if (right == nullptr || !IsZeroObj(right)) {
        return Target{nullptr, BadDefOrderRHSError};
    }
    return Target{base, 0};
}

Target ValueTarget(MathObj left, MathObj right) {
    if (left == nullptr || !IsVarObj(left)) {
        const bool unbound = left != nullptr && ObjType(left) == OBJ_NAME;
        return Target{nullptr, unbound ? NoNameDeclError : BadDefKnowableError};
    }
    if (GetClass(left) > CLASS_OPERATOR) {
        return Target{nullptr, BadDefFuncNameError};
    }
    if (right != nullptr && SameObj(left, right)) {
        return Target{nullptr, BadDefSymmetricError};
    }
    return Target{left, 0};
}

Target DefinitionTarget(MathObj relation, char letter) {
    const bool needsEquation = letter == KN_LETTER_DIFFERENTIAL || letter == KN_LETTER_FUNCTION ||
                               letter == KN_LETTER_ORDER;
    if (relation == nullptr || ObjType(relation) != (needsEquation ? OBJ_EQUAL : letter) ||
        SubObjCount(relation) != 2) {
        return Target{nullptr, BadDefTypeError};
    }
    MathObj left = GetSubObj(relation, 0);
    MathObj right = GetSubObj(relation, 1);
    switch (letter) {
    case KN_LETTER_DIFFERENTIAL:
        return DifferentialTarget(left);
    case KN_LETTER_FUNCTION:
        return FunctionTarget(left);
    case KN_LETTER_ORDER:
        return OrderTarget(left, right);
    default:
        return ValueTarget(left, right);
    }
}

MathObj KnowledgeRecord::*SlotOf(char letter) {
    switch (letter) {
    case OBJ_LESS:
    case OBJ_LESS_EQUAL:
        return &KnowledgeRecord::upperBound;
    case OBJ_GREATER:
    case OBJ_GREATER_EQUAL:
        return &KnowledgeRecord::lowerBound;
    case KN_LETTER_DIFFERENTIAL:
        return &KnowledgeRecord::differential;
    case KN_LETTER_ORDER:
        return &KnowledgeRecord::order;
    default:
        return &KnowledgeRecord::definition;
    }
}

void SetStrictness(KnowledgeRecord& r, char letter) {
    switch (letter) {
    case OBJ_LESS:
        r.flags &= static_cast<uint8_t>(~KN_UPPER_NON_STRICT);
        break;
    case OBJ_LESS_EQUAL:
        r.flags |= KN_UPPER_NON_STRICT;
        break;
    case OBJ_GREATER:
        r.flags &= static_cast<uint8_t>(~KN_LOWER_NON_STRICT);
        break;
    case OBJ_GREATER_EQUAL:
        r.flags |= KN_LOWER_NON_STRICT;
        break;
    default:
        break;
    }
}

// A row that no longer defines anything leaves force with the command whose rebuild found it
// so: Undo puts it back in force with the rest of the command. After an Undo it stays as the
// record left it, in force and recording nothing.
void TakeOutOfForce(MathObj row) {
    if (UndoHoldsReplayedState()) {
        return;
    }
    const int32_t at = UndoLength();
    UndoSaveInForce(row, SetInForce(row, false), at);
}

// A row whose definition a newer one takes over leaves force as a step of the command that
// brought the newer one in: Undo puts it back in force with the rest of the command. After an
// Undo the flags stay as the record left them.
void TakeOverFrom(MathObj old) {
    if (UndoHoldsReplayedState()) {
        return;
    }
    (void)SetStatementWorkingForUndo(old, false, false);
}

KnRef KnowledgeOfTarget(MathObj row, MathObj target) {
    try {
        return GetVarKnowledge(target);
    } catch (const QvError& e) {
        if (e.code != IntermedVarError) {
            TakeOutOfForce(row);
        }
        throw;
    }
}

// Reads a row slot of var's record, looking it up lazily when allowed.
MathObj ReadSlot(MathObj var, MathObj KnowledgeRecord::*slot, std::string_view letters,
                 bool mayLookUp) {
    KnRef ref = GetVarKnowledge(var);
    MathObj value = ref.get().*slot;
    if (value != KnNotLookedUp()) {
        return value;
    }
    if (!mayLookUp || (ref.get().flags & KN_VALUE_BOUND) != 0) {
        return nullptr;
    }
    (void)LookupKnowledge(_curTheory, var, letters);
    ref = GetVarKnowledge(var);
    if (ref.get().*slot == KnNotLookedUp()) {
        ref.get().*slot = nullptr;
    }
    return ref.get().*slot;
}

MathObj RightSide(MathObj row) {
    return Child(StatementExpr(row), 1);
}

// Numbers the declarations of the theory's ancestors, then its own, from `next`.
int32_t AssignKnowledgeIndexes(MathObj theory, ObjHandle* block, int32_t next) {
    MathObj parent = ParentTheory(theory);
    if (parent != nullptr) {
        next = AssignKnowledgeIndexes(parent, block, next);
    }
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        MathObj row = GetSubObj(theory, i);
        if (row == nullptr || ObjType(row) != OBJ_DECLARATION) {
            continue;
        }
        if (DeclSymbolCode(row) != 0) {
            DeclFields(row).knowledgeIndex = KN_INDEX_NONE;
            continue;
        }
        DeclFields(row).knowledgeIndex = next;
        if (next <= Header(block).count) {
            Records(block)[next].key = reinterpret_cast<uintptr_t>(row);
        }
        ++next;
    }
    return next;
}

int32_t CountOwnDeclarations(MathObj theory) {
    int32_t n = 0;
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        MathObj row = GetSubObj(theory, i);
        if (row != nullptr && ObjType(row) == OBJ_DECLARATION && DeclSymbolCode(row) == 0) {
            if (DeclFields(row).sizesValid == 0) {
                seam<ViewServices>().measureDeclName(row);
            }
            ++n;
        }
    }
    return n;
}

void FreeTheoryBlock(MathObj theory) {
    if (theory == _curTheory) {
        ClearCurrentTheory();
    }
    ObjHandle* block = TheoryBlockSlot(theory);
    TheoryBlockSlot(theory) = nullptr;
    if (block != nullptr) {
        FreeObjHandle(block);
    }
}

void RecordStatement(MathObj row) {
    MathObj expr = StatementExpr(row);
    if (expr == nullptr || !IsRelationType(expr)) {
        TakeOutOfForce(row);
        return;
    }
    for (char letter : RECORD_LETTERS) {
        if (RecordDefinition(row, nullptr, letter) == 0) {
            return;
        }
    }
    TakeOutOfForce(row);
}

void RecordRow(MathObj row) {
    if (IsStatementObj(row) && IsInForce(row)) {
        RecordStatement(row);
    } else if (ObjType(row) == OBJ_VALUE_TABLE && IsInForce(row)) {
        (void)RecordTableDefinition(row, nullptr);
    } else if (ObjType(row) == OBJ_INDEPENDENCE) {
        RecordIndependence(row);
    }
}

void RecordRows(MathObj theory) {
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        MathObj row = GetSubObj(theory, i);
        if (row != nullptr) {
            RecordRow(row);
        }
    }
}

// Records one row of an enclosing theory into the current (nested) block. The row's own
// theory has recorded it already and settled whether it is in force: here it is only read
// (a row that fails is passed over, never taken out of force, which would redraw the graph
// being recorded).
void RecordAncestorRow(MathObj row) {
    if (row == nullptr) {
        return;
    }
    try {
        ErrorFrame frame;
        if (ObjType(row) == OBJ_INDEPENDENCE) {
            RecordIndependence(row);
            return;
        }
        if (!IsInForce(row)) {
            return;
        }
        if (IsStatementObj(row)) {
            MathObj expr = StatementExpr(row);
            if (expr == nullptr || !IsRelationType(expr)) {
                return;
            }
            for (char letter : RECORD_LETTERS) {
                if (RecordDefinition(row, nullptr, letter) == 0) {
                    return;
                }
            }
        } else if (ObjType(row) == OBJ_VALUE_TABLE) {
            (void)RecordTableDefinition(row, nullptr);
        }
    } catch (const QvError&) {
        // Already reported where the row stands.
    }
}

// The left side of a statement row's relation, or null.
MathObj DefinedSide(MathObj row) {
    if (row == nullptr || !IsStatementObj(row)) {
        return nullptr;
    }
    MathObj expr = StatementExpr(row);
    return expr != nullptr && IsRelationType(expr) ? GetSubObj(expr, 0) : nullptr;
}

AncestorRowCounts ancestorCounts;
RebuildDocumentCalls documentCalls;

// The names a binding pass bound to a declaration, in the order it bound them, waiting to go
// to Undo in one call. The outermost build of a pass collects them while Undo may take them.
struct PendingBindings {
    std::vector<NameBinding> names;
    int32_t builds = 0;
    bool collecting = false;
};
PendingBindings pendingBindings;

// Empties a list when the scope ends, however it ends.
class ClearOnExit {
public:
    explicit ClearOnExit(std::vector<NameBinding>& list)
        : list(list) {}
    ~ClearOnExit() { list.clear(); }
    ClearOnExit(const ClearOnExit&) = delete;
    ClearOnExit& operator=(const ClearOnExit&) = delete;
    ClearOnExit(ClearOnExit&&) = delete;
    ClearOnExit& operator=(ClearOnExit&&) = delete;

private:
    std::vector<NameBinding>& list;
};

// Hands the bindings collected so far to Undo. Runs when the pass ends, and before it changes
// the tree around a name it bound or records anything else: each binding is then recorded
// as when it was made, in its place among the record's other entries.
void FlushBindings() {
    if (pendingBindings.names.empty()) {
        return;
    }
    ++documentCalls.undoBindingCalls;
    // The list keeps its room for the next hand-over: a pass flushes after every key.
    const ClearOnExit cleared(pendingBindings.names);
    UndoSaveBindings(pendingBindings.names);
}

// The outermost build of a binding pass, for its lifetime.
class BindingPass {
public:
    explicit BindingPass(bool collecting) {
        ++pendingBindings.builds;
        pendingBindings.collecting = collecting;
    }
    ~BindingPass() {
        --pendingBindings.builds;
        pendingBindings.collecting = false;
        pendingBindings.names.clear();
    }
    BindingPass(const BindingPass&) = delete;
    BindingPass& operator=(const BindingPass&) = delete;
    BindingPass(BindingPass&&) = delete;
    BindingPass& operator=(BindingPass&&) = delete;
};

// The sides stated by an ancestor's rows above a nested theory, found by their SameObjKey:
// a side below is compared by SameObj only with the sides of its key (and with those that
// have none), so each lookup reads a handful of sides, not all the rows above.
class StatedSides {
public:
    void add(MathObj side) {
        if (const std::optional<uint64_t> key = SameObjKey(side)) {
            byKey_[*key].push_back(side);
        } else {
            unkeyed_.push_back(side);
        }
    }

    // Whether a stated side is the same as side.
    [[nodiscard]] bool holds(MathObj side) {
        const auto same = [side](MathObj stated) {
            ++ancestorCounts.sidesCompared;
            return SameObj(stated, side);
        };
        if (std::any_of(unkeyed_.begin(), unkeyed_.end(), same)) {
            return true;
        }
        if (const std::optional<uint64_t> key = SameObjKey(side)) {
            const auto at = byKey_.find(*key);
            return at != byKey_.end() && std::any_of(at->second.begin(), at->second.end(), same);
        }
        return std::any_of(byKey_.begin(), byKey_.end(), [&same](const auto& entry) {
            return std::any_of(entry.second.begin(), entry.second.end(), same);
        });
    }

private:
    std::unordered_map<uint64_t, std::vector<MathObj>> byKey_;
    std::vector<MathObj> unkeyed_;
};

// A nested theory knows what its ancestors' rows above it say, not what later rows of theirs
// say about the same names: a graph placed under y = x^2 draws x^2 even when y = sin(x)
// follows it (and even when y = x^2 was left out of force, a lookup brings it back). A name
// that no row above the nested theory states anything about still reads a later row: a
// statement added to a graph above it as a new line, a definition a command placed under its
// graph. The rows are recorded again into the current block, outermost theory first.
void RecordAncestorRowsAbove(MathObj theory) {
    MathObj parent = ParentTheory(theory);
    if (parent == nullptr || ParentOf(theory) != parent) {
        return;
    }
    RecordAncestorRowsAbove(parent);
    const int32_t at = std::min(IndexInParent(theory), SubObjCount(parent));
    std::vector<MathObj> sidesAbove;
    for (int32_t i = FirstProp(parent); i < at; ++i) {
        MathObj row = GetSubObj(parent, i);
        ++ancestorCounts.rowsRead;
        RecordAncestorRow(row);
        if (MathObj side = DefinedSide(row)) {
            sidesAbove.push_back(side);
        }
    }
    // Keyed once all rows above are recorded, as they stand when the rows below are compared.
    StatedSides stated;
    for (MathObj side : sidesAbove) {
        stated.add(side);
    }
    for (int32_t i = at + 1; i < SubObjCount(parent); ++i) {
        MathObj row = GetSubObj(parent, i);
        MathObj side = DefinedSide(row);
        if (side == nullptr || !stated.holds(side)) {
            ++ancestorCounts.rowsRead;
            RecordAncestorRow(row);
        }
    }
}

// True when a theory row (a graph or a sub-theory) stands between rows a and b of one theory.
bool TheoryRowBetween(MathObj a, MathObj b) {
    MathObj theory = ParentOf(a);
    if (theory == nullptr || ParentOf(b) != theory) {
        return false;
    }
    const int32_t from = std::min(IndexInParent(a), IndexInParent(b)) + 1;
    const int32_t to = std::min(std::max(IndexInParent(a), IndexInParent(b)), SubObjCount(theory));
    for (int32_t i = from; i < to; ++i) {
        MathObj row = GetSubObj(theory, i);
        if (row != nullptr && IsTheoryObj(row)) {
            return true;
        }
    }
    return false;
}

void BuildChildren(MathObj obj) {
    for (int32_t i = FirstSubObjIndex(obj); i < SubObjCount(obj); ++i) {
        MathObj child = GetSubObj(obj, i);
        if (child != nullptr) {
            KnBuild(child);
        }
    }
}

void NoteRebound(MathObj obj) {
    if (_knFullRebuild) {
        ClearLaidOutUp(obj);
    } else {
        InvalObj(obj);
    }
}

// Typing parentheses go: the node is replaced by its child in the parent.
void BuildParens(MathObj paren) {
    MathObj parent = ParentOf(paren);
    if (!_knInteractive || parent == nullptr || SubObjCount(paren) < 1) {
        BuildChildren(paren);
        return;
    }
    KnBuild(GetSubObj(paren, 0));
    // The parentheses go away: Undo entries inside them move to their place.
    FlushBindings();
    UndoRefreshSaved(paren);
    MathObj child = DetachSubObj(paren, 0);
    ReplaceInParent(paren, child);
    // The child stands where the parentheses stood (the parent may have been rebuilt around
    // it, so its old index need not hold it): its box, measured inside them, is stale.
    if (child != nullptr && ParentOf(child) != nullptr) {
        NoteRebound(child);
    }
}

void BuildDeclaration(MathObj decl) {
    MathObj name = Child(decl, 0);
    while (name != nullptr && ObjType(name) == OBJ_PAREN && SubObjCount(name) > 0) {
        FlushBindings();
        MathObj inner = DetachSubObj(name, 0);
        SetSubObj(decl, 0, inner);
        name = inner;
    }
}

// What typing left in a product before its children are bound (binding drops the typing
// brackets): the factors typed in brackets, and for a power, factorial or quotient whose
// leading operand is bracketed ((x)^2, (x)!, (x)^2/2), the node that holds that operand.
struct TypedBrackets {
    std::vector<MathObj> bracketed;
    std::vector<std::pair<MathObj, MathObj>> bracketedBase; // factor, node holding the base
    // What a bracket held that another factor follows: it may be a function applied whole.
    std::vector<MathObj> bracketedBefore;
    std::vector<MathObj> restored; // brackets put back around those
};

bool LeadsWithAnOperand(MathObj obj) {
    return obj != nullptr &&
           (ObjType(obj) == OBJ_POWER || ObjType(obj) == OBJ_FACTORIAL ||
            ObjType(obj) == OBJ_QUOTIENT) &&
           SubObjCount(obj) > 0;
}

TypedBrackets NoteTypedBrackets(MathObj product) {
    TypedBrackets notes;
    for (int32_t i = 0; i < SubObjCount(product); ++i) {
        MathObj factor = GetSubObj(product, i);
        if (factor == nullptr) {
            continue;
        }
        if (ObjType(factor) == OBJ_PAREN && SubObjCount(factor) > 0) {
            notes.bracketed.push_back(factor);
            notes.bracketed.push_back(GetSubObj(factor, 0));
            if (i + 1 < SubObjCount(product)) {
                notes.bracketedBefore.push_back(GetSubObj(factor, 0));
            }
            continue;
        }
        for (MathObj node = factor; LeadsWithAnOperand(node); node = GetSubObj(node, 0)) {
            MathObj base = GetSubObj(node, 0);
            if (base != nullptr && ObjType(base) == OBJ_PAREN) {
                notes.bracketedBase.emplace_back(factor, node);
                break;
            }
        }
    }
    return notes;
}

bool Contains(const std::vector<MathObj>& list, MathObj obj) {
    return std::find(list.begin(), list.end(), obj) != list.end();
}

// The function name an operator before it ends in: in 1/sin, a^sin or -sin the function is
// the operand of that operator, and the application takes its place there. A factor typed
// in brackets, (1/sin), is the function as a whole.
MathObj FunctionHead(MathObj factor, const TypedBrackets& notes) {
    MathObj node = factor;
    while (
        !Contains(notes.bracketed, node) &&
        (ObjType(node) == OBJ_QUOTIENT || ObjType(node) == OBJ_POWER || ObjType(node) == OBJ_NEG) &&
        SubObjCount(node) > 0) {
        MathObj last = GetSubObj(node, SubObjCount(node) - 1);
        if (last == nullptr || GetClass(last) <= CLASS_OPERATOR) {
            break;
        }
        node = last;
    }
    return node;
}

// Takes out the node holding a bracketed base of the argument, if the argument has one.
MathObj TakeBracketedBase(MathObj argument, TypedBrackets& notes) {
    for (auto it = notes.bracketedBase.begin(); it != notes.bracketedBase.end(); ++it) {
        if (it->first == argument) {
            MathObj holder = it->second;
            notes.bracketedBase.erase(it);
            return holder;
        }
    }
    return nullptr;
}

// Undo entries inside the nodes from `inner` up to `outer` move out to outer's place, innermost
// first, before those nodes are taken apart.
void RefreshUndoUpTo(MathObj inner, MathObj outer) {
    FlushBindings();
    std::vector<MathObj> path;
    for (MathObj node = inner; node != nullptr; node = ParentOf(node)) {
        path.push_back(node);
        if (node == outer) {
            break;
        }
    }
    for (MathObj node : path) {
        UndoRefreshSaved(node);
    }
}

// A product left with one factor takes that factor's place, keeping its own handle (so that
// selection entries on it stay valid): it takes over the factor's type and children.
void BecomeOnlyFactor(MathObj product) {
    MathObj only = GetSubObj(product, 0);
    if (only == nullptr || FirstSubObjIndex(only) != FirstSubObjIndex(product)) {
        return;
    }
    OwnedObj owned(DetachSubObj(product, 0));
    DeleteSubObjs(product, 0, 1);
    const int32_t n = SubObjCount(only);
    for (int32_t k = 0; k < n; ++k) {
        InsertSubObj(product, k, DetachSubObj(only, k));
    }
    Blk(product).type = ObjType(only);
    // An entry on the factor now selects the product that took its place.
    SelRec* list = CurrentSelList();
    for (int32_t i = 0; list != nullptr && i < SEL_LIST_SIZE && list[i].obj != nullptr; ++i) {
        if (list[i].obj == only) {
            list[i].set(product, SEL_WHOLE);
        }
    }
}

// Whether an operand chain 1/a, b^a, -a ends in a name bound to no declaration yet.
bool EndsInUnboundName(MathObj factor) {
    MathObj node = factor;
    while (
        node != nullptr &&
        (ObjType(node) == OBJ_QUOTIENT || ObjType(node) == OBJ_POWER || ObjType(node) == OBJ_NEG) &&
        SubObjCount(node) > 0) {
        node = GetSubObj(node, SubObjCount(node) - 1);
    }
    return node != nullptr && ObjType(node) == OBJ_NAME;
}

// Binding the children took the typed brackets off the factors and bases noted. They come
// back while the product is looked at, so that a join sees them and Undo's copy of the product
// holds them.
void RestoreBrackets(MathObj product, TypedBrackets& notes) {
    for (const auto& [factor, holder] : notes.bracketedBase) {
        MathObj base = GetSubObj(holder, 0);
        if (base != nullptr && ObjType(base) != OBJ_PAREN) {
            FlushBindings();
            SetSubObj(holder, 0, NewUnaryObj(OBJ_PAREN, DetachSubObj(holder, 0)));
        }
    }
    for (int32_t i = 0; i + 1 < SubObjCount(product); ++i) {
        MathObj factor = GetSubObj(product, i);
        if (factor != nullptr && ObjType(factor) != OBJ_PAREN &&
            Contains(notes.bracketedBefore, factor)) {
            FlushBindings();
            MathObj bracket = NewUnaryObj(OBJ_PAREN, DetachSubObj(product, i));
            SetSubObj(product, i, bracket);
            notes.restored.push_back(bracket);
        }
    }
}

// Takes a typing bracket off: its content takes its place.
void Unbracket(MathObj bracket) {
    MathObj parent = ParentOf(bracket);
    const int32_t index = IndexInParent(bracket);
    FlushBindings();
    UndoRefreshSaved(bracket);
    OwnedObj owned(DetachSubObj(parent, index));
    SetSubObj(parent, index, DetachSubObj(owned.get(), 0));
    NoteRebound(parent);
}

// A bracket no function took goes again, as typing brackets do, except after a name not
// declared yet: that name may still be declared a function, and then sin (x)^2 must become
// (sin x)^2.
void DropUnusedBrackets(MathObj product, const TypedBrackets& notes) {
    for (const auto& [factor, holder] : notes.bracketedBase) {
        MathObj paren = GetSubObj(holder, 0);
        if (paren == nullptr || ObjType(paren) != OBJ_PAREN || SubObjCount(paren) < 1) {
            continue;
        }
        const int32_t index = ParentOf(factor) == product ? IndexInParent(factor) : 0;
        if (index > 0 && EndsInUnboundName(GetSubObj(product, index - 1))) {
            continue;
        }
        Unbracket(paren);
    }
    for (MathObj bracket : notes.restored) {
        if (ParentOf(bracket) == product && SubObjCount(bracket) > 0 &&
            !EndsInUnboundName(GetSubObj(bracket, 0))) {
            Unbracket(bracket);
        }
    }
}

// The argument a function takes from a bracketed base: what the bracket holds, once typing
// brackets go (an interactive pass).
MathObj TakeBase(MathObj holder) {
    OwnedObj base(DetachSubObj(holder, 0));
    if (_knInteractive && ObjType(base.get()) == OBJ_PAREN && SubObjCount(base.get()) > 0) {
        UndoRefreshSaved(base.get());
        return DetachSubObj(base.get(), 0);
    }
    return base.release();
}

// f x -> f(x) where a function is followed by a non-function, right to left. The application
// is the operand of the operator before the function (1/sin x is 1/(sin x)), and a function
// followed by a power of a bracketed base takes that base only (sin (x)^2 is (sin x)^2, and
// sin (x)/2 is (sin x)/2).
void BuildProduct(MathObj product) {
    TypedBrackets notes = NoteTypedBrackets(product);
    BuildChildren(product);
    if (_knInteractive) {
        RestoreBrackets(product, notes);
    }
    bool changed = false;
    for (int32_t i = SubObjCount(product) - 2; i >= 0; --i) {
        MathObj f = GetSubObj(product, i);
        MathObj a = GetSubObj(product, i + 1);
        if (f == nullptr || a == nullptr || GetClass(f) <= CLASS_OPERATOR ||
            GetClass(a) > CLASS_OPERATOR) {
            continue;
        }
        MathObj head = FunctionHead(f, notes);
        MathObj holder = TakeBracketedBase(a, notes);
        FlushBindings();
        if (head != f) {
            RefreshUndoUpTo(ParentOf(head), f);
        }
        if (holder != nullptr) {
            RefreshUndoUpTo(holder, a);
        }
        UndoRefreshSaved(product);
        changed = true;
        // A bracket put back around a factor the join takes has done its work.
        for (const int32_t k : {i + 1, i}) {
            MathObj bracket = GetSubObj(product, k);
            if (Contains(notes.restored, bracket)) {
                notes.restored.erase(
                    std::find(notes.restored.begin(), notes.restored.end(), bracket));
                Unbracket(bracket);
            }
        }
        if (head == f && ObjType(f) == OBJ_PAREN) {
            f = GetSubObj(product, i);
            head = f;
        }
        a = GetSubObj(product, i + 1);
        if (head == f && holder == nullptr && SubObjCount(product) == 2) {
            Blk(product).type = OBJ_APPLY;
            break;
        }
        OwnedObj argument(DetachSubObj(product, i + 1));
        DeleteSubObjs(product, i + 1, i + 2);
        MathObj place = head == f ? product : ParentOf(head);
        const int32_t index = head == f ? i : IndexInParent(head);
        OwnedObj function(DetachSubObj(place, index));
        if (holder != nullptr) {
            OwnedObj base(TakeBase(holder));
            SetSubObj(holder, 0, BuildNode(NewApplyObj, std::move(function), std::move(base)));
            SetSubObj(place, index, argument.release());
        } else {
            SetSubObj(place, index,
                      BuildNode(NewApplyObj, std::move(function), std::move(argument)));
        }
    }
    if (_knInteractive) {
        DropUnusedBrackets(product, notes);
    }
    if (!changed) {
        return;
    }
    if (SubObjCount(product) == 1) {
        BecomeOnlyFactor(product);
    }
    NoteRebound(product);
}

// A table's heading y(x) names what the table defines: a function, or a variable that follows
// x. It stays an application whatever y is declared, or the table of a variable, once its
// heading is bound again (the rows Undo gives back), would be headed by a product that
// defines nothing.
bool HeadsTableOfName(MathObj app, MathObj function) {
    MathObj parent = ParentOf(app);
    return parent != nullptr && ObjType(parent) == OBJ_VALUE_TABLE &&
           IndexInParent(app) == TABLE_HEADING && ObjType(function) == OBJ_VAR;
}

// f(x) stays an application only while f is a function and x is none.
void BuildApplication(MathObj app) {
    BuildChildren(app);
    MathObj function = Child(app, 0);
    MathObj argument = Child(app, 1);
    if (function == nullptr || argument == nullptr ||
        (GetClass(function) > CLASS_OPERATOR && GetClass(argument) <= CLASS_OPERATOR) ||
        HeadsTableOfName(app, function)) {
        return;
    }
    // A name whose question waits for a later rebuild may still be declared a function: its
    // application stays one until the user has answered.
    if (_deferDeclQuestions && ObjType(function) == OBJ_NAME) {
        return;
    }
    // While the notebook stands as Undo gave it back, the application stays as it is (the
    // hole a cut function name left, ?(2)): in the knowledge rebuilt after the replay, in a
    // view drawn halfway through it, and until a command records again. Taken apart, it would
    // be a change no Undo could take back, and Undo again would not give back what the
    // command left.
    if (UndoHoldsReplayedState()) {
        return;
    }
    FlushBindings();
    UndoRefreshSaved(app);
    MathObj parent = ParentOf(app);
    // An application taken apart belongs to the command that freed its function (a
    // declaration taken away): while the record holds that command, Undo gives it back and
    // Undo again takes it apart. It is recorded as a binding of the object it changes, unless
    // an entry already restores a place around it.
    if (UndoMayTakeBindings() && parent != nullptr) {
        UndoSaveBinding(ObjType(parent) == OBJ_PRODUCT ? parent : app, app);
    }
    if (parent != nullptr && ObjType(parent) == OBJ_PRODUCT) {
        const int32_t i = IndexInParent(app);
        MathObj f = DetachSubObj(app, 0);
        MathObj a = DetachSubObj(app, 1);
        DeleteSubObjs(parent, i, i + 1);
        InsertSubObj(parent, i, f);
        InsertSubObj(parent, i + 1, a);
        NoteRebound(parent);
        return;
    }
    Blk(app).type = OBJ_PRODUCT;
    NoteRebound(app);
}

// The operators a product can become when binding makes an application inside it.
bool HasNoRanges(MathObj obj) {
    const char t = ObjType(obj);
    return t == OBJ_QUOTIENT || t == OBJ_POWER || t == OBJ_NEG || t == OBJ_FACTORIAL;
}

// Sets a flag for a scope and clears it after.
class FlagScope {
public:
    FlagScope(bool& flag, bool value)
        : flag(flag) {
        flag = value;
    }
    ~FlagScope() { flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;
    FlagScope(FlagScope&&) = delete;
    FlagScope& operator=(FlagScope&&) = delete;

private:
    bool& flag;
};

int32_t CountRootDeclarations(MathObj root) {
    int32_t n = 0;
    for (int32_t i = FirstProp(root); i < SubObjCount(root); ++i) {
        MathObj row = GetSubObj(root, i);
        n += row != nullptr && ObjType(row) == OBJ_DECLARATION ? 1 : 0;
    }
    return n;
}

void CheckTheoryDecls(MathObj theory) {
    MathObj parent = ParentTheory(theory);
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        MathObj row = GetSubObj(theory, i);
        if (row == nullptr) {
            continue;
        }
        if (IsTheoryObj(row)) {
            CheckTheoryDecls(row);
            continue;
        }
        if (ObjType(row) != OBJ_DECLARATION) {
            continue;
        }
        MathObj name = Child(row, 0);
        if (name == nullptr || (ObjType(name) != OBJ_NAME && ObjType(name) != OBJ_PLACEHOLDER)) {
            ThrowErrorObj(BadNameError, name != nullptr ? name : row);
        }
        if (ObjType(name) != OBJ_NAME) {
            continue;
        }
        const std::string text = ObjText(name);
        const bool twice = FindDecl(theory, text) != row ||
                           (parent != nullptr && FindDecl(parent, text) != nullptr);
        if (twice) {
            (void)ReportErrorObj(NameDeclTwiceError, name);
        }
    }
}

} // namespace

MathObj KnNotLookedUp() {
    return reinterpret_cast<MathObj>(~uintptr_t{0});
}

KnowledgeRecord& KnRef::get() const {
    return Records(block)[slot];
}

// --- Current theory ----------------------------------------------------------------------

void SetTheoryImmature(MathObj theory) {
    if (theory == _curTheory) {
        return;
    }
    _curTheory = theory;
    _curKnowledge = theory != nullptr ? TheoryBlockSlot(theory) : nullptr;
    if (theory != nullptr && _curKnowledge == nullptr) {
        QV_CHECK(false, "SetTheoryImmature");
    }
}

// --- Reading records -----------------------------------------------------------------------

KnowledgeKey SubscriptKey(MathObj subscript) {
    BindNumberOrName(subscript);
    const auto tagged = [](SubscriptTag tag, uint32_t value) {
        return (static_cast<KnowledgeKey>(tag) << SUBSCRIPT_TAG_SHIFT) | value;
    };
    switch (ObjType(subscript)) {
    case OBJ_INT:
        return tagged(SubscriptTag::INTEGER, static_cast<uint32_t>(IntObjValue(subscript)));
    case OBJ_REAL: {
        const double x = RealObjValue(subscript);
        if (x == std::floor(x) && x <= static_cast<double>(INT32_MAX)) {
            return tagged(SubscriptTag::INTEGER, static_cast<uint32_t>(static_cast<int32_t>(x)));
        }
        break;
    }
    case OBJ_VAR: {
        const int32_t k = DeclFields(getvardef(subscript)).knowledgeIndex;
        if (k >= 0) {
            return tagged(SubscriptTag::VARIABLE, static_cast<uint32_t>(k));
        }
        break;
    }
    default:
        break;
    }
    return tagged(SubscriptTag::UNUSABLE, 0);
}

bool IsUsableSubscriptKey(KnowledgeKey key) {
    return (key >> SUBSCRIPT_TAG_SHIFT) != static_cast<KnowledgeKey>(SubscriptTag::UNUSABLE);
}

namespace {

// A subscripted element split into its underlying variable and its subscripts, innermost
// first (x_i_j gives x, then i, j).
struct SubscriptChain {
    MathObj base = nullptr;
    std::vector<MathObj> subscripts;
};

SubscriptChain SplitSubscripts(MathObj var) {
    SubscriptChain chain;
    chain.base = var;
    while (ObjType(chain.base) == OBJ_SUBSCRIPT) {
        chain.subscripts.push_back(GetSubObj(chain.base, 1));
        chain.base = GetSubObj(chain.base, 0);
    }
    std::reverse(chain.subscripts.begin(), chain.subscripts.end());
    return chain;
}

// The index of base's record in the current block. Throws when knowledge is not built yet, or
// when base is declared by no ancestor of the current theory: such a declaration has no record
// here, even when its index falls inside the block.
int32_t BaseRecordIndex(MathObj var, MathObj base) {
    MathObj decl = getvardef(base);
    const int32_t k = DeclFields(decl).knowledgeIndex;
    if (k == KN_INDEX_UNBUILT || _curKnowledge == nullptr) {
        ThrowErrorObj(IntermedVarError, var);
    }
    ObjHandle* block = _curKnowledge;
    if (k < 0 || k >= Header(block).count ||
        Records(block)[k].key != reinterpret_cast<uintptr_t>(decl)) {
        ThrowErrorObj(CantUsePredefinedError, ParentOf(var) != nullptr ? ParentOf(var) : var);
    }
    return k;
}

// The key of one element of a subscript; throws when the element can be no key.
KnowledgeKey UsableElementKey(MathObj element, MathObj var) {
    const KnowledgeKey key = element != nullptr ? SubscriptKey(element)
                                                : (static_cast<KnowledgeKey>(SubscriptTag::UNUSABLE)
                                                   << SUBSCRIPT_TAG_SHIFT);
    if (!IsUsableSubscriptKey(key)) {
        QV_CHECK(false, "Bad Subscript");
        ThrowErrorObj(NoNameDeclError, var);
    }
    return key;
}

// The record one subscript leads to from the record at slot; a matrix subscript goes one
// level deeper for each of its elements.
int32_t SubscriptRecord(ObjHandle* block, int32_t slot, MathObj subscript, MathObj var) {
    const bool isMatrix = ObjType(subscript) == OBJ_MATRIX;
    const int32_t n = isMatrix ? SubObjCount(subscript) : 1;
    for (int32_t e = 0; e < n; ++e) {
        MathObj element = isMatrix ? GetSubObj(subscript, e) : subscript;
        slot = FindSubscriptRecord(block, slot, UsableElementKey(element, var));
    }
    return slot;
}

} // namespace

KnRef GetVarKnowledge(MathObj var) {
    if (var == nullptr) {
        QV_CHECK(false, "GVK_NotElement");
        xThrowError(NoNameDeclError);
    }
    if (!IsVarObj(var)) {
        ThrowErrorObj(NoNameDeclError, var);
    }
    if (_curTheory == nullptr) {
        SetTheoryImmature(TheoryOf(var));
    }
    const SubscriptChain chain = SplitSubscripts(var);
    int32_t slot = BaseRecordIndex(var, chain.base);
    ObjHandle* block = _curKnowledge;
    for (MathObj subscript : chain.subscripts) {
        slot = SubscriptRecord(block, slot, subscript, var);
    }
    return KnRef{block, slot};
}

MathObj GetVarDefinition(MathObj var, bool mayLookUp, bool tablesAsNull) {
    MathObj row = ReadSlot(var, &KnowledgeRecord::definition, DEFINITION_LETTERS, mayLookUp);
    if (row == nullptr) {
        return nullptr;
    }
    if (ObjType(row) == OBJ_VALUE_TABLE) {
        return tablesAsNull ? nullptr : row;
    }
    if (ObjType(row) == OBJ_CONCLUSION && StatementFields(row).error != 0) {
        ThrowErrorObj(StatementFields(row).error, row);
    }
    MathObj expr = StatementExpr(row);
    if (expr == nullptr || ObjType(expr) != OBJ_EQUAL) {
        ThrowErrorObj(BadEquationError, row);
    }
    return Child(expr, 1);
}

VarBounds GetVarBounds(MathObj var) {
    VarBounds bounds;
    MathObj lower = ReadSlot(var, &KnowledgeRecord::lowerBound, LOWER_BOUND_LETTERS, true);
    MathObj upper = ReadSlot(var, &KnowledgeRecord::upperBound, UPPER_BOUND_LETTERS, true);
    const uint8_t flags = GetVarKnowledge(var).get().flags;
    if (lower != nullptr) {
        bounds.lower = RightSide(lower);
        bounds.strictness |= (flags & KN_LOWER_NON_STRICT) != 0 ? LOWER_BOUND_NON_STRICT : 0;
    }
    if (upper != nullptr) {
        bounds.upper = RightSide(upper);
        bounds.strictness |= (flags & KN_UPPER_NON_STRICT) != 0 ? UPPER_BOUND_NON_STRICT : 0;
    }
    return bounds;
}

int32_t GetVarOrder(MathObj var) {
    MathObj row = ReadSlot(var, &KnowledgeRecord::order, ORDER_LETTERS, true);
    MathObj power = row != nullptr ? Child(StatementExpr(row), 0) : nullptr;
    return power != nullptr ? ObjToInt(GetSubObj(power, 1)) : -1;
}

MathObj GetVarDifferential(MathObj var) {
    MathObj row = ReadSlot(var, &KnowledgeRecord::differential, "d", true);
    return row != nullptr ? RightSide(row) : nullptr;
}

bool IsDifferentialZero(MathObj var) {
    MathObj row = ReadSlot(var, &KnowledgeRecord::differential, DIFFERENTIAL_LETTERS, true);
    MathObj value = row != nullptr ? RightSide(row) : nullptr;
    return value != nullptr && IsZeroObj(value);
}

bool HasBoundValue(MathObj var) {
    return (GetVarKnowledge(var).get().flags & KN_VALUE_BOUND) != 0;
}

MathObj KnIndependenceRow(MathObj var) {
    return GetVarKnowledge(var).get().independence;
}

int32_t KnowledgeCount(MathObj theory) {
    ObjHandle* block = TheoryBlockSlot(theory);
    return block != nullptr ? Header(block).count : -1;
}

// --- Recording -----------------------------------------------------------------------------

int32_t RecordDefinition(MathObj row, MathObj var, char letter) {
    if (RECORD_LETTERS.find(letter) == std::string_view::npos) {
        QV_CHECK(false, "RecordDefinition");
        return BadDefTypeError;
    }
    const Target target = DefinitionTarget(StatementExpr(row), letter);
    if (target.var == nullptr) {
        return target.code;
    }
    if (var != nullptr && !SameObj(var, target.var)) {
        return BadDefTypeError;
    }
    KnRef ref = KnowledgeOfTarget(row, target.var);
    if (letter == KN_LETTER_ORDER) {
        MathObj exponent = GetSubObj(GetSubObj(StatementExpr(row), 0), 1);
        const int32_t n = ObjToInt(exponent);
        if (n < MIN_ORDER || n > MAX_ORDER) {
            ThrowErrorObj(BadWorkingOrderError, row);
        }
    }
    MathObj KnowledgeRecord::*slot = SlotOf(letter);
    MathObj old = ref.get().*slot;
    // The newest statement of a theory wins over an older one of the same theory; the older
    // one stays in force for a graph or sub-theory standing between the two, which reads it.
    if (IsRowHandle(old) && old != row && ParentOf(old) == ParentOf(row) &&
        !TheoryRowBetween(old, row)) {
        TakeOverFrom(old);
    }
    ref.get().*slot = row;
    SetStrictness(ref.get(), letter);
    return 0;
}

namespace {

// The name a table's heading defines: f of f(x), or the heading itself; null for none.
MathObj TableDefinedName(MathObj heading) {
    if (heading == nullptr || ObjType(heading) == OBJ_PLACEHOLDER) {
        return nullptr;
    }
    const bool applied = ObjType(heading) == OBJ_APPLY && SubObjCount(heading) == 2;
    MathObj name = applied ? GetSubObj(heading, 0) : heading;
    // A bare name is looked up only with an argument, so it must name a function; f(x) may
    // name a function or a variable that follows x.
    if (name == nullptr || !IsVarObj(name) || (!applied && GetClass(name) != CLASS_FUNCTION)) {
        if (_knInteractive) {
            ThrowErrorObj(BadTableFunctionError, name != nullptr ? name : heading);
        }
        return nullptr;
    }
    return name;
}

} // namespace

bool RecordTableDefinition(MathObj table, MathObj var) {
    MathObj heading = Child(table, TABLE_HEADING);
    if (heading == nullptr || ObjType(heading) == OBJ_PLACEHOLDER) {
        return false;
    }
    MathObj name = TableDefinedName(heading);
    if (name == nullptr || (var != nullptr && !SameObj(var, name))) {
        return false;
    }
    KnRef ref = KnowledgeOfTarget(table, name);
    MathObj old = ref.get().definition;
    if (IsRowHandle(old) && old != table) {
        TakeOverFrom(old);
    }
    ref.get().definition = table;
    return true;
}

void RecordIndependence(MathObj row) {
    MathObj listed = Child(row, 0);
    const bool isMatrix = listed != nullptr && ObjType(listed) == OBJ_MATRIX;
    const int32_t n = isMatrix ? SubObjCount(listed) : 1;
    for (int32_t i = 0; i < n; ++i) {
        MathObj var = isMatrix ? GetSubObj(listed, i) : listed;
        if (var == nullptr || !IsVarObj(var)) {
            if (_knInteractive) {
                ThrowErrorObj(BadIndepDeclError, var != nullptr ? var : row);
            }
            return;
        }
        KnRef ref = GetVarKnowledge(var);
        MathObj old = ref.get().independence;
        if (IsRowHandle(old) && old != row) {
            if (_knInteractive) {
                ThrowErrorObj(DupIndepDeclError, var);
            }
            continue;
        }
        ref.get().independence = row;
    }
}

bool IsInForce(MathObj row) {
    if (row != nullptr && ObjType(row) == OBJ_VALUE_TABLE) {
        return seam<NumericValues>().tableInForce(row);
    }
    return IsStatementObj(row) && (StatementFields(row).flags & STATEMENT_WORKING) != 0;
}

bool SetInForceFlag(MathObj row, bool on) {
    if (row != nullptr && ObjType(row) == OBJ_VALUE_TABLE) {
        const bool was = seam<NumericValues>().tableInForce(row);
        seam<NumericValues>().setTableInForce(row, on);
        InvalObj(row);
        return was;
    }
    if (!IsStatementObj(row)) {
        return false;
    }
    const bool was = IsInForce(row);
    if (on) {
        StatementFields(row).flags |= STATEMENT_WORKING;
    } else {
        StatementFields(row).flags &= static_cast<uint8_t>(~STATEMENT_WORKING);
    }
    InvalObj(row);
    return was;
}

bool SetInForce(MathObj row, bool on) {
    const bool was = SetInForceFlag(row, on);
    // What was derived from the row's definition no longer holds: its dependents are brought
    // up to date, reading whichever row is in force now.
    if (was && !on) {
        CascadeVisit(TheoryOf(row), row, /*breaking=*/false);
    }
    return was;
}

namespace {

// Makes a theory current for a scope and brings the previous one back after, on every way out.
class CurrentTheoryScope {
public:
    explicit CurrentTheoryScope(MathObj theory)
        : previous(_curTheory) {
        ClearCurrentTheory();
        SetTheoryImmature(theory);
    }
    ~CurrentTheoryScope() {
        ClearCurrentTheory();
        SetTheoryImmature(previous);
    }
    CurrentTheoryScope(const CurrentTheoryScope&) = delete;
    CurrentTheoryScope& operator=(const CurrentTheoryScope&) = delete;
    CurrentTheoryScope(CurrentTheoryScope&&) = delete;
    CurrentTheoryScope& operator=(CurrentTheoryScope&&) = delete;

private:
    MathObj previous = nullptr;
};

// Records the statement under the first working letter it defines, with its own theory
// current. Answers 0 as soon as one letter succeeds, else the first code other than
// BadDefTypeError, else BadDefTypeError.
int32_t RecordWorkingStatement(MathObj row) {
    const CurrentTheoryScope scope(ParentOf(row));
    int32_t code = BadDefTypeError;
    for (char letter : WORKING_LETTERS) {
        const int32_t result = RecordDefinition(row, nullptr, letter);
        if (result == 0) {
            return 0;
        }
        if (code == BadDefTypeError) {
            code = result;
        }
    }
    return code;
}

// 0 when the table records a definition in its theory, else the error that kept it from it.
int32_t RecordTableInTheory(MathObj row) {
    const CurrentTheoryScope scope(ParentOf(row));
    try {
        ErrorFrame frame;
        return RecordTableDefinition(row, nullptr) ? 0 : BadDefTypeError;
    } catch (const QvError& e) {
        return e.code;
    }
}

} // namespace

int32_t SetStatementWorking(MathObj row, bool on, bool reRecord) {
    const bool wasInForce = IsInForce(row);
    int32_t code = reRecord ? BadDefTypeError : 0;
    if (IsStatementObj(row)) {
        (void)SetInForce(row, on);
        if (reRecord) {
            code = RecordWorkingStatement(row);
        }
    } else if (row != nullptr && ObjType(row) == OBJ_VALUE_TABLE) {
        (void)SetInForce(row, on);
        // A table taken out of force defines nothing to record.
        code = reRecord && on ? RecordTableInTheory(row) : 0;
    }
    if (on && code != 0) {
        (void)ReportErrorObj(code, row);
        // A row that was out of force is back as it was, which changes nothing derived from
        // it; only one that leaves force outdates what was derived from its definition.
        if (wasInForce) {
            (void)SetInForce(row, false);
        } else {
            (void)SetInForceFlag(row, false);
        }
    }
    _knPending = true;
    return code;
}

// Only the flag is recorded: nothing else of the row changes, and a copy of the row put back
// would mark what was derived from it as out of date. It is recorded however the change ends,
// so that an error after it still leaves it undoable.
int32_t SetStatementWorkingForUndo(MathObj row, bool on, bool reRecord) {
    const bool was = IsInForce(row);
    const int32_t at = UndoLength();
    const AtScopeEnd recorded([row, was, at] { UndoSaveInForce(row, was, at); });
    return SetStatementWorking(row, on, reRecord);
}

void ToggleWorkingStatements(bool on) {
    if (CurrentNotebook() == nullptr) {
        return;
    }
    FlushKnowledge();
    // The flags this command changes, those of the rows it takes over from included, are its
    // own record: Undo takes them back, and nothing of the command before.
    UndoReset();
    for (int32_t i = 0; CurrentSelList() != nullptr && CurrentSelList()[i].obj != nullptr; ++i) {
        MathObj row = GetSelProp(CurrentSelList()[i].obj);
        if (row != nullptr) {
            (void)SetStatementWorkingForUndo(row, on, true);
        }
    }
    SetNotebookChanged();
    FlushKnowledge();
}

namespace {

// Only a statement with an expression can be guessed into force.
bool IsGuessableRow(MathObj row) {
    return row != nullptr && IsStatementObj(row) && StatementExpr(row) != nullptr;
}

// The row records a definition of var under the letter; a statement that cannot be recorded
// is no guess to bring into force.
bool RecordsQuietly(MathObj row, MathObj var, char letter) {
    try {
        ErrorFrame frame;
        return RecordDefinition(row, var, letter) == 0;
    } catch (const QvError&) {
        return false;
    }
}

bool RecordsTableQuietly(MathObj row, MathObj var) {
    const bool interactive = _knInteractive;
    _knInteractive = false;
    try {
        ErrorFrame frame;
        const bool recorded = RecordTableDefinition(row, var);
        _knInteractive = interactive;
        return recorded;
    } catch (const QvError&) {
        _knInteractive = interactive;
        return false;
    }
}

// Brings the row into force when it defines var under one of the letters and the definition
// can be evaluated without endless recursion (x = x + 1 cannot). A refused guess is taken back,
// so var reads as not looked up again rather than keeping a definition no one put in force.
bool GuessRowIntoForce(MathObj row, MathObj var, std::string_view letters) {
    for (char letter : letters) {
        if (letter == KN_LETTER_TABLE || !RecordsQuietly(row, var, letter)) {
            continue;
        }
        if (!seam<NumericValues>().checkDefinition(var, letter)) {
            GetVarKnowledge(var).get().*SlotOf(letter) = KnNotLookedUp();
            continue;
        }
        (void)SetStatementWorkingForUndo(row, true, false);
        return true;
    }
    return false;
}

} // namespace

bool LookupKnowledge(MathObj theory, MathObj var, std::string_view letters) {
    if (!seam<EngineSettings>().guessWorkingStatements() || UndoHoldsReplayedState()) {
        return false;
    }
    // The latest statement of the nearest theory wins; in an enclosing theory only the rows
    // above the nested one count.
    int32_t end = theory != nullptr ? SubObjCount(theory) : 0;
    for (MathObj t = theory; t != nullptr; t = ParentTheory(t)) {
        const int32_t from = std::min(end, SubObjCount(t));
        end = ParentTheory(t) != nullptr && ParentOf(t) == ParentTheory(t) ? IndexInParent(t)
                                                                           : INT32_MAX;
        for (int32_t i = from - 1; i >= FirstProp(t); --i) {
            MathObj row = GetSubObj(t, i);
            if (IsGuessableRow(row) && GuessRowIntoForce(row, var, letters)) {
                return true;
            }
            if (row != nullptr && ObjType(row) == OBJ_VALUE_TABLE &&
                letters.find(KN_LETTER_TABLE) != std::string_view::npos &&
                RecordsTableQuietly(row, var)) {
                (void)SetStatementWorkingForUndo(row, true, false);
                return true;
            }
        }
    }
    return false;
}

// --- Rebuilding ----------------------------------------------------------------------------

namespace {

void BindNode(MathObj obj) {
    if (obj == nullptr) {
        QV_CHECK(false, "obj");
        return;
    }
    switch (ObjType(obj)) {
    case OBJ_NAME: {
        // One look-up serves the undo record and the binding: a rebuild visits every name of
        // the notebook, after every key.
        MathObj decl = DeclToBindName(obj);
        if (decl != nullptr) {
            if (pendingBindings.collecting) {
                pendingBindings.names.push_back(NameBinding{obj, decl});
            }
        } else if (_knInteractive && _queryDecls && !_deferDeclQuestions) {
            // The user may declare the name: the new declaration is recorded after the
            // bindings made before it.
            FlushBindings();
        }
        (void)QueryDeclFound(obj, decl, _knInteractive, !_knFullRebuild);
        return;
    }
    case OBJ_NUM_TEXT:
        if (_knInteractive) {
            FlushBindings();
            (void)ConvertNumText(obj);
            NoteRebound(obj);
        }
        return;
    case OBJ_PAREN:
        BuildParens(obj);
        return;
    case OBJ_DECLARATION:
        BuildDeclaration(obj);
        return;
    case OBJ_PRODUCT:
        BuildProduct(obj);
        return;
    case OBJ_APPLY:
        BuildApplication(obj);
        return;
    case OBJ_VALUE_TABLE:
        // Only the heading is math to bind. The cell editor holds the text of the cell being
        // edited and stays number text: converted, it would be a number the table's keys and
        // its write-back cannot read, and a cell edit pending in it would be lost.
        if (SubObjCount(obj) > 0 && GetSubObj(obj, 0) != nullptr) {
            KnBuild(GetSubObj(obj, 0));
        }
        return;
    default:
        BuildChildren(obj);
        return;
    }
}

} // namespace

// A pass hands Undo the names it bound in one call (or a few, where it changes the tree
// around them), not one call per name: a rebuild visits every name of the notebook.
void KnBuild(MathObj obj) {
    if (pendingBindings.builds > 0) {
        BindNode(obj);
        return;
    }
    ++documentCalls.undoBindingCalls;
    const BindingPass pass(UndoMayTakeBindings());
    try {
        BindNode(obj);
    } catch (const QvError&) {
        // The names bound before the error stay bound: Undo is handed them as before.
        try {
            FlushBindings();
        } catch (const QvError&) {
            // The error that stopped the pass is the one that goes on.
        }
        throw;
    }
    FlushBindings();
}

void AllocKnowledge(MathObj theory) {
    MathObj parent = ParentTheory(theory);
    if (parent != nullptr && TheoryBlockSlot(parent) == nullptr) {
        AllocKnowledge(parent);
    }
    // Counted from the rows as they stand, not from the parent's block: a declaration just
    // made in a parent (a new graph's names go into the notebook's root) is not in the
    // parent's block until the parent is rebuilt, and this block holds every ancestor's.
    int32_t count = 0;
    for (MathObj t = theory; t != nullptr; t = ParentTheory(t)) {
        count += CountOwnDeclarations(t);
    }
    ObjHandle* block = AllocObjHandle(BlockBytes(count, 0));
    std::memset(static_cast<void*>(*block), 0, BlockBytes(count, 0));
    Header(block) = KnowledgeHeader{count, 0, 0, 0};
    for (int32_t i = 0; i <= count; ++i) {
        Records(block)[i] = KnowledgeRecord{};
    }
    if (AssignKnowledgeIndexes(theory, block, 0) != count) {
        QV_CHECK(false, "AllocKnowledge");
    }
    if (theory == _curTheory) {
        ClearCurrentTheory();
    }
    if (TheoryBlockSlot(theory) != nullptr) {
        FreeObjHandle(TheoryBlockSlot(theory));
    }
    TheoryBlockSlot(theory) = block;
    ResetKnowledgeBlock(block);
}

void AllocKnowledgeTree(MathObj theory) {
    FreeTheoryBlock(theory);
    AllocKnowledge(theory);
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        MathObj row = GetSubObj(theory, i);
        if (row != nullptr && IsTheoryObj(row)) {
            AllocKnowledgeTree(row);
        }
    }
}

void RecordTheoryKnowledge(MathObj theory) {
    try {
        ErrorFrame frame;
        ClearCurrentTheory();
        SetTheoryImmature(theory);
        RecordAncestorRowsAbove(theory);
        RecordRows(theory);
        ClearCurrentTheory();
    } catch (const QvError& e) {
        ClearCurrentTheory();
        if (e.code != IntermedVarError) {
            (void)xErrorAlert(e.code);
        }
    }
}

void RecordKnowledgeTree(MathObj theory) {
    if (TheoryBlockSlot(theory) == nullptr) {
        AllocKnowledge(theory);
    }
    ResetKnowledgeBlock(TheoryBlockSlot(theory));
    try {
        ErrorFrame frame;
        RecordTheoryKnowledge(theory);
    } catch (const QvError& e) {
        if (e.code != IntermedVarError) {
            throw;
        }
    }
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        MathObj row = GetSubObj(theory, i);
        if (row != nullptr && IsTheoryObj(row)) {
            RecordKnowledgeTree(row);
        }
    }
}

void BindAndRecord(MathObj theory, bool interactive) {
    SelRec* list = CurrentSelList();
    if (interactive && list != nullptr) {
        for (int32_t i = 0; list[i].obj != nullptr; ++i) {
            // An insertion point beside a bracket stays: when the bracket goes, the entry
            // takes what the bracket was part of (below), as the caret after g(1.5) stands
            // for the application once g is a function, not for its argument.
            const bool beside = list[i].pos == SEL_BEFORE || list[i].pos == SEL_AFTER;
            while (!beside && ObjType(list[i].obj) == OBJ_PAREN && SubObjCount(list[i].obj) > 0) {
                list[i].set(GetSubObj(list[i].obj, 0), SEL_WHOLE);
            }
        }
    }
    // Each entry's ancestors, nearest first, read while they are alive. An entry already stale
    // (its row deleted under the selection) has none: its links are not followed.
    std::vector<std::vector<MathObj>> ancestors;
    if (list != nullptr) {
        for (int32_t i = 0; list[i].obj != nullptr; ++i) {
            std::vector<MathObj>& chain = ancestors.emplace_back();
            if (!IsLiveObj(list[i].obj)) {
                continue;
            }
            for (MathObj up = ParentOf(list[i].obj); up != nullptr; up = ParentOf(up)) {
                chain.push_back(up);
            }
        }
    }
    {
        FlagScope scope(_knInteractive, interactive);
        KnBuild(theory);
    }
    // Binding may replace a selected object (the bracket of g (1.5) goes when g is declared a
    // function): its freed handle is never read, and the entry falls back to the nearest of
    // its ancestors still in the tree, selected whole (the application g(1.5)), so that the
    // command the rebuild came before still finds what the user selected.
    if (list != nullptr) {
        ++documentCalls.selectionFixes;
        int32_t kept = 0;
        for (int32_t i = 0; list[i].obj != nullptr; ++i) {
            if (!IsLiveObj(list[i].obj)) {
                const std::vector<MathObj>& chain = ancestors[static_cast<size_t>(i)];
                const auto live = std::find_if(chain.begin(), chain.end(), &IsLiveObj);
                if (live == chain.end() || IsTheoryObj(*live) ||
                    std::any_of(list, list + kept,
                                [&](const SelRec& e) { return e.obj == *live; })) {
                    continue;
                }
                list[i].set(*live, SEL_WHOLE);
            }
            list[kept] = list[i];
            if (ObjType(list[kept].obj) == OBJ_APPLY && list[kept].pos != SEL_WHOLE) {
                list[kept].pos = SEL_WHOLE;
            }
            // A product the pass turned into another operator no longer has factor ranges.
            if (list[kept].pos >= 0 && HasNoRanges(list[kept].obj)) {
                list[kept].pos = SEL_WHOLE;
            }
            ++kept;
        }
        list[kept].set(nullptr, SEL_WHOLE);
    }
    RecordKnowledgeTree(theory);
}

void RebuildKnowledge(MathObj theory) {
    if (theory == nullptr) {
        return;
    }
    _queryDecls = true;
    bool anyDeclared = false;
    const int32_t questionsBefore = DeclarationQuestionsAsked();
    for (;;) {
        _knNeedsRebuild = false;
        MathObj root = TopOf(theory);
        const int32_t declarationsBefore = IsTheoryObj(root) ? CountRootDeclarations(root) : 0;
        ClearCurrentTheory();
        AllocKnowledgeTree(theory);
        BindAndRecord(theory, /*interactive=*/true);
        const bool declared =
            IsTheoryObj(root) && CountRootDeclarations(root) != declarationsBefore;
        anyDeclared = anyDeclared || declared;
        // Names declared by this pass go into the root: bind again from there. A pass that
        // declared nothing would change nothing by running again.
        if (!_knNeedsRebuild || !declared) {
            CheckDeclConflicts(theory);
            break;
        }
        theory = root;
    }
    // Names the user declared while the pass ran were bound, and the rows holding them were
    // rebuilt in place (sin x became an application) while the windows drew between the
    // questions: the notebook is laid out and drawn afresh. Names declared without a question
    // (a graph's bounds) leave the layout alone; a graph's picture shows values and stays.
    if (anyDeclared && DeclarationQuestionsAsked() != questionsBefore &&
        CurrentNotebook() != nullptr && TopOf(theory) == CurrentTheoryRoot()) {
        InvalNotebook(CurrentNotebook(), NotebookStale::LAYOUTS);
    }
}

void RebuildKnowledgeFully(MathObj theory) {
    {
        FlagScope scope(_knFullRebuild, true);
        RebuildKnowledge(theory);
    }
    _knNeedsRebuild = false;
    _knPending = false;
}

namespace {

template <typename Rebuild>
void RebuildDeferringQuestions(MathObj theory, Rebuild rebuild) {
    _declQuestionsDeferred = false;
    {
        FlagScope scope(_deferDeclQuestions, true);
        rebuild(theory);
    }
    // A deferred question waits for the rebuild that asks it: the first command's
    // FlushKnowledge. The knowledge is recorded as the rows stand, so nothing is pending for
    // the next draw (a light flush would only bind and record every row again).
    if (_declQuestionsDeferred) {
        _knNeedsRebuild = true;
    }
}

} // namespace

void RebuildKnowledgeWithoutQuestions(MathObj theory) {
    RebuildDeferringQuestions(theory, RebuildKnowledgeFully);
}

void RebuildKnowledgeAskingNothing(MathObj theory) {
    RebuildDeferringQuestions(theory, [](MathObj t) {
        RebuildKnowledge(t);
        _knPending = false;
    });
}

void RebuildNotebookKnowledge() {
    if (CurrentNotebook() == nullptr) {
        return;
    }
    const UndoOnThrow shown([] { ShowSelection(true); });
    RebuildKnowledgeFully(CurrentTheoryRoot());
    InvalNotebook(CurrentNotebook());
}

void FlushKnowledge() {
    _knFullRebuild = false;
    MathObj root = CurrentTheoryRoot();
    if (root == nullptr) {
        return;
    }
    if (_knNeedsRebuild) {
        RebuildKnowledge(root);
    } else if (_knPending) {
        BindAndRecord(root, /*interactive=*/false);
    }
    _knPending = false;
    _knNeedsRebuild = false;
}

void FlushKnowledgeLight() {
    if (_knPending && CurrentTheoryRoot() != nullptr) {
        BindAndRecord(CurrentTheoryRoot(), /*interactive=*/false);
        _knPending = false;
    }
}

AncestorRowCounts AncestorRowCountsSoFar() noexcept {
    return ancestorCounts;
}

RebuildDocumentCalls RebuildDocumentCallsSoFar() noexcept {
    return documentCalls;
}

void CheckDeclConflicts(MathObj theory) {
    if (_knCheckDecls) {
        CheckTheoryDecls(theory);
    }
}

} // namespace qv
