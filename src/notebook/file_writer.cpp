/*
 * Turns a notebook, or a single expression, into the tagged text that is saved or copied.
 * TextConvWrite is the centre: it looks up the writer for an object's type in WriterTable, and
 * those writers call back into it for their children, so the object tree is walked by recursion.
 * Output goes to _textOutStream, which SaveNotebook points at a file and OpenTextConvOutput at
 * memory, while the options and the line-break position live in the shared state. Because of these
 * globals a single output can be under way at a time, and the stream must be set before anything
 * is written.
 */
#include "notebook/file_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "base/assert_log.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "base/string_resources.h"
#include "editor/expr.h"
#include "editor/expr_code.h"
#include "framework/file_lock.h"
#include "framework/file_stream.h"
#include "framework/memory_stream.h"
#include "framework/scoped_value.h"
#include "framework/stream.h"
#include "gen/rids.h"
#include "math/conclusions.h"
#include "math/declarations.h"
#include "math/error_obj.h"
#include "math/numbers.h"
#include "math/rule_rows.h"
#include "math/statement.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/symbol_chars.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/type_table.h"
#include "math/types.h"
#include "notebook/comment_rows.h"
#include "notebook/file_fields.h"
#include "notebook/graph_objects.h"
#include "notebook/graph_records.h"
#include "notebook/lock_stream.h"
#include "notebook/notebook.h"
#include "notebook/settings_record.h"
#include "numeric/table_text.h"
#include "numeric/value_table.h"
#include "x11/alert.h"
#include "x11/key_codes.h"

namespace qv {

// Does not own its stream: SaveNotebook restores the earlier pointer on success and on a QvError,
// and TakeTextConvOutput clears it before the memory stream is destroyed.
oOStream* _textOutStream = nullptr;

namespace {

// Characters written since the last break after which a line is broken at the next object.
constexpr int64_t BREAK_INTERVAL = 45;
constexpr int32_t NEEDED_VERSION_PLAIN = 200;
constexpr int32_t NEEDED_VERSION_NEWER = 300;
constexpr size_t VERSION_SUFFIX_LIMIT = 47;
constexpr size_t TEXT_CONV_BUFFER = 512;
// Bits of the settings' text copy options.
constexpr uint8_t SAMPLES_IN_FILES = 0x01;
constexpr uint8_t SAMPLES_IN_COPIES = 0x02;

// Writer state for one save or copy.
struct WriterState {
    // The stream whose count is the output position (the file or memory stream itself, also
    // while a lock stream writes through it).
    oOStream* plain = nullptr;
    // Zero until SetBreakMark runs. With the mark set at position 100 it is 145, and the first
    // object starting at 146 or later goes on a new line.
    int64_t nextBreak = 0;
    bool displayedDigits = false;
    bool steps = true;
    // Plot samples are written (a cache: without them graphs are computed again).
    bool samples = false;
    int32_t digits = MAX_DISPLAY_DIGITS;
};
WriterState state;
// Owns the memory stream between OpenTextConvOutput and TakeTextConvOutput; null otherwise.
std::unique_ptr<oOMemoryStream> textConvOutput;

oOStream& Out() {
    return *_textOutStream;
}

// While a lock stream is current, the count is still taken from the plain stream under it, so
// break marks and positions stay on one scale.
int64_t Position() {
    return state.plain != nullptr ? state.plain->getCount() : Out().getCount();
}

void SetBreakMark() {
    state.nextBreak = Position() + BREAK_INTERVAL;
}

// --- Expressions -----------------------------------------------------------------------

void WriteAlone(MathObj obj) {
    TextConvWrite(obj, /*asOperand=*/false);
}

void WriteOperand(MathObj obj) {
    TextConvWrite(obj, /*asOperand=*/true);
}

// A child in "(" ")" and the children of a row or function form joined by ":".
void WriteSlots(MathObj obj, int32_t first) {
    // Two children a and b give (a):(b). The brackets are written here, so each child goes out
    // alone, without a second pair from the precedence rule.
    for (int32_t i = first; i < SubObjCount(obj); ++i) {
        Out().puts(i > first ? ":(" : "(");
        WriteAlone(GetSubObj(obj, i));
        Out().putc(')');
    }
}

void WriteJoined(MathObj obj, const char* separator) {
    // An empty form still writes a question mark, so its place in the surrounding text is not left
    // blank.
    if (SubObjCount(obj) == 0) {
        Out().putc('?');
        return;
    }
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        if (i > 0) {
            Out().puts(separator);
        }
        WriteOperand(GetSubObj(obj, i));
    }
}

void WriteFunctionForm(MathObj obj, const char* name) {
    Out().puts(name);
    WriteSlots(obj, 0);
}

// The table's default entry: an object type with no writer of its own ends in a failed check.
void UnText(MathObj /*obj*/) {
    QV_CHECK(false, "UnText");
}

void WriteOwnChar(MathObj obj) {
    // The type code of these objects is itself the operator character, so it serves as the
    // separator, made a C string by the added zero.
    const std::array<char, 2> separator{ObjType(obj), '\0'};
    WriteJoined(obj, separator.data());
}

void WriteSum(MathObj obj) {
    if (SubObjCount(obj) == 0) {
        Out().putc('0');
        return;
    }
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        MathObj term = GetSubObj(obj, i);
        // A negated term after the first replaces the plus sign: a and -b give a-b. Its operand is
        // then bracketed by the negation's precedence, since the negation is its parent.
        if (i > 0 && IsNegation(term)) {
            Out().putc('-');
            WriteOperand(GetSubObj(term, 0));
            continue;
        }
        if (i > 0) {
            Out().putc('+');
        }
        WriteOperand(term);
    }
}

