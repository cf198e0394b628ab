#pragma once

// Applying a text style to what is selected: style commands make a stored style current and
// apply it to every selected text element.

#include "editor/text_style.h"

namespace qv {

struct eSelection;

// The style the dialog edits and the style commands apply.
extern TextStyle _fssStyle;
// Set when the dialog style is the plain entry 0: new text then takes the plain style.
extern bool _plainInsertion;

// Stored style `entry` becomes the dialog style and the insertion style.
void tsSetCurrentStyle(int32_t entry);
// `s` becomes the dialog style and the insertion style; `plain` says it is the plain style.
void tsSetCurrentStyle(const TextStyle& s, bool plain);
// Every text element the record covers takes `style`; the record is selected again.
void tsApplyToSelection(const eSelection& record, const TextStyle& style);

} // namespace qv
