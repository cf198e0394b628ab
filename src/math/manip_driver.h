#pragma once

// The manipulation driver. A manipulation command hands it a function from expression to
// expression and its step kind. For every statement the selection touches, the driver first
// inserts a conclusion below it holding the old expression (as the equation old = copy when
// it is no relation), works inside the copy, records the derivation step, and at the end
// removes the conclusions that came out unchanged. Other rows, and statements while the
// Option key is held, are changed in place with undo.

#include <array>
#include <cstdint>
#include <span>

#include "math/forward.h"
#include "math/selection_record.h"

namespace qv {

// Takes ownership of its argument and answers the object to use from then on.
using ManipFunction = MathObj (*)(MathObj);

// The work arrays hold one entry per selection entry (250 and a terminator).
constexpr size_t MANIP_ARRAY_SIZE = SEL_LIST_SIZE;

extern std::array<MathObj, MANIP_ARRAY_SIZE> _manipSources;
extern std::array<MathObj, MANIP_ARRAY_SIZE> _manipCopies;
extern std::array<int32_t, MANIP_ARRAY_SIZE> _manipPositions;
extern std::array<uint8_t, MANIP_ARRAY_SIZE> _manipRelation;
extern std::array<uint8_t, MANIP_ARRAY_SIZE> _manipUnchanged;
extern int32_t _manipSourceCount;
// Set from the Option key at the start of every command: statements change in place.
extern bool _manipInPlace;

// What the driver has done since the program started: how often it compared results with
// their sources (FinishManip), and how many results it kept (a conclusion that differs from
// its source, or a row changed in place). A command that had its results compared and kept
// none left the selection as it was; the commands that run their own loop (Apply, integration
// by parts and substitution, the list commands) keep what they make and are never compared.
struct ManipTally {
    int64_t compared = 0;
    int64_t kept = 0;
};
[[nodiscard]] ManipTally ManipTallySoFar() noexcept;

// Start-up and shutdown of the work arrays.
void AllocManipBuffers();
void FreeManipBuffers();

// The driver. Throws 66235 without a selection, 66236 when the only entry is a placeholder,
// and whatever fn or the preparation raises, after cleaning up.
void ApplyToSelections(ManipFunction fn, int32_t kind);
// One entry; the entry is moved to the result.
void ApplyOne(ManipFunction fn, SelRec& entry, int32_t kind);
// Undo, conclusion copies, and the list moved into them. `extra` rows become further
// contingencies of every copy; `wholeRows` keeps every copy's expression as it is.
void PrepareManip(SelRec* list, std::span<const MathObj> extra, bool wholeRows);
// PrepareManip that, when it is interrupted or fails, takes its conclusions out again and
// selects `restore` before throwing on.
void PrepareManipOrAbandon(SelRec* list, std::span<const MathObj> extra, bool wholeRows,
                           const SelList& restore);
// The start of a drop: a pending apply ends, knowledge is flushed, the highlight hidden, and
// the target moves into a new conclusion of its row with `extra` rows as further sources (the
// old selection comes back when that fails). Answers the target's copy in the conclusion.
[[nodiscard]] MathObj PrepareDropConclusion(MathObj target, std::span<const MathObj> extra,
                                            bool wholeRows);
// Brings the knowledge up to date, then reads the selection into `list`. The rebuild may ask
// the user to declare a name and rebind the rows that hold it (the product g (1.5) becomes the
// application g(1.5)), freeing selected objects: a copy of the selection taken before it could
// hold freed objects. The rebuild keeps the notebook's own selection sound.
void FlushKnowledgeForSelection(SelList& list);
// Throws 66285 for an entry in a value table or a declaration.
void ScanSelectionRows(const SelRec* list);
// Removes the conclusions that came out unchanged, moving their entries back.
void FinishManip(SelRec* list);
// Removes every new conclusion, moving every entry back.
void AbandonManip(SelRec* list);
// The object below `other` at the same child path as obj below root; null, after the
// assertion "InsideObj", when obj is not below root.
[[nodiscard]] MathObj InsideObj(MathObj root, MathObj obj, MathObj other);

} // namespace qv