void WriteNegation(MathObj obj) {
    Out().putc('-');
    WriteOperand(GetSubObj(obj, 0));
}

void WriteFactorial(MathObj obj) {
    WriteOperand(GetSubObj(obj, 0));
    Out().putc('!');
}

void WriteConjugate(MathObj obj) {
    WriteOperand(GetSubObj(obj, 0));
    Out().puts("^*");
}

void WriteApplication(MathObj obj) {
    MathObj function = GetSubObj(obj, 0);
    // A missing function counts as a placeholder and so comes out as a bare question mark before
    // the argument.
    const char type = function != nullptr ? ObjType(function) : OBJ_PLACEHOLDER;
    if (type == OBJ_VAR || type == OBJ_NAME || type == OBJ_SUBSCRIPT || type == OBJ_PATTERN ||
        type == OBJ_PLACEHOLDER) {
        WriteAlone(function);
    } else {
        // A function made of an operator, (1/f)(x), reads back whole only in brackets.
        Out().putc('(');
        WriteAlone(function);
        Out().putc(')');
    }
    Out().putc('(');
    WriteAlone(SubObjCount(obj) > 1 ? GetSubObj(obj, 1) : nullptr);
    Out().putc(')');
}

// Adds no brackets of its own; whether the text gets any is settled in TextConvWrite when this
// object is written as an operand.
void WriteInner(MathObj obj) {
    WriteAlone(SubObjCount(obj) > 0 ? GetSubObj(obj, 0) : nullptr);
}

void WritePlaceholder(MathObj /*obj*/) {
    Out().putc('?');
}

void WritePatternLetter(MathObj obj) {
    Out().putc('?');
    Out().puts(ObjText(obj).c_str());
}

void WriteInteger(MathObj obj) {
    Out().puts(FormatIntText(IntObjValue(obj)).c_str());
}

void WriteReal(MathObj obj) {
    const RealTextMode mode = state.displayedDigits ? RealTextMode::DISPLAY : RealTextMode::FULL;
    Out().puts(FormatRealText(RealObjValue(obj), /*keepE=*/true, mode, state.digits).c_str());
}

void WriteNumberText(MathObj obj) {
    std::string text = ObjText(obj);
    for (char& c : text) {
        if (c == EXPONENT_MARK) {
            c = 'E';
        }
    }
    // A text such as .5 is written 0.5.
    if (!text.empty() && text[0] == '.') {
        Out().putc('0');
    }
    Out().puts(text.c_str());
}

// A name is written as the keys that type it: a symbol character (a Greek letter, a sign) as
// an apostrophe followed by its key of the alternate font, which the reader's typing turns
// back into the character. A digit, which typed alone would end the name, goes after an
// apostrophe too. A character that no such key gives back fails the save, naming the row,
// rather than writing text that reads back as another name.
void WriteName(MathObj obj) {
    const std::string text = ObjText(obj);
    std::string keys;
    for (const char c : text) {
        const auto byte = static_cast<uint8_t>(c);
        if (c >= '0' && c <= '9') {
            keys += '\'';
            keys += c;
            continue;
        }
        if (!xIsHighBitChar(byte)) {
            keys += c;
            continue;
        }
        const uint8_t key = AltFontCharInverse(byte);
        // Checked in both directions, since a key found by the inverse may not type the same
        // character again.
        if (key == 0 || AltFontChar(key) != byte) {
            ThrowErrorObj(InternalError, RowOf(obj) != nullptr ? RowOf(obj) : obj);
        }
        keys += '\'';
        keys += static_cast<char>(key);
    }
    Out().puts(keys.c_str());
}

