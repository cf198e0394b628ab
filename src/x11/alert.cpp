/*
 * Shows an alert by storing its text first and then running the error or information dialog, whose
 * fill step copies that text into the message label.
 */
#include "x11/alert.h"

#include "x11/alert_dialogs.h"
#include "x11/app_dialogs.h"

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
        // Reached only by a kind outside both cases; no dialog runs.
        return 0;
    }
};

} // namespace

AlertProvider& SeamDefault<AlertProvider>::instance() {
    static DefaultAlertProvider provider;
    return provider;
}

} // namespace qv
