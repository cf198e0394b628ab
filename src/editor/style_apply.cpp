/*
 * Makes a style current for the dialog and for insertion, and applies a style to the text elements
 * a selection record covers. The traversal calls back for each element, which is restyled and
 * redrawn at once, and the record left in _lastInsertion is then selected.
 */
#include "editor/style_apply.h"

#include "editor/edit_commands.h"
#include "editor/expr.h"
#include "editor/layout.h"
#include "editor/selection.h"
#include "editor/text_items.h"
#include "editor/traverse.h"

namespace qv {

TextStyle _fssStyle = tsUnchangedStyle();
bool _plainInsertion = false;

namespace {

// The item keeps only what differs from the style of its position.
void applyStyle(eChar& item, const TextStyle& s) {
    const DrawStateSaver saved;
    applyAncestorSizeSteps(item);
    const TextStyle position = _layoutStyle;
    TextStyle e = position;
    // The item's own style goes on first and the new one second, so the new style wins where both
    // set something.
    tsApplyStyle(e, item.textStyle());
    tsApplyStyle(e, s);
    tsStyleDelta(e, position);
    item.setTextStyle(e);
    item.invalidate();
}

} // namespace

void tsSetCurrentStyle(int32_t entry) {
    // The unsigned remainder keeps the index below STORED_STYLE_COUNT even for a negative entry.
    // An entry equal to the count lands on 0 and so counts as plain.
    const auto at = static_cast<size_t>(entry) % STORED_STYLE_COUNT;
    tsSetCurrentStyle(_storedStyles[at], at == 0);
}

void tsSetCurrentStyle(const TextStyle& s, bool plain) {
    _fssStyle = s;
    _plainInsertion = plain;
    if (_editContext != nullptr) {
        _editContext->insertionStyle = _plainInsertion ? tsUnchangedStyle() : _fssStyle;
    }
}

void tsApplyToSelection(const eSelection& record, const TextStyle& style) {
    const bool batch = _editBatch;
    _editBatch = true;
    eTraversal t;
    t.split = true;
    t.recurse = true;
    t.post = [&style](eExpr& item) {
        auto& element = static_cast<eChar&>(item);
        // The plain setting overrides the style argument and clears the element's own style.
        if (_plainInsertion) {
            element.setTextStyle(tsUnchangedStyle());
            element.invalidate();
        } else {
            applyStyle(element, style);
        }
        eRedrawInPlace(element);
        _styleConsumed = true;
    };
    // Seeded with the record, so the same range is selected again if the traversal sets no other.
    _lastInsertion = record;
    eTraverseSel(record, t);
    _editBatch = batch;
    const eSelection after = _lastInsertion;
    if (after.owner != nullptr) {
        // The caller must have taken the record out of the table before this, or the add would see
        // an overlap and remove it.
        eAddSelectionRecord(&after);
    }
}

} // namespace qv
