#pragma once

// Integration by parts: a command on factors selected inside one integral that makes the
// selected row into a conclusion holding the transformed integral, and the replay of its
// step. The frame of the command is shared with integration by substitution.

#include <cstdint>

#include "math/forward.h"
#include "notebook/selection.h"

namespace qv {

struct StepNode;

// The integral around every entry of a selection list (ended by a null object), whose
// entries select factors of its integrand. Each entry is walked up to the nearest integral:
// reaching a row first, or entries in two integrals, throw 66251; an ancestor on the way that
// is no product, negation or quotient, or a path that does not come up through the
// integrand, throws 66252.
[[nodiscard]] MathObj SelectedIntegral(const SelRec* entries);
// A limit of an integral as the equation x = limit an evaluation bar shows; a limit that is
// an equation already is copied as it is.
[[nodiscard]] MathObj LimitEquation(MathObj x, MathObj limit);

// Integration by parts of the integral around the entries, which select factors u of its
// integrand: the integral is replaced, in its parent, by u v - Integral(v d u) with v the
// integral of the rest; a definite integral gets the boundary term as an evaluation bar
// between its limits. Answers the object now standing in the integral's place. Throws 66251
// (see SelectedIntegral; also for an integral with one limit only, or without a variable of
// integration) and 66252 when the selected parts do not multiply back to the integrand.
MathObj IntByParts(const SelRec* entries);
// The integration-by-parts command on the current selection.
void IntByPartsCommand();
// The replay of an integration-by-parts step: its selection records located again.
void ReIntByParts(MathObj conclusion, const StepNode& step);

// A transformation of the integral around a selection; answers what replaced it.
using IntegralTransform = MathObj (*)(const SelRec* entries);
// The frame of both commands: the selected rows become conclusions (unless the Option key
// is held), the entries are recorded with a step of `kind` and transformed; the result is
// selected. On an error the new conclusions go and the selection is put back.
// The start of both commands: the Option key read, the selection taken; false when there is
// no notebook or nothing selected.
[[nodiscard]] bool TakeCommandSelection(SelList& list);
void RunIntegralCommand(SelList& list, IntegralTransform transform, int32_t kind);
// The entries recorded with a step, located again in the conclusion.
void LocateRecordedEntries(MathObj conclusion, const StepNode& step, SelList& entries);
// Replays a step of an integral command: its recorded entries located in the conclusion, the
// transformation run on them with the conclusion's theory current.
void ReplayIntegralStep(MathObj conclusion, const StepNode& step, IntegralTransform transform);

} // namespace qv