void WriteMatrix(MathObj obj) {
    const MatrixDims dims = GetMatrixDims(obj);
    // TextConvWrite brackets an operand matrix because of its parent, and one with no parent would
    // get no brackets, so they are added here: a 2 by 2 matrix at the top gives (a,b;c,d).
    const bool top = ParentOf(obj) == nullptr;
    if (top) {
        Out().putc('(');
    }
    for (int32_t r = 0; r < dims.rows; ++r) {
        for (int32_t c = 0; c < dims.columns; ++c) {
            if (c > 0 || r > 0) {
                Out().putc(c > 0 ? ',' : ';');
            }
            WriteOperand(GetSubObj(obj, r * dims.columns + c));
        }
    }
    if (top) {
        Out().putc(')');
    }
}

void WriteVariable(MathObj obj) {
    // The variable refers to its declaration, whose first child is written as its text; a missing
    // declaration or child gives a question mark.
    MathObj decl = *ObjPayload<MathObj>(obj);
    WriteAlone(decl != nullptr && SubObjCount(decl) > 0 ? GetSubObj(decl, 0) : nullptr);
}

void WriteLimit(MathObj obj) {
    const char direction = LimitDirection(obj);
    WriteFunctionForm(obj, direction == '+' ? "LimitP" : (direction == '-' ? "LimitN" : "Limit"));
}

void WriteDerivative(MathObj obj) {
    const char kind = DerivOpKind(obj);
    const char* name = "Diff";
    if (kind == DERIV_KIND_DERIVATIVE) {
        name = "Derivative";
    } else if (kind == DERIV_KIND_D_OVER_DX) {
        name = "DOverDx";
    } else if (kind == DERIV_KIND_P_OVER_PX) {
        name = "POverPx";
    }
    WriteFunctionForm(obj, name);
}

// --- Rows --------------------------------------------------------------------------------

void WriteTrailer(MathObj row) {
    const uint8_t flags = Blk(row).flags;
    const int32_t bits = ((flags & OBJ_COLLAPSED) != 0 ? TRAILER_COLLAPSED : 0) |
                         ((flags & OBJ_LOCKED_ROW) != 0 ? TRAILER_LOCKED : 0);
    // The indent follows the line feed, so it stands at the start of the next line, ahead of
    // whatever the next row writes.
    Out().printf("~p%d\n%d ", bits, static_cast<int32_t>(Blk(row).indent));
    SetBreakMark();
}

// FirstProp separates the setting children from the rows proper, so only the latter are written
// here.
void WriteRows(MathObj theory) {
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        MathObj row = GetSubObj(theory, i);
        if (row != nullptr) {
            WriteAlone(row);
        }
    }
}

void WriteStatement(MathObj row) {
    Out().puts("~A");
    WriteSlots(row, FirstSubObjIndex(row));
    WriteTrailer(row);
    // The ~d mark comes after the trailer, so it stands behind the indent and before the next row.
    if ((StatementFields(row).flags & STATEMENT_WORKING) != 0) {
        Out().puts("~d");
    }
}

void WriteConclusion(MathObj row) {
    WriteStatement(row);
    if (state.steps) {
        Out().puts("~s");
        WriteSteps(Out(), row);
    }
}

void WriteBlankRow(MathObj row) {
    Out().puts("~B?");
    WriteTrailer(row);
}

// Indexed by the declaration kind: 1 gives c, 2 gives v, 5 gives f. The dash at 0 only holds the
// place, as kind 0 falls back to f.
constexpr std::string_view CLASS_LETTERS = "-cvmdf";

void WriteDeclaration(MathObj row) {
    const int32_t kind = DeclKind(row);
    const char letter = kind > 0 && kind < static_cast<int32_t>(CLASS_LETTERS.size())
                            ? CLASS_LETTERS[static_cast<size_t>(kind)]
                            : 'f';
    Out().printf("~V?%c%d ", letter, DeclSymbolCode(row));
    WriteSlots(row, FirstSubObjIndex(row));
    WriteTrailer(row);
}

