#include "display/notebook_fonts.h"

#include "notebook/settings.h"

namespace qv {

const NotebookSettings* _curSettingsRec = nullptr;
// The sizes are copied, not pointed to, so they stay valid when a notebook closes.
std::array<int32_t, 3> _levelSizes = BUILT_IN_LEVEL_SIZES;

const NotebookSettings* SetNotebookFonts(const NotebookSettings* settings) {
    if (settings != nullptr) {
        _curSettingsRec = settings;
        _levelSizes = {settings->mainSize, settings->smallSize, settings->tinySize};
    }
    return settings;
}

void ForgetNotebookFonts(const NotebookSettings* settings) {
    if (_curSettingsRec == settings) {
        _curSettingsRec = nullptr;
        _levelSizes = BUILT_IN_LEVEL_SIZES;
    }
}

} // namespace qv
