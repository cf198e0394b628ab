/*
 * Lets the user browse a folder tree through three linked lists and opens the file picked there.
 * EditStarters first follows the names remembered from the last time, loading entries level by
 * level, then runs the dialog and acts on its answer. Meanwhile the dialog's handlers call
 * StarterListSelect to build a list box and StarterListPick to follow a click, and picking a
 * folder fills the level below. Everything works on the shared _starters state: entries and list
 * boxes last for one run, while the path and the chosen names outlast it. Levels are loaded from
 * the top down, and freeing them relies on that.
 */
#include "commands/starters.h"

#include <algorithm>
#include <cctype>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "commands/starter_dialogs.h"
#include "display/file_view.h"
#include "display/prefs_menus.h"
#include "framework/graph_port.h"
#include "framework/measure_port.h"
#include "gen/rids.h"
#include "notebook/open_notebook.h"
#include "x11/alert.h"
#include "x11/dialog.h"
#include "x11/file_names.h"
#include "x11/font_table.h"
#include "x11/graphics.h"
#include "x11/input.h"
#include "x11/list_box.h"
#include "x11/process_services.h"

namespace qv {

StarterState _starters;

namespace {

constexpr const char* STARTERS_FOLDER = "Starters";
constexpr int32_t STORY_EVERY = 3;
constexpr int32_t ROW_PADDING = 6;
constexpr int32_t START_RESULT = 1;
constexpr int32_t CANCELLED = 0;

// Extensions a row does not show, each tested on what the ones before left.
constexpr std::array<std::string_view, 7> HIDDEN_EXTENSIONS = {".pld", ".plp", ".html", ".htm",
                                                               ".mov", ".ram", ".rm"};

bool EndsWithNoCase(const std::string& text, std::string_view tail) {
    if (text.size() < tail.size()) {
        return false;
    }
    // The length check above keeps this start position inside the text.
    return std::equal(tail.begin(), tail.end(), text.end() - static_cast<long>(tail.size()),
                      [](char a, char b) {
                          // The cast matters for bytes above 127: tolower is undefined for
                          // negative values other than EOF, and plain char may be signed.
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

bool LessNoCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

// "N)" numbering: the second character is ')'.
bool Numbered(const std::string& name) {
    // Just the second character is tested, so "1) Lines" and "a) Lines" both count as numbered,
    // while "10) Lines" does not.
    return name.size() >= 2 && name[1] == ')';
}

bool OpensAsStarter(char kind) {
    return kind == file_kind::NOTEBOOK || kind == file_kind::TEXT;
}

// Measured in the same font that DrawRow uses. "Xg" has both a capital and a descender, so the box
// covers the full height of a line, and the padding is added to that.
int32_t RowHeight() {
    const auto measure = oNewMeasurePort(_screenResolution, false);
    oZone box;
    (void)measure->measureString("Xg", xStdFontIndex('d'), box);
    return box.bottom - box.top + ROW_PADDING;
}

// A row outside the level's entries draws nothing, which covers a list box that is redrawn after
// its entries were freed.
void DrawRow(oListBox* list, int32_t row, int32_t level) {
    const std::vector<std::string>& entries = _starters.levels[static_cast<size_t>(level)].entries;
    if (list == nullptr || row < 0 || static_cast<size_t>(row) >= entries.size()) {
        return;
    }
    const int32_t height = list->bounds.bottom - list->bounds.top;
    if (StarterRowStartsGroup(entries, static_cast<size_t>(row))) {
        list->startLine(1);
        list->moveTo(0, 0);
        list->lineTo(list->bounds.right - list->bounds.left, 0);
        list->endLine();
    }
    // The text position scales with the height: bounds 20 high put it at x 5, y 15.
    list->drawString(StarterRowText(entries[static_cast<size_t>(row)]), xStdFontIndex('d'),
                     height / 4, height * 3 / 4);
}

void DrawRow0(oListBox* list, int32_t row) {
    DrawRow(list, row, 0);
}
void DrawRow1(oListBox* list, int32_t row) {
    DrawRow(list, row, 1);
}
void DrawRow2(oListBox* list, int32_t row) {
    DrawRow(list, row, 2);
}
// A row drawer receives a list and a row but no level, so each level needs a function of its own,
// placed here at its level's index.
constexpr std::array<ListRowDrawer, STARTER_LEVELS> ROW_DRAWERS = {&DrawRow0, &DrawRow1, &DrawRow2};

void EnableStart(bool on) {
    xEnableItem(rid_StarterNotebookStart, on);
}

} // namespace

// The steps run in order on the base name: "1) My_graph.pld" loses "1) ", then ".pld", and its
// underscore becomes a space, giving "My graph".
std::string StarterRowText(const std::string& path) {
    std::string name = xBaseName(path);
    if (Numbered(name)) {
        name.erase(0, name.size() > 2 && name[2] == ' ' ? 3 : 2);
    }
    // One pass in table order, so stacked extensions go only if they are met in that order:
    // "a.html.pld" becomes "a", but "a.pld.html" stops at "a.pld".
    for (const std::string_view tail : HIDDEN_EXTENSIONS) {
        if (EndsWithNoCase(name, tail)) {
            name.resize(name.size() - tail.size());
        }
    }
    // A media tail ".qt" or ".qtX" goes as well.
    if (EndsWithNoCase(name, ".qt")) {
        name.resize(name.size() - 3);
    } else if (name.size() >= 4) {
        // Takes the three characters before the last one: for "clip.qtz" that is ".qt", and four
        // characters are cut. The size check keeps the start position from wrapping below zero.
        const std::string tail = name.substr(name.size() - 4, 3);
        if (EndsWithNoCase(tail, ".qt")) {
            name.resize(name.size() - 4);
        }
    }
    std::replace(name.begin(), name.end(), '_', ' ');
    return name;
}

// With "1) a", "1) b", "2) c" the line goes above the third row alone. The first row and
// unnumbered rows never get one.
bool StarterRowStartsGroup(const std::vector<std::string>& entries, size_t row) {
    if (row == 0 || row >= entries.size()) {
        return false;
    }
    const std::string name = xBaseName(entries[row]);
    const std::string before = xBaseName(entries[row - 1]);
    if (!Numbered(name)) {
        return false;
    }
    return before.size() < 2 || name.compare(0, 2, before, 0, 2) != 0;
}

void StarterListLoad(const std::string& folder, int32_t level) {
    StarterLevel& l = _starters.levels[static_cast<size_t>(level)];
    l.entries = xListFolder(folder + "/", file_kind::ALL_KNOWN);
    // Sorting by base name brings entries with the same "N)" prefix together, which the group
    // lines depend on.
    std::sort(l.entries.begin(), l.entries.end(), [](const std::string& a, const std::string& b) {
        return LessNoCase(xBaseName(a), xBaseName(b));
    });
    l.listed = true;
}

void StarterListFree(int32_t from) {
    for (int32_t level = std::max(0, from); level < STARTER_LEVELS; ++level) {
        StarterLevel& l = _starters.levels[static_cast<size_t>(level)];
        // An unlisted level has no listed ones below it, so the loop can stop here. The chosen
        // names are left alone so that the next run can find the same entries again.
        if (!l.listed) {
            break;
        }
        l.entries.clear();
        l.listed = false;
    }
}

// With no remembered entry in this level, Start and the path stay as they were. That lets the
// levels be drawn in turn without an empty lower list undoing what an upper one decided.
oListBox* StarterListSelect(int32_t listRid, int32_t level) {
    const StarterLevel& l = _starters.levels[static_cast<size_t>(level)];
    int32_t selected = -1;
    for (size_t i = 0; i < l.entries.size(); ++i) {
        if (!l.chosenName.empty() && xBaseName(l.entries[i]) == l.chosenName) {
            selected = static_cast<int32_t>(i);
        }
    }
    if (selected >= 0) {
        const std::string& entry = l.entries[static_cast<size_t>(selected)];
        const char kind = xGetFileType(entry);
        if (kind == file_kind::FOLDER) {
            EnableStart(false);
        } else if (OpensAsStarter(kind)) {
            EnableStart(true);
            _starters.path = entry;
        } else {
            EnableStart(false);
            xBeep();
        }
    }
    oListBox* list = xGetListBox(listRid, static_cast<int32_t>(l.entries.size()), selected,
                                 RowHeight(), ROW_DRAWERS[static_cast<size_t>(level)]);
    _starters.lists[static_cast<size_t>(level)] = list;
    return list;
}

int32_t StarterListRid(int32_t level) {
    static constexpr std::array<int32_t, STARTER_LEVELS> LISTS = {
        rid_StarterNotebookTopList, rid_StarterNotebookSecondList, rid_StarterNotebookThirdList};
    // A level out of range is clamped to the nearest list: -1 gives the top list and 3 the third.
    return LISTS[static_cast<size_t>(std::clamp(level, 0, STARTER_LEVELS - 1))];
}

void StarterListPick(int32_t level) {
    // The lower levels belong to the folder picked before, so their entries are dropped and their
    // list boxes rebuilt with no rows before the new pick is read. For the last level both loops
    // do nothing.
    StarterListFree(level + 1);
    for (int32_t below = level + 1; below < STARTER_LEVELS; ++below) {
        _starters.lists[static_cast<size_t>(below)] = xGetListBox(
            StarterListRid(below), 0, -1, RowHeight(), ROW_DRAWERS[static_cast<size_t>(below)]);
    }
    StarterLevel& l = _starters.levels[static_cast<size_t>(level)];
    const oListBox* list = _starters.lists[static_cast<size_t>(level)];
    const int32_t row = list != nullptr ? list->getSelection() : -1;
    // No usable row disables Start but leaves the path unchanged.
    if (row < 0 || static_cast<size_t>(row) >= l.entries.size()) {
        EnableStart(false);
        return;
    }
    const std::string entry = l.entries[static_cast<size_t>(row)];
    _starters.path = entry;
    l.chosenName = xBaseName(entry);
    const char kind = xGetFileType(entry);
    if (kind == file_kind::FOLDER) {
        // Disable first: StarterListSelect below may enable Start again when the opened folder
        // holds a notebook with the name remembered for that level. A folder in the third list
        // cannot be opened further and just leaves Start disabled.
        EnableStart(false);
        if (level + 1 < STARTER_LEVELS) {
            StarterListLoad(entry, level + 1);
            (void)StarterListSelect(StarterListRid(level + 1), level + 1);
        }
    } else if (OpensAsStarter(kind)) {
        EnableStart(true);
        if (_doubleClick != 0 && xInModalDialog()) {
            // The same answer as the Start button; the path was already set above, so EditStarters
            // opens this entry.
            _dialogResult = START_RESULT;
        }
    } else {
        EnableStart(false);
        xBeep();
    }
}

void StarterFileIsNotebook() {
    EnableStart(OpensAsStarter(xGetFileType(_starters.path)));
}

void EditStarters() {
    try {
        const ErrorFrame frame;
        // The listing's result is discarded; it is made here so that an error raised for the
        // folder ends in an alert, before any level is loaded or a dialog shown.
        _starters.path = xProgramFilePath(STARTERS_FOLDER);
        (void)xListFolder(_starters.path + "/", file_kind::ALL_KNOWN);
    } catch (const QvError&) {
        (void)xErrorAlert(NoStartersDirectoryError);
        return;
    }
    // Each pass lists the folder reached so far, then steps to the name remembered there. With
    // "Algebra" (a folder) and "Lines.pld" remembered, levels 0 and 1 are listed and the path ends
    // at Algebra/Lines.pld. A name that no longer exists stops the walk at its folder, and a file
    // stops it because nothing can be listed below it.
    for (int32_t level = 0; level < STARTER_LEVELS; ++level) {
        StarterListLoad(_starters.path, level);
        const std::string& name = _starters.levels[static_cast<size_t>(level)].chosenName;
        if (name.empty()) {
            break;
        }
        const std::string next = _starters.path + "/" + name;
        if (xGetFileType(next) == file_kind::MISSING) {
            break;
        }
        _starters.path = next;
        if (xGetFileType(next) != file_kind::FOLDER) {
            break;
        }
    }
    // Closing the story page returns before the counter is raised, so the next command shows the
    // page again; going on counts the run.
    if (_starters.runs % STORY_EVERY == 0) {
        if (RunTellQVStoryDialog() == 0) {
            StarterListFree(0);
            return;
        }
    }
    ++_starters.runs;
    const int32_t answer = RunStarterNotebookDialog();
    // This frees the entries alone. The path survives, and the opening below depends on it.
    StarterListFree(0);
    if (answer == CANCELLED) {
        // With no file view in the list, the notebook menus have nothing to act on and are
        // switched off.
        if (_fileViewList == nullptr) {
            EnableNotebookMenus(false, nullptr, nullptr);
        }
        return;
    }
    if (answer == STARTER_OPEN_ANOTHER) {
        AskOpenNotebook();
        return;
    }
    // The kind is looked up again because the path may also name a folder, and the file may have
    // changed while the dialog was open.
    if (OpensAsStarter(xGetFileType(_starters.path))) {
        (void)OpenNotebookFile(_starters.path, true);
    }
}

} // namespace qv