void WriteIndependence(MathObj row) {
    const bool eachOther = IndependenceLabel(row).item == IndependenceEachOther;
    Out().printf("~I%c", eachOther ? 'e' : 'a');
    WriteSlots(row, FirstSubObjIndex(row));
    WriteTrailer(row);
}

// Indexed like CLASS_LETTERS: kind 2 gives e, and a kind outside 1 to 4 is written as s.
constexpr std::string_view RULE_LETTERS = "?setx";

void WriteRuleRow(MathObj row) {
    const int32_t kind = RuleKind(row);
    const char letter = kind > 0 && kind < static_cast<int32_t>(RULE_LETTERS.size())
                            ? RULE_LETTERS[static_cast<size_t>(kind)]
                            : 's';
    Out().printf("~H%c", letter);
    WriteSlots(row, FirstSubObjIndex(row));
    WriteTrailer(row);
}

// A comment header's number fields are read within +-16000000; the colour itself travels in
// the expression code.
constexpr int32_t COMMENT_FIELD_LIMIT = 16000000;

// Splits a packed pixel into bytes, red highest and blue lowest. The sentinel for no background is
// tested first and leaves the record at its defaults.
ExprBackground BackgroundOf(int32_t pixel) {
    ExprBackground background;
    if (pixel == NO_COMMENT_BACKGROUND) {
        return background;
    }
    const auto v = static_cast<uint32_t>(pixel);
    background.none = false;
    background.rgb = {static_cast<uint8_t>((v >> (2 * FIELD_BYTE_SHIFT)) & FIELD_BYTE_MASK),
                      static_cast<uint8_t>((v >> FIELD_BYTE_SHIFT) & FIELD_BYTE_MASK),
                      static_cast<uint8_t>(v & FIELD_BYTE_MASK)};
    return background;
}

void WriteComment(MathObj row) {
    const CommentRecord& record = CommentFields(row);
    // A kind outside a to z is written as an ordinary comment, so a letter in the header is always
    // a lower-case one.
    const bool ordinary = record.kind == ORDINARY_COMMENT || record.kind < 'a' || record.kind > 'z';
    if (ordinary) {
        Out().puts("~Q\n");
    } else {
        // The clamp keeps the number inside the limits above; the background passed to
        // etWriteExprCode is not clamped.
        Out().printf("~Q%c %d ? ?\n", record.kind,
                     std::clamp(record.background, -COMMENT_FIELD_LIMIT, COMMENT_FIELD_LIMIT));
    }
    const auto* content = dynamic_cast<const eString*>(CommentContent(row));
    if (content == nullptr) {
        ThrowErrorObj(InternalError, row);
    }
    etWriteExprCode(&Out(), content, "\n  ", BackgroundOf(record.background),
                    /*picturePng=*/false, /*selfContained=*/false);
    WriteTrailer(row);
}

// The header line, the values one a line, then the definition in parentheses.
void WriteTableRow(MathObj row) {
    // A cell edit still in its editor is saved with the table; one the table refuses (a
    // number of points out of range) leaves the table as it was.
    try {
        (void)TableSyncValue(row);
    } catch (const QvError&) {
        // The refused edit is dropped; the table is written as it stands.
    }
    // Read only after the sync, so that the count and the values below include an accepted cell
    // edit.
    const TablePayload& fields = TableFields(row);
    // Bit 1 is the shown header and bit 2 the alternative title, so a table with both writes 3.
    const int32_t flags = ((fields.flags & TABLE_HEADER_SHOWN) != 0 ? 1 : 0) |
                          ((fields.flags & TABLE_ALT_TITLE) != 0 ? 2 : 0);
    Out().printf("~N%c%d %d ", IsComplexTable(row) ? 'C' : 'R', static_cast<int32_t>(fields.kind),
                 flags);
    const std::string start = TableValueText(fields.start);
    const std::string step = TableValueText(fields.step);
    Out().printf("%s %s %ld ? ? ? ?\n", start.c_str(), step.c_str(),
                 static_cast<long>(fields.count));
    TableWriteValues(row, Out());
    // The value lines end with their own line feeds: the line of the definition starts here.
    SetBreakMark();
    Out().putc('(');
    WriteAlone(GetSubObj(row, TABLE_HEADING));
    Out().putc(')');
    WriteTrailer(row);
}

