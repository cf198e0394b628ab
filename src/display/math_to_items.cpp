/*
 * Turns a math object tree into editor items by walking it recursively and appending to whatever
 * string _buildString points at. ObjToDisplayString sets the mode, the fence cycle and the symbol
 * style for one conversion, then BuildString opens a string and Convert dispatches on the object's
 * type through ConverterTable. A converter either appends words and symbols to the current string
 * or builds its children into strings of their own and hands those to a template item. Whether a
 * child gets parentheses depends on the route taken: BuildString strips them, ConvertOperand adds
 * them where COPY mode needs them, and Convert does neither.
 */
#include "display/math_to_items.h"

#include <string>
#include <utility>

#include "base/assert_log.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "base/string_resources.h"
#include "display/needs_parens.h"
#include "editor/build.h"
#include "editor/expr.h"
#include "editor/fence_kind.h"
#include "editor/matrix.h"
#include "editor/templates.h"
#include "editor/text_items.h"
#include "editor/text_style.h"
#include "framework/scoped_value.h"
#include "gen/rids.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/symbol_chars.h"
#include "math/type_chars.h"
#include "math/type_table.h"
#include "math/types.h"
#include "math/value_class.h"
#include "notebook/notebook.h"
#include "x11/key_codes.h"

namespace qv {

namespace {

// The bracket of an evaluation between limits, on the left alone.
constexpr int32_t FENCE_EVAL_BAR =
    FenceOptionWord(FenceOption{FenceKind::SQUARE_BRACKETS, FenceKind::NONE});
// Big operators: the body as operand, the sign as base, limits below and above, no scripts
// on the right.
constexpr int32_t SCRIPT_BIG_OPERATOR = SCRIPT_LIMITS | SCRIPT_OPERAND | SCRIPT_NO_RIGHT;
// Symbol-font characters.
constexpr char SYMBOL_LESS_EQUAL = static_cast<char>(0xA3);
constexpr char SYMBOL_NOT_EQUAL = static_cast<char>(0xB9);
constexpr char SYMBOL_GREATER_EQUAL = static_cast<char>(0xB3);
constexpr char SYMBOL_CROSS = static_cast<char>(0xB4);
constexpr char SYMBOL_DOT = static_cast<char>(0xB7);
constexpr char SYMBOL_PARTIAL = static_cast<char>(0xB6);
constexpr char SYMBOL_SUMMATION = static_cast<char>(0xE5);
constexpr char SYMBOL_CAPITAL_PI = 'P';
constexpr char SYMBOL_ARROW = static_cast<char>(0xAE);
// A name's break-point character.
constexpr uint8_t NAME_BREAK_POINT = 0xEE;
// Products of a factor of this value class take no space before the next factor.
constexpr int32_t CLASS_NO_SPACE = 4;
constexpr size_t STYLE_PATTERN_LETTER = 13;
constexpr uint8_t SYMBOL_MEASURE_MODE = 1;

// Mode of the conversion in progress. ObjToDisplayString sets it for the length of one call, and
// ConvertOperand reads it to decide on fences.
ConvertMode copyMode = ConvertMode::DISPLAY;

// Declared early because the converters recurse through it while its own table refers to them.
void Convert(MathObj obj);

TextStyle WordStyle() {
    return tsUnchangedStyle();
}

void AppendStyledWord(std::string_view text, const TextStyle& style) {
    eAppendToBuild(oMake<eWord>(text, 0, style, _buildColour));
}

// The view covers the by-value parameter, so it is valid only until this function returns.
void AppendSymbol(char c) {
    eAppendSymbolWord(std::string_view(&c, 1));
}

// A fresh string holding what `fill` appends; the string being built is kept aside.
template <class Fill>
Owned<eSimpString> BuildInto(Fill fill) {
    // Everything `fill` appends lands in the new string, because _buildString is redirected while
    // it runs and put back when this returns. Calls can therefore nest: a converter may build a
    // child string halfway through filling its own.
    Owned<eSimpString> string = eNewEmptyString();
    const ScopedValue<eSimpString*> saved(_buildString, string.get());
    fill();
    // Appending edits a string no container holds in place.
    QV_CHECK(_buildString == string.get(), "BuildString");
    return string;
}

// Builds the content of a slot that has its own visual limits, such as a numerator, a root or a
// matrix cell. Outer parentheses are peeled first, as the slot already groups its content: ((x))
// gives just x. A null object gives an empty string, never null.
Owned<eSimpString> BuildString(MathObj obj) {
    return BuildInto([obj] {
        if (obj == nullptr) {
            return;
        }
        MathObj inner = obj;
        // A parenthesis object without children is not peeled and goes to Convert as it is.
        while (ObjType(inner) == OBJ_PAREN && SubObjCount(inner) > 0) {
            inner = GetSubObj(inner, 0);
        }
        Convert(inner);
    });
}

// The cycle runs 0, 1, 2, 0 and advances before the content is built, so a fence inside sees a
// later value than the one around it. Starting from 0, the outer fence steps it to 1 and one
// nested inside steps it to 2. Nothing steps it back when a fence closes.
void ConvertFenced(MathObj obj) {
    _fenceCycle = _fenceCycle >= 2 ? 0 : _fenceCycle + 1;
    eAppendFenced(BuildString(obj));
}

// Matches a matrix, bare or directly inside one parenthesis object. Such an operand gets no extra
// fence, since ConvertMatrix always supplies one.
bool IsMatrixLike(MathObj obj) {
    return ObjType(obj) == OBJ_MATRIX || (ObjType(obj) == OBJ_PAREN && SubObjCount(obj) > 0 &&
                                          ObjType(GetSubObj(obj, 0)) == OBJ_MATRIX);
}

void ConvertOperand(MathObj obj) {
    if (obj == nullptr) {
        return;
    }
    // NeedsParens is asked about the object's parent in the tree, not about the converter that
    // called. When ConvertSum unwraps a negated term, the parent is thus still the negation, and a
    // sum under it is judged as the operand of a minus sign.
    if (IsMatrixLike(obj) || copyMode == ConvertMode::DISPLAY || !NeedsParens(ParentOf(obj), obj)) {
        Convert(obj);
        return;
    }
    ConvertFenced(obj);
}

// Unlike BuildString, this keeps parentheses that are in the tree and may add some. Script bases
// need that: the base of (a + b) squared must stay fenced, while its exponent is grouped by its
// raised position.
Owned<eSimpString> OperandString(MathObj obj) {
    return BuildInto([obj] { ConvertOperand(obj); });
}

// Lets converters accept objects with too few children. A null result appends nothing through
// Convert and becomes an empty slot through BuildString.
MathObj ChildOrNull(MathObj obj, int32_t i) {
    return i < SubObjCount(obj) ? GetSubObj(obj, i) : nullptr;
}

// --- Leaves ---------------------------------------------------------------------------------

void ConvertName(MathObj obj) {
    // Splits the name into runs: plain characters collect in one styled word, and each high-bit
    // character becomes an item of its own. For a name of "ab", a Greek letter and "c" the result
    // is a word, a symbol and a second word.
    const std::string text = ObjText(obj);
    TextStyle style = WordStyle();
    if (CurrentNotebook() != nullptr && CurrentNotebook()->settings.useItalics != 0) {
        style.setItalicMode(ITALIC_ON);
    }
    std::string run;
    const auto flush = [&] {
        if (!run.empty()) {
            AppendStyledWord(run, style);
            run.clear();
        }
    };
    for (const char c : text) {
        // Plain char may be signed, so the byte is made unsigned before it is compared with codes
        // above 0x7F.
        const auto byte = static_cast<uint8_t>(c);
        if (!xIsHighBitChar(byte)) {
            run += c;
            continue;
        }
        // The pending run must be written before the special item, or the characters would change
        // order.
        flush();
        if (byte == NAME_BREAK_POINT) {
            const TextStyle s = WordStyle();
            eAppendToBuild(oMake<ePseudo>(PSEUDO_HBAR, &s, _buildColour));
            continue;
        }
        const uint8_t key = SymbolCharKey(byte);
        // A zero key means the character has no symbol-font counterpart. It is reported and left
        // out, and the loop goes on with the rest of the name.
        if (key == 0) {
            xAssertFailed(__FILE__, __LINE__, "exSym");
            continue;
        }
        AppendSymbol(static_cast<char>(key));
    }
    // Writes the run left over when the name ends in plain characters.
    flush();
}

// The copyDisplayedDigits setting chooses between the digits as shown and the full value. Without
// a current notebook the full value is written.
void ConvertReal(MathObj obj) {
    const bool displayed =
        CurrentNotebook() != nullptr && CurrentNotebook()->settings.copyDisplayedDigits != 0;
    eAppendWord(FormatRealText(RealObjValue(obj), /*keepE=*/true,
                               displayed ? RealTextMode::DISPLAY : RealTextMode::FULL));
}

// A variable's payload is a pointer to its declaration, and the first child there is what gets
// converted. With no declaration, or one without children, nothing is appended.
void ConvertVariable(MathObj obj) {
    MathObj decl = *ObjPayload<MathObj>(obj);
    if (decl != nullptr && SubObjCount(decl) > 0) {
        Convert(GetSubObj(decl, 0));
    }
}

// --- Operators ------------------------------------------------------------------------------

void ConvertSum(MathObj obj) {
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        MathObj term = GetSubObj(obj, i);
        if (i > 0) {
            eAppendSpace();
            // A negated term after the first lends its sign to the joining operator, so the terms
            // a and -b give "a - b" rather than "a + - b". A negated first term keeps its sign
            // through ConvertNegation.
            const bool negative = ObjType(term) == OBJ_NEG && SubObjCount(term) > 0;
            eAppendWord(negative ? "-" : "+");
            eAppendSpace();
            if (negative) {
                term = GetSubObj(term, 0);
            }
        }
        ConvertOperand(term);
    }
}

void ConvertNegation(MathObj obj) {
    eAppendWord("-");
    eAppendSpace();
    ConvertOperand(ChildOrNull(obj, 0));
}

void ConvertProduct(MathObj obj) {
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        MathObj factor = GetSubObj(obj, i);
        // No multiplication sign is written; a space separates the factors. The class of the
        // factor before decides whether that space appears, not the class of the one about to be
        // added.
        if (i > 0 && GetClass(GetSubObj(obj, i - 1)) != CLASS_NO_SPACE) {
            eAppendSpace();
        }
        ConvertOperand(factor);
    }
}

