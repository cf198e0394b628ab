#pragma once

// The input-math page of plug-in mode: the on-screen keyboard of 91 picture keys, which stays
// up while keys are pressed so that each change shows in the notebook behind it at once.

#include <array>
#include <cstdint>

#include "plugin/input_math.h"

struct _WidgetRec; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv {

class oDlgWidget;

// The ports of the keys while the page runs: slot k holds the key of item 8 + k.
struct InputMathRecord {
    std::array<oDlgWidget*, INPUT_MATH_KEY_COUNT> slots{};
};

// 1 when OK ended the page; 0 when it was closed otherwise or could not be opened.
int32_t RunQVPInputMathDialog(InputMathRecord* record);

// What a key's picture item does with an item message: draws the key's picture into its
// slot's port, or runs the key when it is clicked.
void InputMathKeyMessage(int32_t item, int32_t message);

// OK: ends the page (when it runs) and recomputes and redraws the current notebook. Handed
// to Motif: it lets nothing escape.
void QVPInputMathokbuttonCB(_WidgetRec* widget, void* client, void* call);

} // namespace qv
