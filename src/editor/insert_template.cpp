/*
 * Turns the command code in _editCode into a tree of items and puts it at the current selection.
 * kInsertTemplate drives this: buildItem picks a builder by the code's high byte or, failing that,
 * by the whole code, colourItem gives the new tree the insertion colour, and eInsertAtCaret takes
 * ownership of it. A null item means that the code builds nothing, and the user hears a beep
 * instead. Matrix cell numbers depend on the shared _numbering state, which the numbering dialog
 * changes and kNewAutoNumber reads.
 */
#include "editor/insert_template.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "editor/edit_commands.h"
#include "editor/edit_lookups.h"
#include "editor/expr.h"
#include "editor/fence_kind.h"
#include "editor/matrix.h"
#include "editor/selection.h"
#include "editor/templates.h"
#include "editor/text_items.h"
#include "x11/process_services.h"

namespace qv {

// kCellNumber reads the two steps and not the mode, so storing a new mode changes no numbers until
// kSetNumberingMode has been called with it.
NumberingState _numbering;

namespace {

// A command code splits into a family in the high byte and a detail in the low byte: 0x5223 is
// family 0x5200 with detail 0x23, whose nibbles buildItem reads as 2 and 3.
constexpr int32_t FAMILY_MASK = 0xFF00;
constexpr int32_t TEMPLATE_LOW_BYTE = 0xFF;
constexpr int32_t LOW_NIBBLE = 0xF;
// These byte codes are all above 0x7F, so they are held unsigned and cast to char only when they
// are put into text.
constexpr uint8_t SYMBOL_DOT = 0xD7;
constexpr uint8_t SYMBOL_GREATER_EQUAL = 0xB3;
constexpr uint8_t SYMBOL_NOT_EQUAL = 0xB9;
constexpr uint8_t SYMBOL_LESS_EQUAL = 0xA3;
constexpr uint8_t SYMBOL_TIMES = 0xB4;
constexpr uint8_t SYMBOL_BULLET = 0xB7;
constexpr uint8_t SYMBOL_PARTIAL = 0xB6;
constexpr uint8_t SYMBOL_SUM = 0xE5;
constexpr uint8_t SYMBOL_PRODUCT = 0xD5;
constexpr uint8_t SYMBOL_INFINITY = 0xA5;
constexpr size_t SYMBOL_STYLE = 2;
constexpr size_t CHARACTER_STYLE = 13;
constexpr int32_t SCRIPT_SUM_OPTION = 14;
constexpr int32_t FULL_SLOTS = 3;

// Each call makes a new placeholder, because a slot owns its item and one placeholder cannot serve
// two slots.
OwnedItem p() {
    return eNewPlaceholder(0, true);
}

OwnedItem emptyString() {
    return eNewEmptyString();
}

TextStyle styleS() {
    return tsTypedCharStyle();
}

TextStyle styleY() {
    return _storedStyles[SYMBOL_STYLE];
}

// Gives five bytes, which kNewTextString turns into five items: mark, space, symbol, space, mark.
std::string symbolPattern(uint8_t symbol) {
    std::string t = "? ";
    t.push_back(static_cast<char>(symbol));
    t += " ?";
    return t;
}

OwnedItem oneWord(std::string_view text, const TextStyle& s) {
    return eWrapInString(oMake<eWord>(text, 0, s, 0));
}

OwnedItem symbolWord(uint8_t symbol) {
    return oneWord(std::string(1, static_cast<char>(symbol)), styleY());
}

// Fills the slots the template already has, so the constructor must have fixed their number first.
// The concrete type is kept so that the caller can still set fields such as option.
template <class T>
Owned<T> withPlaceholders(Owned<T> t) {
    for (int32_t i = 0; i < t->slotCount(); ++i) {
        t->setSlot(i, p());
    }
    return t;
}

// An unlisted code of the 0x5300 family gives the ellipsis rather than null, so it is inserted
// without a beep.
OwnedItem specialCharacter(int32_t c) {
    TextStyle s = tsTypedCharStyle();
    switch (c) {
    case 0x5302:
        return oMake<ePseudo>(PSEUDO_THIN_SPACE, &s, 0);
    case 0x5311:
        return oMake<ePseudo>('|', &s, 0);
    case 0x5312:
        return oMake<ePseudo>('/', &s, 0);
    case 0x5313:
        return oMake<ePseudo>('\\', &s, 0);
    case 0x531F:
        return oMake<ePseudo>(PSEUDO_SCRIPT_L, &s, 0);
    case 0x5321:
        return oMake<ePseudo>(PSEUDO_HBAR, &s, 0);
    case 0x5330:
        return oMake<eWord>("e", 0, s, 0);
    default:
        return oMake<ePseudo>(PSEUDO_ELLIPSIS, &s, 0);
    }
}

// Builds the items of a condition such as "? < 0", with the relation in slot 2. The slot numbers
// are fixed, so they must agree with the count of 5.
OwnedItem conditionString(std::string_view relation) {
    const TextStyle s = styleS();
    Owned<eSimpString> out = oMake<eSimpString>(5);
    out->setSlot(0, oMake<eWord>("?", 0, s, 0));
    out->setSlot(1, eNewSpace());
    out->setSlot(2, oMake<eWord>(relation, 0, s, 0));
    out->setSlot(3, eNewSpace());
    out->setSlot(4, oMake<eWord>("0", 0, s, 0));
    return out;
}

// The name a variables-palette key stands for; a function's name is followed by "(?)". Null
// when the key has no declaration.
OwnedItem variableName(int32_t c) {
    const VariableKey key = seam<EditLookups>().variableKey(c);
    if (key.name.empty()) {
        return nullptr;
    }
    Owned<eWord> word = oMake<eWord>(key.name, 0, styleS(), 0);
    if (!key.isFunction) {
        return word;
    }
    Owned<eSimpString> applied = oMake<eSimpString>(2);
    applied->setSlot(0, std::move(word));
    applied->setSlot(1, oMake<eFence>(p(), FENCE_PARENTHESES));
    return applied;
}

// The items of the whole-code table; null for a code that builds nothing.
OwnedItem byWholeCode(int32_t c) {
    switch (c) {
    case 0x4201:
        return oMake<eSSScript>(p(), p(), p(), FULL_SLOTS);
    case 0x4202:
        return oMake<eSSScript>(p(), emptyString(), p(), FULL_SLOTS);
    case 0x4203:
        return oMake<eSSScript>(p(), p(), emptyString(), FULL_SLOTS);
    case 0x4204:
        return withPlaceholders(oMake<eTensor>(nullptr, FULL_SLOTS));
    case 0x4205:
        return withPlaceholders(eNewFullScriptFrame());
    case 0x4206:
    case 0x4207:
    case 0x4208:
    case 0x4209:
        return eNewScriptFrame(c);
    case 0x4301:
    case 0x472F:
        return oMake<eFraction>(p(), p());
    case 0x4302: {
        auto f = oMake<eFraction>(p(), p());
        f->option = 2;
        return f;
    }
    case 0x4303:
        return oMake<eRoot>(p(), p());
    case 0x4304:
        return oMake<eRoot>(p(), emptyString());
    case 0x4305:
        return oMake<eLongDivision>(p(), p(), p(), p());
    case 0x4401:
        return oMake<eOverstrike>(p(), p());
    case 0x4402:
        return oMake<eBox>(p());
    case 0x4403: {
        auto b = oMake<eBox>(p());
        b->option = 16;
        return b;
    }
    case 0x4502:
    case 0x4503:
    case 0x4504:
    case 0x4512:
    case 0x4513: {
        // The low nibble is passed to the tree node and bit 4 of the code goes to bit 0 of option,
        // whose other bits are kept: 0x4513 passes 3 and sets the bit, 0x4503 passes 3 and clears
        // it.
        auto t = withPlaceholders(oMake<eTreeNode>(nullptr, c & LOW_NIBBLE));
        t->option = (t->option & ~1) | ((c >> 4) & 1);
        return t;
    }
    case 0x4600:
    case 0x4601:
    case 0x4602:
    case 0x4608:
    case 0x4610:
    case 0x4680:
    case 0x4815:
    case 0x4816: {
        auto i = oMake<eIntegral>(FULL_SLOTS, p(), p(), p());
        // The low byte of a 0x46xx code is the option itself, so 0x4610 gives 0x10. The two 0x48xx
        // codes share this builder, but their low bytes are not options, so they get 0.
        i->option = c >= 0x4800 ? 0 : (c & TEMPLATE_LOW_BYTE);
        return i;
    }
    case 0x4721:
        return kNewTextString("?!", styleS());
    case 0x472A:
        return kNewTextString(symbolPattern(SYMBOL_DOT), styleY());
    case 0x472B:
        return kNewTextString("? + ?", styleS());
    case 0x472D:
    case 0x480D:
        return kNewTextString("? - ?", styleS());
    case 0x473C:
        return kNewTextString("? < ?", styleS());
    case 0x473D:
        return kNewTextString("? = ?", styleS());
    case 0x473E:
        return kNewTextString("? > ?", styleS());
    case 0x4800:
        // Unlike the 0x46xx integrals, only the first item has marks to fill; the other two start
        // as empty strings.
        return oMake<eIntegral>(FULL_SLOTS, kNewTextString("? d?", styleS()), emptyString(),
                                emptyString());
    case 0x4801: {
        auto m = oMake<eSimpMatrix>(2, 2);
        m->setCell(0, 0, p());
        m->setCell(0, 1, conditionString("<"));
        m->setCell(1, 0, p());
        m->setCell(1, 1, conditionString(std::string(1, static_cast<char>(SYMBOL_GREATER_EQUAL))));
        return oMake<eFence>(eWrapInString(std::move(m)), FENCE_CASES);
    }
    case 0x4802:
        return kNewTextString(symbolPattern(SYMBOL_GREATER_EQUAL), styleY());
    case 0x4803:
        return kNewTextString(symbolPattern(SYMBOL_NOT_EQUAL), styleY());
    case 0x4804:
        return kNewTextString(symbolPattern(SYMBOL_LESS_EQUAL), styleY());
    case 0x4805:
        return kNewTextString(symbolPattern(SYMBOL_TIMES), styleY());
    case 0x4806:
        return kNewTextString(symbolPattern(SYMBOL_BULLET), styleY());
    case 0x4807:
    case 0x480C:
        return kNewTextString("-?", styleS());
    case 0x4808:
        return oMake<eSSScript>(p(), emptyString(), oneWord("+", styleS()), FULL_SLOTS);
    case 0x4809:
    case 0x4814: {
        std::string below(1, static_cast<char>(SYMBOL_PARTIAL));
        below += "?";
        return oMake<eFraction>(symbolWord(SYMBOL_PARTIAL), kNewTextString(below, styleY()));
    }
    case 0x480A:
    case 0x480B: {
        // The sum and the product share one shape and differ only in the operator symbol. The
        // constructor takes three items, so slot 3, which holds the infinity symbol, is set
        // afterwards.
        auto s = oMake<eSSScript>(p(), symbolWord(c == 0x480A ? SYMBOL_SUM : SYMBOL_PRODUCT),
                                  kNewTextString("n = 1", styleS()), 4);
        s->setSlot(3, symbolWord(SYMBOL_INFINITY));
        s->option = SCRIPT_SUM_OPTION;
        return s;
    }
    case 0x4810:
        return kNewTextString("?...?", styleY());
    default:
        // Limits are built as math objects and converted; other codes build nothing.
        return seam<EditLookups>().limitItems(c);
    }
}

// Dispatches on the family first, since these families work out their item from the code's lower
// bits. Families without a case, such as 0x4200, leave the switch and are matched by whole code.
// The result may be null, which the caller must test.
OwnedItem buildItem(int32_t c) {
    switch (c & FAMILY_MASK) {
    case 0x4000: {
        // The low nibble is repeated in both halves of a byte: 0x4003 gives 3 * 0x11 = 0x33. The
        // codes 0x4010 to 0x4012 do not follow this pattern, so their kinds are set one by one.
        int32_t kind = (c & LOW_NIBBLE) * 0x11;
        if (c == 0x4011) {
            kind = 0x120;
        } else if (c == 0x4012) {
            kind = 0x102;
        } else if (c == 0x4010) {
            kind = 0;
        }
        return oMake<eFence>(p(), kind);
    }
    case 0x4100:
        return oMake<eMark>(p(), c & TEMPLATE_LOW_BYTE);
    case 0x5000:
        return p();
    case 0x5200:
        return eNewPlaceholderMatrix((c >> 4) & LOW_NIBBLE, c & LOW_NIBBLE);
    case 0x5300:
        return specialCharacter(c);
    case 0x5500: {
        // The low byte is the character itself, so 0x5541 builds an item for character 0x41. It
        // takes a stored style and not the typed one.
        const TextStyle s = _storedStyles[CHARACTER_STYLE];
        return eWrapInString(eNewCharItem(static_cast<uint8_t>(c & TEMPLATE_LOW_BYTE), s, 0));
    }
    case 0x5600:
        return variableName(c);
    default:
        break;
    }
    // The numbering code has no family case above, so it is caught here before the whole-code
    // table, which does not list it.
    if (c == NUMBERING_CODE) {
        return kNewAutoNumber();
    }
    return byWholeCode(c);
}

// The colour goes to the item, its slot contents and the items directly inside them.
void colourItem(eExpr& g, uint8_t colour) {
    g.colour = colour;
    for (int32_t i = 0; i < g.slotCount(); ++i) {
        eExpr* content = g.getSlot(i);
        if (content == nullptr) {
            continue;
        }
        content->colour = colour;
        for (int32_t k = 0; k < content->slotCount(); ++k) {
            if (eExpr* inner = content->getSlot(k)) {
                inner->colour = colour;
            }
        }
    }
}

} // namespace

// The numbering dialog itself is the dialogs' (SeamDefault<NumberingDialog>).

void kSetNumberingMode(int32_t mode) {
    static constexpr std::array<std::array<int32_t, 2>, 5> STEPS = {
        {{1, 0}, {0, 1}, {1, 1}, {1, -1}, {-1, 1}}};
    if (mode < 0 || mode >= static_cast<int32_t>(STEPS.size())) {
        return;
    }
    _numbering.rowStep = STEPS[static_cast<size_t>(mode)][0];
    _numbering.columnStep = STEPS[static_cast<size_t>(mode)][1];
}

// The dialog works on copies, so a cancelled run changes nothing in _numbering. After any other
// answer the steps are set from the new mode at once, which keeps them in line with it.
int32_t kNumberingDialog() {
    int32_t mode = _numbering.mode;
    int32_t depth = _numbering.depth;
    std::string start = std::to_string(_numbering.startingIndex);
    const int32_t result = seam<NumberingDialog>().run(mode, depth, start);
    if (result == 0) {
        return 0;
    }
    // strtol reads the leading number and gives 0 for text without one, so "12a" starts at 12 and
    // "abc" at 0.
    _numbering.startingIndex = static_cast<int32_t>(std::strtol(start.c_str(), nullptr, 10));
    _numbering.depth = depth;
    _numbering.mode = mode;
    kSetNumberingMode(mode);
    return result;
}

// Splits the index, counted from 0 row by row, into a row and a column. With 3 columns, a starting
// index of 1 and mode 2, cell 5 is in row 1, column 2, and gets 1 + 1 + 2 = 4. A column count
// below 1 is taken as 1, which avoids a division by zero.
int32_t kCellNumber(int32_t index, int32_t columns) {
    const int32_t c = std::max(columns, 1);
    return (index / c) * _numbering.rowStep + _numbering.startingIndex +
           (index % c) * _numbering.columnStep;
}

// Works byte by byte, so slot i matches text[i] and the text must use one byte per character.
// Empty text gives a string without slots.
Owned<eSimpString> kNewTextString(std::string_view text, const TextStyle& style) {
    Owned<eSimpString> out = oMake<eSimpString>(static_cast<int32_t>(text.size()));
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ') {
            out->setSlot(static_cast<int32_t>(i), eNewSpace());
        } else {
            out->setSlot(static_cast<int32_t>(i), oMake<eWord>(text.substr(i, 1), 0, style, 0));
        }
    }
    return out;
}