void ConvertQuotient(MathObj obj) {
    // The fraction bar groups both parts, so neither needs parentheses even in COPY mode.
    eAppendToBuild(
        oMake<eFraction>(BuildString(ChildOrNull(obj, 0)), BuildString(ChildOrNull(obj, 1))));
}

// The script item takes base, subscript and superscript in that order. The unused subscript is
// passed as null, which differs from the empty string a missing child gives.
void ConvertPower(MathObj obj) {
    eAppendToBuild(oMake<eSSScript>(OperandString(ChildOrNull(obj, 0)), nullptr,
                                    BuildString(ChildOrNull(obj, 1)), 3));
}

void ConvertSubscript(MathObj obj) {
    eAppendToBuild(oMake<eSSScript>(OperandString(ChildOrNull(obj, 0)),
                                    BuildString(ChildOrNull(obj, 1)), nullptr, 3));
}

void ConvertConjugate(MathObj obj) {
    Owned<eSimpString> plus = BuildInto([] { eAppendWord("+"); });
    eAppendToBuild(
        oMake<eSSScript>(OperandString(ChildOrNull(obj, 0)), nullptr, std::move(plus), 3));
}

void ConvertFactorial(MathObj obj) {
    ConvertOperand(ChildOrNull(obj, 0));
    eAppendWord("!");
}

