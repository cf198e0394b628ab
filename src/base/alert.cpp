#include "base/alert.h"

#include "base/error_stack.h"

namespace qv {
namespace {

int64_t alertsShown = 0;

} // namespace

int32_t xErrorAlert(int32_t code) {
    if (code == oUserInterruptError && xTakeCancelChosen()) {
        return 0;
    }
    return xErrorAlertText(xErrorMessageText(code));
}

// The path or name shown beside a message belongs to that one error: once the alert has
// been shown, a later alert (say "Select an expression") must not name the same file.
int32_t xErrorAlertText(const char* text) {
    ++alertsShown;
    const int32_t answer = seam<AlertProvider>().showAlert(AlertKind::ERROR, text);
    xSetErrorParam(nullptr);
    return answer;
}

int32_t xInfoAlert(int32_t code) {
    ++alertsShown;
    const int32_t answer =
        seam<AlertProvider>().showAlert(AlertKind::INFO, xErrorMessageText(code));
    xSetErrorParam(nullptr);
    return answer;
}

int64_t xAlertsShown() noexcept {
    return alertsShown;
}

} // namespace qv
