#include "support/alert_log.h"

namespace qv::test {

AlertLog::AlertLog()
    : installed(*this) {
}

int32_t AlertLog::showAlert(AlertKind kind, const char* text) {
    log.push_back(Entry{kind, text != nullptr ? text : ""});
    return answer;
}

} // namespace qv::test