// Rows of the nested theory may themselves be theories. Each ~t closes the innermost one still
// open, and that theory's own trailer follows it.
void WriteSubTheory(MathObj row) {
    Out().puts("~T");
    WriteRows(row);
    Out().puts("~t");
    WriteTrailer(row);
}

// A graph's setting children each alone in parentheses, then its rows.
void WriteGraph(MathObj row) {
    const Notebook* notebook = NotebookOf(row);
    WriteGraphFields(Out(), row, notebook != nullptr && notebook->pendingAnimation == row);
    const int32_t first = FirstSubObjIndex(row);
    // FirstProp may lie beyond the children present, so the smaller of the two keeps the loop
    // inside the list.
    const int32_t rows = std::min(FirstProp(row), SubObjCount(row));
    // Written here and not by WriteSlots, which would run on through the rows.
    for (int32_t i = first; i < rows; ++i) {
        Out().puts(i > first ? ":(" : "(");
        WriteAlone(GetSubObj(row, i));
        Out().putc(')');
    }
    WriteRows(row);
    Out().puts("~t");
    WriteTrailer(row);
}

void WriteElem(MathObj row) {
    WriteElemFields(Out(), row);
    WriteSlots(row, FirstSubObjIndex(row));
    WriteTrailer(row);
    if (state.samples) {
        WriteSampleRecords(Out(), row);
        // Sample lines end with their line feeds: the next row starts a fresh line.
        SetBreakMark();
    }
}

void WriteDependencies(MathObj theory);

// Dependency records name rows by their position, so they follow when all rows have been written,
// once for the whole tree.
void WriteRoot(MathObj root) {
    WriteRows(root);
    WriteDependencies(root);
}

// --- Dependency records ---------------------------------------------------------------------

// The path of a row from the root, innermost level first; empty when an ancestor is no
// theory (the row cannot be addressed).
std::vector<int32_t> RowPath(MathObj row) {
    std::vector<int32_t> path;
    for (MathObj obj = row; ParentOf(obj) != nullptr; obj = ParentOf(obj)) {
        MathObj parent = ParentOf(obj);
        if ((TypeClassBits(ObjType(parent)) & CLASS_THEORY) == 0) {
            return {};
        }
        // For the second row of a theory that is itself the fourth row of the root, the path is 1,
        // 3, written as 1 3 -1.
        path.push_back(IndexInParent(obj) - FirstProp(parent));
    }
    return path;
}

void WritePath(const std::vector<int32_t>& path) {
    for (const int32_t index : path) {
        Out().printf("%d ", index);
    }
    // The -1 ends the list, whose length is not written anywhere.
    Out().puts("-1 ");
}

// Only addressable rows are written, and the count says how many follow, so the record
// stays readable when a row cannot be addressed (which the alert reports).
void WriteDependencyRecord(MathObj conclusion) {
    const std::vector<int32_t> own = RowPath(conclusion);
    if (own.empty()) {
        ReportErrorObj(TheSaveSpotError, conclusion);
        return;
    }
    // Collected before anything is written, because the count on the record's first line must
    // leave out the rows that turn out to have no path.
    std::vector<std::vector<int32_t>> paths;
    ObjHandle* list = ContingListOf(conclusion);
    const int32_t count = list != nullptr ? ContingCount(list) : 0;
    for (int32_t i = 0; i < count; ++i) {
        MathObj row = ContingItem(list, i);
        std::vector<int32_t> path = row != nullptr ? RowPath(row) : std::vector<int32_t>{};
        if (path.empty()) {
            ReportErrorObj(TheSaveSpotError, conclusion);
            continue;
        }
        paths.push_back(std::move(path));
    }
    // With two usable rows this gives ~c2, then the conclusion's own path, then two more; the own
    // path is not counted.
    Out().printf("~c%d\n", static_cast<int32_t>(paths.size()));
    WritePath(own);
    for (const std::vector<int32_t>& path : paths) {
        WritePath(path);
    }
}

void WriteDependencies(MathObj theory) {
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        MathObj row = GetSubObj(theory, i);
        if (row == nullptr) {
            continue;
        }
        if (ObjType(row) == OBJ_CONCLUSION) {
            WriteDependencyRecord(row);
        }
        // Conclusions in nested theories are reached by recursion, with paths still counted from
        // the root.
        if ((TypeClassBits(ObjType(row)) & CLASS_THEORY) != 0) {
            WriteDependencies(row);
        }
    }
}

