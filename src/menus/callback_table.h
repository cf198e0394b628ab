#pragma once

// The callbacks of the dialogs and menus, registered by name with the interface file. The
// table is generated from the interface description: every callback it binds that is built.

#include <span>

namespace qv {

// An Xt callback procedure, stored without its argument types; registration converts it back.
using UidProcedure = void (*)();

struct UidCallbackEntry {
    const char* name = nullptr;
    UidProcedure procedure = nullptr;
};

[[nodiscard]] std::span<const UidCallbackEntry> xUidCallbackTable();

// Registers the table with the open interface file; returns the resource manager's status
// (1 on success).
int RegisterDialogCallbacks();

} // namespace qv
