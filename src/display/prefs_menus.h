#pragma once

// The menus that mirror the current notebook's settings, and the document menus that are
// usable only while a notebook window is in front.

#include "x11/menus.h"

namespace qv {

// Sets the check marks and enable states of the settings items from the current record
// (with a front notebook window, outside plug-in mode) and installs the record's key
// commands and input mode (always).
void UpdatePrefMenus();
// Enables or disables the document menus; on, also checks `view`'s Windows-menu entry.
void EnableNotebookMenus(bool on, MenuProc proc, void* view);
// Set while a notebook is being opened.
extern bool _openingNotebook;

} // namespace qv
