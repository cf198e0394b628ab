/*
 * Expands catalog templates into the text for a tree of editor items. Work starts at the document
 * template; where a template has a question mark and a letter, expand calls a writer for that
 * part, which often walks a child item and so expands further templates. The recursion thus runs
 * from item through column and expand back to item, and all output is appended to one string in
 * template order. The style of the text last written is remembered on the way, so that style
 * templates come out at changes, and templates can save and restore it.
 */
#include "editor/text_generate.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "editor/expr.h"
#include "editor/fence_kind.h"
#include "editor/matrix.h"
#include "editor/paragraph.h"
#include "editor/templates.h"
#include "editor/text_catalog.h"
#include "editor/text_document_parts.h"
#include "editor/text_items.h"
#include "editor/text_style.h"

namespace qv {

namespace {

// Columns of block 0.
constexpr int32_t COL_SIMP_STRING = 112;
constexpr int32_t COL_DX_STRING = 114;
constexpr int32_t COL_STYLE_OTHER = 96;
constexpr int32_t COL_STYLE_0 = 98;
constexpr int32_t COL_STYLE_1 = 99;
// charStyle adds twice the field number to this, so a field's "on" template is followed directly
// by its "off" template. Field 1, for instance, uses columns 106 and 107.
constexpr int32_t COL_BOLD_UP = 104;
constexpr int32_t COL_PSEUDO_THIN = 32;
constexpr int32_t COL_LONG_DIVISION = 7;
constexpr int32_t COL_OVERSTRIKE = 15;
constexpr int32_t COL_BOX = 48;
constexpr int32_t COL_BOX_FRAMED = 56;
// The low four bits of a mark's option are added to the start column, so the two runs take sixteen
// columns apiece: 63 to 78 here and 79 to 94 for marks above.
constexpr int32_t COL_MARK = 63;
constexpr int32_t COL_MARK_ABOVE = 79;
// Fence columns form four runs of sixteen: plain opening from 128, plain closing from 144,
// vertical opening from 160 and vertical closing from 176. A fence number of 16 or more would land
// in the next run.
constexpr int32_t COL_FENCE = 0x80;
constexpr int32_t COL_FENCE_CLOSE = 144;
constexpr int32_t COL_FENCE_CLOSE_VERTICAL = 176;
constexpr int32_t COL_TENSOR_BASE = 16;
constexpr int32_t COL_TREE_ROOT = 101;
constexpr int32_t COL_MATRIX = 120;
constexpr int32_t COL_SCRIPT_OPERAND = 8;
constexpr int32_t COL_SCRIPT_LIMITS = 9;
constexpr int32_t COL_SCRIPT_PRE = 10;
constexpr int32_t COL_SCRIPT_NO_SUB = 11;
constexpr int32_t COL_SCRIPT_BOTH = 12;
constexpr int32_t COL_SCRIPT_SUB = 13;
constexpr int32_t COL_ROOT = 5;
constexpr int32_t COL_ROOT_INDEX = 6;
constexpr int32_t MAX_DECIMAL_ESCAPE = 3;
constexpr uint8_t TAB = 9;
constexpr uint8_t BLANK = 32;
constexpr int32_t BOX_FRAMED_BIT = 0x10;
constexpr int32_t MARK_ABOVE_BIT = 0x20;
constexpr int32_t LOW_FOUR_BITS = 0x0F;
// A vertical fence's opening column lies this far after the plain one's.
constexpr int32_t COL_VERTICAL_FENCE_STEP = 32;
constexpr int32_t INTEGRAL_SIMPLE = 0x08;
constexpr int32_t INTEGRAL_CONTOUR = 0x80;
constexpr int32_t INTEGRAL_LIMITS = 0x10;
constexpr int32_t INTEGRAL_UPPER = 0x20;
constexpr int32_t COL_INTEGRAL_SIMPLE = 21;
constexpr int32_t COL_INTEGRAL_CONTOUR_LIMITS = 22;
constexpr int32_t COL_INTEGRAL_CONTOUR = 23;
constexpr int32_t COL_INTEGRAL_LIMITS = 24;
// Start of six columns, 26 to 31: two for each of the counts 0, 1 and 2, the second of the pair
// being used when the upper flag is set.
constexpr int32_t COL_INTEGRAL_MULTIPLE = 26;
constexpr int32_t FRACTION_ABOVE = 6;
constexpr int32_t FRACTION_SLASHED = 7;
// A character escape gives its code in decimal digits.
constexpr int32_t ESCAPE_CODE_RADIX = 10;

// A part of an item: writes it and answers true, or answers false for "?" and its letter.
using PartWriter = std::function<bool(int32_t part)>;

// Holds the output and the style state of one run. The part writers capture local variables by
// reference, which works because column and expand call them before returning and do not keep
// them.
class Generator {
public:
    Generator(const TextCatalog& catalog, const ExprBackground& background)
        : catalog(catalog)
        , background(background) {}

