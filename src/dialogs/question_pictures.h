#pragma once

// The pictures that mark the kind of question a dialog asks, drawn by their items' handlers.

#include <cstdint>

namespace qv {

class oDlgWidget;

// The port of the dialog's picture item, made now so that the item is drawn with the dialog;
// null for a dialog without one.
oDlgWidget* QuestionPicturePort(int32_t dialogRid);

} // namespace qv
