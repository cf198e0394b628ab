/*
 * Puts a copy of a selected part in a placeholder's place; ReTake finds both ends again from the
 * step's words and hands them to TakeInto.
 */
#include "commands/take.h"

#include "base/error_codes.h"
#include "math/error_obj.h"
#include "math/knowledge.h"
#include "math/list_item.h"
#include "math/steps.h"
#include "math/store.h"

namespace qv {

uint8_t _takeDropEnabled = 0;

MathObj TakeInto(MathObj placeholder, MathObj source, SelPos position) {
    OwnedObj part(ExtractSelPart(source, position, /*forManipulation=*/false));
    if (!part) {
        ThrowErrorObj(ReManipSelectionError, source);
    }
    // Kept for the return value, since release() empties the handle.
    MathObj made = part.get();
    ReplaceInParent(placeholder, part.release());
    return made;
}

void ReTake(MathObj conclusion, const StepNode& step) {
    SetTheoryImmature(TheoryOf(conclusion));
    const LocatedSelection placeholder = LocateRemembered(conclusion, step.words, 0);
    // At least one word must follow the placeholder's: it names the source row, and those after it
    // locate the part there.
    if (placeholder.next >= step.words.size()) {
        ThrowErrorObj(ReManipSelectionError, conclusion);
    }
    MathObj sourceRow = GetListItem(conclusion, step.words[placeholder.next]);
    const LocatedSelection source = LocateRemembered(sourceRow, step.words, placeholder.next + 1);
    (void)TakeInto(placeholder.obj, source.obj, source.position);
    ClearCurrentTheory();
}

} // namespace qv
