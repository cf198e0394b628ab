// Every item of the menus against its action: the codes it sends to the dispatcher, the engine
// command it runs, or nothing at all for an item without an action, which the interface file
// also makes insensitive for good. Items still waiting for their commands are listed as such,
// and items that act without the dispatcher (settings, dialogs, comment styles) are named with
// what they call; their own tests run them.

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "commands/graphing_macros.h"
#include "commands/limit_macros.h"
#include "commands/list_commands.h"
#include "commands/manip_macros.h"
#include "commands/newton_macro.h"
#include "commands/rationalize.h"
#include "commands/reduce_root.h"
#include "commands/solve_by_factoring.h"
#include "commands/table_list_command.h"
#include "commands/taylor.h"
#include "math/factor.h"
#include "menus/callback_table.h"
#include "support/command_recorder.h"
#include "support/manifest_info.h"
#include "x11/menus.h"

// Checks one hand-written table of menu items against the callback table, the interface manifest
// and the commands recorded when a callback runs. Rows() yields the shared table, whose rows are
// filled by a small builder for each kind. A row's item name is the key to everything else: with
// "CB" added it finds the callback, and unchanged it finds the resource id in the manifest. The
// first test compares the names in both directions, the next runs callbacks under a recorder, and
// the last two compare the row's kind with the inert flag and with the pending list.
struct _WidgetRec;

