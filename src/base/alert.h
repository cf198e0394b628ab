#pragma once

// The error and information alerts. Both go through a provider, so headless tests can
// record what the user would have seen; the X layer's alert dialogs are the program's
// (SeamDefault<AlertProvider>).

#include <cstdint>

#include "base/seam.h"

namespace qv {

enum class AlertKind : uint8_t { ERROR = 0, INFO = 1 };

class AlertProvider {
public:
    AlertProvider() = default;
    virtual ~AlertProvider() = default;
    AlertProvider(const AlertProvider&) = delete;
    AlertProvider& operator=(const AlertProvider&) = delete;
    AlertProvider(AlertProvider&&) = delete;
    AlertProvider& operator=(AlertProvider&&) = delete;

    // Shows `text` (at most 255 characters) and answers the item hit.
    virtual int32_t showAlert(AlertKind kind, const char* text) = 0;
};

template <>
struct SeamDefault<AlertProvider> {
    static AlertProvider& instance();
};

// The error alert for the message of `code`; none (answering 0) for a question the user
// cancelled (xThrowCancel): stopping was the user's own choice.
int32_t xErrorAlert(int32_t code);
// The error alert for a given text.
int32_t xErrorAlertText(const char* text);
// The information alert for the message of `code`.
int32_t xInfoAlert(int32_t code);
// How many alerts have been shown so far: a command tells by it whether it said anything.
[[nodiscard]] int64_t xAlertsShown() noexcept;

} // namespace qv
