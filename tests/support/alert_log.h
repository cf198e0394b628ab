#pragma once

// Records every alert instead of showing it, for the scope of the object.

#include <cstdint>
#include <string>
#include <vector>

#include "base/alert.h"

namespace qv::test {

class AlertLog final : public AlertProvider {
public:
    struct Entry {
        AlertKind kind = AlertKind::ERROR;
        std::string text;
        // The file or name shown beside the message (empty when none was armed).
        std::string param;
    };

    AlertLog();
    ~AlertLog() override = default;
    AlertLog(const AlertLog&) = delete;
    AlertLog& operator=(const AlertLog&) = delete;
    AlertLog(AlertLog&&) = delete;
    AlertLog& operator=(AlertLog&&) = delete;

    int32_t showAlert(AlertKind kind, const char* text) override;

    [[nodiscard]] const std::vector<Entry>& entries() const { return log; }

    // The item hit every alert answers.
    int32_t answer = 1;

private:
    std::vector<Entry> log;
    ScopedSeam<AlertProvider> installed;
};

} // namespace qv::test
