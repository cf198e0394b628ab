#pragma once

// The four object-information dialogs of Get Info: the description of one object, and the
// pages with a variable's knowledge, a built-in symbol's declaration, or the rows an object
// depends on. Pressing an object shown on a page ends the page with that object's number.

#include <array>
#include <cstdint>

namespace qv {

class oDlgWidget;

struct InfoRecord {
    oDlgWidget* expressionPort = nullptr;
};
// Ports of the declaration, definition, range minimum, range maximum, increment and order.
struct MoreVarInfoRecord {
    std::array<oDlgWidget*, 6> ports{};
};
struct MorePdefInfoRecord {
    oDlgWidget* namePort = nullptr;
};
struct MoreContigInfoRecord {
    std::array<oDlgWidget*, 7> ports{};
};

// 1 for OK, 2 for More.
int32_t RunGetInfoDialog(InfoRecord& record);
// 1 for OK; k + 1 for a press on the k-th object shown.
int32_t RunMoreVarInfoDialog(MoreVarInfoRecord& record);
// 1 for OK; 2 for a press on the symbol's declaration.
int32_t RunMorePdefInfoDialog(MorePdefInfoRecord& record);
// 1 for OK; k + 1 for a press on the k-th row shown.
int32_t RunMoreContigInfoDialog(MoreContigInfoRecord& record);

} // namespace qv
