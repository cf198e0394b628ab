#pragma once

// The starter notebooks: prepared notebooks in the Starters folder next to the program,
// browsed over three folder levels in three lists and opened as untitled copies.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class oListBox;

constexpr int32_t STARTER_LEVELS = 3;

struct StarterLevel {
    // Full paths of the folder's entries, sorted without regard to case.
    std::vector<std::string> entries;
    bool listed = false;
    // The name chosen at this level last time, kept while the program runs.
    std::string chosenName;
};

struct StarterState {
    // The file or folder chosen now.
    std::string path;
    std::array<StarterLevel, STARTER_LEVELS> levels;
    // The list boxes of the three levels while the dialog is open.
    std::array<oListBox*, STARTER_LEVELS> lists{};
    // How often the command ran (the story page comes first on runs 1, 4, 7, ...).
    int32_t runs = 0;
};
extern StarterState _starters;

// The File > Starter Notebooks command.
void EditStarters();
// Lists the folder's entries for a level and sorts them.
void StarterListLoad(const std::string& folder, int32_t level);
// Forgets the lists of the levels from `from` on.
void StarterListFree(int32_t from);
// The list box of a level with its remembered entry selected; Start follows that entry's
// kind.
oListBox* StarterListSelect(int32_t listRid, int32_t level);
// A pick in a level's list: a folder opens the next level, a notebook enables Start (a
// double click presses it).
void StarterListPick(int32_t level);
// The list items of the three levels.
[[nodiscard]] int32_t StarterListRid(int32_t level);
// Enables Start when the chosen path is a notebook or text file.
void StarterFileIsNotebook();

// How a row shows an entry: without its "N)" numbering and notebook or media extension,
// underscores as spaces.
[[nodiscard]] std::string StarterRowText(const std::string& path);
// Whether a separator line goes above row `row` of a level's list: its numbering's first
// two characters differ from the row before.
[[nodiscard]] bool StarterRowStartsGroup(const std::vector<std::string>& entries, size_t row);

} // namespace qv