    void document(const eString& root);
    // Moves the text out, so it is to be called once, after document has finished.
    [[nodiscard]] std::string take() { return std::move(out); }

private:
    void expand(std::string_view text, const PartWriter& part);
    void column(int32_t c, const PartWriter& part);
    void columnOfSlots(int32_t c, const eExpr& item);
    void item(const eExpr* item);
    void items(const eExpr& string);
    void character(uint8_t c);
    void charStyle(const eChar& item);
    void pseudo(const ePseudo& item);
    void fence(const eTemplate& t);
    void integral(const eTemplate& t);
    void script(const eTemplate& t);
    void matrix(const eMatrix& m);
    void expandable(const eTemplate& t, bool tree);
    void templ(const eTemplate& t);

    // Held by reference: the catalog has to outlive the generator, and expand reads views into its
    // strings while the output grows.
    const TextCatalog& catalog;
    ExprBackground background;
    std::string out;
    // Style of the text last written. charStyle compares against it to decide which style
    // templates are needed.
    TextStyle current = tsUnchangedStyle();
    // Styles saved by "?{" and restored by "?}". The stack is shared by nested templates, so a pop
    // may match a push made in an enclosing one.
    std::vector<TextStyle> stack;
    // The catalog block that maps characters: 1 for text in no catalog style, k + 2 for catalog
    // style k. charStyle sets it before any character of an item is written.
    size_t block = 1;
};

// A column past the end of its block reads as an empty template and writes nothing. The block
// number itself is not checked, so the catalog needs CATALOG_STYLE_BLOCKS + 2 blocks. The static
// empty string lets the function return a reference in both cases.
const std::string& Entry(const TextCatalog& catalog, size_t block, size_t index) {
    static const std::string empty;
    const std::vector<std::string>& b = catalog.blocks[block];
    return index < b.size() ? b[index] : empty;
}

// Writer for templates that have no parts; a letter escape in one of them is then copied to the
// output unchanged.
bool NoPart(int32_t /*part*/) {
    return false;
}

// Text is copied byte by byte except for escapes, which start with a question mark. A question
// mark that ends the template has nothing to escape and is copied as it is.
void Generator::expand(std::string_view text, const PartWriter& part) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '?' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const char e = text[++i];
        if (e == '?') {
            out += '?';
        } else if (e == '.') {
            out += '\n';
        } else if (e == ',') {
            out += '\t';
        } else if (std::isdigit(static_cast<unsigned char>(e)) != 0) {
            // At most three digits are read, so a digit meant as text can follow a full code:
            // "?0654" gives the byte 65 and then the character 4. The value is narrowed to one
            // byte.
            int32_t value = e - '0';
            for (int32_t n = 1; n < MAX_DECIMAL_ESCAPE && i + 1 < text.size() &&
                                std::isdigit(static_cast<unsigned char>(text[i + 1])) != 0;
                 ++n) {
                value = value * ESCAPE_CODE_RADIX + (text[++i] - '0');
            }
            out += static_cast<char>(value);
        } else if (std::isalpha(static_cast<unsigned char>(e)) != 0) {
            // Upper and lower case name the same part, so "?B" and "?b" both ask for part 1. The
            // original letter is kept for the case where the writer declines.
            const int32_t index = std::tolower(static_cast<unsigned char>(e)) - 'a';
            if (!part(index)) {
                out += '?';
                out += e;
            }
        } else if (e == '{') {
            stack.push_back(current);
        } else if (e == '}') {
            if (stack.empty()) {
                xThrowError(TooManyFontPopsError);
            }
            // Restores the style record without writing anything. The next text item compares
            // itself with the restored style and chooses its character block anew.
            current = stack.back();
            stack.pop_back();
        } else {
            out += '?';
            out += e;
        }
    }
}

