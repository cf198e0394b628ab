#pragma once

// The current notebook's settings that the engine and the evaluator read as they work: the
// stems and the running subscript of generated names, whether working statements are guessed,
// and the numeric integration's tolerances. Each answers nothing without a current notebook.
// The document keeps the settings and provides them (SeamDefault<EngineSettings>).

#include <cstdint>
#include <optional>

#include "base/seam.h"

namespace qv {

// The subscript of the first generated name of a new notebook.
constexpr int32_t DEFAULT_SUBSCRIPT_COUNTER = 100;
// The stems of generated names of a new notebook: real, integer and other.
constexpr const char* DEFAULT_REAL_STEM = "c";
constexpr const char* DEFAULT_INT_STEM = "n";
constexpr const char* DEFAULT_OTHER_STEM = "k";

struct NumericIntegralSettings {
    // The tolerance of an integral at nesting level 1, 2, and deeper.
    double epsilon = 0;
    double epsilon2 = 0;
    double epsilonN = 0;
    // The subdivision depth; 0 or less means the default.
    int32_t levels = 0;
};

// The numeric integration of a new notebook.
constexpr NumericIntegralSettings DEFAULT_NUMERIC_INTEGRAL{1e-8, 0.0001, 0.01, 43};

class EngineSettings {
public:
    EngineSettings() = default;
    virtual ~EngineSettings() = default;
    EngineSettings(const EngineSettings&) = delete;
    EngineSettings& operator=(const EngineSettings&) = delete;
    EngineSettings(EngineSettings&&) = delete;
    EngineSettings& operator=(EngineSettings&&) = delete;

    // The stem of a generated name of kind OBJ_REAL, OBJ_INT or another, owned by the
    // settings; null without a current notebook.
    [[nodiscard]] virtual const char* generatedNameStem(char stemKind) = 0;
    // The subscript the next generated name takes, and storing the one after it.
    [[nodiscard]] virtual std::optional<int32_t> subscriptCounter() = 0;
    virtual void setSubscriptCounter(int32_t value) = 0;
    [[nodiscard]] virtual bool guessWorkingStatements() = 0;
    [[nodiscard]] virtual std::optional<NumericIntegralSettings> numericIntegral() = 0;
};

template <>
struct SeamDefault<EngineSettings> {
    static EngineSettings& instance();
};

} // namespace qv
