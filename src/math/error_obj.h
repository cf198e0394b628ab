#pragma once

// Errors raised together with the math object that caused them, so that the error alert
// can show the object and the command's error handling can select it.

#include <cstdint>

#include "math/forward.h"

namespace qv {

// The current error object (shared with the numeric evaluator), or null. Not owned.
extern MathObj _calcCurrentObj;

void SetErrorObj(MathObj obj);
void ClearErrorObj();
// Makes obj the error object and throws code.
[[noreturn]] void ThrowErrorObj(int32_t code, MathObj obj);
// Shows the alert of code with obj as its object, without unwinding; answers the alert.
int32_t ReportErrorObj(int32_t code, MathObj obj);

} // namespace qv
