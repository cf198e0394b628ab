#pragma once

// The file page of plug-in mode: two picture buttons, one opening the page's notebook in the
// notebook program, one saving a copy of it.

#include <array>
#include <cstdint>

struct _WidgetRec; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv {

class oDlgWidget;

// The ports of the two pictures while the page runs: open in the program, save a copy.
struct FilePageRecord {
    std::array<oDlgWidget*, 2> slots{};
};

// 1 when OK ended the page; 0 when it was closed otherwise or could not be opened.
int32_t RunQVPFileDialog(FilePageRecord* record);

// The pictures' handlers: draw the picture; a click runs its command.
void QVPFiledlgItem_6Handler(int32_t message);
void QVPFiledlgItem_7Handler(int32_t message);
// OK: ends the page.
void QVPFileokbuttonCB(_WidgetRec* widget, void* client, void* call);

} // namespace qv
