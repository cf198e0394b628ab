/*
 * Stores each alert with the current error parameter, null strings as empty ones, and returns the
 * preset answer.
 */
#include "support/alert_log.h"

#include "base/error_stack.h"

namespace qv::test {

AlertLog::AlertLog()
    : installed(*this) {
}

int32_t AlertLog::showAlert(AlertKind kind, const char* text) {
    const char* param = xGetErrorParam();
    log.push_back(Entry{kind, text != nullptr ? text : "", param != nullptr ? param : ""});
    return answer;
}

} // namespace qv::test
