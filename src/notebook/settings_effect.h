#pragma once

// A notebook's settings put into effect where they show: fonts, sizes and the views' options.
// The views sit in a higher layer, which provides it (SeamDefault<SettingsEffect>).

#include "base/seam.h"

namespace qv {

class SettingsEffect {
public:
    SettingsEffect() = default;
    virtual ~SettingsEffect() = default;
    SettingsEffect(const SettingsEffect&) = delete;
    SettingsEffect& operator=(const SettingsEffect&) = delete;
    SettingsEffect(SettingsEffect&&) = delete;
    SettingsEffect& operator=(SettingsEffect&&) = delete;

    // Puts the current notebook's settings into effect after they changed.
    virtual void applySettings() = 0;
};

template <>
struct SeamDefault<SettingsEffect> {
    static SettingsEffect& instance();
};

} // namespace qv
