#pragma once

// The help pages of plug-in mode: the help page the header bar opens, the pages it leads to
// (about the plug-in, about the authoring program, the three-page tour of working with a
// notebook in a page) and the Greek-letter page of the input-math keyboard. Each page shows
// pictures in user items; a few pictures act when clicked.

#include <array>
#include <cstddef>
#include <cstdint>

struct _WidgetRec; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv {

class oDlgWidget;

// The ports of a page's picture items while it runs, in the page's slot order.
constexpr size_t HELP_PAGE_SLOTS = 13;
struct HelpPageRecord {
    std::array<oDlgWidget*, HELP_PAGE_SLOTS> slots{};
};

// Each answers 1 when OK ended the page and 0 when it was closed otherwise, could not be
// opened, or (the help page) was taken down by a page it opened. A null record runs the page
// with a record of its own.
int32_t RunQVPHelpDialog(HelpPageRecord* record);
// 0 also for "Not now".
int32_t RunQVPTellQVPDialog(HelpPageRecord* record);
int32_t RunQVPTellQVMDialog(HelpPageRecord* record);
int32_t RunQVPInteract1Dialog(HelpPageRecord* record);
int32_t RunQVPInteract2Dialog(HelpPageRecord* record);
int32_t RunQVPInteract3Dialog(HelpPageRecord* record);
int32_t RunQVPDoShowGreekDialog(HelpPageRecord* record);

// The help page's actions: the pages about the plug-in and about the authoring program, and
// the tour, whose pages follow each other only while each ends with OK. The tour answers the
// last page's result.
void ShowPluginPage();
void ShowMakerPage();
int32_t InteractionTour();

// The input-math keyboard's Greek Letters button: while the keyboard runs, the Greek-letter
// page takes its place. Handed to Motif: it lets nothing escape.
void QVPInputMathshowgreekCB(_WidgetRec* widget, void* client, void* call);

} // namespace qv
