// The menu items that send a command code to the dispatcher, one callback each.

#include <initializer_list>

#include <X11/Intrinsic.h>
#include <Xm/Xm.h>

#include "base/command_codes.h"
#include "base/trampoline.h"
#include "commands/fft_command.h"
#include "commands/generate_table.h"
#include "commands/graphing_macros.h"
#include "commands/limit_macros.h"
#include "commands/list_commands.h"
#include "commands/manip_macros.h"
#include "commands/newton_macro.h"
#include "commands/ode_command.h"
#include "commands/print_notebook.h"
#include "commands/rationalize.h"
#include "commands/reduce_root.h"
#include "commands/solve_by_factoring.h"
#include "commands/table_list_command.h"
#include "commands/taylor.h"
#include "dispatch/dispatch.h"
#include "graph/animation.h"
#include "graph/graph_export.h"
#include "graph/graph_image.h"
#include "graph/graph_root.h"
#include "math/conclusions.h"
#include "math/current_notebook.h"
#include "math/document_selection.h"
#include "math/factor.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/view_services.h"
#include "menus/menu_send.h"
#include "notebook/outline.h"
#include "notebook/undo.h"
#include "x11/menus.h"

namespace qv {
namespace {

// The keys of one item are one command to the user: a key that failed, or whose question was
// cancelled, ends the item, and the keys after it are not typed.
void TypeKeysOfItem(std::initializer_list<CommandCode> codes) {
    // One item, one Undo: the keys' edits are taken back together.
    const UndoStepsJoined oneRecord;
    // The codes go to DoCommand strictly in the order given, each acting on the selection the one
    // before it left. IInteg__i5, for instance, passes 0x4600 three times; if the second leaves
    // _lastCommandError nonzero, the third is not sent.
    for (const CommandCode code : codes) {
        DoCommand(code);
        // The error is read straight after each key, because it belongs to the latest command. The
        // return takes nothing back: keys already typed keep their effect, and oneRecord goes out
        // of scope here just as it does after the last key.
        if (_lastCommandError != 0) {
            return;
        }
    }
}

} // namespace

// NOLINTBEGIN(readability-identifier-naming): the interface file names the callbacks
#define QV_MENU_COMMAND(item, code)                                                                \
    void item##CB(Widget w, XtPointer /*client*/, XtPointer /*call*/) {                            \
        MenuSend(w, code);                                                                         \
    }

// Items that type several keys in a row, as a user would: the templates they build come from the
// keys' own meanings (two integral signs, a superscript holding "-1", a root over a fraction).
#define QV_MENU_KEYS(item, ...)                                                                    \
    void item##CB(Widget w, XtPointer /*client*/, XtPointer /*call*/) {                            \
        MenuAct(w, [] { TypeKeysOfItem({__VA_ARGS__}); });                                         \
    }

