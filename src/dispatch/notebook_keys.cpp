// Keys pressed in a notebook's views become commands.

#include <cstddef>

#include "dispatch/dispatch.h"
#include "dispatch/test_keys.h"
#include "notebook/notebook.h"
#include "x11/key_table.h"

namespace qv {
namespace {

constexpr int32_t KEY_SHIFT_RETURN = KEY_RETURN + KEY_SHIFT_BIT;
constexpr int32_t KEY_SHIFT_ENTER = KEY_ENTER + KEY_SHIFT_BIT;

} // namespace

void Notebook::keyDown(int32_t keyCode) {
    // The test keys see every key first.
    if (CheckTestKeySequence(keyCode) != 0) {
        return;
    }
    if (keyCode < 0 || static_cast<size_t>(keyCode) >= KEY_TABLE_SIZE) {
        return;
    }
    // The Return and Enter keys carry the notebook's own key commands.
    CommandCode command = _keyTable[static_cast<size_t>(keyCode)];
    switch (keyCode) {
    case KEY_RETURN:
        command = settings.returnKeyCommand;
        break;
    case KEY_ENTER:
        command = settings.enterKeyCommand;
        break;
    case KEY_SHIFT_RETURN:
        command = settings.shiftReturnKeyCommand;
        break;
    case KEY_SHIFT_ENTER:
        command = settings.shiftEnterKeyCommand;
        break;
    default:
        break;
    }
    DoCommand(command);
}

} // namespace qv
