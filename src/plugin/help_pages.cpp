/*
 * Runs seven modal help pages and draws the pictures in them. RunPage opens a page's dialog,
 * stores each picture item's port in a HelpPageRecord and enters the modal loop; the item handlers
 * pass their draw and click messages to PictureMessage, which finds the port again through SlotOf
 * and the record tied to the dialog. The Page tables join the two sides, since both count slots by
 * position in the same items list. Button callbacks end a page by setting its result, and a click
 * action may open another page while the first is still running.
 */
#include "plugin/help_pages.h"

#include <array>
#include <cstring>
#include <initializer_list>
#include <optional>

#include "base/assert_log.h"
#include "base/trampoline.h"
#include "dialogs/button_callbacks.h"
#include "gen/rids.h"
#include "notebook/notebook.h"
#include "x11/dialog.h"
#include "x11/dialog_item.h"
#include "x11/help.h"
#include "x11/resources.h"
#include "x11/runner_seam.h"

namespace qv {
namespace {

// Stands both for a page that could not be opened and for one declined with "Not now", so a caller
// cannot tell the two apart.
constexpr int32_t PAGE_CLOSED = 0;

// A page: its dialog, the button Return presses, the labels reset on each showing and the
// picture items in slot order.
struct Page {
    // The id under which RunPage ties the record and PictureMessage asks for it, so two pages must
    // not share one.
    int32_t dialog;
    int32_t okButton;
    // An initializer_list only refers to its array. For a namespace constant that array lives as
    // long as the program; a Page built as a temporary and copied would be left pointing at a dead
    // one.
    std::initializer_list<int32_t> labels;
    // The position in this list is the slot number. It may hold at most HELP_PAGE_SLOTS (13)
    // items, since RunPage stores one port for each.
    std::initializer_list<int32_t> items;
};

// Item 8 takes slot 0 and item 13 slot 5. Four of these pictures, items 8, 11, 12 and 13, start
// something on a click.
const Page HELP_PAGE = {rid_QVPHelpDialog,
                        rid_QVPHelpokbutton,
                        {rid_QVPHelpdlgItem_1, rid_QVPHelpdlgItem_2, rid_QVPHelpdlgItem_3,
                         rid_QVPHelpdlgItem_4, rid_QVPHelpdlgItem_5, rid_QVPHelpdlgItem_6},
                        {rid_QVPHelpdlgItem_8, rid_QVPHelpdlgItem_9, rid_QVPHelpdlgItem_10,
                         rid_QVPHelpdlgItem_11, rid_QVPHelpdlgItem_12, rid_QVPHelpdlgItem_13}};
// Items 10 to 21 take slots 0 to 11. Item 22 is not listed because it is the "Not now" button,
// which has a callback instead of a picture handler.
const Page PLUGIN_PAGE = {
    rid_QVPTellQVPDialog,
    rid_QVPTellQVPokbutton,
    {rid_QVPTellQVPdlgItem_1, rid_QVPTellQVPdlgItem_2, rid_QVPTellQVPdlgItem_3,
     rid_QVPTellQVPdlgItem_4, rid_QVPTellQVPdlgItem_5, rid_QVPTellQVPdlgItem_6,
     rid_QVPTellQVPdlgItem_7},
    {rid_QVPTellQVPdlgItem_10, rid_QVPTellQVPdlgItem_11, rid_QVPTellQVPdlgItem_12,
     rid_QVPTellQVPdlgItem_13, rid_QVPTellQVPdlgItem_14, rid_QVPTellQVPdlgItem_15,
     rid_QVPTellQVPdlgItem_16, rid_QVPTellQVPdlgItem_17, rid_QVPTellQVPdlgItem_18,
     rid_QVPTellQVPdlgItem_19, rid_QVPTellQVPdlgItem_20, rid_QVPTellQVPdlgItem_21}};
// Items 12 to 24 take slots 0 to 12 and so fill a HelpPageRecord completely; one more picture here
// needs a larger HELP_PAGE_SLOTS first.
const Page MAKER_PAGE = {
    rid_QVPTellQVMDialog,
    rid_QVPTellQVMokbutton,
    {rid_QVPTellQVMdlgItem_1, rid_QVPTellQVMdlgItem_2, rid_QVPTellQVMdlgItem_3,
     rid_QVPTellQVMdlgItem_4, rid_QVPTellQVMdlgItem_5, rid_QVPTellQVMdlgItem_6,
     rid_QVPTellQVMdlgItem_7, rid_QVPTellQVMdlgItem_8, rid_QVPTellQVMdlgItem_9},
    {rid_QVPTellQVMdlgItem_12, rid_QVPTellQVMdlgItem_13, rid_QVPTellQVMdlgItem_14,
     rid_QVPTellQVMdlgItem_15, rid_QVPTellQVMdlgItem_16, rid_QVPTellQVMdlgItem_17,
     rid_QVPTellQVMdlgItem_18, rid_QVPTellQVMdlgItem_19, rid_QVPTellQVMdlgItem_20,
     rid_QVPTellQVMdlgItem_21, rid_QVPTellQVMdlgItem_22, rid_QVPTellQVMdlgItem_23,
     rid_QVPTellQVMdlgItem_24}};
const Page TOUR_PAGE_1 = {rid_QVPInteract1Dialog,
                          rid_QVPInteract1okbutton,
                          {rid_QVPInteract1dlgItem_1, rid_QVPInteract1dlgItem_2,
                           rid_QVPInteract1dlgItem_3, rid_QVPInteract1dlgItem_4,
                           rid_QVPInteract1dlgItem_5, rid_QVPInteract1dlgItem_6,
                           rid_QVPInteract1dlgItem_7},
                          {rid_QVPInteract1dlgItem_9, rid_QVPInteract1dlgItem_10,
                           rid_QVPInteract1dlgItem_11, rid_QVPInteract1dlgItem_12}};
// Item 12, in slot 1, is the only picture of the three tour pages with a click action.
const Page TOUR_PAGE_2 = {
    rid_QVPInteract2Dialog,
    rid_QVPInteract2okbutton,
    {rid_QVPInteract2dlgItem_1, rid_QVPInteract2dlgItem_2, rid_QVPInteract2dlgItem_3,
     rid_QVPInteract2dlgItem_4, rid_QVPInteract2dlgItem_5, rid_QVPInteract2dlgItem_6,
     rid_QVPInteract2dlgItem_7, rid_QVPInteract2dlgItem_8, rid_QVPInteract2dlgItem_9},
    {rid_QVPInteract2dlgItem_11, rid_QVPInteract2dlgItem_12, rid_QVPInteract2dlgItem_13,
     rid_QVPInteract2dlgItem_14}};
const Page TOUR_PAGE_3 = {
    rid_QVPInteract3Dialog,
    rid_QVPInteract3okbutton,
    {rid_QVPInteract3dlgItem_1, rid_QVPInteract3dlgItem_2, rid_QVPInteract3dlgItem_3,
     rid_QVPInteract3dlgItem_4, rid_QVPInteract3dlgItem_5, rid_QVPInteract3dlgItem_6,
     rid_QVPInteract3dlgItem_7, rid_QVPInteract3dlgItem_8, rid_QVPInteract3dlgItem_9,
     rid_QVPInteract3dlgItem_10, rid_QVPInteract3dlgItem_11},
    {rid_QVPInteract3dlgItem_13, rid_QVPInteract3dlgItem_14, rid_QVPInteract3dlgItem_15,
     rid_QVPInteract3dlgItem_16, rid_QVPInteract3dlgItem_17, rid_QVPInteract3dlgItem_18}};
// Opened from the keyboard's button callback and not from the help page; its four pictures take
// slots 0 to 3.
const Page GREEK_PAGE = {
    rid_QVPDoShowGreekDialog,
    rid_QVPDoShowGreekokbutton,
    {rid_QVPDoShowGreekdlgItem_1, rid_QVPDoShowGreekdlgItem_2, rid_QVPDoShowGreekdlgItem_3},
    {rid_QVPDoShowGreekdlgItem_5, rid_QVPDoShowGreekdlgItem_6, rid_QVPDoShowGreekdlgItem_7,
     rid_QVPDoShowGreekdlgItem_8}};

// The pages SlotOf searches. A page left out would still open, but drawing its pictures would end
// in the failed check of PictureMessage.
const std::array<const Page*, 7> PAGES = {&HELP_PAGE,   &PLUGIN_PAGE, &MAKER_PAGE, &TOUR_PAGE_1,
                                          &TOUR_PAGE_2, &TOUR_PAGE_3, &GREEK_PAGE};

// Where a picture item stands: its page's dialog and its slot there.
struct PictureSlot {
    int32_t dialog = 0;
    size_t slot = 0;
};

// Counts positions just as RunPage does when it fills the record: rid_QVPTellQVPdlgItem_13 is
// fourth in its list, so it gets slot 3. The key is the item and not the picture, because one page
// can show a picture twice, as the plug-in page does with WinLogoOEImage in slots 3 and 6. The
// first match wins, so an item must be listed on one page only.
std::optional<PictureSlot> SlotOf(int32_t item) {
    for (const Page* page : PAGES) {
        size_t slot = 0;
        for (const int32_t candidate : page->items) {
            if (candidate == item) {
                return PictureSlot{page->dialog, slot};
            }
            ++slot;
        }
    }
    return std::nullopt;
}

// Opens the page, stores the port of every picture item in its slot (the exposes that draw
// them come once the page shows) and runs it.
int32_t RunPage(const Page& page, HelpPageRecord* given, const char* runner) {
    // Serves callers that pass a null record. It lives in this frame, so its ports are there for
    // exactly as long as the run.
    HelpPageRecord local;
    // The runner's body is a plain function: it finds its page here. A page opened from
    // another page's picture puts the outer one back when it returns.
    static const Page* current = nullptr;
    // A click on item 8 of the help page enters this function again for PLUGIN_PAGE while the help
    // page still runs; previous then holds the help page.
    const Page* previous = current;
    current = &page;
    const int32_t result =
        xRunDialogRunner(runner, given != nullptr ? given : &local, [](void* data) -> int32_t {
            // Read once at the start, so shown goes on naming this page even while a nested run
            // has current pointing at another.
            const Page& shown = *current;
            auto* record = static_cast<HelpPageRecord*>(data);
            _WidgetRec* dialog = xOpenDialog(shown.dialog);
            if (dialog == nullptr) {
                // Leaves before the record is tied or filled, so a failed open changes nothing in
                // a record the caller gave.
                return PAGE_CLOSED;
            }
            // Ties the record to the dialog before the modal loop starts, because a draw message
            // looks it up by dialog id. The scope has to stay alive until xModalDialog has
            // returned.
            const DialogDataScope scope(record, shown.dialog);
            xSetDefaultButton(dialog, shown.okButton);
            for (const int32_t label : shown.labels) {
                (void)xResetItemText(label);
            }
            size_t slot = 0;
            for (const int32_t item : shown.items) {
                // The count must run in list order, as in SlotOf, or a picture would be drawn into
                // another item's port.
                record->slots[slot++] = xGetDlgWidget(item);
            }
            return xModalDialog(dialog);
        });
    current = previous;
    return result;
}

// The picture of that name, colour or monochrome; 0 when the image table has none, so a
// picture drawn elsewhere and not yet in the table leaves its item blank rather than wrong.
int32_t PictureRid(const char* name) {
    // Colour is tried first, so it wins when both tables have the name. A missing table only moves
    // the search on to the next type.
    for (const int32_t type : {RT_CImage, RT_MImage}) {
        ResRecord* table = xResTable(type);
        if (table == nullptr) {
            continue;
        }
        // Entry 0 is a header whose type field holds the number of entries, so the real ones run
        // from 1 up to and including that number.
        for (int32_t index = 1; index <= table[0].type; ++index) {
            if (table[index].type == type && table[index].name != nullptr &&
                std::strcmp(table[index].name, name) == 0) {
                // Packs the type above the index: entry 7 of the colour table gives RT_CImage
                // shifted up, with 7 in the low bits. Indexes start at 1, so a hit stays distinct
                // from the 0 that means not found.
                return (type << RID_TYPE_SHIFT) | index;
            }
        }
    }
    return 0;
}

// What a picture item does with an item message: draws its picture into the port in its
// slot of its page's record, and runs its action (when it has one) on a click.
void PictureMessage(int32_t message, int32_t item, const char* picture, void (*action)()) {
    // A click needs neither slot nor port, so it is settled before the lookup. A picture without
    // an action ignores it.
    if (message == ItemHit) {
        if (action != nullptr) {
            action();
        }
        return;
    }
    if (message != ItemDraw) {
        return;
    }
    const std::optional<PictureSlot> at = SlotOf(item);
    if (!at) {
        // Reached when a handler's item stands in none of the PAGES lists, which means the tables
        // and the handlers below have got out of step.
        QV_CHECK(false, "a help picture item on no page");
        return;
    }
    auto* record = static_cast<HelpPageRecord*>(xDialogDataOf(at->dialog));
    const int32_t rid = PictureRid(picture);
    // The record is null when none is tied to the dialog, and a slot is null when its item has no
    // port. In each of these cases, as with an unknown picture, the item is left undrawn.
    if (record != nullptr && at->slot < record->slots.size() &&
        record->slots[at->slot] != nullptr && rid != 0) {
        xDrawImageRes(*record->slots[at->slot], rid);
    }
}

void RefreshCurrentNotebook() {
    // The tour's clarify key works on the notebook behind the page, when there is one.
    if (CurrentNotebook() != nullptr) {
        RefreshNotebook();
    }
}

// Gives the about box the shape of a picture action, which takes no argument and returns nothing.
void ShowAbout() {
    (void)xShowAboutBox();
}

// The tour's answer is dropped here, so the help page does not learn whether the user went through
// to the last page.
void RunTour() {
    (void)InteractionTour();
}

// Sets no dialog result, so the page that shows the picture keeps running.
void OpenDownloadHelp() {
    xOpenHelp("download");
}

} // namespace

// This and the six functions after it differ only in the page and the runner name they pass. A
// caller that gives a record can read the ports from it by slot while the page runs.
int32_t RunQVPHelpDialog(HelpPageRecord* record) {
    return RunPage(HELP_PAGE, record, "RunQVPHelpDialog");
}
int32_t RunQVPTellQVPDialog(HelpPageRecord* record) {
    return RunPage(PLUGIN_PAGE, record, "RunQVPTellQVPDialog");
}
int32_t RunQVPTellQVMDialog(HelpPageRecord* record) {
    return RunPage(MAKER_PAGE, record, "RunQVPTellQVMDialog");
}
int32_t RunQVPInteract1Dialog(HelpPageRecord* record) {
    return RunPage(TOUR_PAGE_1, record, "RunQVPInteract1Dialog");
}
int32_t RunQVPInteract2Dialog(HelpPageRecord* record) {
    return RunPage(TOUR_PAGE_2, record, "RunQVPInteract2Dialog");
}
int32_t RunQVPInteract3Dialog(HelpPageRecord* record) {
    return RunPage(TOUR_PAGE_3, record, "RunQVPInteract3Dialog");
}
int32_t RunQVPDoShowGreekDialog(HelpPageRecord* record) {
    return RunPage(GREEK_PAGE, record, "RunQVPDoShowGreekDialog");
}

// Shaped as a picture action for item 8 of the help page; the null record makes RunPage use its
// own.
void ShowPluginPage() {
    (void)RunQVPTellQVPDialog(nullptr);
}

void ShowMakerPage() {
    (void)RunQVPTellQVMDialog(nullptr);
}

// Each page runs only if the one before it answered CONFIRM. With OK on the first page and a close
// on the second, result becomes 0, the third page is skipped and 0 is returned.
int32_t InteractionTour() {
    int32_t result = RunQVPInteract1Dialog(nullptr);
    if (result == CONFIRM) {
        result = RunQVPInteract2Dialog(nullptr);
    }
    if (result == CONFIRM) {
        result = RunQVPInteract3Dialog(nullptr);
    }
    return result;
}

void QVPInputMathshowgreekCB(_WidgetRec* /*widget*/, void* /*client*/, void* /*call*/) {
    // Motif calls this from C code, through which an exception must not unwind, so the whole body
    // runs inside the trampoline.
    xTrampoline([] {
        // The button counts only while a modal dialog is running; at other times the callback does
        // nothing.
        if (xInModalDialog()) {
            (void)RunQVPDoShowGreekDialog(nullptr);
        }
    });
}

// NOLINTBEGIN(readability-identifier-naming): the interface file names the handlers
// Each picture item's handler knows its picture and its click action; its page and slot
// are where the pages list it.
#define QV_HELP_PICTURE(item, picture, action)                                                     \
    void item##Handler(int32_t message) {                                                          \
        PictureMessage(message, rid_##item, #picture, action);                                     \
    }
// Each line makes one handler. QVPHelpdlgItem_8Handler, for example, calls ShowPluginPage on
// ItemHit and on ItemDraw draws WhatIsThisOEImage into slot 0 of the help page. The picture's name
// is turned into a string and compared exactly with the image table, so a misspelt one compiles
// but leaves its item blank. A new picture needs a line here and an entry in its page's items
// list.
QV_HELP_PICTURE(QVPHelpdlgItem_8, WhatIsThisOEImage, &ShowPluginPage)
QV_HELP_PICTURE(QVPHelpdlgItem_9, QVPHelpPageOEImage, nullptr)
QV_HELP_PICTURE(QVPHelpdlgItem_10, QVPHelpMenuOEImage, nullptr)
QV_HELP_PICTURE(QVPHelpdlgItem_11, AboutQVMOEImage, &ShowAbout)
QV_HELP_PICTURE(QVPHelpdlgItem_12, WhatIsQVMOEImage, &ShowMakerPage)
QV_HELP_PICTURE(QVPHelpdlgItem_13, HowToInteractOEImage, &RunTour)
QV_HELP_PICTURE(QVPTellQVPdlgItem_10, AboutQVP1OEImage, nullptr)
QV_HELP_PICTURE(QVPTellQVPdlgItem_11, IEiconOEImage, nullptr)
QV_HELP_PICTURE(QVPTellQVPdlgItem_12, UnixLogoOEImage, nullptr)
QV_HELP_PICTURE(QVPTellQVPdlgItem_13, WinLogoOEImage, nullptr)
QV_HELP_PICTURE(QVPTellQVPdlgItem_14, AboutQVP2OEImage, nullptr)
QV_HELP_PICTURE(QVPTellQVPdlgItem_15, AboutQVP3OEImage, nullptr)
QV_HELP_PICTURE(QVPTellQVPdlgItem_16, WinLogoOEImage, nullptr)
QV_HELP_PICTURE(QVPTellQVPdlgItem_17, NSiconOEImage, nullptr)
QV_HELP_PICTURE(QVPTellQVPdlgItem_18, MacLogoOEImage, nullptr)
QV_HELP_PICTURE(QVPTellQVPdlgItem_19, WhatIsThisOEImage, nullptr)
// The one picture of these pages that acts: the page stays up.
QV_HELP_PICTURE(QVPTellQVPdlgItem_20, HeaderBarRight2OEImage, &OpenDownloadHelp)
QV_HELP_PICTURE(QVPTellQVPdlgItem_21, HeaderBarLeft2OEImage, nullptr)
QV_HELP_PICTURE(QVPTellQVMdlgItem_12, OpenWithQVMOEImage, nullptr)
QV_HELP_PICTURE(QVPTellQVMdlgItem_13, HeaderBarLeft2OEImage, nullptr)
QV_HELP_PICTURE(QVPTellQVMdlgItem_14, MacLogoOEImage, nullptr)
QV_HELP_PICTURE(QVPTellQVMdlgItem_15, WinLogoOEImage, nullptr)
QV_HELP_PICTURE(QVPTellQVMdlgItem_16, UnixLogoOEImage, nullptr)
QV_HELP_PICTURE(QVPTellQVMdlgItem_17, Drag3DPictOEImage, nullptr)
QV_HELP_PICTURE(QVPTellQVMdlgItem_18, GeneralRootOEImage, nullptr)
QV_HELP_PICTURE(QVPTellQVMdlgItem_19, IntegralOEImage, nullptr)
QV_HELP_PICTURE(QVPTellQVMdlgItem_20, PartialOEImage, nullptr)
QV_HELP_PICTURE(QVPTellQVMdlgItem_21, Interact3PictOEImage, nullptr)
QV_HELP_PICTURE(QVPTellQVMdlgItem_22, LinearGraphButtonOEImage, nullptr)
QV_HELP_PICTURE(QVPTellQVMdlgItem_23, SurfaceGraphButtonOEImage, nullptr)
QV_HELP_PICTURE(QVPTellQVMdlgItem_24, WhatIsQVMOEImage, nullptr)
QV_HELP_PICTURE(QVPInteract1dlgItem_9, Interact1PictOEImage, nullptr)
QV_HELP_PICTURE(QVPInteract1dlgItem_10, Interact2PictOEImage, nullptr)
QV_HELP_PICTURE(QVPInteract1dlgItem_11, ConcludeProp32OEImage, nullptr)
QV_HELP_PICTURE(QVPInteract1dlgItem_12, AssumeProp32OEImage, nullptr)
QV_HELP_PICTURE(QVPInteract2dlgItem_11, Comment16OEImage, nullptr)
// A picture button: the clarify key works the notebook behind the page out again.
QV_HELP_PICTURE(QVPInteract2dlgItem_12, ClarifyButtonOEImage, &RefreshCurrentNotebook)
QV_HELP_PICTURE(QVPInteract2dlgItem_13, ConcludeStmt16OEImage, nullptr)
QV_HELP_PICTURE(QVPInteract2dlgItem_14, AssumeStmt16OEImage, nullptr)
QV_HELP_PICTURE(QVPInteract3dlgItem_13, Knife16OEImage, nullptr)
QV_HELP_PICTURE(QVPInteract3dlgItem_14, Drag3DPictOEImage, nullptr)
QV_HELP_PICTURE(QVPInteract3dlgItem_15, Drag2DPictOEImage, nullptr)
QV_HELP_PICTURE(QVPInteract3dlgItem_16, Rocket16OEImage, nullptr)
QV_HELP_PICTURE(QVPInteract3dlgItem_17, Details16OEImage, nullptr)
QV_HELP_PICTURE(QVPInteract3dlgItem_18, Resolution16OEImage, nullptr)
QV_HELP_PICTURE(QVPDoShowGreekdlgItem_5, GuideToGreekOEImage, nullptr)
QV_HELP_PICTURE(QVPDoShowGreekdlgItem_6, KeyboardSSlashOEImage, nullptr)
QV_HELP_PICTURE(QVPDoShowGreekdlgItem_7, KeyboardXOEImage, nullptr)
QV_HELP_PICTURE(QVPDoShowGreekdlgItem_8, WildXButtonOEImage, nullptr)
#undef QV_HELP_PICTURE

// The pages' buttons: OK confirms, "Not now" declines, the download buttons open that help
// topic and leave their page up.
#define QV_PAGE_OK_BUTTON(button)                                                                  \
    void button##CB(_WidgetRec* /*widget*/, void* /*client*/, void* /*call*/) {                    \
        xSetDialogResult(CONFIRM);                                                                 \
    }