// Each line defines one callback whose name is the item with CB pasted on, so FileNewNotebook
// becomes FileNewNotebookCB, and passes its code through MenuSend to DoCommand. An item may have
// one line only, since a second would define the same function again, but a code may serve several
// items: ManipulateClarify, NotebookClarify and QuorvaneCtxCtxClarify all send 0x7502. Item codes
// and typed keys share one set of numbers: 0x4600 is the whole command of IInteg__i2 and also the
// key that IInteg__i4 types twice.
QV_MENU_COMMAND(FileNewNotebook, 0x7560)
QV_MENU_COMMAND(FileOpenNotebook, 0x7561)
QV_MENU_COMMAND(FileCloseNotebook, 0x7562)
QV_MENU_COMMAND(FileSaveNotebook, 0x7563)
QV_MENU_COMMAND(FileRevert, 0x7567)
QV_MENU_COMMAND(FilePrint, 0x7564)
QV_MENU_COMMAND(FileStarterNotebook, 0x7566)
QV_MENU_COMMAND(FileSaveAs, 0x7568)
QV_MENU_COMMAND(FileQuit, 0x7565)
QV_MENU_COMMAND(GraphStart, 0x7461)
QV_MENU_COMMAND(GraphStop, 0x7462)
QV_MENU_COMMAND(EditUndo, 0x6111)
QV_MENU_COMMAND(EditClear, 0x6116)
QV_MENU_COMMAND(EditCut, 0x6113)
QV_MENU_COMMAND(EditCopy, 0x6114)
QV_MENU_COMMAND(EditCopyAsPict, 0x6124)
QV_MENU_COMMAND(EditPaste, 0x6115)
QV_MENU_COMMAND(SelectMSelectIn, 0x6300)
QV_MENU_COMMAND(SelectMSelectOut, 0x6301)
QV_MENU_COMMAND(SelectMSelectProp, 0x6302)
QV_MENU_COMMAND(SelectMSelectFirst, 0x6303)
QV_MENU_COMMAND(SelectMSelectNext, 0x6304)
QV_MENU_COMMAND(SelectMSelectExpr, 0x6306)
QV_MENU_COMMAND(SelectMSelectEverything, 0x6307)
QV_MENU_COMMAND(IMatrix__i20, 0x6603)
QV_MENU_COMMAND(IMatrix__i21, 0x6604)
QV_MENU_COMMAND(IndentMIndentLeft, 0x6631)
QV_MENU_COMMAND(IndentMIndentRight, 0x6632)
QV_MENU_COMMAND(IStatementsMAssum, 0x6641)
QV_MENU_COMMAND(IStatements__i5, 0x6643)
QV_MENU_COMMAND(IStatements__i4, 0x6645)
QV_MENU_COMMAND(IStatements__i7, 0x7505)
QV_MENU_COMMAND(ManipulateClarify, 0x7502)
QV_MENU_COMMAND(NotebookClarify, 0x7502)
QV_MENU_COMMAND(NotebookGetInfo, 0x7507)
QV_MENU_COMMAND(QuorvaneCtxCtxClarify, 0x7502)
QV_MENU_COMMAND(WkStmtsMakeWkStmt, 0x750D)
QV_MENU_COMMAND(QuorvaneCtxCtxMkWkStmt, 0x750D)
QV_MENU_COMMAND(IndentMExpose, 0x750A)
QV_MENU_COMMAND(IndentMCollapse, 0x750B)
QV_MENU_COMMAND(ConclusionsReCompute, 0x7522)
QV_MENU_COMMAND(ManipulateSimplify, 0x7001)
QV_MENU_COMMAND(ManipulateCalculate, 0x7004)
QV_MENU_COMMAND(ManipulateUnCalculate, 0x700E)
QV_MENU_COMMAND(ManipulateExpand, 0x7002)
QV_MENU_COMMAND(ManipulateMiniExpand, 0x7005)
QV_MENU_COMMAND(ManipulateCollect, 0x7006)
QV_MENU_COMMAND(ManipulateTransform, 0x7003)
QV_MENU_COMMAND(ManipulateFactor, 0x7007)
QV_MENU_COMMAND(ManipulateCommute, 0x700B)
QV_MENU_COMMAND(MacCalIntByParts, 0x700F)
QV_MENU_COMMAND(MacCalIntByUSub, 0x702E)
QV_MENU_COMMAND(ManipulateSubstitute, 0x7010)
QV_MENU_COMMAND(ManipulateNSolve, 0x7037)
QV_MENU_COMMAND(ManipulateIsolate, 0x7009)
QV_MENU_COMMAND(ManipulateMoveOver, 0x700A)

// Page Setup has no command code: it runs the printer set-up and takes the page metrics.
void FilePageSetupCB(Widget w, XtPointer /*client*/, XtPointer /*call*/) {
    // MenuSend needs a code, so this item goes to MenuAct directly. It keeps the same gate: when
    // xMenuChoiceMayAct refuses the item, the set-up does not run.
    MenuAct(w, [] { PageSetupCommand(); });
}

