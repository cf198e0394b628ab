// A notebook's settings put into effect by the views.

#include "display/settings_apply.h"
#include "notebook/settings_effect.h"

namespace qv {
namespace {

class ShownSettings final : public SettingsEffect {
public:
    void applySettings() override { ApplyNotebookSettings(); }
};

} // namespace

SettingsEffect& SeamDefault<SettingsEffect>::instance() {
    static ShownSettings settings;
    return settings;
}

} // namespace qv
