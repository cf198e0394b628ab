#pragma once

// Apply: the same operation on both sides of a relation, or on two placeholders put into a
// sum, product or quotient so that its value stays. While an apply is in progress both parts
// are selected and every typed command edits both; the commands are recorded into a step so
// that the conclusion can be derived again, where a relation multiplied or divided by a
// negative quantity turns around.

#include <cstdint>

#include "math/forward.h"

namespace qv {

struct StepNode;

// The first word of an apply step: started on one object (its path follows), or resumed
// after another manipulation (the paths of the two selected parts follow). Command words
// follow, then APPLY_END.
constexpr int32_t APPLY_STARTED = 0x8001;
constexpr int32_t APPLY_RESUMED = 0x8002;
constexpr int32_t APPLY_END = 0;

// An apply is in progress: typing edits the conclusion in place, and edits do not cascade.
extern bool _applying;
// The conclusion being built (or the row changed in place).
extern MathObj _applyRow;
// A recorded apply is being replayed: commands are not recorded again.
extern bool _applyReplaying;
// An apply was suspended by another manipulation and continues after it.
extern bool _applyResumePending;
// The operator type of the last operator key typed ('-' for a negation, '*' also for an
// implicit product), which a replayed apply reads to tell whether it scaled an inequality.
extern char _lastTypedOperator;

// The Apply command: starts an apply on the one selected object, or finishes the one in
// progress. Throws 66256 for a selection it cannot work on.
void ManipApply();
// Puts in the two parts the typed commands act on and selects them; sets _applying. Throws
// 66256 for an object of another type.
void ApplyPlaceholders(MathObj obj);
// Called by the dispatcher for every command code before it runs.
void ApplyKeyFilter(int32_t code);
// Ends the apply in progress, logging its step; nothing when none is.
void FinishApply();
// A command failed: the command word it was recorded as is dropped, so that a replay does not
// fail where the apply went on, and the apply ends.
void ApplyCommandFailed();
// Whether a recorded command word can stand in an apply step: the commands that end an
// apply or suspend it are never recorded, so a step holding one is broken.
[[nodiscard]] bool IsRecordableApplyCommand(int32_t code);
// Around another manipulation: the apply's step is logged before it, and the apply goes on
// with a new step on what the manipulation selected.
void SuspendApply();
void ResumeApplying();
// Replays an apply step on the conclusion's current expression. Throws 66166 for a step
// holding a word no apply records, and the error of a replayed command that failed.
void ReplayApply(MathObj conclusion, const StepNode& step);

} // namespace qv