void Generator::column(int32_t c, const PartWriter& part) {
    // The mask keeps the column inside a block's range; it acts as a remainder as long as
    // CATALOG_ENTRIES is a power of two.
    expand(Entry(catalog, 0, static_cast<size_t>(c) & (CATALOG_ENTRIES - 1)), part);
}

// The column with its letters standing for the item's slots.
void Generator::columnOfSlots(int32_t c, const eExpr& owner) {
    column(c, [&](int32_t part) {
        // A letter beyond the item's slots is declined and so stays visible in the output, while a
        // null slot counts as a part and writes nothing.
        if (part >= owner.slotCount()) {
            return false;
        }
        item(owner.getSlot(part));
        return true;
    });
}

void Generator::items(const eExpr& string) {
    for (int32_t i = 0; i < string.slotCount(); ++i) {
        item(string.getSlot(i));
    }
}

void Generator::character(uint8_t c) {
    expand(Entry(catalog, block, c), &NoPart);
}

void Generator::charStyle(const eChar& item) {
    // The item's style is laid over the unchanged style, not over the current one, so fields do
    // not carry over from the previous item.
    TextStyle s = tsUnchangedStyle();
    tsApplyStyle(s, item.textStyle());
    if (s.name() != current.name()) {
        // The first two catalog styles have templates of their own; a change to any other style
        // name goes through the shared one.
        int32_t c = COL_STYLE_OTHER;
        if (catalog.styleSet[0] && catalog.styles[0].name() == s.name()) {
            c = COL_STYLE_0;
        } else if (catalog.styleSet[1] && catalog.styles[1].name() == s.name()) {
            c = COL_STYLE_1;
        }
        column(c, &NoPart);
    }
    // Whatever is not FIELD_ON counts as off here, so a change between two other values writes
    // nothing.
    for (size_t f = FIELD_BOLD; f <= FIELD_UNDERLINE; ++f) {
        const int32_t up = COL_BOLD_UP + 2 * static_cast<int32_t>(f);
        if (s.fields[f] == FIELD_ON && current.fields[f] != FIELD_ON) {
            column(up, &NoPart);
        } else if (s.fields[f] != FIELD_ON && current.fields[f] == FIELD_ON) {
            column(up + 1, &NoPart);
        }
    }
    current = s;
    // Set on every call, even when the style is the same, because a style pop restores the current
    // style but not the block. If two catalog styles share a name, the first one wins.
    block = 1;
    // Styles past the character maps use the map of text in no catalog style.
    for (size_t k = 0; k < CATALOG_STYLE_BLOCKS; ++k) {
        if (catalog.styleSet[k] && catalog.styles[k].name() == s.name()) {
            block = k + 2;
            break;
        }
    }
}

void Generator::pseudo(const ePseudo& p) {
    static constexpr std::string_view CODES = "t/\\-|lh";
    // Tabs and spaces go through the character map as bytes 9 and 32, so the block of their style
    // decides how they look.
    if (p.code == PSEUDO_TAB) {
        character(TAB);
        return;
    }
    if (p.code == PSEUDO_SPACE) {
        character(BLANK);
        return;
    }
    // The position in CODES is the distance from column 32: a backslash is at position 2 and uses
    // column 34.
    const size_t at = CODES.find(p.code);
    column(at == std::string_view::npos ? 0 : COL_PSEUDO_THIN + static_cast<int32_t>(at), &NoPart);
}