// The function itself is converted without a fence and its argument always gets one, so a missing
// argument still shows an empty pair.
void ConvertApplication(MathObj obj) {
    Convert(ChildOrNull(obj, 0));
    ConvertFenced(ChildOrNull(obj, 1));
}

void ConvertParentheses(MathObj obj) {
    MathObj inner = ChildOrNull(obj, 0);
    // The matrix brings its own fence, and a second pair around it would be doubled.
    if (inner != nullptr && ObjType(inner) == OBJ_MATRIX) {
        ConvertOperand(inner);
        return;
    }
    ConvertFenced(inner);
}

void ConvertJoined(MathObj obj, std::string_view word) {
    ConvertOperand(ChildOrNull(obj, 0));
    eAppendSpace();
    eAppendWord(word);
    eAppendSpace();
    ConvertOperand(ChildOrNull(obj, 1));
}

void ConvertSymbolJoined(MathObj obj, char symbol) {
    ConvertOperand(ChildOrNull(obj, 0));
    eAppendSpace();
    AppendSymbol(symbol);
    eAppendSpace();
    ConvertOperand(ChildOrNull(obj, 1));
}

void ConvertAbsolute(MathObj obj) {
    eAppendToBuild(oMake<eFence>(BuildString(ChildOrNull(obj, 0)), FENCE_ABSOLUTE));
}