// --- The table --------------------------------------------------------------------------

using TextWriter = void (*)(MathObj);

// Built once, on the first call, and keyed by type code. A new object type needs an entry here, or
// writing it ends in UnText.
const TypeTable<TextWriter>& WriterTable() {
    static const TypeTable<TextWriter> table =
        TypeTable<TextWriter>(&UnText)
            .set({OBJ_PRODUCT, OBJ_LIST, OBJ_QUOTIENT, OBJ_LESS, OBJ_EQUAL, OBJ_GREATER, OBJ_POWER,
                  OBJ_SUBSCRIPT},
                 &WriteOwnChar)
            .set({OBJ_LESS_EQUAL}, [](MathObj o) { WriteJoined(o, "<="); })
            .set({OBJ_NOT_EQUAL}, [](MathObj o) { WriteJoined(o, "<>"); })
            .set({OBJ_GREATER_EQUAL}, [](MathObj o) { WriteJoined(o, ">="); })
            .set({OBJ_RANGE}, [](MathObj o) { WriteJoined(o, "..."); })
            .set({OBJ_CROSS}, [](MathObj o) { WriteJoined(o, "*#"); })
            .set({OBJ_DOT}, [](MathObj o) { WriteJoined(o, "*@"); })
            .set({OBJ_NTH_ROOT}, [](MathObj o) { WriteFunctionForm(o, "root"); })
            .set({OBJ_SQRT}, [](MathObj o) { WriteFunctionForm(o, "sqrt"); })
            .set({OBJ_EVAL_BAR}, [](MathObj o) { WriteFunctionForm(o, "EvaluateAt"); })
            .set({OBJ_INTEGRAL}, [](MathObj o) { WriteFunctionForm(o, "Integral"); })
            .set({OBJ_SUMMATION}, [](MathObj o) { WriteFunctionForm(o, "Summation"); })
            .set({OBJ_INDEX_PRODUCT}, [](MathObj o) { WriteFunctionForm(o, "PiProduct"); })
            .set({OBJ_PIECEWISE}, [](MathObj o) { WriteFunctionForm(o, "Conditional"); })
            .set({OBJ_ABS}, [](MathObj o) { WriteFunctionForm(o, "abs"); })
            .set({OBJ_LIMIT}, &WriteLimit)
            .set({OBJ_DERIV_OP}, &WriteDerivative)
            .set({OBJ_SUM}, &WriteSum)
            .set({OBJ_NEG}, &WriteNegation)
            .set({OBJ_FACTORIAL}, &WriteFactorial)
            .set({OBJ_CONJUGATE}, &WriteConjugate)
            .set({OBJ_APPLY}, &WriteApplication)
            .set({OBJ_PAREN}, &WriteInner)
            .set({OBJ_PLACEHOLDER}, &WritePlaceholder)
            .set({OBJ_PATTERN}, &WritePatternLetter)
            .set({OBJ_INT}, &WriteInteger)
            .set({OBJ_REAL}, &WriteReal)
            .set({OBJ_NUM_TEXT}, &WriteNumberText)
            .set({OBJ_NAME}, &WriteName)
            .set({OBJ_MATRIX}, &WriteMatrix)
            .set({OBJ_VAR}, &WriteVariable)
            .set({OBJ_STATEMENT}, &WriteStatement)
            .set({OBJ_CONCLUSION}, &WriteConclusion)
            .set({OBJ_PAGE_BREAK}, &WriteBlankRow)
            .set({OBJ_DECLARATION}, &WriteDeclaration)
            .set({OBJ_INDEPENDENCE}, &WriteIndependence)
            .set({OBJ_RULE}, &WriteRuleRow)
            .set({OBJ_SUB_THEORY}, &WriteSubTheory)
            .set({OBJ_GRAPH_2D, OBJ_GRAPH_3D}, &WriteGraph)
            .set({OBJ_CURVE, OBJ_AXES, OBJ_TITLE_TAG, OBJ_GRID_LINES, OBJ_POINT_SET,
                  OBJ_VECTOR_FIELD, OBJ_SURFACE, OBJ_CONTOUR},
                 &WriteElem)
            .set({OBJ_COMMENT}, &WriteComment)
            .set({OBJ_VALUE_TABLE}, &WriteTableRow)
            .set({OBJ_NOTEBOOK_ROOT}, &WriteRoot);
    return table;
}

TextWriter WriterOf(char type) {
    return WriterTable()[type];
}

