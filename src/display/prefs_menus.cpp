/*
 * Carries the current notebook's settings over to the menus, the palette and the key table, and
 * turns the document menus on or off. UpdatePrefMenus reads _curSettings: check marks and palette
 * are handled only for a notebook in a front file view outside plugin mode, while the key commands
 * and _fortranish are updated whenever there are settings. The settings themselves are only read
 * here.
 */
#include "display/prefs_menus.h"

#include <array>
#include <cstddef>

#include "display/file_view.h"
#include "display/palette_window.h"
#include "gen/rids.h"
#include "notebook/edit_modes.h"
#include "notebook/notebook.h"
#include "x11/app_context.h"
#include "x11/key_codes.h"
#include "x11/key_table.h"
#include "x11/window_port.h"

namespace qv {

// While this is set, a palette that stays as it is makes the front window give way to it.
bool _openingNotebook = false;

namespace {

// Key codes whose commands the settings choose: Return and Enter, alone and with Shift.
constexpr auto RETURN_SLOT = static_cast<size_t>(KEY_RETURN);
constexpr auto ENTER_SLOT = static_cast<size_t>(KEY_ENTER);
// A key's command with Shift sits 64 slots after its plain one in _keyTable.
constexpr size_t SHIFT_SLOTS = 64;

struct DigitsItem {
    int32_t rid;
    int32_t digits;
};
// There are no items for 9 or for 11 to 14 digits; a setting of 12 leaves all ten unchecked.
constexpr std::array<DigitsItem, 10> DIGIT_ITEMS = {{{rid_PrecisionDPrec1, 1},
                                                     {rid_PrecisionDPrec2, 2},
                                                     {rid_PrecisionDPrec3, 3},
                                                     {rid_PrecisionDPrec4, 4},
                                                     {rid_PrecisionDPrec5, 5},
                                                     {rid_PrecisionDPrec6, 6},
                                                     {rid_PrecisionDPrec7, 7},
                                                     {rid_PrecisionDPrec8, 8},
                                                     {rid_PrecisionDPrec10, 10},
                                                     {rid_PrecisionDPrec15, 15}}};

// Items without an action (Print Preferences, the Security items and the others the interface
// file marks inert) are left out: they stay insensitive.
constexpr std::array<int32_t, 15> DOCUMENT_ITEMS = {
    rid_NotebookMenu_pd,  rid_GraphMenu_pd, rid_ManipulateMenu_pd, rid_FileCloseNotebook,
    rid_FileSaveNotebook, rid_FileSaveAs,   rid_FileRevert,        rid_FileAutoSave,
    rid_FilePrint,        rid_EditUndo,     rid_EditCut,           rid_EditCopy,
    rid_EditCopyAsPict,   rid_EditPaste,    rid_EditClear};

void MirrorChecks(const NotebookSettings& s) {
    xCheckMenuItem(rid_FileAutoSave, s.autoSave != 0);
    xCheckMenuItem(rid_EditPrefsFortranish, s.fortranish != 0);
    xCheckMenuItem(rid_ConclusionsImmediateRecalc, s.immediateRecalc != 0);
    xCheckMenuItem(rid_EditPrefsCopyDispDig, s.copyDisplayedDigits != 0);
    xCheckMenuItem(rid_EditPrefsEditUseCymbol, s.useSymbolFont != 0);
    xCheckMenuItem(rid_WkStmtsGuessWkStmts, s.guessWorkingStatements != 0);
    xCheckMenuItem(rid_NotebookShowSteps, s.showSteps != 0);
    xCheckMenuItem(rid_NotebookShowRulers, s.showRulers != 0);
    // The kinds 1 to 4 exclude one another, so at most one of these four is checked, and none for
    // kind 0.
    xCheckMenuItem(rid_PalettesShowPalette, s.paletteKind == 1);
    xCheckMenuItem(rid_PalettesShowSmallPalette, s.paletteKind == 2);
    xCheckMenuItem(rid_PalettesShowPalette48, s.paletteKind == 3);
    xCheckMenuItem(rid_PalettesShowSmallPalette48, s.paletteKind == 4);
    // A showIcons value of 1 has no item here and leaves all four unchecked.
    xCheckMenuItem(rid_ShowIconsAlways, s.showIcons == 3);
    xCheckMenuItem(rid_ShowIconsGraphsOnly, s.showIcons == 4);
    xCheckMenuItem(rid_ShowIconsSometimes, s.showIcons == 2);
    xCheckMenuItem(rid_ShowIconsNever, s.showIcons == 0);
    xCheckMenuItem(rid_ManipPrefsAutoSimplify, s.autoSimplify != 0);
    xCheckMenuItem(rid_ManipPrefsAutoCasing, s.autoCasing != 0);
    xCheckMenuItem(rid_ManipPrefsAutoCollapsar, s.autoCollapse != 0);
    xCheckMenuItem(rid_ConclusionsAutoReCompute, s.autoReCompute != 0);
    // The setting is stored the other way round: 0 means that redrawing is on and the item is
    // checked.
    xCheckMenuItem(rid_GraphPrefsAutoRedraw, s.graphRedrawOff == 0);
    xCheckMenuItem(rid_FilePrintShowBreaks, s.showPageBreaks != 0);
    xCheckMenuItem(rid_Graph2DBlankSlots, s.blankSlots != 0);
    xCheckMenuItem(rid_Graph3DBlankSlots, s.blankSlots != 0);
    // Blank slots leave no equation to plot implicitly.
    xEnableMenuItem(rid_Graph2DImplicit, s.blankSlots == 0);
    xEnableMenuItem(rid_Graph3DImplicit, s.blankSlots == 0);
    for (const DigitsItem& item : DIGIT_ITEMS) {
        xCheckMenuItem(item.rid, s.displayDigits == item.digits);
    }
}

// The palette is made again when its kind changed, when it should show and does not, or when
// it shows and should not; otherwise a notebook being opened moves out of its way.
void ApplyPaletteChoice(int32_t kind) {
    const bool exists = _palette.window != nullptr;
    // With kind 2 showing, a setting of 2 changes nothing, while 3 or 0 marks a change. The flag
    // is only ever set here, not cleared, so a change marked elsewhere, as when the palette pane
    // is destroyed, is still carried out below.
    if ((!exists && kind > 0) || kind != _palette.kind || (exists && kind == 0)) {
        _palette.pending = true;
    }
    if (_palette.pending && kPaletteHeld()) {
        // The palette opens, and the window makes its room, once the window is drawn.
        return;
    }
    if (_palette.pending) {
        // Applying the change also deals with the front window's room, so the yield below is
        // needed only when the palette stays as it is.
        kApplyPaletteChange();
    } else if (_openingNotebook && _palette.window != nullptr) {
        xFrontWindowYield(_palette.rect);
    }
}

} // namespace

void UpdatePrefMenus() {
    // Without settings the menus and the key table keep what they had.
    if (_curSettings == nullptr) {
        return;
    }
    const NotebookSettings& s = *_curSettings;
    if (_frontFileView != nullptr && !xPluginMode() && CurrentNotebook() != nullptr) {
        MirrorChecks(s);
        ApplyPaletteChoice(s.paletteKind);
    }
    // Outside the condition above, so that typing follows the settings in plugin mode too.
    _fortranish = s.fortranish != 0;
    _keyTable[RETURN_SLOT] = s.returnKeyCommand;
    _keyTable[ENTER_SLOT] = s.enterKeyCommand;
    _keyTable[RETURN_SLOT + SHIFT_SLOTS] = s.shiftReturnKeyCommand;
    _keyTable[ENTER_SLOT + SHIFT_SLOTS] = s.shiftEnterKeyCommand;
}

// Switches the whole set of document items together. The view's entry in the windows menu is
// checked only when turning on with a view given; turning off leaves that check mark alone.
void EnableNotebookMenus(bool on, MenuProc proc, void* view) {
    for (const int32_t rid : DOCUMENT_ITEMS) {
        xEnableMenuItem(rid, on);
    }
    xEnableMenuItem(rid_SelectMMenu, on);
    xEnableMenuItem(rid_EditPrefsMenu, on);
    if (on && view != nullptr) {
        xCheckWindowMenuItem(rid_WindowsMenu_pd, proc, view, true);
    }
}

} // namespace qv
