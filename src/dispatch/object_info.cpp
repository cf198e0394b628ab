/*
 * Turns the selected objects into the texts and lists of the information dialogs, one object after
 * another. ObjectInfoCommand walks the selection; for an object it has _infoState filled, shows
 * the first dialog and, on More, goes to RunMorePage. That fills varPage or contigPage, runs the
 * page's dialog and maps its result number back to a list entry, which becomes the new selection.
 * The steps share _infoState and _dialogObj, so the order counts: the object is filled in before
 * its dialog, and a page list before its page. Both globals are reset or put back when the command
 * ends.
 */
#include "dispatch/object_info.h"

#include <algorithm>
#include <cstddef>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "base/string_resources.h"
#include "dispatch/info_dialogs.h"
#include "display/comment_edit.h"
#include "display/draw.h"
#include "display/highlight.h"
#include "display/invalidate.h"
#include "framework/scoped_value.h"
#include "gen/rids.h"
#include "math/conclusions.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "math/value_class.h"
#include "notebook/notebook.h"
#include "notebook/outline.h"
#include "notebook/selection.h"
#include "x11/dialog.h"
#include "x11/popup_field.h"

namespace qv {

// FillInfoState replaces this whole for every object described, so page entries of the object
// before do not carry over.
InfoState _infoState;

namespace {

// Empties the information pages' state on the way out of the command.
class InfoStateReset {
public:
    InfoStateReset() = default;
    ~InfoStateReset() { _infoState = InfoState{}; }
    InfoStateReset(const InfoStateReset&) = delete;
    InfoStateReset& operator=(const InfoStateReset&) = delete;
    InfoStateReset(InfoStateReset&&) = delete;
    InfoStateReset& operator=(InfoStateReset&&) = delete;
};

// RunMorePage copies the lists with std::copy, which checks no bounds. INFO_OBJECTS must therefore
// hold the 6 variable entries left after the variable itself, and the 7 dependency rows.
static_assert(INFO_VAR_ENTRIES - 1 <= INFO_OBJECTS && INFO_CONTIG_ENTRIES <= INFO_OBJECTS,
              "a page's items show every entry of its list");

// Each label keeps at most this many characters.
constexpr size_t INFO_TEXT_MAX = ITEM_TEXT_SIZE - 1;

struct TypeText {
    char type;
    int32_t string;
};

// The string naming each kind of object; types not listed have none.
constexpr std::array TYPE_TEXTS{
    TypeText{'!', rid_FactorialOpString},
    TypeText{'%', rid_SquareRootOpString},
    TypeText{'$', rid_RootOpString},
    TypeText{'\'', rid_UndeclaredNameString},
    TypeText{')', rid_EvaluateAtOpString},
    TypeText{'*', rid_MultiplicationOpString},
    TypeText{'+', rid_AdditionOpString},
    TypeText{'-', rid_NegationOpString},
    TypeText{'/', rid_DivisionOpString},
    TypeText{':', rid_RangeOpString},
    TypeText{';', rid_FunctionReferenceOpString},
    TypeText{'<', rid_LessThanOpString},
    TypeText{'=', rid_EqualsOpString},
    TypeText{'>', rid_GreaterThanOpString},
    TypeText{'?', rid_QuestionMarkString},
    TypeText{'A', rid_AssumptionString},
    TypeText{'B', rid_PageBreakString},
    TypeText{'C', rid_ConclusionString},
    TypeText{'D', rid_SurfacePlotString},
    TypeText{'G', rid_Graph2dString},
    TypeText{'H', rid_TransformationRuleString},
    TypeText{'I', rid_IndependenceDeclarationStB0},
    TypeText{'L', rid_CurvePlotString},
    TypeText{'M', rid_MainTheoryString},
    TypeText{'N', rid_TableString},
    TypeText{'O', rid_ContourPlotString},
    TypeText{'Q', rid_TextCommentString},
    TypeText{'R', rid_GridPlotString},
    TypeText{'T', rid_CaseTheoryString},
    TypeText{'V', rid_NameDeclarationString},
    TypeText{'X', rid_AxisPlotString},
    TypeText{'Z', rid_Graph3dString},
    TypeText{'[', rid_LessThanEqualOpString},
    TypeText{'\\', rid_NotEqualOpString},
    TypeText{']', rid_GreaterThanEqualOpString},
    TypeText{'^', rid_PowerOpString},
    TypeText{'_', rid_IndexOpString},
    TypeText{'`', rid_WildcardVariableString},
    TypeText{'a', rid_AdjointOpString},
    TypeText{'c', rid_CrossProductOpString},
    TypeText{'d', rid_DotProductOpString},
    TypeText{'i', rid_IntegerNumberString},
    TypeText{'j', rid_IntegralOpString},
    TypeText{'l', rid_LimitOpString},
    TypeText{'m', rid_MatrixOpString},
    TypeText{'n', rid_NumberString},
    TypeText{'p', rid_PartialDerivativeOperator77},
    TypeText{'r', rid_RealNumberString},
    TypeText{'s', rid_IteratedSummationOperator77},
    TypeText{'v', rid_DeclaredNameString},
    TypeText{'x', rid_IteratedProductOperatorStB0},
    TypeText{'{', rid_ConditionalOpString},
    TypeText{'|', rid_AbsoluteValueOpString},
};

// The class menu's entries for classes 1 to 5.
constexpr std::array CLASS_ITEMS{rid_ClassConstant, rid_ClassVariable, rid_ClassMLinear,
                                 rid_ClassDLinear, rid_ClassFunction};

// The match is on the exact character, so case matters: 'C' is a conclusion and 'c' a cross
// product. A type not in the table gives 0, which FormatInfoTexts turns into an empty kind name.
int32_t TypeTextOf(char type) {
    for (const TypeText& entry : TYPE_TEXTS) {
        if (entry.type == type) {
            return entry.string;
        }
    }
    return 0;
}

int32_t ClassItemOf(MathObj obj) {
    // Rows have no class, and an unbound name has none until it is declared.
    if (IsRowObj(obj) || ObjType(obj) == OBJ_NAME || !TypeHasClass(ObjType(obj))) {
        return 0;
    }
    const int32_t cls = GetClass(obj);
    // Classes count from 1 and the array from 0: class 1 takes entry 0 and class 5 takes entry 4.
    // Class 0 or 6 has no entry and answers 0, which leaves the class label empty.
    if (cls < 1 || cls > static_cast<int32_t>(CLASS_ITEMS.size())) {
        return 0;
    }
    return CLASS_ITEMS.at(static_cast<size_t>(cls - 1));
}

// Null for the "nothing" marks a page list may hold.
MathObj Present(MathObj obj) {
    // The mark is not a null pointer, so a later null test would take it for a real object; page
    // lists use null for absent entries.
    return obj == KnNotLookedUp() ? nullptr : obj;
}

// The current theory, made current for reading one variable's knowledge, is cleared on
// every way out.
class KnowledgeReadScope {
public:
    // Whatever theory was current is cleared before this one is set. The destructor leaves no
    // theory current; it does not bring back the earlier one.
    explicit KnowledgeReadScope(MathObj theory) {
        ClearCurrentTheory();
        SetTheoryImmature(theory);
    }
    ~KnowledgeReadScope() { ClearCurrentTheory(); }
    KnowledgeReadScope(const KnowledgeReadScope&) = delete;
    KnowledgeReadScope& operator=(const KnowledgeReadScope&) = delete;
    KnowledgeReadScope(KnowledgeReadScope&&) = delete;
    KnowledgeReadScope& operator=(KnowledgeReadScope&&) = delete;
};

void AppendNumber(std::string& out, long n) {
    out += std::to_string(n);
}

// Skips a conversion's flags, width, precision and length letters; answers the position of
// its conversion letter (or the end).
size_t ConversionLetter(std::string_view format, size_t at) {
    // For "%-5ld" with at = 1 this steps over '-', '5' and 'l' and answers 4, the position of 'd'.
    // A second '%' is not in the set, so "%%" stops at once on it.
    while (at < format.size() &&
           std::string_view("-+ #0123456789.hlLqjzt").find(format[at]) != std::string_view::npos) {
        ++at;
    }
    return at;
}

// Selects a page entry in the notebook and shows it.
void SelectInfoEntry(MathObj entry) {
    // An absent entry or an object no longer live leaves the present selection untouched, which is
    // why this test comes before UnselectAll.
    if (entry == nullptr || !IsLiveObj(entry)) {
        return;
    }
    UnselectAll();
    ExposeAndSelect(entry);
    InvalObj(entry);
    RevealInViews(entry, SEL_WHOLE);
}

// Follows the first child down through nested subscripts, so a name with two subscripts takes two
// rounds to reach the name itself. The answer may be null.
MathObj StripSubscripts(MathObj var) {
    while (var != nullptr && ObjType(var) == OBJ_SUBSCRIPT) {
        var = GetSubObj(var, 0);
    }
    return var;
}

// The pages reached from the first dialog's More button. Each page's list is filled before
// its dialog runs, so what a press answers always names an entry of the list.
void RunMorePage(MathObj obj) {
    if (IsVarObj(obj)) {
        MathObj var = StripSubscripts(obj);
        // Both fill functions read the variable from entry 0, so it is set before either runs.
        // Clearing the list first keeps entries they do not write null.
        _infoState.varPage.fill(nullptr);
        _infoState.varPage[0] = var;
        int32_t result = 0;
        // A nonzero symbol code sends the variable to the built-in symbol's page, whose list holds
        // just the symbol and its declaration.
        if (SymbolCodeOf(var) != 0) {
            FillMorePdefInfo();
            MorePdefInfoRecord record;
            result = RunMorePdefInfoDialog(record);
        } else {
            FillMoreVarInfo();
            // The page's items show the entries after the variable itself.
            InfoObjectsRecord record;
            // varPage[1] to varPage[6] land in objects[0] to objects[5].
            std::copy(_infoState.varPage.begin() + 1, _infoState.varPage.end(),
                      record.objects.begin());
            result = RunMoreVarInfoDialog(record);
        }
        // Result 1 is OK, so the entries start at 2: result 2 selects varPage[1], the declaration,
        // and 7 selects varPage[6]. Result 8 would be index 7 and is turned away.
        if (result > INFO_OK && result - 1 < INFO_VAR_ENTRIES) {
            SelectInfoEntry(_infoState.varPage.at(static_cast<size_t>(result - 1)));
        }
        return;
    }
    if (HasContingList(obj)) {
        FillMoreContigInfo();
        InfoObjectsRecord record;
        std::copy(_infoState.contigPage.begin(), _infoState.contigPage.end(),
                  record.objects.begin());
        const int32_t result = RunMoreContigInfoDialog(record);
        // This page has no leading entry for the object itself, so the offset is 2, not 1: result
        // 2 is contigPage[0]. With three rows, results 2 to 4 are accepted and 5 is not.
        if (result > INFO_OK && result - 2 < _infoState.contigCount &&
            result - 2 < INFO_CONTIG_ENTRIES) {
            SelectInfoEntry(_infoState.contigPage.at(static_cast<size_t>(result - 2)));
        }
    }
}

} // namespace

std::string FormatItemText(std::string_view format, std::initializer_list<FormatArg> args) {
    std::string out;
    const FormatArg* next = args.begin();
    // The length test stops the loop early, but one text argument can still carry the result past
    // the limit, so it is cut again after the loop.
    for (size_t i = 0; i < format.size() && out.size() < INFO_TEXT_MAX; ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        const size_t letter = ConversionLetter(format, i + 1);
        // A format that ends inside a conversion, such as "abc%5", loses that tail and gives
        // "abc".
        if (letter >= format.size()) {
            break;
        }
        if (format[letter] == '%') {
            out += '%';
        } else if (next != args.end()) {
            // The argument's own kind decides how it is written, not the conversion letter: "%d
            // item%s" with 3 and "s" gives "3 items". With no arguments left the conversion writes
            // nothing.
            if (next->isText) {
                out += next->text;
            } else {
                AppendNumber(out, next->number);
            }
            ++next;
        }
        // Continues from the conversion letter; the loop's own increment then steps past it.
        i = letter;
    }
    if (out.size() > INFO_TEXT_MAX) {
        out.resize(INFO_TEXT_MAX);
    }
    return out;
}

void FillInfoState(MathObj obj) {
    // Nested parentheses are looked through to the innermost content. One with a null child ends
    // the walk and is described itself, so obj does not become null here.
    while (obj != nullptr && ObjType(obj) == OBJ_PAREN && GetSubObj(obj, 0) != nullptr) {
        obj = GetSubObj(obj, 0);
    }
    InfoState state;
    state.object = obj;
    const char type = ObjType(obj);
    state.moreDisabled = !IsVarObj(obj) && !HasContingList(obj);
    state.typeString = TypeTextOf(type);
    const int32_t children = SubObjCount(obj);
    if (IsTheoryObj(obj)) {
        // A theory's children are its subexpressions first, then its rows from FirstProp on. With
        // 10 children, FirstProp 4 and a first index of 1, that is 6 rows and 3 subexpressions.
        const int32_t first = FirstProp(obj);
        state.propertyCount = children - first;
        state.subexpressionCount = first - FirstSubObjIndex(obj);
    } else {
        state.subexpressionCount = children - FirstSubObjIndex(obj);
    }
    if (type == OBJ_MATRIX) {
        const MatrixDims dims = GetMatrixDims(obj);
        state.matrixRows = dims.rows;
        state.matrixColumns = dims.columns;
    }
    state.classItem = ClassItemOf(obj);
    _infoState = state;
}

InfoTexts FormatInfoTexts(const InfoState& state, const InfoFormats& formats) {
    InfoTexts texts;
    texts.moreEnabled = !state.moreDisabled;
    // A zero count leaves the text empty, so the label goes blank instead of showing 0.
    if (state.subexpressionCount != 0) {
        texts.subexpressions = FormatItemText(formats.subexpressions,
                                              {FormatArg{false, state.subexpressionCount, {}}});
    }
    if (IsTheoryObj(state.object)) {
        if (state.propertyCount != 0) {
            texts.properties =
                FormatItemText(formats.properties, {FormatArg{false, state.propertyCount, {}},
                                                    FormatArg{true, 0, "s"}});
        }
    } else if (ObjType(state.object) == OBJ_MATRIX) {
        // The legend takes 16-bit values, as the dimension word holds them.
        texts.properties =
            FormatItemText(xGetResString(rid_DimensionsLegendString),
                           {FormatArg{false, static_cast<int16_t>(state.matrixRows), {}},
                            FormatArg{false, static_cast<int16_t>(state.matrixColumns), {}}});
    }
    if (state.classItem != 0) {
        const char* label = xPopupItemText(state.classItem);
        // The null test has to come first, as the label is read here and then made into a
        // string_view, which cannot be built from a null pointer.
        if (label != nullptr && *label != '\0') {
            texts.classText = FormatItemText(formats.classText, {FormatArg{true, 0, label}});
        }
    }
    const char* typeText = state.typeString != 0 ? xGetResString(state.typeString) : "";
    texts.thisIsA = FormatItemText(formats.thisIsA, {FormatArg{true, 0, typeText}});
    return texts;
}

void FillGetInfoDialog() {
    // The labels' own texts serve as the formats, and setting a label replaces its text. All four
    // are read before the first one is written.
    InfoFormats formats;
    formats.thisIsA = xGetItemText(rid_GetInfoThisIsAStr);
    formats.classText = xGetItemText(rid_GetInfoClassStr);
    formats.subexpressions = xGetItemText(rid_GetInfoSubExp);
    formats.properties = xGetItemText(rid_GetInfoProps);
    const InfoTexts texts = FormatInfoTexts(_infoState, formats);
    xEnableItem(rid_GetInfoMore, texts.moreEnabled);
    (void)xSetItemText(rid_GetInfoSubExp, texts.subexpressions.c_str());
    (void)xSetItemText(rid_GetInfoProps, texts.properties.c_str());
    (void)xSetItemText(rid_GetInfoClassStr, texts.classText.c_str());
    (void)xSetItemText(rid_GetInfoThisIsAStr, texts.thisIsA.c_str());
}

void FillMoreVarInfo() {
    MathObj var = _infoState.varPage[0];
    if (var == nullptr) {
        return;
    }
    _infoState.varPage[1] = getvardef(var);
    // The variable's knowledge is read with its own theory current, so the scope must open before
    // GetVarKnowledge and last until the fields are copied.
    const KnowledgeReadScope scope(TheoryOf(var));
    const KnowledgeRecord& record = GetVarKnowledge(var).get();
    // The positions are a contract with RunMorePage, which hands them to the dialog in this order
    // and finds the chosen entry by number. Moving a field here changes what a press selects.
    _infoState.varPage[2] = Present(record.definition);
    _infoState.varPage[3] = Present(record.lowerBound);
    _infoState.varPage[4] = Present(record.upperBound);
    _infoState.varPage[5] = Present(record.differential);
    _infoState.varPage[6] = Present(record.order);
}

void FillMorePdefInfo() {
    MathObj var = _infoState.varPage[0];
    if (var == nullptr) {
        return;
    }
    _infoState.varPage[1] = getvardef(var);
    // The symbol's page works on the declaration, not the object of the first dialog.
    // ObjectInfoCommand sets _dialogObj again for the next object and restores the caller's value
    // at the end.
    _dialogObj = _infoState.varPage[1];
}

void FillMoreContigInfo() {
    _infoState.contigPage.fill(nullptr);
    _infoState.contigCount = 0;
    const ObjHandle* list = ContingListOf(_infoState.object);
    if (list == nullptr) {
        return;
    }
    // Ten rows are cut to the page's 7; three rows fill three entries and leave the other four
    // null. contigCount holds the cut number, which bounds the results RunMorePage accepts.
    const int32_t count = std::min(ContingCount(list), INFO_CONTIG_ENTRIES);
    for (int32_t i = 0; i < count; ++i) {
        _infoState.contigPage.at(static_cast<size_t>(i)) = ContingItem(list, i);
    }
    _infoState.contigCount = count;
}

void ObjectInfoCommand() {
    if (CurrentNotebook() == nullptr) {
        return;
    }
    if (_editComment != nullptr) {
        // Information about a comment being edited is about the whole comment.
        const bool shown = _hiliteShown;
        // The highlight is hidden while the selection changes, then returned to its earlier state,
        // so one that was hidden stays hidden.
        ShowSelection(false);
        UnselectAll();
        SelectObj(_editComment, SEL_WHOLE);
        ShowSelection(shown);
    }
    // The loop below walks this local list, because a page may replace the notebook's selection
    // through SelectInfoEntry while later objects are still waiting.
    SelList list;
    GetSelection(list);
    // A null object marks the end of the list, so a null first entry means nothing is selected,
    // which is reported as an error.
    if (list[0].obj == nullptr) {
        xThrowError(BadGetInfoError);
    }
    // The dialog object belongs to whoever shows a dialog; it comes back afterwards.
    // The pages' state is emptied when the dialogs are done, however they end.
    const InfoStateReset reset;
    const ScopedValue previousDialogObj(_dialogObj);
    for (const SelRec& entry : list) {
        if (entry.obj == nullptr) {
            break;
        }
        // Tested at the entry's turn and not once up front, since dialogs for earlier entries have
        // run after the list was taken.
        if (!IsLiveObj(entry.obj)) {
            continue;
        }
        FillInfoState(entry.obj);
        // Taken from _infoState, not from the entry, so the dialog gets the object inside any
        // parentheses, the same one the labels describe.
        _dialogObj = _infoState.object;
        InfoRecord record;
        const int32_t result = RunGetInfoDialog(record);
        if (result == INFO_MORE && !_infoState.moreDisabled) {
            RunMorePage(_infoState.object);
        }
    }
}

} // namespace qv