// Whether an operand is written in parentheses: always at equal or higher parent
// precedence, for a matrix inside anything but a parenthesis or a conditional, and for an
// application inside a quotient or summation.
bool OperandNeedsParens(MathObj parent, MathObj obj) {
    const char p = ObjType(parent);
    const char t = ObjType(obj);
    if (t == OBJ_MATRIX) {
        return p != OBJ_PAREN && p != OBJ_PIECEWISE;
    }
    if (t == OBJ_APPLY && (p == OBJ_QUOTIENT || p == OBJ_SUMMATION)) {
        return true;
    }
    // Equal precedence brackets too, so a sum inside a sum is written x+(y+z) and keeps its
    // nesting.
    return TypePrecedence(p) >= TypePrecedence(t);
}

} // namespace

// Writes an object and everything under it. It adds brackets only when the caller asks for an
// operand and the object has a parent to compare with.
void TextConvWrite(MathObj obj, bool asOperand) {
    if (obj == nullptr) {
        Out().putc('?');
        return;
    }
    // Each nesting level of an expression costs several calls, so the stack is checked at every
    // object before going deeper.
    CheckStackDepth(obj);
    // The break falls before a whole object and its opening bracket, so it never splits a name or
    // a number.
    if (Position() > state.nextBreak) {
        Out().puts("~\n ");
        SetBreakMark();
    }
    MathObj parent = ParentOf(obj);
    const bool parens = asOperand && parent != nullptr && OperandNeedsParens(parent, obj);
    if (parens) {
        Out().putc('(');
    }
    WriterOf(ObjType(obj))(obj);
    if (parens) {
        Out().putc(')');
    }
}

namespace {

bool NeedsNewerReader(MathObj obj) {
    const char type = ObjType(obj);
    if (type == OBJ_VECTOR_FIELD || type == OBJ_TITLE_TAG) {
        return true;
    }
    if (type != OBJ_POINT_SET || SubObjCount(obj) <= FirstSubObjIndex(obj)) {
        return false;
    }
    MathObj first = GetSubObj(obj, FirstSubObjIndex(obj));
    // Brackets around the first child are peeled off, so a matrix inside two pairs of them still
    // counts.
    while (first != nullptr && ObjType(first) == OBJ_PAREN && SubObjCount(first) > 0) {
        first = GetSubObj(first, 0);
    }
    return first != nullptr && (ObjType(first) == OBJ_PRODUCT || ObjType(first) == OBJ_MATRIX);
}

// The version text: the digits at positions 0, 2 and 4, then the text from position 5 up
// to its first blank.
std::string VersionText() {
    const char* text = xGetResString(rid_VersionString);
    const std::string_view full = text != nullptr ? text : "";
    // Shorter text has no character at position 4, so a fixed version stands in.
    if (full.size() < 5) {
        return "356";
    }
    // From "3.5.6b2 x" this takes 3, 5 and 6 and then b2, giving 356b2. With no blank the rest is
    // kept up to the suffix limit.
    std::string version{full[0], full[2], full[4]};
    const std::string_view rest = full.substr(5, VERSION_SUFFIX_LIMIT);
    version += rest.substr(0, rest.find(' '));
    return version;
}

void WriteWindowRecord(const WindowFields* window) {
    if (window == nullptr) {
        Out().puts(DEFAULT_WINDOW_RECORD);
        return;
    }
    // A number beyond its field's bounds is malformed to the number reader, so odd window
    // positions are clamped before they are written.
    const auto edge = [](int32_t v) {
        return std::clamp(v, WINDOW_EDGE_FIELD.min, WINDOW_EDGE_FIELD.max);
    };
    const auto scroll = [](int32_t v) {
        return std::clamp(v, WINDOW_SCROLL_FIELD.min, WINDOW_SCROLL_FIELD.max);
    };
    Out().printf("~w%d %d %d %d ", edge(window->top), edge(window->left), edge(window->height),
                 edge(window->width));
    Out().printf("%d %d %d %d ", scroll(window->vScroll), scroll(window->vRange),
                 scroll(window->hScroll), scroll(window->hRange));
}

} // namespace

// A lock alone calls for the newer version, so the tree is not scanned then. Otherwise one object
// of a newer kind anywhere under the root is enough.
int32_t NeededFileVersion(const Notebook& notebook) {
    if (notebook.lockKey != 0) {
        return NEEDED_VERSION_NEWER;
    }
    bool newer = false;
    if (notebook.root != nullptr) {
        ForEachObj(notebook.root,
                   [&newer](MathObj obj) { newer = newer || NeedsNewerReader(obj); });
    }
    return newer ? NEEDED_VERSION_NEWER : NEEDED_VERSION_PLAIN;
}