void Generator::fence(const eTemplate& t) {
    const FenceOption f = UnpackFenceOption(t.option);
    const bool vertical = f.vertical;
    const int32_t opening =
        COL_FENCE + static_cast<int32_t>(f.opening) + (vertical ? COL_VERTICAL_FENCE_STEP : 0);
    // The two templates nest. Part a of the opening template is the whole closing template, and
    // the letters of the closing template are the slots. With "(?a" and "?a)" a slot holding x
    // comes out as "(x)".
    column(opening, [&](int32_t part) {
        if (part != 0) {
            return false;
        }
        column((vertical ? COL_FENCE_CLOSE_VERTICAL : COL_FENCE_CLOSE) +
                   static_cast<int32_t>(f.closing),
               [&](int32_t inner) {
                   if (inner >= t.slotCount()) {
                       return false;
                   }
                   item(t.getSlot(inner));
                   return true;
               });
        return true;
    });
}

void Generator::integral(const eTemplate& t) {
    const int32_t o = t.option;
    // For the option 0x22 this gives 26 + 2 * 2 + 1 = 31. A count above 2 shares the columns of 2.
    int32_t c = COL_INTEGRAL_MULTIPLE + 2 * std::min(o & LOW_FOUR_BITS, 2) +
                ((o & INTEGRAL_UPPER) != 0 ? 1 : 0);
    // Tests run from strongest to weakest: simple, then contour, then limits, each replacing the
    // column computed above. The upper flag matters with limits but is ignored for simple and
    // contour.
    if ((o & INTEGRAL_SIMPLE) != 0) {
        c = COL_INTEGRAL_SIMPLE;
    } else if ((o & INTEGRAL_CONTOUR) != 0) {
        c = (o & INTEGRAL_LIMITS) != 0 ? COL_INTEGRAL_CONTOUR_LIMITS : COL_INTEGRAL_CONTOUR;
    } else if ((o & INTEGRAL_LIMITS) != 0) {
        c = COL_INTEGRAL_LIMITS + ((o & INTEGRAL_UPPER) != 0 ? 1 : 0);
    }
    columnOfSlots(c, t);
}

// The range test comes first, so getSlot is not called for a slot the owner lacks. Null and empty
// slots both count as having no items.
bool HasItems(const eExpr& owner, int32_t slot) {
    return slot < owner.slotCount() && owner.getSlot(slot) != nullptr &&
           owner.getSlot(slot)->slotCount() > 0;
}

void Generator::script(const eTemplate& t) {
    const int32_t o = t.option;
    // An operand takes slot 0 and pushes the others up by one, so the base is slot 0 or 1, with
    // the subscript and superscript in the two slots after it.
    const int32_t base = (o & SCRIPT_OPERAND) != 0 ? 1 : 0;
    const auto baseText = [&] {
        if ((o & SCRIPT_LIMITS) != 0) {
            // This template's letters count from slot 0, whether or not an operand is there,
            // unlike those of the right scripts below.
            columnOfSlots(COL_SCRIPT_LIMITS, t);
        } else if (base < t.slotCount()) {
            item(t.getSlot(base));
        }
    };
    const auto rest = [&] {
        if ((o & SCRIPT_NO_RIGHT) != 0) {
            baseText();
            return;
        }
        const int32_t s = base + 1;
        // Without a subscript the same column serves whether or not a superscript has items.
        const int32_t c = !HasItems(t, s) ? COL_SCRIPT_NO_SUB
                                          : (HasItems(t, s + 1) ? COL_SCRIPT_BOTH : COL_SCRIPT_SUB);
        column(c, [&](int32_t part) {
            if (part == 0) {
                baseText();
                return true;
            }
            // Part b is the subscript and part c the superscript: with an operand, base is 1 and
            // they are slots 2 and 3.
            const int32_t slot = base + part;
            if (slot >= t.slotCount()) {
                return false;
            }
            item(t.getSlot(slot));
            return true;
        });
    };
    const auto afterOperand = [&] {
        if ((o & SCRIPT_PRE) != 0) {
            column(COL_SCRIPT_PRE, [&](int32_t part) {
                if (part == 0) {
                    rest();
                    return true;
                }
                return false;
            });
            return;
        }
        rest();
    };
    // The wrapping goes from the outside in: operand, pre-script, right scripts, base. Here part a
    // is everything inside, and any other letter writes the operand.
    if ((o & SCRIPT_OPERAND) != 0) {
        column(COL_SCRIPT_OPERAND, [&](int32_t part) {
            if (part == 0) {
                afterOperand();
            } else {
                item(t.getSlot(0));
            }
            return true;
        });
        return;
    }
    afterOperand();
}

