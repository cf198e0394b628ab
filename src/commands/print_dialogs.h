#pragma once

// The printer set-up dialog and the question asked before a notebook wider than the paper
// prints.

#include <cstdint>

namespace qv {

struct PrinterSettings;

// Moves the settings into the dialog and back: 1 for OK, 0 for Cancel or a dialog that could
// not be opened. The values are read back after Cancel too; the caller keeps them on 1 only.
int32_t RunxPrinterSetupDialog(PrinterSettings* record);
// 1 to print the sheets, 0 to print nothing. The record only goes into the dialog data.
int32_t RunPrintWideDialog(void* record);
// The paper list's handler: makes its list box on ItemDraw.
void PrinterPaperListHandler(int32_t message);

} // namespace qv