int32_t ProgramFileVersion() {
    const std::string version = VersionText();
    int32_t value = 0;
    // Only the three leading digits enter the number; a suffix such as b2 is left out.
    for (size_t i = 0; i < 3 && i < version.size(); ++i) {
        value = value * FIELD_DECIMAL + (version[i] - '0');
    }
    return value;
}

// Writes the complete notebook, not just its heading: version and window records, settings, the
// tree and the end mark. The caller must have set _textOutStream.
void WriteNotebookHeader(const WindowFields* window, Notebook& notebook) {
    oOStream& plain = Out();
    state = WriterState{};
    state.plain = &plain;
    state.samples = (notebook.settings.textCopyOptions & SAMPLES_IN_FILES) != 0;
    Out().printf("~v%s %d\n", VersionText().c_str(), NeededFileVersion(notebook));
    WriteWindowRecord(window);
    // Declared outside the inner scope so that the lock stream outlives the time _textOutStream
    // points at it.
    std::unique_ptr<EnkryptStream> lock;
    {
        // The lock's stream goes with this scope: the plain stream is the output again after.
        const ScopedValue<oOStream*> lockedOut(_textOutStream, &plain);
        if (notebook.lockKey != 0) {
            // The key line still goes to the plain stream; everything from the settings to the ~k0
            // line passes through the lock stream.
            Out().printf("~k%d ?\n", notebook.lockKey);
            lock = std::make_unique<EnkryptStream>(plain, notebook.lockKey);
            _textOutStream = lock.get();
        }
        WriteSettingsRecord(Out(), notebook.settings);
        SetBreakMark();
        WriteAlone(notebook.root);
        if (lock != nullptr) {
            Out().puts("~k0 ?\n");
        }
    }
    Out().puts("~e\n");
}

// Starts a copy into memory, replacing an earlier one that was not taken. The call resets the
// state, so SetTextConvDisplayedDigits must come after it; TakeTextConvOutput ends the sequence.
oOStream& OpenTextConvOutput() {
    textConvOutput = std::make_unique<oOMemoryStream>(TEXT_CONV_BUFFER);
    _textOutStream = textConvOutput.get();
    state = WriterState{};
    state.plain = textConvOutput.get();
    state.samples =
        _curSettings != nullptr && (_curSettings->textCopyOptions & SAMPLES_IN_COPIES) != 0;
    SetBreakMark();
    return *textConvOutput;
}

void SetTextConvDisplayedDigits(bool displayed) {
    state.displayedDigits = displayed;
}

std::string TakeTextConvOutput() {
    if (textConvOutput == nullptr) {
        return {};
    }
    std::string text = textConvOutput->takeData();
    // Another output may have been set meanwhile, so the pointer is cleared only if it still
    // refers to the stream about to be destroyed.
    if (_textOutStream == textConvOutput.get()) {
        _textOutStream = nullptr;
    }
    textConvOutput.reset();
    return text;
}

bool SaveNotebook(Notebook& notebook, const char* path, const WindowFields* window,
                  oFileLock* kept) {
    if (notebook.locked) {
        xErrorAlert(PasswordLockedError);
        return false;
    }
    // Put back on both ways out, so a stream that was current before the save is current again
    // after it.
    oOStream* const previous = _textOutStream;
    oFileLock lock;
    try {
        ErrorFrame frame;
        std::unique_ptr<oOFileStream> file = oNewOFileStream(path, /*binary=*/true);
        // The lock goes to a local first and is moved to the caller only after success, so a
        // failed save leaves *kept as it was.
        if (kept != nullptr) {
            file->lockWhenComplete(lock);
        }
        _textOutStream = file.get();
        WriteNotebookHeader(window, notebook);
        // Closed inside the try block, so that an error from closing is reported and the notebook
        // stays marked as changed.
        file->close();
    } catch (const QvError& e) {
        _textOutStream = previous;
        xErrorAlert(e.code);
        ClearErrorObj();
        return false;
    }
    _textOutStream = previous;
    notebook.changed = false;
    if (kept != nullptr) {
        *kept = std::move(lock);
    }
    return true;
}

} // namespace qv