void ConvertPiecewise(MathObj obj) {
    // The cases are a matrix, so converting them leaves a fenced template in the string.
    Owned<eSimpString> content = BuildString(ChildOrNull(obj, 0));
    OwnedItem inside = std::move(content);
    // The automatic fence around the cases' matrix is dropped: the brace stands for it.
    if (inside->slotCount() == 1 && inside->getSlot(0) != nullptr &&
        inside->getSlot(0)->isTemplate()) {
        // Ownership moves outward in two steps: the fence leaves the string, then its content
        // leaves the fence. The emptied string is released by the assignment and the emptied fence
        // at the end of the block.
        OwnedItem fence = inside->takeSlot(0);
        inside = fence->takeSlot(0);
    }
    eAppendToBuild(oMake<eFence>(std::move(inside), FENCE_CASES));
}

void ConvertRoot(MathObj obj) {
    eAppendToBuild(oMake<eRoot>(BuildString(ChildOrNull(obj, 0)), nullptr));
}

void ConvertNthRoot(MathObj obj) {
    // Child 0 goes under the root sign and child 1 becomes the index.
    eAppendToBuild(
        oMake<eRoot>(BuildString(ChildOrNull(obj, 0)), BuildString(ChildOrNull(obj, 1))));
}

// Right scripts: the limits stand right of the bar, subscript below, superscript above.
void ConvertEvalBar(MathObj obj) {
    Owned<eSimpString> bar = BuildInto(
        [obj] { eAppendToBuild(oMake<eFence>(BuildString(ChildOrNull(obj, 0)), FENCE_EVAL_BAR)); });
    // Two children give a lower limit only, three give both. Other counts give no scripts at all,
    // and the slots stay null instead of holding empty strings.
    const int32_t n = SubObjCount(obj);
    OwnedItem below = n == 2 || n == 3 ? OwnedItem(BuildString(ChildOrNull(obj, 1))) : nullptr;
    OwnedItem above = n == 3 ? OwnedItem(BuildString(ChildOrNull(obj, 2))) : nullptr;
    eAppendToBuild(oMake<eSSScript>(std::move(bar), std::move(below), std::move(above), 3));
}

// Builds the operator alone, as in d over dx: the top holds just the mark, the bottom the mark
// followed by child 0. One lambda writes both marks, so they cannot differ.
void ConvertDerivative(MathObj obj) {
    const char kind = DerivOpKind(obj);
    const bool plain = kind == DERIV_KIND_DERIVATIVE || kind == DERIV_KIND_D_OVER_DX;
    const auto mark = [plain] {
        if (plain) {
            eAppendWord("d");
        } else {
            AppendSymbol(SYMBOL_PARTIAL);
        }
    };
    Owned<eSimpString> top = BuildInto(mark);
    Owned<eSimpString> bottom = BuildInto([&] {
        mark();
        ConvertOperand(ChildOrNull(obj, 0));
    });
    eAppendToBuild(oMake<eFraction>(std::move(top), std::move(bottom)));
}

void ConvertIntegral(MathObj obj) {
    // Missing limits become empty strings, so the slots are filled whatever the child count.
    eAppendToBuild(oMake<eIntegral>(3, BuildString(ChildOrNull(obj, 0)),
                                    BuildString(ChildOrNull(obj, 1)),
                                    BuildString(ChildOrNull(obj, 2))));
}

void AppendBigOperator(Owned<eSimpString> body, Owned<eSimpString> sign, Owned<eSimpString> below,
                       Owned<eSimpString> above) {
    // The constructor takes only three of the four parts, so the upper limit is put in slot 3
    // afterwards. The slot count and the option come from the same constant and must stay in step,
    // as slot 3 has to exist.
    auto big = oMake<eSSScript>(std::move(body), std::move(sign), std::move(below),
                                eSSScriptSlotsForOption(SCRIPT_BIG_OPERATOR));
    big->option = SCRIPT_BIG_OPERATOR;
    big->setSlot(3, std::move(above));
    eAppendToBuild(std::move(big));
}