// The Apply item carries the program's mark of an apply in progress: the click itself must not
// change it, the command sets it.
void ManipulateApplyCB(Widget w, XtPointer /*client*/, XtPointer /*call*/) {
    // Written out instead of using QV_MENU_COMMAND because the widget is needed inside the body as
    // well, to put the mark back before the command is sent.
    MenuAct(w, [w] {
        // This must come before DoCommand. The command may set the mark itself, and a restore made
        // after it would work on the mark the command had just set instead of the one the click
        // changed.
        xMenuToggleSyncCB(w);
        DoCommand(CMD_APPLY);
    });
}
// The same code as ManipulateFactor above, so both items run one command. If that code changes,
// both lines have to change with it.
QV_MENU_COMMAND(FactoringFactor, 0x7007)
QV_MENU_COMMAND(MacArithMARound, 0x8001)
QV_MENU_COMMAND(MacArithMARoundUp, 0x8002)
QV_MENU_COMMAND(MacArithMARoundDown, 0x8003)
QV_MENU_COMMAND(MacArithMARealPart, 0x8004)
QV_MENU_COMMAND(MacArithMaCompPart, 0x8005)
QV_MENU_COMMAND(MacArithCompConj, 0x8006)
QV_MENU_COMMAND(IInsFence__i1, 0x4001)
QV_MENU_COMMAND(IInsFence__i5, 0x4004)
QV_MENU_COMMAND(IMarks__i1, 0x4101)
QV_MENU_COMMAND(IMarks__i2, 0x4102)
QV_MENU_COMMAND(IMarks__i3, 0x4109)
QV_MENU_COMMAND(IMarks__i5, 0x4107)
QV_MENU_COMMAND(IMarks__i6, 0x4103)
QV_MENU_COMMAND(IMarks__i7, 0x4108)
QV_MENU_COMMAND(IMarks__i9, 0x4104)
QV_MENU_COMMAND(IMarks__i10, 0x410A)
QV_MENU_COMMAND(IMarks__i11, 0x4105)
QV_MENU_COMMAND(IMarks__i13, 0x4106)
QV_MENU_COMMAND(IMarks__i14, 0x410B)
QV_MENU_COMMAND(IMarks__i16, 0x4100)
QV_MENU_COMMAND(IScripts__i1, 0x4203)
QV_MENU_COMMAND(IScripts__i2, 0x4202)
QV_MENU_COMMAND(IRoot__i1, 0x4304)
QV_MENU_COMMAND(IRoot__i2, 0x4303)
QV_MENU_KEYS(IRoot__i4, 0x4202, 0x472F)
QV_MENU_COMMAND(IHighOps__i1, 0x4801)
QV_MENU_COMMAND(IHighOps__i3, 0x480A)
QV_MENU_COMMAND(IHighOps__i4, 0x480B)
QV_MENU_COMMAND(IHighOps__i6, 0x4806)
QV_MENU_COMMAND(IHighOps__i7, 0x4805)
QV_MENU_COMMAND(IHighOps__i9, 0x4808)
QV_MENU_COMMAND(IHighOps__i11, 0x4004)
QV_MENU_COMMAND(IInteg__i1, 0x4800)
QV_MENU_COMMAND(IInteg__i2, 0x4600)
QV_MENU_KEYS(IInteg__i4, 0x4600, 0x4600)
QV_MENU_KEYS(IInteg__i5, 0x4600, 0x4600, 0x4600)
QV_MENU_COMMAND(IInteg__i7, 0x4608)
QV_MENU_COMMAND(ICOps__i1, 0x472B)
QV_MENU_COMMAND(ICOps__i2, 0x480D)
QV_MENU_COMMAND(ICOps__i3, 0x472A)
QV_MENU_COMMAND(ICOps__i4, 0x472F)
QV_MENU_COMMAND(ICOps__i6, 0x480C)
QV_MENU_COMMAND(ICOps__i8, 0x473E)
QV_MENU_COMMAND(ICOps__i9, 0x4802)
QV_MENU_COMMAND(ICOps__i10, 0x473C)
QV_MENU_COMMAND(ICOps__i11, 0x4804)
QV_MENU_COMMAND(ICOps__i13, 0x473D)
QV_MENU_COMMAND(ICOps__i14, 0x4803)
QV_MENU_COMMAND(ICOps__i16, 0x4721)
// The element codes of the new-graph commands are curve, surface, scatter, contour, field,
// grid lines, axes and tag in turn; the items are labelled after what their codes build.
QV_MENU_COMMAND(ICGOps__i1, 0x7701)
QV_MENU_COMMAND(ICGOps__i2, 0x7702)
QV_MENU_COMMAND(ICGOps__i4, 0x7703)
QV_MENU_COMMAND(ICGOps__i5, 0x7704)
QV_MENU_COMMAND(ICGOps__i6, 0x7705)
QV_MENU_COMMAND(ICGOps__i7, 0x7706)
QV_MENU_COMMAND(ICGOps__i8, 0x7707)
QV_MENU_COMMAND(ICGOps__i10, 0x7708)
QV_MENU_COMMAND(ICGOps__i11, 0x7709)
QV_MENU_COMMAND(ICGOps__i12, 0x770A)
QV_MENU_COMMAND(IDeriv__i1, 0x4814)
QV_MENU_COMMAND(IDeriv__i3, 0x4809)
QV_MENU_COMMAND(ILimit__i1, 0x480E)
QV_MENU_COMMAND(ILimit__i3, 0x4811)
QV_MENU_COMMAND(ILimit__i4, 0x4812)
QV_MENU_COMMAND(IChars__i1, 0x12B0)
QV_MENU_COMMAND(IChars__i2, 0x12A6)
QV_MENU_COMMAND(IChars__i3, 0x12D1)
QV_MENU_COMMAND(IChars__i4, 0x12A2)
QV_MENU_COMMAND(IChars__i5, 0x12A5)
QV_MENU_COMMAND(IChars__i6, 0x12D0)
QV_MENU_COMMAND(IChars__i8, 0x12C0)
QV_MENU_COMMAND(IChars__i9, 0x12E1)
QV_MENU_COMMAND(IChars__i10, 0x12F1)
QV_MENU_COMMAND(IChars__i11, 0x5321)
QV_MENU_COMMAND(IChars__i12, 0x12C2)
QV_MENU_COMMAND(IChars__i13, 0x12C1)
QV_MENU_COMMAND(IChars__i14, 0x12C3)
QV_MENU_COMMAND(IChars__i16, 0x1223)
QV_MENU_COMMAND(IChars__i17, 0x5322)
QV_MENU_COMMAND(IChars__i18, 0x5325)
QV_MENU_COMMAND(IChars__i19, 0x5323)
QV_MENU_COMMAND(IChars__i20, 0x1225)
QV_MENU_COMMAND(IGUpChars__i1, 0x1247)
QV_MENU_COMMAND(IGUpChars__i2, 0x1244)
QV_MENU_COMMAND(IGUpChars__i3, 0x1251)
QV_MENU_COMMAND(IGUpChars__i4, 0x124C)
QV_MENU_COMMAND(IGUpChars__i5, 0x1258)
QV_MENU_COMMAND(IGUpChars__i6, 0x1250)
QV_MENU_COMMAND(IGUpChars__i7, 0x1253)
QV_MENU_COMMAND(IGUpChars__i8, 0x12A1)
QV_MENU_COMMAND(IGUpChars__i9, 0x1246)
QV_MENU_COMMAND(IGUpChars__i10, 0x1259)
QV_MENU_COMMAND(IGUpChars__i11, 0x1257)
QV_MENU_COMMAND(IGLowChars__i1, 0x1261)
QV_MENU_COMMAND(IGLowChars__i2, 0x1262)
QV_MENU_COMMAND(IGLowChars__i3, 0x1267)
QV_MENU_COMMAND(IGLowChars__i4, 0x1264)
QV_MENU_COMMAND(IGLowChars__i5, 0x1265)
QV_MENU_COMMAND(IGLowChars__i6, 0x127A)
QV_MENU_COMMAND(IGLowChars__i7, 0x1268)
QV_MENU_COMMAND(IGLowChars__i8, 0x1271)
QV_MENU_COMMAND(IGLowChars__i9, 0x126B)
QV_MENU_COMMAND(IGLowChars__i10, 0x126C)
QV_MENU_COMMAND(IGLowChars__i11, 0x126D)
QV_MENU_COMMAND(IGLowChars__i12, 0x126E)
QV_MENU_COMMAND(IGLowChars__i13, 0x1278)
QV_MENU_COMMAND(IGLowChars__i14, 0x1270)
QV_MENU_COMMAND(IGLowChars__i15, 0x1272)
QV_MENU_COMMAND(IGLowChars__i16, 0x1273)
QV_MENU_COMMAND(IGLowChars__i17, 0x1274)
QV_MENU_COMMAND(IGLowChars__i18, 0x1276)
QV_MENU_COMMAND(IGLowChars__i19, 0x1266)
QV_MENU_COMMAND(IGLowChars__i20, 0x1263)
QV_MENU_COMMAND(IGLowChars__i21, 0x1279)
QV_MENU_COMMAND(IGLowChars__i22, 0x1277)
QV_MENU_COMMAND(IMatrix__i1, 0x5212)
QV_MENU_COMMAND(IMatrix__i2, 0x5213)
QV_MENU_COMMAND(IMatrix__i3, 0x5214)
QV_MENU_COMMAND(IMatrix__i5, 0x5221)
QV_MENU_COMMAND(IMatrix__i6, 0x5222)
QV_MENU_COMMAND(IMatrix__i7, 0x5223)
QV_MENU_COMMAND(IMatrix__i8, 0x5224)
QV_MENU_COMMAND(IMatrix__i10, 0x5231)
QV_MENU_COMMAND(IMatrix__i11, 0x5232)
QV_MENU_COMMAND(IMatrix__i12, 0x5233)
QV_MENU_COMMAND(IMatrix__i13, 0x5234)
QV_MENU_COMMAND(IMatrix__i15, 0x5241)
QV_MENU_COMMAND(IMatrix__i16, 0x5242)
QV_MENU_COMMAND(IMatrix__i17, 0x5243)
QV_MENU_COMMAND(IMatrix__i18, 0x5244)
QV_MENU_COMMAND(IGWilds__i2, 0x5561)
QV_MENU_COMMAND(IGWilds__i3, 0x5562)
QV_MENU_COMMAND(IGWilds__i4, 0x5563)
QV_MENU_COMMAND(IGWilds__i5, 0x5564)
QV_MENU_COMMAND(IGWilds__i6, 0x5565)
QV_MENU_COMMAND(IGWilds__i7, 0x5566)
QV_MENU_COMMAND(IGWilds__i8, 0x5567)
QV_MENU_COMMAND(IGWilds__i9, 0x5568)
QV_MENU_COMMAND(IGWilds__i12, 0x5569)
QV_MENU_COMMAND(IGWilds__i13, 0x556A)
QV_MENU_COMMAND(IGWilds__i14, 0x556B)
QV_MENU_COMMAND(IGWilds__i15, 0x556C)
QV_MENU_COMMAND(IGWilds__i16, 0x556D)
QV_MENU_COMMAND(IGWilds__i17, 0x556E)
QV_MENU_COMMAND(IGWilds__i20, 0x556F)
QV_MENU_COMMAND(IGWilds__i21, 0x5570)
QV_MENU_COMMAND(IGWilds__i22, 0x5571)
QV_MENU_COMMAND(IGWilds__i25, 0x5572)
QV_MENU_COMMAND(IGWilds__i26, 0x5573)
QV_MENU_COMMAND(IGWilds__i27, 0x5574)
QV_MENU_COMMAND(IGWilds__i28, 0x5575)
QV_MENU_COMMAND(IGWilds__i29, 0x5576)
QV_MENU_COMMAND(IGWilds__i30, 0x5577)
QV_MENU_COMMAND(IGWilds__i31, 0x5578)
QV_MENU_COMMAND(IGWilds__i32, 0x5579)
QV_MENU_COMMAND(IGWilds__i33, 0x557A)
QV_MENU_COMMAND(IStatementsTCom, 0x6642)
QV_MENU_COMMAND(IStatements__i6, 0x6644)
#undef QV_MENU_COMMAND