// Climbs from the selection's owner and notes each item that sits directly in a matrix. The depth
// says how many enclosing matrices to pass over: 0 stops at the innermost cell, 1 at the cell of
// the next matrix out. If fewer matrices enclose the selection than that, the outermost cell found
// is used.
Owned<eWord> kNewAutoNumber() {
    const eExpr* cell = nullptr;
    int32_t level = _numbering.depth;
    const eExpr* at = _curSelection != nullptr ? _curSelection->owner : nullptr;
    for (; at != nullptr && at->parent != nullptr; at = at->parent) {
        if (!at->parent->isMatrix()) {
            continue;
        }
        cell = at;
        if (level <= 0) {
            break;
        }
        --level;
    }
    // This also covers a missing selection, for which the loop does not run.
    if (cell == nullptr) {
        xThrowError(CantDoInsertIJError);
    }
    // The cast holds because cell is recorded only after isMatrix() has answered true for its
    // parent.
    const auto& m = static_cast<const eMatrix&>(*cell->parent);
    char text[16];
    // The longest value, -2147483648, needs 11 characters and a terminator, so 16 bytes are
    // enough.
    std::snprintf(text, sizeof text, "%d", kCellNumber(cell->index, m.columnCount()));
    return oMake<eWord>(text, 0, tsTypedCharStyle(), 0);
}

// Without a selection this returns silently, while a code that builds nothing beeps. The colour
// has to be set before the insertion, because g is moved into that call and is no longer usable
// here.
void kInsertTemplate() {
    if (_curSelection == nullptr || _curSelection->owner == nullptr) {
        return;
    }
    OwnedItem g = buildItem(_editCode);
    if (g == nullptr) {
        xBeep();
        eAddSelectionRecord(_curSelection);
        return;
    }
    colourItem(*g, eInsertColour(*_curSelection));
    eInsertAtCaret(std::move(g), true);
}

} // namespace qv
