#pragma once

// The alerts the interface file's alert dialogs show: they provide the alerts of base/
// (SeamDefault<AlertProvider>), which are reached through here too.

#include "base/alert.h" // IWYU pragma: export