// The differential is typed as the keys "d" and space: after the space the next key starts
// the variable as new structure instead of going on with the name "d".
QV_MENU_KEYS(IDeriv__i2, 0x0064, 0x0020)

// Items that call an engine command directly.
#define QV_ENGINE_COMMAND(item, command)                                                           \
    void item##CB(Widget w, XtPointer /*client*/, XtPointer /*call*/) {                            \
        MenuAct(w, [] { DoEngineCommand(command); });                                              \
    }

QV_ENGINE_COMMAND(FactoringFactorNicely, ManipFactorNicely)
QV_ENGINE_COMMAND(FactoringFactorReal, ManipFactorReal)
QV_ENGINE_COMMAND(MacArithRationalizeDenomi24, RationalizeDenominator)
QV_ENGINE_COMMAND(MacArithReduceRoot, ReduceRoot)
QV_ENGINE_COMMAND(MacArithMAFactorPair, FactorPairsCommand)
QV_ENGINE_COMMAND(MacAlgCompSq, CompleteSquareCommand)
QV_ENGINE_COMMAND(MacCalLimitLHR, LimitLHopitalCommand)
QV_ENGINE_COMMAND(MacCalLimitFactor, LimitFactorCommand)
QV_ENGINE_COMMAND(MacListSortList, ManipSortList)
QV_ENGINE_COMMAND(MacListFlattenList, ManipFlattenList)
QV_ENGINE_COMMAND(MacListUnionList, ManipUnionList)
QV_ENGINE_COMMAND(MacListIntersectList, ManipIntersectList)
QV_ENGINE_COMMAND(MacListXGivenYList, ManipXGivenYList)
QV_ENGINE_COMMAND(MacListJoinList, ManipJoinList)
QV_ENGINE_COMMAND(MacListSelectInList, ManipSelectInList)
QV_ENGINE_COMMAND(MacSolveMASolveNewt, SolveByNewtonCommand)
QV_ENGINE_COMMAND(MacSolveMASolveFact, SolveByFactoringCommand)
QV_ENGINE_COMMAND(MacListConvertTableToList, MacListConvertTableToList)
QV_ENGINE_COMMAND(MacCalTaylor, MacCalTaylor)
QV_ENGINE_COMMAND(MacGraMGGraphSols, GraphSolutions)
QV_ENGINE_COMMAND(MacGraMGInequal1, GraphInequality1)
QV_ENGINE_COMMAND(MacGraMGInequal12, GraphInequality2)
QV_ENGINE_COMMAND(MacGraMGInequal22, GraphInequalities)
#undef QV_ENGINE_COMMAND
#define QV_MENU_ACTION(item, action)                                                               \
    void item##CB(Widget w, XtPointer /*client*/, XtPointer /*call*/) {                            \
        MenuAct(w, [] { DoEngineCommand([] { action; }); });                                       \
    }

