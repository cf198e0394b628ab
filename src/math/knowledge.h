#pragma once

// Knowledge records: for each declared variable (and each subscripted element of one that
// is used), which statements define it, bound it, give its differential or its order, which
// independence row lists it, and the number bound to it while it is evaluated. Every theory
// keeps one block with a record per declaration visible in it, its ancestors' first.

#include <cstdint>
#include <string_view>

#include "math/current_theory.h"
#include "math/forward.h"

namespace qv {

// Statements changed: records must be made again.
extern bool _knPending;
// Declarations may have changed: blocks must be re-allocated and names bound again.
extern bool _knNeedsRebuild;
// A rebuild checks declarations for duplicates.
extern bool _knCheckDecls;
// A binding pass may ask the user to declare names.
extern bool _knInteractive;
// During a full rebuild the binding pass only clears laid-out marks.
extern bool _knFullRebuild;

// A subscript key keeps a tag in its high word and the full 32-bit value in its low word.
using KnowledgeKey = uint64_t;
enum class SubscriptTag : uint32_t { INTEGER = 1, VARIABLE = 2, UNUSABLE = 3 };
constexpr int32_t SUBSCRIPT_TAG_SHIFT = 32;

// Record flags.
constexpr uint8_t KN_LOWER_NON_STRICT = 0x01;
constexpr uint8_t KN_UPPER_NON_STRICT = 0x02;
constexpr uint8_t KN_VALUE_BOUND = 0x04;

// Value kinds of a bound number.
constexpr char KN_VALUE_INT = '1';
constexpr char KN_VALUE_REAL = '2';
constexpr char KN_VALUE_COMPLEX = '3';

// Knowledge slot letters. Values and bounds are recorded under their relation's type
// character (OBJ_EQUAL, OBJ_LESS ...); these name the slots no relation names.
constexpr char KN_LETTER_DIFFERENTIAL = 'd';
constexpr char KN_LETTER_FUNCTION = 'f';
constexpr char KN_LETTER_ORDER = 'o';
// A value table: looked up like a definition, never guessed into force.
constexpr char KN_LETTER_TABLE = 'n';

struct KnowledgeRecord {
    // In a theory's record: the declaration's handle bits. In an element record: the
    // subscript key. 0 marks a free element record.
    KnowledgeKey key = 0;
    // 1 + the offset of this variable's element records in the block's element area; 0 when
    // it has none. Offsets, not addresses, so blocks may move and be copied.
    int32_t elements = 0;
    int32_t elementCapacity = 0;
    // Statement rows; KnNotLookedUp() before a lookup, null after one that found none.
    MathObj definition = nullptr;
    MathObj lowerBound = nullptr;
    MathObj upperBound = nullptr;
    MathObj differential = nullptr;
    MathObj independence = nullptr;
    MathObj order = nullptr;
    uint8_t flags = 0;
    char valueKind = 0;
    double value[2] = {0, 0};
};

// The "not looked up yet" mark of the row slots.
[[nodiscard]] MathObj KnNotLookedUp();

// A record of the current block, by position, which stays right while blocks move.
struct KnRef {
    ObjHandle* block = nullptr;
    int32_t slot = -1;
    [[nodiscard]] KnowledgeRecord& get() const;
};

// --- Current theory ----------------------------------------------------------------------

void SetTheoryImmature(MathObj theory);

// --- Reading records -----------------------------------------------------------------------

[[nodiscard]] KnowledgeKey SubscriptKey(MathObj subscript);
[[nodiscard]] bool IsUsableSubscriptKey(KnowledgeKey key);
// The record of a variable or subscripted element. Throws 66173 (no variable), 66174 (no
// knowledge yet), 66175 (not visible from the current theory).
[[nodiscard]] KnRef GetVarKnowledge(MathObj var);
// The right side of the statement defining var, a value table, or null.
[[nodiscard]] MathObj GetVarDefinition(MathObj var, bool mayLookUp, bool tablesAsNull);
// Strictness bits of a pair of bounds.
constexpr int32_t LOWER_BOUND_NON_STRICT = 2;
constexpr int32_t UPPER_BOUND_NON_STRICT = 1;
struct VarBounds {
    MathObj lower = nullptr;
    MathObj upper = nullptr;
    int32_t strictness = 0;
};
[[nodiscard]] VarBounds GetVarBounds(MathObj var);
// n of a statement var ^ n = 0; -1 when there is none.
[[nodiscard]] int32_t GetVarOrder(MathObj var);
// The right side of the statement giving var's differential d var = ..., or null.
[[nodiscard]] MathObj GetVarDifferential(MathObj var);
// The statement d var = 0 is in force.
[[nodiscard]] bool IsDifferentialZero(MathObj var);
// A number is bound to var while it is evaluated.
[[nodiscard]] bool HasBoundValue(MathObj var);
// The independence row listing var, or null.
[[nodiscard]] MathObj KnIndependenceRow(MathObj var);
// Records of a theory's block; -1 when it has none.
[[nodiscard]] int32_t KnowledgeCount(MathObj theory);

// --- Recording -----------------------------------------------------------------------------

// Records what the statement row says about the variable on its left under the slot
// letter ('=', '<', '>', '[', ']', 'd', 'f' or 'o'); answers 0 or an error code.
int32_t RecordDefinition(MathObj row, MathObj var, char letter);
// Records a value table as the definition of the name its heading gives (f in f(x), or a
// bare function name); with var given, only of that variable. False when the heading names
// nothing it can define (an interactive pass throws 66287 instead). An older definition
// row is taken out of force.
bool RecordTableDefinition(MathObj table, MathObj var);
void RecordIndependence(MathObj row);
[[nodiscard]] bool IsInForce(MathObj row);
// Answers the previous state.
bool SetInForce(MathObj row, bool on);
// Only the flag of SetInForce: what was derived from the row is left as it is, as when Undo
// gives back a flag a command changed, which touched nothing derived from the row.
bool SetInForceFlag(MathObj row, bool on);
// Brings a statement into force or out of it, recording it again when asked; answers 0 or
// the error that kept it out of force.
int32_t SetStatementWorking(MathObj row, bool on, bool reRecord);
// SetStatementWorking as a step of a command: the change of the flag is recorded for Undo.
int32_t SetStatementWorkingForUndo(MathObj row, bool on, bool reRecord);
void ToggleWorkingStatements(bool on);
// Brings into force the latest statement that gives var a slot of one of the letters; none
// while Undo holds the state it replayed (UndoHoldsReplayedState).
bool LookupKnowledge(MathObj theory, MathObj var, std::string_view letters);

// --- Rebuilding ----------------------------------------------------------------------------

void KnBuild(MathObj obj);
void AllocKnowledge(MathObj theory);
void AllocKnowledgeTree(MathObj theory);
void RecordTheoryKnowledge(MathObj theory);
void RecordKnowledgeTree(MathObj theory);
void BindAndRecord(MathObj theory, bool interactive);
void RebuildKnowledge(MathObj theory);
void RebuildKnowledgeFully(MathObj theory);
// A full rebuild that asks no declaration question; a name it leaves unbound keeps the
// rebuild pending, so the first command that reads knowledge asks about it.
void RebuildKnowledgeWithoutQuestions(MathObj theory);
// The same for a rebuild that is not full (Undo's, after a replay).
void RebuildKnowledgeAskingNothing(MathObj theory);
void RebuildNotebookKnowledge();
void FlushKnowledge();
void FlushKnowledgeLight();
void CheckDeclConflicts(MathObj theory);

// What recording the ancestors' rows into nested theories costs: rows read (each recorded
// into a nested theory's block), and stated sides compared with a later row's side.
struct AncestorRowCounts {
    uint64_t rowsRead = 0;
    uint64_t sidesCompared = 0;
};
[[nodiscard]] AncestorRowCounts AncestorRowCountsSoFar() noexcept;

// The calls a binding pass makes out to the document: binding records handed to Undo, and
// fixes of the selection list around the pass.
struct RebuildDocumentCalls {
    uint64_t undoBindingCalls = 0;
    uint64_t selectionFixes = 0;
};
[[nodiscard]] RebuildDocumentCalls RebuildDocumentCallsSoFar() noexcept;

} // namespace qv
