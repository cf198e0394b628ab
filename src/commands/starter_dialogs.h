#pragma once

// The starter notebook dialog, the story page shown before it, and the picture items of those
// pages and of About.

#include <array>
#include <cstdint>

namespace qv {

class oDlgWidget;
class oListBox;

struct StarterRecord {
    oDlgWidget* threePort = nullptr;
    oDlgWidget* onePort = nullptr;
    oDlgWidget* twoPort = nullptr;
    oDlgWidget* backPort = nullptr;
    struct Level {
        int32_t selectedRow = -1;
        oListBox* list = nullptr;
    };
    std::array<Level, 3> levels{};
};

// The starter dialog's answer for its Open button: open another notebook.
constexpr int32_t STARTER_OPEN_ANOTHER = 4;

// 1 Start, STARTER_OPEN_ANOTHER, 0 cancel (or a dialog that could not be opened).
int32_t RunStarterNotebookDialog();
// 1 go on to the starters, 0 closed.
int32_t RunTellQVStoryDialog();

// The list handlers of the three levels.
void StarterNotebookTopListHandler(int32_t message);
void StarterNotebookSecondListHandler(int32_t message);
void StarterNotebookThirdListHandler(int32_t message);

} // namespace qv