// "i = 1" below the sign, or the index alone without a start.
Owned<eSimpString> IndexAndStart(MathObj obj) {
    // Child 1 is the index and child 2 its start, for sums and products alike.
    return BuildInto([obj] {
        Convert(ChildOrNull(obj, 1));
        if (MathObj start = ChildOrNull(obj, 2); start != nullptr) {
            eAppendSpace();
            eAppendWord("=");
            eAppendSpace();
            Convert(start);
        }
    });
}

// Children are read as body, index, start and upper limit. A missing upper limit leaves an empty
// slot above the sign.
void ConvertSummation(MathObj obj) {
    AppendBigOperator(BuildString(ChildOrNull(obj, 0)),
                      BuildInto([] { AppendSymbol(SYMBOL_SUMMATION); }), IndexAndStart(obj),
                      BuildString(ChildOrNull(obj, 3)));
}

void ConvertIndexProduct(MathObj obj) {
    AppendBigOperator(BuildString(ChildOrNull(obj, 0)),
                      BuildInto([] { AppendSymbol(SYMBOL_CAPITAL_PI); }), IndexAndStart(obj),
                      BuildString(ChildOrNull(obj, 3)));
}

void ConvertLimit(MathObj obj) {
    // The child order differs from sums: the variable is child 0, the value it approaches child 1,
    // and the body child 2.
    Owned<eSimpString> below = BuildInto([obj] {
        Convert(ChildOrNull(obj, 0));
        eAppendSpace();
        AppendSymbol(SYMBOL_ARROW);
        eAppendSpace();
        Convert(ChildOrNull(obj, 1));
    });
    // A limit has nothing above the sign, but the slot still receives an empty string.
    AppendBigOperator(BuildString(ChildOrNull(obj, 2)),
                      BuildInto([] { eAppendWord(xGetResString(rid_LimString)); }),
                      std::move(below), BuildString(nullptr));
}

void ConvertMatrix(MathObj obj) {
    const MatrixDims dims = GetMatrixDims(obj);
    // A single row is written as a list in plain parentheses, such as (a , b , c), without
    // touching the fence cycle. Its cells go through ConvertOperand, so their own parentheses
    // survive, whereas the cells of a larger matrix lose theirs.
    if (dims.rows == 1) {
        Owned<eSimpString> cells = BuildInto([obj] {
            for (int32_t i = 0; i < SubObjCount(obj); ++i) {
                if (i > 0) {
                    eAppendSpace();
                    eAppendWord(",");
                    eAppendSpace();
                }
                ConvertOperand(GetSubObj(obj, i));
            }
        });
        eAppendToBuild(oMake<eFence>(std::move(cells), FENCE_PARENTHESES));
        return;
    }
    // Advanced before the cells are built, as in ConvertFenced, so fences inside them get later
    // values.
    _fenceCycle = _fenceCycle >= 2 ? 0 : _fenceCycle + 1;
    auto matrix = oMake<eSimpMatrix>(dims.rows, dims.columns);
    for (int32_t r = 0; r < dims.rows; ++r) {
        for (int32_t c = 0; c < dims.columns; ++c) {
            // Cells are stored row by row: with three columns, row 1 column 0 is child 3. A
            // missing child leaves an empty cell.
            matrix->setCell(r, c, BuildString(ChildOrNull(obj, r * dims.columns + c)));
        }
    }
    eAppendFenced(eWrapInString(std::move(matrix)));
}

void ConvertRow(MathObj /*obj*/) {
    xThrowError(oPellToExprError);
}

// The table's default, reached by object types without an entry. It reports the type as unexpected
// and appends nothing.
void UnExpr(MathObj /*obj*/) {
    xAssertFailed(__FILE__, __LINE__, "UnExpr");
}

using Converter = void (*)(MathObj);

