#pragma once

// The selection's highlight taken away while a command changes what it covers, and shown
// again however the scope is left, also by an error.

#include "math/view_services.h"

namespace qv {

class SelectionHidden {
public:
    SelectionHidden() { ShowSelection(false); }
    ~SelectionHidden() { ShowSelection(true); }
    SelectionHidden(const SelectionHidden&) = delete;
    SelectionHidden& operator=(const SelectionHidden&) = delete;
    SelectionHidden(SelectionHidden&&) = delete;
    SelectionHidden& operator=(SelectionHidden&&) = delete;
};

} // namespace qv
