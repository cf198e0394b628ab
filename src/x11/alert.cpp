#include "x11/alert.h"

#include "app/error_stack.h"
#include "dialogs/app_dialogs.h"
#include "x11/alert_dialogs.h"

namespace qv {
namespace {

// Shows the alert dialogs of the interface file.
class DefaultAlertProvider final : public AlertProvider {
public:
    int32_t showAlert(AlertKind kind, const char* text) override {
        xSetAlertText(text);
        AlertRecord record;
        switch (kind) {
        case AlertKind::ERROR:
            return RunxErrorDialog(&record);
        case AlertKind::INFO:
            return RunxInfoDialog(&record);
        }
        return 0;
    }
};

} // namespace

AlertProvider& SeamDefault<AlertProvider>::instance() {
    static DefaultAlertProvider provider;
    return provider;
}

int32_t xErrorAlert(int32_t code) {
    if (code == oUserInterruptError && xTakeCancelChosen()) {
        return 0;
    }
    return xErrorAlertText(xErrorMessageText(code));
}

int32_t xErrorAlertText(const char* text) {
    return seam<AlertProvider>().showAlert(AlertKind::ERROR, text);
}

int32_t xInfoAlert(int32_t code) {
    return seam<AlertProvider>().showAlert(AlertKind::INFO, xErrorMessageText(code));
}

} // namespace qv
