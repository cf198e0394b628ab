/*
 * Records the math object behind an error in one shared pointer before throwing or showing it.
 */
#include "math/error_obj.h"

#include "base/alert.h"
#include "base/error_stack.h"

namespace qv {

MathObj _calcCurrentObj = nullptr;

void SetErrorObj(MathObj obj) {
    _calcCurrentObj = obj;
}

void ClearErrorObj() {
    _calcCurrentObj = nullptr;
}

void ThrowErrorObj(int32_t code, MathObj obj) {
    SetErrorObj(obj);
    // The object stays set while the stack unwinds; ReportErrorObj clears it after its alert.
    xThrowError(code);
}

int32_t ReportErrorObj(int32_t code, MathObj obj) {
    SetErrorObj(obj);
    const int32_t answer = xErrorAlert(code);
    ClearErrorObj();
    return answer;
}

} // namespace qv
