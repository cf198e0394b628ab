// The menu items the program has no action for. Each puts its check mark back, as every menu
// item does, and does nothing else; the interface file makes them insensitive and nothing
// enables them, so none looks like a command that is there.

#include <X11/Intrinsic.h>

#include "base/trampoline.h"
#include "x11/menus.h"

namespace qv {

// NOLINTBEGIN(readability-identifier-naming): the interface file names the callbacks
#define QV_INERT_ITEM(item)                                                                        \
    void item##CB(Widget w, XtPointer /*client*/, XtPointer /*call*/) {                            \
        xTrampoline([w] { xMenuToggleSyncCB(w); });                                                \
    }

QV_INERT_ITEM(FilePrintPrefs)
QV_INERT_ITEM(FilePrintShowBreaks)
QV_INERT_ITEM(CopyExtrasCopyAsPDF)
QV_INERT_ITEM(CopyExtrasSaveAsPDF)
QV_INERT_ITEM(CopyExtrasCopyAsEPS)
QV_INERT_ITEM(CopyExtrasSaveAsEPS)
QV_INERT_ITEM(EditEditStarters)
QV_INERT_ITEM(WindowsWinList)
QV_INERT_ITEM(NotebookCommentPrefs)
QV_INERT_ITEM(NotebookShowSteps)
QV_INERT_ITEM(NotebookGetNotebookInfo)
QV_INERT_ITEM(SecurityLockCollapsar)
QV_INERT_ITEM(SecurityLockNotebook)
QV_INERT_ITEM(SecurityChangePassword)
QV_INERT_ITEM(SecurityUnlockNotebook)
QV_INERT_ITEM(FactoringFactorSelect)
QV_INERT_ITEM(ManipPrefsArbitraryConsta55)
QV_INERT_ITEM(ManipPrefsNumericIntegrat46)
QV_INERT_ITEM(GraphPrefsNewGraphPrefs)
QV_INERT_ITEM(GraphPrefsGraphSavingPrefs)
QV_INERT_ITEM(GraphPrefsPrefs)
QV_INERT_ITEM(IGWilds__i1)
QV_INERT_ITEM(IGWilds__i11)
QV_INERT_ITEM(IGWilds__i19)
QV_INERT_ITEM(IGWilds__i24)

#undef QV_INERT_ITEM
// NOLINTEND(readability-identifier-naming)

} // namespace qv
