#include "x11/alert.h"

#include "app/error_stack.h"

namespace qv {
namespace {

// The alert dialogs come with the dialog support; until they exist an alert is answered
// with its default button, so callers carry on as after a dismissed alert.
class DefaultAlertProvider final : public AlertProvider {
public:
    int32_t showAlert(AlertKind /*kind*/, const char* /*text*/) override { return 1; }
};

} // namespace

AlertProvider& SeamDefault<AlertProvider>::instance() {
    static DefaultAlertProvider provider;
    return provider;
}

int32_t xErrorAlert(int32_t code) {
    return xErrorAlertText(xErrorMessageText(code));
}

int32_t xErrorAlertText(const char* text) {
    return seam<AlertProvider>().showAlert(AlertKind::ERROR, text);
}

int32_t xInfoAlert(int32_t code) {
    return seam<AlertProvider>().showAlert(AlertKind::INFO, xErrorMessageText(code));
}

} // namespace qv