void Generator::matrix(const eMatrix& m) {
    const int32_t rows = m.rowCount();
    const int32_t cols = m.columnCount();
    // Paragraph rows are joined by plain line feeds and use no matrix template.
    if (cols == 1 && m.isParagraphList()) {
        for (int32_t r = 0; r < rows; ++r) {
            if (r > 0) {
                out += '\n';
            }
            item(m.getCell(r, 0));
        }
        return;
    }
    // The opening template can give the size: part a is the row count, part b the column count. A
    // 2 by 2 matrix then uses columns 120, 121, 122, 121 and 123 in turn, with cells between them.
    column(COL_MATRIX, [&](int32_t part) {
        if (part > 1) {
            return false;
        }
        out += std::to_string(part == 0 ? rows : cols);
        return true;
    });
    for (int32_t r = 0; r < rows; ++r) {
        if (r > 0) {
            column(COL_MATRIX + 2, &NoPart);
        }
        for (int32_t c = 0; c < cols; ++c) {
            if (c > 0) {
                column(COL_MATRIX + 1, &NoPart);
            }
            item(m.getCell(r, c));
        }
    }
    column(COL_MATRIX + 3, &NoPart);
}

void Generator::expandable(const eTemplate& t, bool tree) {
    for (int32_t i = 0; i < t.slotCount(); ++i) {
        int32_t c = tree ? COL_TREE_ROOT + (i > 0 ? 1 : 0) : COL_TENSOR_BASE;
        if (!tree && i > 0) {
            // Bit i of the option chooses between the two index templates for slot i. With option
            // 2, slot 1 uses column 17 and slot 2 uses column 18; slot 0 is the base and has no
            // bit.
            c = ((t.option >> i) & 1) != 0 ? COL_TENSOR_BASE + 1 : COL_TENSOR_BASE + 2;
        }
        // Any letter stands for the slot at hand, so a template may use whichever it likes.
        column(c, [&](int32_t /*part*/) {
            item(t.getSlot(i));
            return true;
        });
    }
    column(tree ? COL_TREE_ROOT + 2 : COL_TENSOR_BASE + 3, &NoPart);
}

void Generator::templ(const eTemplate& t) {
    if (dynamic_cast<const eFraction*>(&t) != nullptr) {
        static constexpr std::array<std::pair<int32_t, int32_t>, 5> FRACTIONS{
            {{FRACTION_STACKED, 0},
             {FRACTION_ABOVE, 1},
             {FRACTION_SLANTED, 2},
             {FRACTION_SLASHED, 3},
             {FRACTION_INLINE, 4}}};
        for (const auto& [option, c] : FRACTIONS) {
            // An option that matches no pair writes nothing.
            if (t.option == option) {
                columnOfSlots(c, t);
            }
        }
    } else if (dynamic_cast<const eRoot*>(&t) != nullptr) {
        columnOfSlots(HasItems(t, 1) ? COL_ROOT_INDEX : COL_ROOT, t);
    } else if (dynamic_cast<const eLongDivision*>(&t) != nullptr) {
        columnOfSlots(COL_LONG_DIVISION, t);
    } else if (dynamic_cast<const eOverstrike*>(&t) != nullptr) {
        columnOfSlots(COL_OVERSTRIKE, t);
    } else if (dynamic_cast<const eBox*>(&t) != nullptr) {
        columnOfSlots((t.option & BOX_FRAMED_BIT) != 0 ? COL_BOX_FRAMED : COL_BOX, t);
    } else if (dynamic_cast<const eMark*>(&t) != nullptr) {
        // Option 0x23 has the above bit and low bits 3, which gives column 79 + 3 = 82.
        columnOfSlots(((t.option & MARK_ABOVE_BIT) != 0 ? COL_MARK_ABOVE : COL_MARK) +
                          (t.option & LOW_FOUR_BITS),
                      t);
    } else if (dynamic_cast<const eFence*>(&t) != nullptr) {
        fence(t);
    } else if (dynamic_cast<const eIntegral*>(&t) != nullptr) {
        integral(t);
    } else if (dynamic_cast<const eSSScript*>(&t) != nullptr) {
        script(t);
    } else if (dynamic_cast<const eTensor*>(&t) != nullptr) {
        expandable(t, /*tree=*/false);
    } else if (dynamic_cast<const eTreeNode*>(&t) != nullptr) {
        expandable(t, /*tree=*/true);
    }
}

