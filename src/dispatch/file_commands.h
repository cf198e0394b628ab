#pragma once

// The File menu's document commands: New, Open, Close, Save, Save As, Revert and Quit.
// Unsaved changes are never dropped without the user's answer.

#include "base/command_codes.h"

namespace qv {

constexpr CommandCode CMD_FILE_NEW = 0x7560;
constexpr CommandCode CMD_FILE_OPEN = 0x7561;
constexpr CommandCode CMD_FILE_CLOSE = 0x7562;
constexpr CommandCode CMD_FILE_SAVE = 0x7563;
constexpr CommandCode CMD_FILE_REVERT = 0x7567;
constexpr CommandCode CMD_FILE_SAVE_AS = 0x7568;

// Runs a document command; false for every other code.
bool RunFileCommand(CommandCode code);
// Quit: every window is asked to close; Cancel in one of them keeps the program running.
void QuitCommand();

} // namespace qv