QV_PAGE_OK_BUTTON(QVPHelpokbutton)
QV_PAGE_OK_BUTTON(QVPTellQVPokbutton)
QV_PAGE_OK_BUTTON(QVPTellQVMokbutton)
QV_PAGE_OK_BUTTON(QVPInteract1okbutton)
QV_PAGE_OK_BUTTON(QVPInteract2okbutton)
QV_PAGE_OK_BUTTON(QVPInteract3okbutton)
QV_PAGE_OK_BUTTON(QVPDoShowGreekokbutton)
#undef QV_PAGE_OK_BUTTON
void QVPTellQVPdlgItem_22CB(_WidgetRec* /*widget*/, void* /*client*/, void* /*call*/) {
    // Gives the same 0 as a page that failed to open, where the OK callbacks above give CONFIRM.
    xSetDialogResult(PAGE_CLOSED);
}
void QVPTellQVPdownloadbuttonCB(_WidgetRec* /*widget*/, void* /*client*/, void* /*call*/) {
    // Opens the topic only while a modal dialog runs. No result is set, so the modal loop goes on
    // afterwards.
    if (xInModalDialog()) {
        xOpenHelp("download");
    }
}
// The authoring program page's way to the same topic. Despite its name it does not confirm: unlike
// the OK callbacks it sets no result.
void QVPTellQVMokbutton2CB(_WidgetRec* /*widget*/, void* /*client*/, void* /*call*/) {
    if (xInModalDialog()) {
        xOpenHelp("download");
    }
}
// NOLINTEND(readability-identifier-naming)

} // namespace qv