void Generator::item(const eExpr* e) {
    if (e == nullptr) {
        return;
    }
    // Kinds are tested from special to general. In particular eAsian is built on eWord and has to
    // be caught first, or its multibyte text would go through the single-byte character map. An
    // item that passes no test writes nothing.
    if (const auto* simple = dynamic_cast<const eSimpString*>(e); simple != nullptr) {
        column(COL_SIMP_STRING, &NoPart);
        items(*simple);
        column(COL_SIMP_STRING + 1, &NoPart);
    } else if (e->isDxString()) {
        column(COL_DX_STRING, &NoPart);
        items(*e);
        column(COL_DX_STRING + 1, &NoPart);
    } else if (const auto* p = dynamic_cast<const ePseudo*>(e); p != nullptr) {
        charStyle(*p);
        pseudo(*p);
    } else if (const auto* asian = dynamic_cast<const eAsian*>(e); asian != nullptr) {
        charStyle(*asian);
        // Copied as it stands, past the character map and its templates.
        out += asian->text();
    } else if (const auto* w = dynamic_cast<const eWord*>(e); w != nullptr) {
        charStyle(*w);
        for (const char c : w->text()) {
            character(static_cast<uint8_t>(c));
        }
    } else if (e->isMatrix()) {
        matrix(static_cast<const eMatrix&>(*e));
    } else if (e->isTemplate()) {
        templ(static_cast<const eTemplate&>(*e));
    }
}

void Generator::document(const eString& root) {
    // Taken from the catalog without expansion, so escapes in it are not interpreted here. An
    // empty entry means a line feed.
    const std::string lineBreak = Entry(catalog, 0, CATALOG_LINE_BREAK);
    column(static_cast<int32_t>(CATALOG_DOCUMENT), [&](int32_t part) {
        if (part == 0) {
            item(&root);
            return true;
        }
        if (part == 1) {
            out += etExprCodeText(root, lineBreak.empty() ? "\n" : lineBreak, background,
                                  /*picturePng=*/true, /*selfContained=*/false);
            return true;
        }
        if (part == 2) {
            out += etPostScriptPart(root, background);
            return true;
        }
        if (part == 4) {
            out += etEmbeddingPart(root, background);
            return true;
        }
        if (part == 3) {
            // The same code as part 1, with the four characters that matter in markup replaced by
            // entities. Going through the source one character at a time keeps the ampersands of
            // the entities from being escaped again.
            const std::string code =
                etExprCodeText(root, lineBreak.empty() ? "\n" : lineBreak, background, true, false);
            for (const char c : code) {
                switch (c) {
                case '"':
                    out += "&quot;";
                    break;
                case '&':
                    out += "&amp;";
                    break;
                case '<':
                    out += "&lt;";
                    break;
                case '>':
                    out += "&gt;";
                    break;
                default:
                    out += c;
                }
            }
            return true;
        }
        return false;
    });
}

} // namespace

std::string etGenerate(const eString& string, const ExprBackground& background,
                       const TextCatalog& catalog) {
    // A new generator for each call starts from the unchanged style and an empty stack, so no
    // style leaks between calls. If expansion throws, the partial text goes with it.
    Generator generator(catalog, background);
    generator.document(string);
    return generator.take();
}

} // namespace qv
