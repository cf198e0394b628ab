#pragma once

// The numbering dialog of matrix cells: how the numbers run (by row, by column, or by a sum or
// difference of the two), which level of nested matrix is numbered, and the first number.

#include <array>
#include <cstddef>
#include <cstdint>

struct _WidgetRec; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv {

constexpr size_t INSERT_IJ_TEXT_SIZE = 256;

struct InsertIJRecord {
    // 0 to 4: the radio group's index.
    int32_t mode = 0;
    // 0 to 2: the option menu's value.
    int32_t depth = 0;
    std::array<char, INSERT_IJ_TEXT_SIZE> startingIndex{};
};

// Shows the record's values, runs the modal loop and copies all three back (after Cancel
// too); 1 for OK, 0 for Cancel or when the dialog cannot be opened (record untouched then).
int32_t RunInsertIJDialog(InsertIJRecord& record);

void InsertIJdlgItem_1_5a9f547bCB(_WidgetRec*, void*, void*);
void InsertIJdlgItem_2_5022acf4CB(_WidgetRec*, void*, void*);
void InsertIJStartingIndexCB(_WidgetRec*, void*, void*);
void InsertIJEndRowColCB(_WidgetRec*, void*, void*);
void InsertIJopt3CB(_WidgetRec*, void*, void*);
void InsertIJopt2CB(_WidgetRec*, void*, void*);
void InsertIJopt1CB(_WidgetRec*, void*, void*);
void InsertIJRowColCB(_WidgetRec*, void*, void*);
void InsertIJDepthCB(_WidgetRec*, void*, void*);

} // namespace qv