QV_MENU_ACTION(IStatementsPageBreak, InsertPageBreakCommand())
QV_MENU_ACTION(ConclusionsDeContingent, ConclusionsDeContingent())
QV_MENU_ACTION(ConclusionsDeDependent, ConclusionsDeDependent())
QV_MENU_ACTION(ConclusionsDivertCascade, ConclusionsDivertCascade())
QV_MENU_ACTION(IndentMExposeAll, CollapseAll(0))
QV_MENU_ACTION(IndentMCollapseAll, CollapseAll(1))
QV_MENU_ACTION(TabularFuncFFT, TableFFT(1))
QV_MENU_ACTION(TabularFunciFFT, TableFFT(-1))
QV_MENU_ACTION(TabularFuncGenTable, GenerateTable())
QV_MENU_ACTION(TabularFuncODE, ODETableCommand())
QV_MENU_ACTION(GraphPrefsReDraw, RedrawAllGraphs())
QV_MENU_ACTION(WkStmtsStopWkStmt, ToggleWorkingStatements(false))
QV_MENU_ACTION(MacSolveGraphRoot, FindGraphRoot())
QV_MENU_ACTION(ExportEPSA, ExportGraph('A'))
QV_MENU_ACTION(ExportVRML, ExportVRML())
QV_MENU_ACTION(SaveAnimSaveMNG, SaveAnimation())
QV_MENU_ACTION(SaveAnimSaveGIF, SaveAnimation())
#undef QV_MENU_ACTION
#undef QV_MENU_KEYS