// Built once, on first use. The lambdas capture nothing, which is what lets them be stored as
// plain function pointers; a converter that needs state must take it from the shared variables.
const TypeTable<Converter>& ConverterTable() {
    static const TypeTable<Converter> table =
        TypeTable<Converter>(&UnExpr)
            .set({OBJ_INT}, [](MathObj o) { eAppendWord(FormatIntText(IntObjValue(o))); })
            .set({OBJ_REAL}, &ConvertReal)
            .set({OBJ_NUM_TEXT}, [](MathObj o) { eAppendWord(ObjText(o)); })
            .set({OBJ_PLACEHOLDER}, [](MathObj /*o*/) { eAppendWord("?"); })
            .set({OBJ_NAME}, &ConvertName)
            .set({OBJ_VAR}, &ConvertVariable)
            .set({OBJ_PATTERN},
                 [](MathObj o) {
                     AppendStyledWord(ObjText(o), _storedStyles[STYLE_PATTERN_LETTER]);
                 })
            .set({OBJ_SUM}, &ConvertSum)
            .set({OBJ_NEG}, &ConvertNegation)
            .set({OBJ_PRODUCT}, &ConvertProduct)
            .set({OBJ_QUOTIENT}, &ConvertQuotient)
            .set({OBJ_POWER}, &ConvertPower)
            .set({OBJ_SUBSCRIPT}, &ConvertSubscript)
            .set({OBJ_CONJUGATE}, &ConvertConjugate)
            .set({OBJ_FACTORIAL}, &ConvertFactorial)
            .set({OBJ_APPLY}, &ConvertApplication)
            .set({OBJ_PAREN}, &ConvertParentheses)
            .set({OBJ_LESS}, [](MathObj o) { ConvertJoined(o, "<"); })
            .set({OBJ_EQUAL}, [](MathObj o) { ConvertJoined(o, "="); })
            .set({OBJ_GREATER}, [](MathObj o) { ConvertJoined(o, ">"); })
            .set({OBJ_RANGE}, [](MathObj o) { ConvertJoined(o, "..."); })
            .set({OBJ_LESS_EQUAL}, [](MathObj o) { ConvertSymbolJoined(o, SYMBOL_LESS_EQUAL); })
            .set({OBJ_NOT_EQUAL}, [](MathObj o) { ConvertSymbolJoined(o, SYMBOL_NOT_EQUAL); })
            .set({OBJ_GREATER_EQUAL},
                 [](MathObj o) { ConvertSymbolJoined(o, SYMBOL_GREATER_EQUAL); })
            .set({OBJ_CROSS}, [](MathObj o) { ConvertSymbolJoined(o, SYMBOL_CROSS); })
            .set({OBJ_DOT}, [](MathObj o) { ConvertSymbolJoined(o, SYMBOL_DOT); })
            .set({OBJ_ABS}, &ConvertAbsolute)
            .set({OBJ_PIECEWISE}, &ConvertPiecewise)
            .set({OBJ_SQRT}, &ConvertRoot)
            .set({OBJ_NTH_ROOT}, &ConvertNthRoot)
            .set({OBJ_EVAL_BAR}, &ConvertEvalBar)
            .set({OBJ_DERIV_OP}, &ConvertDerivative)
            .set({OBJ_INTEGRAL}, &ConvertIntegral)
            .set({OBJ_SUMMATION}, &ConvertSummation)
            .set({OBJ_INDEX_PRODUCT}, &ConvertIndexProduct)
            .set({OBJ_LIMIT}, &ConvertLimit)
            .set({OBJ_MATRIX}, &ConvertMatrix)
            .set(ROW_TYPES, &ConvertRow);
    return table;
}

void Convert(MathObj obj) {
    if (obj == nullptr) {
        return;
    }
    ConverterTable()[ObjType(obj)](obj);
}

} // namespace

// Null in gives null out, unlike BuildString, so callers can tell no object from an empty result.
Owned<eSimpString> ObjToDisplayString(MathObj obj, ConvertMode mode) {
    if (obj == nullptr) {
        return nullptr;
    }
    const ScopedValue<ConvertMode> savedMode(copyMode, mode);
    // Starting from 0 makes the fences of a result independent of earlier conversions.
    const ScopedValue<int32_t> savedCycle(_fenceCycle, 0);
    TextStyle& symbol = _storedStyles[STYLE_SYMBOL];
    // The style is a shared table entry changed in place, so its copy has to be taken before the
    // measure mode is set.
    const ScopedValue<TextStyle> savedSymbol(symbol);
    symbol.setMeasureMode(SYMBOL_MEASURE_MODE);
    return BuildString(obj);
}

} // namespace qv
