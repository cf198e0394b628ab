// The preference items of the menus: each puts its check mark back as the program mirrors it,
// then changes the current notebook's settings.

#include <X11/Intrinsic.h>

#include "base/trampoline.h"
#include "commands/font_commands.h"
#include "commands/prefs_commands.h"
#include "dispatch/dispatch.h"
#include "display/palette_window.h"
#include "display/prefs_menus.h"
#include "menus/menu_send.h"
#include "notebook/settings.h"
#include "x11/menus.h"

namespace qv {
namespace {

// Shared by the items of this file that change a setting. The action is held by reference, here
// and again in MenuAct, so it must run before this call returns; it must not be kept for later.
// When xMenuChoiceMayAct refuses the item, the action is skipped.
template <class Action>
void Pref(Widget w, Action&& action) {
    MenuAct(w, [w, &action] {
        // The mark goes back before the action runs, so that a mark the action sets for the new
        // value is not overwritten by the restore.
        xMenuToggleSyncCB(w);
        action();
    });
}

// The number of digits is added to this base to form the command code: 1 digit gives 0x7541, 10
// give 0x754A and 15 give 0x754F. The sums must stay clear of other commands; 32 digits would
// already give 0x7560, the code of FileNewNotebook.
constexpr CommandCode PRECISION_BASE = 0x7540;
// Sent by both the Manipulate item and the ManipPrefs item, so the two cannot drift apart.
constexpr CommandCode AUTO_SIMPLIFY_CODE = 0x6208;
constexpr CommandCode AUTO_CASING_CODE = 0x6209;
constexpr CommandCode RULERS_CODE = 0x6203;

} // namespace

// NOLINTBEGIN(readability-identifier-naming): the interface file names the callbacks
#define QV_PREF_ITEM(item, action)                                                                 \
    void item##CB(Widget w, XtPointer /*client*/, XtPointer /*call*/) {                            \
        Pref(w, [] { action; });                                                                   \
    }
// Expands through QV_PREF_ITEM, which must therefore stay defined until the last precision item.
#define QV_PRECISION_ITEM(item, digits) QV_PREF_ITEM(item, DoCommand(PRECISION_BASE + (digits)))

// The Ctx items further down repeat some digits under other callback names: PrecisionDPrec5 and
// CtxPrecisionDPrec5 both send 0x7545.
QV_PRECISION_ITEM(PrecisionDPrec1, 1)
QV_PRECISION_ITEM(PrecisionDPrec2, 2)
QV_PRECISION_ITEM(PrecisionDPrec3, 3)
QV_PRECISION_ITEM(PrecisionDPrec4, 4)
QV_PRECISION_ITEM(PrecisionDPrec5, 5)
QV_PRECISION_ITEM(PrecisionDPrec6, 6)
QV_PRECISION_ITEM(PrecisionDPrec7, 7)
QV_PRECISION_ITEM(PrecisionDPrec8, 8)
QV_PRECISION_ITEM(PrecisionDPrec10, 10)
QV_PRECISION_ITEM(PrecisionDPrec15, 15)
QV_PRECISION_ITEM(CtxPrecisionDPrec5, 5)
QV_PRECISION_ITEM(CtxPrecisionDPrec10, 10)
QV_PRECISION_ITEM(CtxPrecisionDPrec15, 15)
QV_PREF_ITEM(NotebookShowRulers, DoCommand(RULERS_CODE))
QV_PREF_ITEM(ShowIconsNever, SetShowIcons(SHOW_ICONS_NEVER))
QV_PREF_ITEM(ShowIconsSometimes, SetShowIcons(SHOW_ICONS_SOMETIMES))
QV_PREF_ITEM(ShowIconsAlways, SetShowIcons(SHOW_ICONS_ALWAYS))
QV_PREF_ITEM(ShowIconsGraphsOnly, SetShowIcons(SHOW_ICONS_GRAPHS_ONLY))
QV_PREF_ITEM(FileAutoSave, ToggleAutoSave())
QV_PREF_ITEM(GraphPrefsAutoRedraw, ToggleSetting(&NotebookSettings::graphRedrawOff))
QV_PREF_ITEM(ManipPrefsAutoCollapsar, ToggleSetting(&NotebookSettings::autoCollapse))
QV_PREF_ITEM(ConclusionsImmediateRecalc, ToggleSetting(&NotebookSettings::immediateRecalc))
QV_PREF_ITEM(WkStmtsGuessWkStmts, ToggleSetting(&NotebookSettings::guessWorkingStatements))
QV_PREF_ITEM(EditPrefsEditUseCymbol, ToggleSetting(&NotebookSettings::useSymbolFont))
QV_PREF_ITEM(EditPrefsCopyDispDig, ToggleSetting(&NotebookSettings::copyDisplayedDigits))
QV_PREF_ITEM(EditPrefsFortranish, ToggleSetting(&NotebookSettings::fortranish))
QV_PREF_ITEM(Graph2DBlankSlots, ToggleSetting(&NotebookSettings::blankSlots))
QV_PREF_ITEM(Graph3DBlankSlots, ToggleSetting(&NotebookSettings::blankSlots))
QV_PREF_ITEM(ConclusionsAutoReCompute, ToggleAutoReCompute())
QV_PREF_ITEM(ManipulateAutoSimplify, DoCommand(AUTO_SIMPLIFY_CODE))
QV_PREF_ITEM(ManipPrefsAutoSimplify, DoCommand(AUTO_SIMPLIFY_CODE))
QV_PREF_ITEM(ManipulateAutoCasing, DoCommand(AUTO_CASING_CODE))
QV_PREF_ITEM(ManipPrefsAutoCasing, DoCommand(AUTO_CASING_CODE))
QV_PREF_ITEM(NotebookNotebookFont, NotebookFontCommand())
QV_PREF_ITEM(EditPrefsEnterKey, EnterKeyPrefsCommand())
QV_PREF_ITEM(PalettesShowPalette, kSetPaletteSize(1))
QV_PREF_ITEM(PalettesShowSmallPalette, kSetPaletteSize(2))
QV_PREF_ITEM(PalettesShowPalette48, kSetPaletteSize(3))
QV_PREF_ITEM(PalettesShowSmallPalette48, kSetPaletteSize(4))

#undef QV_PRECISION_ITEM
#undef QV_PREF_ITEM
// NOLINTEND(readability-identifier-naming)

} // namespace qv
