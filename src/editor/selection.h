#pragma once

// Selection records and the edit context: the table of records a command works through,
// the overlap rule for adding one, taking the table out around a command, and the fix-up
// that keeps records on items that are replaced or destroyed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "editor/forward.h"
#include "editor/text_style.h"

namespace qv {

// A caret when start == end. In a matrix start/end are columns and rowStart/rowEnd rows.
struct eSelection {
    eExpr* owner = nullptr;
    int32_t start = 0;
    int32_t end = 0;
    int32_t rowStart = 0;
    int32_t rowEnd = 0;

    bool operator==(const eSelection&) const = default;
};

constexpr size_t SELECTION_TABLE_START_ROOM = 2;
constexpr int32_t INSERTION_COLOUR_AT_CARET = -1;
constexpr uint8_t BACKGROUND_FULL = 255;

class eEditContext {
public:
    eEditContext() = default;

    // Resets the context for a new tree; the table keeps its room.
    void init(eExpr* editedRoot);
    // Adds a copy of `record`, or, when it overlaps a record already there, removes that
    // one instead and answers &_removedSelection.
    const eSelection* addSelection(const eSelection& record);
    // Removes the first record owned by `owner`.
    void removeSelection(const eExpr* owner);
    // Empties the table; it keeps its room.
    void clearSelections() { table.clear(); }
    [[nodiscard]] const std::vector<eSelection>& records() const { return table; }
    // Records of room, terminator included; doubles when a record would not fit.
    [[nodiscard]] size_t capacity() const { return room; }

    eExpr* root = nullptr;
    TextStyle insertionStyle = tsUnchangedStyle();
    int32_t insertionColour = INSERTION_COLOUR_AT_CARET;
    std::array<uint8_t, 4> drawingOptions{};
    std::array<uint8_t, 3> background = {BACKGROUND_FULL, BACKGROUND_FULL, BACKGROUND_FULL};
    uint8_t noBackground = 1;

private:
    friend class SelectionTableAccess;
    std::vector<eSelection> table;
    size_t room = SELECTION_TABLE_START_ROOM;
};

extern eEditContext* _editContext;
// Receives the record that an overlapping add removed.
extern eSelection _removedSelection;
// The record being processed and the code being executed (set by the editing driver).
extern eSelection* _curSelection;
extern int32_t _editCode;

// The copy handed out by eTakeSelection; records whose item was destroyed have no owner.
using TakenSelection = std::vector<eSelection>;
extern TakenSelection* _takenSelection;

const eSelection* eAddSelectionRecord(const eSelection* record);
const eSelection* eAddSelection(eExpr* owner, int32_t start, int32_t end, int32_t rowStart,
                                int32_t rowEnd);
// Moves every record out of the current table into a copy the caller gives back.
[[nodiscard]] TakenSelection* eTakeSelection();
void eDisposeSelection(TakenSelection* taken);
// Re-points records naming `oldItem` to `newItem`, or drops them when it is null.
void eRetargetSelections(const eExpr* oldItem, eExpr* newItem);

// Takes the selection for a scope and gives it back even when a step throws.
class SelectionTaken {
public:
    SelectionTaken()
        : taken(eTakeSelection()) {}
    ~SelectionTaken() { eDisposeSelection(taken); }
    SelectionTaken(const SelectionTaken&) = delete;
    SelectionTaken& operator=(const SelectionTaken&) = delete;
    SelectionTaken(SelectionTaken&&) = delete;
    SelectionTaken& operator=(SelectionTaken&&) = delete;

    [[nodiscard]] TakenSelection& records() const { return *taken; }

private:
    TakenSelection* taken = nullptr;
};

} // namespace qv