// Inverse types a superscript holding "-1" after the selection. When nothing was selected
// (an empty slot), the power's base is the empty slot and would take the "-1": the exponent
// takes it instead and the empty base is selected for the user to fill.
void IHighOps__i10CB(Widget w, XtPointer /*client*/, XtPointer /*call*/) {
    // The work has three stages: make the power, type the two keys into its exponent, and, for an
    // empty base only, move the selection back to the base. For an empty slot the result is a
    // power with "-1" as subobject 1 and the placeholder at subobject 0 selected. In the other
    // cases the keys go wherever CMD_POWER left the selection, and this code does not move it
    // afterwards.
    MenuAct(w, [] {
        DoCommand(CMD_POWER);
        // Read after CMD_POWER, so this is the object the power command left selected, not what
        // the user had selected before. A null list is treated like an empty one and gives a null
        // base.
        MathObj base = CurrentSelList() != nullptr ? CurrentSelList()[0].obj : nullptr;
        // With no base there is no parent to ask for, and power stays null too. The tests below
        // check both pointers first, so entry 1 of the list and the type of the parent are read
        // only when there is a selected object with a parent.
        MathObj power = base != nullptr ? ParentOf(base) : nullptr;
        // The power may have found no object to raise (an insertion point in an empty row).
        const bool emptyBase = base != nullptr && power != nullptr &&
                               CurrentSelList()[1].obj == nullptr && IsPlaceholderObj(base) &&
                               ObjType(power) == OBJ_POWER && IndexInParent(base) == 0;
        // True only when the selection is one placeholder that sits at index 0 of a power, which
        // is the base. If the selected placeholder were the exponent, IndexInParent would give 1,
        // the flag would be false and the keys would go straight into it. A null object in entry 1
        // is what shows that nothing else is selected.
        if (emptyBase) {
            // The selection is hidden before it changes and shown once the new one is in place.
            // UnselectAll has to come before SelectObj so that the exponent, subobject 1, replaces
            // the base as the selection instead of being added to it.
            ShowSelection(false);
            UnselectAll();
            SelectObj(GetSubObj(power, 1), SEL_WHOLE);
            ShowSelection(true);
        }
        // 0x2D and 0x31 are the character codes of the minus sign and the digit 1, sent as two
        // keys in reading order. They act on the current selection, which is why the exponent has
        // to be selected before this point.
        DoCommand(0x2D);
        DoCommand(0x31);
        // The power was found before the two keys ran, and they may have changed the structure
        // around it, so IsLiveObj is asked before the pointer is used. The base is fetched again
        // from the power instead of reusing the earlier pointer, and it is selected only if it is
        // still a placeholder; otherwise the selection stays where the keys left it.
        if (emptyBase && IsLiveObj(power) && IsPlaceholderObj(GetSubObj(power, 0))) {
            ShowSelection(false);
            UnselectAll();
            SelectObj(GetSubObj(power, 0), SEL_WHOLE);
            ShowSelection(true);
        }
    });
}