namespace qv {
namespace {

using Widget = _WidgetRec*;
using XtPointer = void*;
using Callback = void (*)(Widget, XtPointer, XtPointer);
using Engine = void (*)();

// The kind decides how EachItemSendsItsCommands judges a row. A value added here falls into that
// test's default branch, which demands an empty record, unless it gets a case of its own or is
// skipped at the top of the loop as PENDING and DIRECT are.
enum class Kind : uint8_t {
    SENDS,   // the codes, in order
    ENGINE,  // this engine command
    // Only the presence of exactly one engine entry is checked, not which engine it is, so these
    // rows carry no function pointer.
    STEP,    // one engine step of its own (a graph, a table, a collapse ...)
    INERT,   // nothing; insensitive for good
    // While no row has this kind, the last test demands that no listed item is among the pending
    // procedures and that each one has a callback in the table.
    PENDING, // its command is not built yet (no row is, today)
    DIRECT,  // acts without the dispatcher: `calls` names what it calls
};

// One expected menu item. The builders below fill the fields by position, so a field that is moved
// or inserted here must be moved or inserted in each of their return lists too. Only the fields
// that fit the kind carry a value; the others stay empty or null.
struct Row {
    // The manifest name of the item without the "CB" suffix. It is a view, so the text must
    // outlive the row; the string literals in Rows() last for the whole run.
    std::string_view item;
    Kind kind = Kind::SENDS;
    // Compared as a whole with the recorded codes, so their number and order count as much as
    // their values. It is filled for SENDS rows only.
    std::vector<CommandCode> codes;
    // Compared by address with the recorded engine, and only for ENGINE rows. It is null for the
    // other kinds.
    Engine engine = nullptr;
    // Text for the reader, such as "ToggleAutoSave" or "toggles blankSlots". It may hold a call
    // with its argument or just a description, so it is not a name to look up.
    std::string_view calls;
};

// The list is taken by value and moved into the row, so a braced list such as {0x4202, 0x472F} can
// be written straight into the table without a second copy of the vector.
Row Sends(std::string_view item, std::vector<CommandCode> codes) {
    return {item, Kind::SENDS, std::move(codes), nullptr, {}};
}
// Takes the address of a command without parameters or result. A command with another signature
// does not convert to Engine and fails to compile here, so it cannot be listed this way.
Row Engine1(std::string_view item, Engine engine) {
    return {item, Kind::ENGINE, {}, engine, {}};
}
// Leaves the engine null because the test asks for some engine, not a given one. Where the command
// has a function that can be named here, an Engine1 row checks more.
Row Step(std::string_view item) {
    return {item, Kind::STEP, {}, nullptr, {}};
}
// An inert row still needs a callback in the table: the tests look it up, run it and expect it to
// record nothing.
Row Inert(std::string_view item) {
    return {item, Kind::INERT, {}, nullptr, {}};
}
// The callbacks of these rows are not run by this file's tests. Their names, callback entries and
// inert flags are still checked like those of the other kinds.
Row Direct(std::string_view item, std::string_view calls) {
    return {item, Kind::DIRECT, {}, nullptr, calls};
}

// In menu order.
const std::vector<Row>& Rows() {
    // Built on the first call and kept until the program ends, so the tests share one table and
    // the views and references taken from it stay valid. Item names must be unique, but codes need
    // not be: ManipulateFactor and FactoringFactor both send 0x7007, since two menus can offer the
    // same command. A new menu item needs a row here, or the first test reports it.
    static const std::vector<Row> rows = {
        Sends("FileNewNotebook", {0x7560}),
        Sends("FileOpenNotebook", {0x7561}),
        Sends("FileStarterNotebook", {0x7566}),
        Sends("FileCloseNotebook", {0x7562}),
        Sends("FileSaveNotebook", {0x7563}),
        Sends("FileSaveAs", {0x7568}),
        Sends("FileRevert", {0x7567}),
        Direct("FileAutoSave", "ToggleAutoSave"),
        Direct("FilePageSetup", "PageSetupCommand"),
        Sends("FilePrint", {0x7564}),
        Inert("FilePrintPrefs"),
        Inert("FilePrintShowBreaks"),
        Sends("FileQuit", {0x7565}),
        Sends("EditUndo", {0x6111}),
        Sends("EditCut", {0x6113}),
        Sends("EditCopy", {0x6114}),
        Sends("EditCopyAsPict", {0x6124}),
        Inert("CopyExtrasCopyAsPDF"),
        Inert("CopyExtrasSaveAsPDF"),
        Inert("CopyExtrasCopyAsEPS"),
        Inert("CopyExtrasSaveAsEPS"),
        Sends("EditPaste", {0x6115}),
        Sends("EditClear", {0x6116}),
        Sends("SelectMSelectIn", {0x6300}),
        Sends("SelectMSelectOut", {0x6301}),
        Sends("SelectMSelectFirst", {0x6303}),
        Sends("SelectMSelectNext", {0x6304}),
        Sends("SelectMSelectExpr", {0x6306}),
        Sends("SelectMSelectProp", {0x6302}),
        Sends("SelectMSelectEverything", {0x6307}),
        Sends("IndentMIndentLeft", {0x6631}),
        Sends("IndentMIndentRight", {0x6632}),
        Sends("IndentMExpose", {0x750A}),
        Step("IndentMExposeAll"),
        Sends("IndentMCollapse", {0x750B}),
        Step("IndentMCollapseAll"),
        Sends("EditCommentFont", {0x6400}),
        Direct("CommentStyle__i1", "SetCommentStyle(3)"),
        Direct("CommentStyle__i3", "SetCommentStyle(4)"),
        Direct("CommentStyle__i4", "SetCommentStyle(5)"),
        Direct("CommentStyle__i5", "SetCommentStyle(12)"),
        Direct("CommentColor__i1", "SetCommentColor"),
        Direct("CommentColor__i2", "SetCommentColor"),
        Direct("CommentColor__i3", "SetCommentColor"),
        Direct("CommentColor__i4", "SetCommentColor"),
        Direct("CommentColor__i6", "SetCommentColor"),
        Direct("CommentColor__i7", "SetCommentColor"),
        Direct("CommentColor__i8", "SetCommentColor"),
        Direct("CommentColor__i9", "SetCommentColor"),
        Direct("CommentColor__i10", "SetCommentColor"),
        Direct("CommentColor__i11", "SetCommentColor"),
        Direct("CommentColor__i12", "SetCommentColor"),
        Direct("CommentColor__i13", "SetCommentColor"),
        Direct("CommentColor__i14", "SetCommentColor"),
        Direct("CommentColor__i16", "SetCommentColor"),
        Direct("CommentColor__i17", "SetCommentColor"),
        Direct("CommentColor__i19", "ChooseCommentColor"),
        Direct("CommentBGColor__i1", "SetCommentBackground"),
        Direct("CommentBGColor__i2", "SetCommentBackground"),
        Direct("CommentBGColor__i3", "SetCommentBackground"),
        Direct("CommentBGColor__i4", "SetCommentBackground"),
        Direct("CommentBGColor__i6", "SetCommentBackground"),
        Direct("CommentBGColor__i7", "SetCommentBackground"),
        Direct("CommentBGColor__i8", "SetCommentBackground"),
        Direct("CommentBGColor__i9", "SetCommentBackground"),
        Direct("CommentBGColor__i10", "SetCommentBackground"),
        Direct("CommentBGColor__i11", "SetCommentBackground"),
        Direct("CommentBGColor__i12", "SetCommentBackground"),
        Direct("CommentBGColor__i13", "SetCommentBackground"),
        Direct("CommentBGColor__i14", "SetCommentBackground"),
        Direct("CommentBGColor__i16", "SetCommentBackground"),
        Direct("CommentBGColor__i17", "SetCommentBackground"),
        Direct("CommentBGColor__i19", "ChooseCommentBackground"),
        Inert("EditEditStarters"),
        Direct("EditPrefsFortranish", "toggles fortranish"),
        Direct("EditPrefsEnterKey", "EnterKeyPrefsCommand"),
        Direct("EditPrefsCopyDispDig", "toggles copyDisplayedDigits"),
        Direct("EditPrefsEditUseCymbol", "toggles useSymbolFont"),
        Inert("WindowsWinList"),
        Sends("IStatementsMAssum", {0x6641}),
        Sends("IStatementsTCom", {0x6642}),
        Step("IStatementsPageBreak"),
        Sends("IStatements__i4", {0x6645}),
        Sends("IStatements__i5", {0x6643}),
        Sends("IStatements__i6", {0x6644}),
        Sends("IStatements__i7", {0x7505}),
        Sends("ICOps__i1", {0x472B}),
        Sends("ICOps__i2", {0x480D}),
        Sends("ICOps__i3", {0x472A}),
        Sends("ICOps__i4", {0x472F}),
        Sends("ICOps__i6", {0x480C}),
        Sends("ICOps__i8", {0x473E}),
        Sends("ICOps__i9", {0x4802}),
        Sends("ICOps__i10", {0x473C}),
        Sends("ICOps__i11", {0x4804}),
        Sends("ICOps__i13", {0x473D}),
        Sends("ICOps__i14", {0x4803}),
        Sends("ICOps__i16", {0x4721}),
        Sends("ICGOps__i1", {0x7701}),
        Sends("ICGOps__i2", {0x7702}),
        Sends("ICGOps__i4", {0x7703}),
        Sends("ICGOps__i5", {0x7704}),
        Sends("ICGOps__i6", {0x7705}),
        Sends("ICGOps__i7", {0x7706}),
        Sends("ICGOps__i8", {0x7707}),
        Sends("ICGOps__i10", {0x7708}),
        Sends("ICGOps__i11", {0x7709}),
        Sends("ICGOps__i12", {0x770A}),
        Sends("IScripts__i1", {0x4203}),
        Sends("IScripts__i2", {0x4202}),
        Sends("IRoot__i1", {0x4304}),
        Sends("IRoot__i2", {0x4303}),
        Sends("IRoot__i4", {0x4202, 0x472F}),
        Sends("IInsFence__i1", {0x4001}),
        Sends("IInsFence__i2", {0x4007}),
        Sends("IInsFence__i3", {0x4002}),
        Sends("IInsFence__i5", {0x4004}),
        Sends("IInsFence__i6", {0x4005}),
        Sends("IInsFence__i7", {0x4006}),
        Sends("IInsFence__i8", {0x400A}),
        Sends("ILimit__i1", {0x480E}),
        Sends("ILimit__i3", {0x4811}),
        Sends("ILimit__i4", {0x4812}),
        Sends("IDeriv__i1", {0x4814}),
        Sends("IDeriv__i2", {0x0064, 0x0020}),
        Sends("IDeriv__i3", {0x4809}),
        Sends("IInteg__i1", {0x4800}),
        Sends("IInteg__i2", {0x4600}),
        Sends("IInteg__i4", {0x4600, 0x4600}),
        Sends("IInteg__i5", {0x4600, 0x4600, 0x4600}),
        Sends("IInteg__i7", {0x4608}),
        Sends("IHighOps__i1", {0x4801}),
        Sends("IHighOps__i3", {0x480A}),
        Sends("IHighOps__i4", {0x480B}),
        Sends("IHighOps__i6", {0x4806}),
        Sends("IHighOps__i7", {0x4805}),
        Sends("IHighOps__i9", {0x4808}),
        Sends("IHighOps__i10", {0x4202, 0x2D, 0x31}),
        Sends("IHighOps__i11", {0x4004}),
        Sends("IMatrix__i1", {0x5212}),
        Sends("IMatrix__i2", {0x5213}),
        Sends("IMatrix__i3", {0x5214}),
        Sends("IMatrix__i5", {0x5221}),
        Sends("IMatrix__i6", {0x5222}),
        Sends("IMatrix__i7", {0x5223}),
        Sends("IMatrix__i8", {0x5224}),
        Sends("IMatrix__i10", {0x5231}),
        Sends("IMatrix__i11", {0x5232}),
        Sends("IMatrix__i12", {0x5233}),
        Sends("IMatrix__i13", {0x5234}),
        Sends("IMatrix__i15", {0x5241}),
        Sends("IMatrix__i16", {0x5242}),
        Sends("IMatrix__i17", {0x5243}),
        Sends("IMatrix__i18", {0x5244}),
        Sends("IMatrix__i20", {0x6603}),
        Sends("IMatrix__i21", {0x6604}),
        Sends("IGLowChars__i1", {0x1261}),
        Sends("IGLowChars__i2", {0x1262}),
        Sends("IGLowChars__i3", {0x1267}),
        Sends("IGLowChars__i4", {0x1264}),
        Sends("IGLowChars__i5", {0x1265}),
        Sends("IGLowChars__i6", {0x127A}),
        Sends("IGLowChars__i7", {0x1268}),
        Sends("IGLowChars__i8", {0x1271}),
        Sends("IGLowChars__i9", {0x126B}),
        Sends("IGLowChars__i10", {0x126C}),
        Sends("IGLowChars__i11", {0x126D}),
        Sends("IGLowChars__i12", {0x126E}),
        Sends("IGLowChars__i13", {0x1278}),
        Sends("IGLowChars__i14", {0x1270}),
        Sends("IGLowChars__i15", {0x1272}),
        Sends("IGLowChars__i16", {0x1273}),
        Sends("IGLowChars__i17", {0x1274}),
        Sends("IGLowChars__i18", {0x1276}),
        Sends("IGLowChars__i19", {0x1266}),
        Sends("IGLowChars__i20", {0x1263}),
        Sends("IGLowChars__i21", {0x1279}),
        Sends("IGLowChars__i22", {0x1277}),
        Sends("IGUpChars__i1", {0x1247}),
        Sends("IGUpChars__i2", {0x1244}),
        Sends("IGUpChars__i3", {0x1251}),
        Sends("IGUpChars__i4", {0x124C}),
        Sends("IGUpChars__i5", {0x1258}),
        Sends("IGUpChars__i6", {0x1250}),
        Sends("IGUpChars__i7", {0x1253}),
        Sends("IGUpChars__i8", {0x12A1}),
        Sends("IGUpChars__i9", {0x1246}),
        Sends("IGUpChars__i10", {0x1259}),
        Sends("IGUpChars__i11", {0x1257}),
        Sends("IChars__i1", {0x12B0}),
        Sends("IChars__i2", {0x12A6}),
        Sends("IChars__i3", {0x12D1}),
        Sends("IChars__i4", {0x12A2}),
        Sends("IChars__i5", {0x12A5}),
        Sends("IChars__i6", {0x12D0}),
        Sends("IChars__i8", {0x12C0}),
        Sends("IChars__i9", {0x12E1}),
        Sends("IChars__i10", {0x12F1}),
        Sends("IChars__i11", {0x5321}),
        Sends("IChars__i12", {0x12C2}),
        Sends("IChars__i13", {0x12C1}),
        Sends("IChars__i14", {0x12C3}),
        Sends("IChars__i16", {0x1223}),
        Sends("IChars__i17", {0x5322}),
        Sends("IChars__i18", {0x5325}),
        Sends("IChars__i19", {0x5323}),
        Sends("IChars__i20", {0x1225}),
        Sends("IMarks__i1", {0x4101}),
        Sends("IMarks__i2", {0x4102}),
        Sends("IMarks__i3", {0x4109}),
        Sends("IMarks__i5", {0x4107}),
        Sends("IMarks__i6", {0x4103}),
        Sends("IMarks__i7", {0x4108}),
        Sends("IMarks__i9", {0x4104}),
        Sends("IMarks__i10", {0x410A}),
        Sends("IMarks__i11", {0x4105}),
        Sends("IMarks__i13", {0x4106}),
        Sends("IMarks__i14", {0x410B}),
        Sends("IMarks__i16", {0x4100}),
        Inert("IGWilds__i1"),
        Sends("IGWilds__i2", {0x5561}),
        Sends("IGWilds__i3", {0x5562}),
        Sends("IGWilds__i4", {0x5563}),
        Sends("IGWilds__i5", {0x5564}),
        Sends("IGWilds__i6", {0x5565}),
        Sends("IGWilds__i7", {0x5566}),
        Sends("IGWilds__i8", {0x5567}),
        Sends("IGWilds__i9", {0x5568}),
        Inert("IGWilds__i11"),
        Sends("IGWilds__i12", {0x5569}),
        Sends("IGWilds__i13", {0x556A}),
        Sends("IGWilds__i14", {0x556B}),
        Sends("IGWilds__i15", {0x556C}),
        Sends("IGWilds__i16", {0x556D}),
        Sends("IGWilds__i17", {0x556E}),
        Inert("IGWilds__i19"),
        Sends("IGWilds__i20", {0x556F}),
        Sends("IGWilds__i21", {0x5570}),
        Sends("IGWilds__i22", {0x5571}),
        Inert("IGWilds__i24"),
        Sends("IGWilds__i25", {0x5572}),
        Sends("IGWilds__i26", {0x5573}),
        Sends("IGWilds__i27", {0x5574}),
        Sends("IGWilds__i28", {0x5575}),
        Sends("IGWilds__i29", {0x5576}),
        Sends("IGWilds__i30", {0x5577}),
        Sends("IGWilds__i31", {0x5578}),
        Sends("IGWilds__i32", {0x5579}),
        Sends("IGWilds__i33", {0x557A}),
        Sends("IComments__i1", {0x4205}),
        Sends("IComments__i4", {0x4601}),
        Sends("IComments__i5", {0x4602}),
        Sends("IComments__i6", {0x4610}),
        Sends("ManipulateCalculate", {0x7004}),
        Sends("ManipulateSimplify", {0x7001}),
        Sends("ManipulateExpand", {0x7002}),
        Sends("ManipulateMiniExpand", {0x7005}),
        Sends("ManipulateCollect", {0x7006}),
        Sends("ManipulateFactor", {0x7007}),
        Sends("ManipulateIsolate", {0x7009}),
        Sends("ManipulateMoveOver", {0x700A}),
        Sends("ManipulateSubstitute", {0x7010}),
        Sends("ManipulateApply", {0x700D}),
        Sends("ManipulateTransform", {0x7003}),
        Sends("ManipulateCommute", {0x700B}),
        Sends("ManipulateUnCalculate", {0x700E}),
        Sends("ManipulateNSolve", {0x7037}),
        Sends("WkStmtsMakeWkStmt", {0x750D}),
        Step("WkStmtsStopWkStmt"),
        Direct("WkStmtsGuessWkStmts", "toggles guessWorkingStatements"),
        Sends("MacArithMARound", {0x8001}),
        Sends("MacArithMARoundUp", {0x8002}),
        Sends("MacArithMARoundDown", {0x8003}),
        Sends("MacArithMARealPart", {0x8004}),
        Sends("MacArithMaCompPart", {0x8005}),
        Sends("MacArithCompConj", {0x8006}),
        Engine1("MacArithMAFactorPair", &FactorPairsCommand),
        Engine1("MacArithReduceRoot", &ReduceRoot),
        Engine1("MacArithRationalizeDenomi24", &RationalizeDenominator),
        Engine1("MacAlgCompSq", &CompleteSquareCommand),
        Engine1("MacSolveMASolveFact", &SolveByFactoringCommand),
        Engine1("MacSolveMASolveNewt", &SolveByNewtonCommand),
        Step("MacSolveGraphRoot"),
        Engine1("MacCalTaylor", &MacCalTaylor),
        Sends("MacCalIntByParts", {0x700F}),
        Sends("MacCalIntByUSub", {0x702E}),
        Engine1("MacCalLimitFactor", &LimitFactorCommand),
        Engine1("MacCalLimitLHR", &LimitLHopitalCommand),
        Engine1("MacGraMGGraphSols", &GraphSolutions),
        Engine1("MacGraMGInequal1", &GraphInequality1),
        Engine1("MacGraMGInequal12", &GraphInequality2),
        Engine1("MacGraMGInequal22", &GraphInequalities),
        Engine1("MacListUnionList", &ManipUnionList),
        Engine1("MacListIntersectList", &ManipIntersectList),
        Engine1("MacListXGivenYList", &ManipXGivenYList),
        Engine1("MacListJoinList", &ManipJoinList),
        Engine1("MacListFlattenList", &ManipFlattenList),
        Engine1("MacListSelectInList", &ManipSelectInList),
        Engine1("MacListSortList", &ManipSortList),
        Engine1("MacListConvertTableToList", &MacListConvertTableToList),
        Step("TabularFuncGenTable"),
        Step("TabularFuncODE"),
        Step("TabularFuncFFT"),
        Step("TabularFunciFFT"),
        Sends("ManipulateClarify", {0x7502}),
        Sends("ManipulateAutoSimplify", {0x6208}),
        Sends("ManipulateAutoCasing", {0x6209}),
        Sends("ManipPrefsAutoSimplify", {0x6208}),
        Sends("ManipPrefsAutoCasing", {0x6209}),
        Direct("ManipPrefsAutoCollapsar", "toggles autoCollapse"),
        Inert("ManipPrefsArbitraryConsta55"),
        Inert("ManipPrefsNumericIntegrat46"),
        Sends("FactoringFactor", {0x7007}),
        Engine1("FactoringFactorNicely", &ManipFactorNicely),
        Engine1("FactoringFactorReal", &ManipFactorReal),
        Inert("FactoringFactorSelect"),
        Sends("ConclusionsReCompute", {0x7522}),
        Direct("ConclusionsAutoReCompute", "ToggleAutoReCompute"),
        Direct("ConclusionsImmediateRecalc", "toggles immediateRecalc"),
        Step("ConclusionsDeContingent"),
        Step("ConclusionsDeDependent"),
        Step("ConclusionsDivertCascade"),
        Step("Graph2DLinear"),
        Step("Graph2DScatter"),
        Step("Graph2DSemiLog"),
        Step("Graph2DSemiLogX"),
        Step("Graph2DLogLog"),
        Step("Graph2DPolar"),
        Step("Graph2DPolarScat"),
        Step("Graph2DImplicitGraph"),
        Step("Graph2DDensity2D"),
        Step("Graph2DContour2D"),
        Step("Graph2DParametric"),
        Step("Graph2DVectorF"),
        Step("Graph2DLine"),
        Step("Graph2DSurface"),
        Step("Graph2DContour"),
        Step("Graph2DScat"),
        Step("Graph2DAxes"),
        Step("Graph2DGrids"),
        Step("Graph2DField"),
        Step("Graph2DTitle"),
        Step("Graph2DImplicit"),
        Direct("Graph2DBlankSlots", "toggles blankSlots"),
        Step("Graph3DIllum3D"),
        Step("Graph3DSpherical3D"),
        Step("Graph3DCylindrical3D"),
        Step("Graph3DSpaceCurve"),
        Step("Graph3DParamSurf"),
        Step("Graph3DVectorF"),
        Step("Graph3DComplex3D"),
        Step("Graph3DLine"),
        Step("Graph3DSurface"),
        Step("Graph3DContour"),
        Step("Graph3DScat"),
        Step("Graph3DAxes"),
        Step("Graph3DGrids"),
        Step("Graph3DField"),
        Step("Graph3DTitle"),
        Step("Graph3DImplicit"),
        Direct("Graph3DBlankSlots", "toggles blankSlots"),
        Step("ScatterLinear"),
        Step("ScatterSemilog"),
        Step("ScatterSemilogX"),
        Step("ScatterLogLog"),
        Step("ScatterPolar"),
        Step("ScatterThreeD"),
        Sends("GraphStart", {0x7461}),
        Sends("GraphStop", {0x7462}),
        Step("SaveAnimSaveMNG"),
        Step("SaveAnimSaveGIF"),
        Direct("ExportEPS", "ExportGraph"),
        Step("ExportEPSA"),
        Step("ExportVRML"),
        Step("GraphPrefsReDraw"),
        Direct("GraphPrefsAutoRedraw", "toggles graphRedrawOff"),
        Inert("GraphPrefsNewGraphPrefs"),
        Inert("GraphPrefsGraphSavingPrefs"),
        Inert("GraphPrefsPrefs"),
        Sends("NotebookClarify", {0x7502}),
        Sends("NotebookGetInfo", {0x7507}),
        Inert("NotebookGetNotebookInfo"),
        Direct("NotebookNotebookFont", "NotebookFontCommand"),
        Inert("NotebookCommentPrefs"),
        Inert("NotebookShowSteps"),
        Sends("NotebookShowRulers", {0x6203}),
        Direct("PalettesShowPalette", "kSetPaletteSize(1)"),
        Direct("PalettesShowSmallPalette", "kSetPaletteSize(2)"),
        Direct("PalettesShowPalette48", "kSetPaletteSize(3)"),
        Direct("PalettesShowSmallPalette48", "kSetPaletteSize(4)"),
        Sends("PrecisionDPrec1", {0x7541}),
        Sends("PrecisionDPrec2", {0x7542}),
        Sends("PrecisionDPrec3", {0x7543}),
        Sends("PrecisionDPrec4", {0x7544}),
        Sends("PrecisionDPrec5", {0x7545}),
        Sends("PrecisionDPrec6", {0x7546}),
        Sends("PrecisionDPrec7", {0x7547}),
        Sends("PrecisionDPrec8", {0x7548}),
        Sends("PrecisionDPrec10", {0x754A}),
        Sends("PrecisionDPrec15", {0x754F}),
        Direct("ShowIconsAlways", "SetShowIcons(3)"),
        Direct("ShowIconsGraphsOnly", "SetShowIcons(4)"),
        Direct("ShowIconsSometimes", "SetShowIcons(2)"),
        Direct("ShowIconsNever", "SetShowIcons(0)"),
        Inert("SecurityLockCollapsar"),
        Inert("SecurityLockNotebook"),
        Inert("SecurityChangePassword"),
        Inert("SecurityUnlockNotebook"),
        Direct("Help__i1", "xOpenHelp(\"userslib\")"),
        Direct("Help__i2", "LessonH101"),
        Direct("Help__i3", "xOpenHelp(\"checkupdate\")"),
        Direct("Help__i4", "xOpenHelp(\"purchaseinfo\")"),
        Direct("Help__i5", "LessonZ71"),
        Direct("EEnterA1", "LessonA11"),
        Direct("EEnterA2", "LessonA21"),
        Direct("EEnterA3", "LessonA31"),
        Direct("EEnterA4", "LessonA41"),
        Direct("ECalcB1", "LessonB11"),
        Direct("ECalcB2", "LessonB21"),
        Direct("ECalcB3", "LessonB31"),
        Direct("EManipC1", "LessonC11"),
        Direct("EManipC2", "LessonC21"),
        Direct("EManipC3", "LessonC31"),
        Direct("ESolveD1", "LessonD11"),
        Direct("ESolveD2", "LessonD21"),
        Direct("ESolveD3", "LessonD31"),
        Direct("EGraph2E1", "LessonE11"),
        Direct("EGraph2E2", "LessonE21"),
        Direct("EGraph2E3", "LessonE31"),
        Direct("EGraph3F1", "LessonF11"),
        Direct("EGraph3F2", "LessonF21"),
        Direct("EGraph3F3", "LessonF31"),
        Direct("EGraph3F4", "LessonF41"),
        Direct("G1G1", "LessonG11"),
        Direct("G1G2", "LessonG21"),
        Direct("G1G3", "LessonG31"),
        Direct("G1G4", "LessonG41"),
        Direct("G1G5", "LessonG51"),
        Direct("Web0__i1", "LessonR11"),
        Direct("Web0__i2", "LessonR21"),
        Direct("Web0__i4", "LessonR31"),
        Direct("Web0__i5", "LessonR41"),
        Direct("Web0__i6", "LessonR51"),
        Direct("Web1__i1", "xOpenHelp(\"support\")"),
        Direct("Web1__i2", "xOpenHelp(\"userslib\")"),
        Direct("Web1__i3", "xOpenHelp(\"training\")"),
        Direct("Web1__i4", "xOpenHelp(\"faq\")"),
        Direct("Web2__i1", "xOpenHelp(\"teacher\")"),
        Direct("Web2__i2", "xOpenHelp(\"students\")"),
        Direct("Web2__i3", "xOpenHelp(\"gallery\")"),
        Direct("Web2__i4", "xOpenHelp(\"quicktour\")"),
        Direct("Web2__i6", "xOpenHelp(\"download\")"),
        Sends("QuorvaneCtxCtxClarify", {0x7502}),
        Sends("QuorvaneCtxCtxMkWkStmt", {0x750D}),
        Sends("CtxPrecisionDPrec5", {0x7545}),
        Sends("CtxPrecisionDPrec10", {0x754A}),
        Sends("CtxPrecisionDPrec15", {0x754F}),
        Direct("QuorvaneCtxSaveAs", "SaveEmbeddedAs"),
        Direct("QuorvaneCtxSideEdit", "OpenInMaker"),
        Direct("QuorvaneCtxAbout", "xShowAboutBox"),
        Direct("WendrakeCtxAbout", "xShowAboutBox"),
        Sends("IMatrix__i22", {0x5401}),
    };
    return rows;
}

// The upper 16 bits of a resource id hold its type. Type 14 therefore covers the ids from 14 *
// 65536 = 917504 up to 983039, and the lower 16 bits tell the items apart.
constexpr int32_t MENU_ITEM_TYPE = 14;

// Finds the procedure registered for an item by a linear search, where the first entry with the
// name wins. The result is null when there is no such entry, and callers must check that before
// they call it.
Callback FindCallback(std::string_view item) {
    const std::string name = std::string(item) + "CB";
    for (const UidCallbackEntry& entry : xUidCallbackTable()) {
        // The whole name is compared, suffix included, so "IMatrix__i1CB" does not match the entry
        // "IMatrix__i10CB".
        if (name == entry.name) {
            // The table stores its procedures under another type, so the cast restores the
            // three-argument callback form. Calling a function through a type other than its own
            // is undefined, so the procedures entered there must really have this signature.
            return reinterpret_cast<Callback>(entry.procedure);
        }
    }
    return nullptr;
}

// Searches the whole manifest by name without a look at the object's type, and gives the id of the
// first match.
int32_t ItemRid(std::string_view item) {
    for (const test::ManifestObject& object : test::xManifestWidgets()) {
        if (item == object.name) {
            return object.rid;
        }
    }
    // Zero stands for "not found". It cannot be mistaken for a menu item, because its upper half
    // is 0 and not MENU_ITEM_TYPE.
    return 0;
}

// Turns a record into text for failure messages. Codes come out in decimal, unlike the hexadecimal
// of the table: a record of 0x4202 and 0x472F reads "16898 18223 ". An engine entry shows only the
// word "engine", since a function pointer has no name to print.
std::string Describe(const std::vector<test::CommandRecorder::Entry>& entries) {
    std::string out;
    for (const auto& entry : entries) {
        out += entry.engine != nullptr ? std::string("engine ") : std::to_string(entry.code) + " ";
    }
    // An empty record would otherwise leave the message blank, which is hard to tell from a
    // message that was never added.
    return out.empty() ? "nothing" : out;
}

// Compares two sets of names in both directions. The rows are collected first, then the manifest
// is walked against them, and last the rows are walked against the manifest, so that a missing row
// and a leftover row are each reported by name.
TEST(MenuActions, TheTableHoldsEveryMenuItemOnce) {
    std::set<std::string_view> listed;
    for (const Row& row : Rows()) {
        // insert gives false in its second member when the name is already there, which is how a
        // repeated row shows up. The set alone would swallow the repetition.
        EXPECT_TRUE(listed.insert(row.item).second) << row.item << " is listed twice";
    }
    // Holds views of the manifest's names, which are read again after the loop below has ended, so
    // those names must stay alive beyond it.
    std::set<std::string_view> made;
    for (const test::ManifestObject& object : test::xManifestWidgets()) {
        // The manifest also lists objects of other types, which need no row. Without this filter
        // each of them would be reported as missing.
        if ((object.rid >> 16) == MENU_ITEM_TYPE) {
            made.insert(object.name);
            EXPECT_TRUE(listed.contains(object.name)) << object.name << " has no row";
        }
    }
    for (const Row& row : Rows()) {
        // Catches a row whose item was renamed or removed from the interface, and also a misspelt
        // name, which would be reported twice: here, and above as a menu item without a row.
        EXPECT_TRUE(made.contains(row.item)) << row.item << " is no menu item";
    }
}

// Runs the callback of each row that is neither PENDING nor DIRECT and compares what the recorder
// holds with the row. The kind picks the comparison: an exact list of codes, one given engine, one
// engine of whatever identity, or nothing.
TEST(MenuActions, EachItemSendsItsCommands) {
    for (const Row& row : Rows()) {
        // A PENDING row has no callback to run, and a DIRECT one acts without the dispatcher, so a
        // record of dispatched commands would say nothing about it.
        if (row.kind == Kind::PENDING || row.kind == Kind::DIRECT) {
            continue;
        }
        // Adds the item's name to each failure in this pass of the loop, so the checks below need
        // not repeat it.
        SCOPED_TRACE(row.item);
        const Callback callback = FindCallback(row.item);
        // Must be fatal, because the pointer is called below. It ends the whole test, so the rows
        // after this one go unchecked in that run.
        ASSERT_NE(callback, nullptr);
        // Made anew for each row and before the callback runs, so that the entries read afterwards
        // belong to this item alone.
        test::CommandRecorder recorder;
        // The widget and both data arguments are null, so a callback run here must work without
        // them. One that begins to read its widget or its data needs another way to be tested.
        callback(nullptr, nullptr, nullptr);
        const auto& got = recorder.entries();
        switch (row.kind) {
        case Kind::SENDS: {
            std::vector<CommandCode> codes;
            for (const auto& entry : got) {
                // An engine entry among the codes is a failure even if its code happens to match.
                // The loop still goes on, so the full list can be compared below.
                EXPECT_EQ(entry.engine, nullptr);
                codes.push_back(entry.code);
            }
            // Vector equality checks length, order and values together. For IInteg__i5 it takes
            // 0x4600 exactly three times; for IRoot__i4 the code 0x4202 must come before 0x472F.
            EXPECT_EQ(codes, row.codes);
            break;
        }
        case Kind::ENGINE:
            // Fatal, because got[0] is read next and an empty record has no first entry. A second
            // entry is an error too: the item may start one engine command and send nothing
            // besides.
            ASSERT_EQ(got.size(), 1U) << Describe(got);
            EXPECT_EQ(got[0].engine, row.engine);
            break;
        case Kind::STEP:
            ASSERT_EQ(got.size(), 1U) << Describe(got);
            // A null engine marks an entry that is a plain code, so this rejects an item that
            // sends a code where a step of its own is expected.
            EXPECT_NE(got[0].engine, nullptr);
            break;
        // Only INERT rows arrive here, as PENDING and DIRECT rows were skipped above. Running the
        // callback shows that it records nothing even when it is called regardless of the
        // insensitive menu item.
        default:
            EXPECT_TRUE(got.empty()) << Describe(got);
            break;
        }
    }
}

// Only items without an action are inert, and every one of them is; the window code asks this
// before it makes an item sensitive.
TEST(MenuActions, ExactlyTheItemsWithoutAnActionAreInert) {
    for (const Row& row : Rows()) {
        // The inert check goes by resource id while the rows know only names, so the manifest
        // translates between the two.
        const int32_t rid = ItemRid(row.item);
        // Stops the test before the "not found" id 0 is passed on. An answer for that id would say
        // nothing about the item and could agree with the row by chance.
        ASSERT_NE(rid, 0) << row.item;
        // Comparing two truth values checks both directions at once: an INERT row must be reported
        // inert, and a row of another kind must not. The check is not fatal, so one run lists
        // every item that disagrees.
        EXPECT_EQ(xMenuItemInert(rid), row.kind == Kind::INERT) << row.item;
    }
}

// A pending item has no callback registered yet; every other item has its own.
TEST(MenuActions, PendingItemsAloneLackTheirCallbacks) {
    // Fetched once, before the loop, as the same list serves all the rows.
    const auto pendingNames = test::xManifestPendingProcedures();
    for (const Row& row : Rows()) {
        // The suffix must be the same as the one FindCallback adds, or the two checks below would
        // look for different names.
        const std::string callback = std::string(row.item) + "CB";
        // The comparison has a std::string on its left side, so it compares the characters and not
        // the addresses of the two names.
        const bool pending =
            std::any_of(pendingNames.begin(), pendingNames.end(),
                        [&callback](const char* name) { return callback == name; });
        EXPECT_EQ(pending, row.kind == Kind::PENDING) << row.item;
        // Together with the line above this ties each row to one place only. FileQuit, a SENDS
        // row, must be absent from the pending list and present in the callback table; a PENDING
        // row needs the reverse. When a pending command gets its callback, its row must change
        // kind in the same step.
        EXPECT_EQ(FindCallback(row.item) == nullptr, row.kind == Kind::PENDING) << row.item;
    }
}

} // namespace
} // namespace qv