// The plain EPS item gives the fine variant when Control and Alt are held as it is chosen.
void ExportEPSCB(Widget w, XtPointer /*client*/, XtPointer call) {
    // Motif's callback structures all begin with the reason and the event, so this general type is
    // enough to reach the event whatever kind of item made the call.
    const auto* data = static_cast<const XmAnyCallbackStruct*>(call);
    // Stays 0 when there is no event, or when the event is neither a button nor a key event; both
    // modifiers then count as not held.
    unsigned int state = 0;
    if (data != nullptr && data->event != nullptr) {
        // XEvent is a union, so the type must be checked before a member is read. An item chosen
        // with the mouse brings a button event and one chosen from the keyboard a key event, and
        // each keeps its modifier state in its own member.
        const XEvent& event = *data->event;
        if (event.type == ButtonPress || event.type == ButtonRelease) {
            state = event.xbutton.state;
        } else if (event.type == KeyPress || event.type == KeyRelease) {
            state = event.xkey.state;
        }
    }
    // The state can hold other bits too, such as the mouse button being released, so each modifier
    // is masked out by itself instead of comparing the whole value. With Control (4), Mod1 (8) and
    // button 1 (256) the state is 268; 268 & 4 and 268 & 8 are both nonzero, so both flags are
    // true. Mod1 is the modifier taken here for Alt.
    const bool fine =
        EPSExportKind('E', (state & ControlMask) != 0, (state & Mod1Mask) != 0) == 'A';
    // The variant is settled before MenuAct is entered, so the body needs nothing from the event.
    // This branch makes the same call as the ExportEPSA item.
    if (fine) {
        MenuAct(w, [] { DoEngineCommand([] { ExportGraph('A'); }); });
    } else {
        // Taken for every answer of EPSExportKind other than 'A'.
        MenuAct(w, [] { DoEngineCommand([] { ExportGraph('E'); }); });
    }
}
// NOLINTEND(readability-identifier-naming)

} // namespace qv
