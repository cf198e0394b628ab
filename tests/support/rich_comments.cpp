/*
 * Builds paragraphs of words, formulas and a picture, item by item, for tests that draw them.
 * Small factories return one owned item each, `s` gathers items into the string that serves as a
 * formula's operand, and `add` and `words` append to a paragraph. Items are handed over by move,
 * so each has one owner from its factory to the slot it ends in. The two public functions assemble
 * fixed content from these pieces and return the finished paragraph to the caller.
 */
#include "support/rich_comments.h"

#include <string_view>
#include <utility>

#include "editor/expr.h"
#include "editor/fence_kind.h"
#include "editor/matrix.h"
#include "editor/paragraph.h"
#include "editor/templates.h"
#include "editor/text_items.h"
#include "editor/text_style.h"
#include "framework/colour.h"
#include "framework/graph_port.h"
#include "framework/pixel_format.h"
#include "framework/zone.h"
#include "x11/graphics.h"
#include "x11/pixmap.h"

namespace qv::test {

namespace {

constexpr uint8_t RED = 0xE0;
constexpr uint8_t BLUE = 0x03;

// Starts from tsUnchangedStyle and sets just the attributes asked for, so styled(false, false) is
// that style as it stands.
TextStyle styled(bool bold, bool italic) {
    TextStyle s = tsUnchangedStyle();
    if (bold) {
        s.fields[FIELD_BOLD] = FIELD_ON;
    }
    if (italic) {
        s.setItalicMode(ITALIC_ON);
    }
    return s;
}

// The text becomes a single word item whatever it holds: "k=1" stays one word. Blanks between
// words are items of their own, which `words` or `space` supply.
OwnedItem w(std::string_view text, uint8_t colour = 0, bool bold = false, bool italic = false) {
    return oMake<eWord>(text, 0, styled(bold, italic), colour);
}

OwnedItem space() {
    return oMake<ePseudo>(PSEUDO_SPACE, nullptr, 0);
}

OwnedItem tab() {
    return oMake<ePseudo>(PSEUDO_TAB, nullptr, 0);
}

// The slot count is fixed by the number of arguments, and the comma fold fills the slots from left
// to right, so s(w("a"), w("k")) has "a" in slot 0 and "k" in slot 1. With no arguments it gives a
// string without slots, used as an empty operand.
template <class... Items>
OwnedItem s(Items... items) {
    auto str = oMake<eSimpString>(static_cast<int32_t>(sizeof...(items)));
    int32_t i = 0;
    (str->setSlot(i++, std::move(items)), ...);
    return str;
}

// Opens one slot at the end and moves the item into it: a paragraph of 3 slots is asked to replace
// the empty range 3..3 by one slot, and the item goes into slot 3. `p` is a reference because
// replaceRange returns the string to go on with.
void add(eDxString*& p, OwnedItem item) {
    eString* grown = p->replaceRange(p->slotCount(), p->slotCount(), 1);
    grown->setSlot(grown->slotCount() - 1, std::move(item));
    p = static_cast<eDxString*>(grown);
}

// Each blank becomes a space item, leading and trailing ones too, so " roots " appends a space, a
// word and a space.
void words(eDxString*& p, std::string_view text) {
    size_t start = 0;
    while (start < text.size()) {
        const size_t blank = text.find(' ', start);
        const size_t end = blank == std::string_view::npos ? text.size() : blank;
        // Two blanks in a row, or one at the start, leave an empty stretch here, which must not
        // become an empty word.
        if (end > start) {
            add(p, w(text.substr(start, end - start)));
        }
        if (blank != std::string_view::npos) {
            add(p, space());
        }
        // Steps over the blank just handled; after the last word it passes the end of the text and
        // stops the loop.
        start = end + 1;
    }
}

OwnedItem fraction(OwnedItem a, OwnedItem b, int32_t style = FRACTION_STACKED) {
    auto f = oMake<eFraction>(std::move(a), std::move(b));
    f->option = style;
    return f;
}

OwnedItem fence(OwnedItem content, int32_t option) {
    return oMake<eFence>(std::move(content), option);
}

OwnedItem script(OwnedItem base, OwnedItem sub, OwnedItem sup) {
    return oMake<eSSScript>(std::move(base), std::move(sub), std::move(sup), 3);
}

// The variants share the operand f(x) dx and the limits 0 and 1, so what differs between them in a
// drawing comes from the option alone.
OwnedItem integral(int32_t option) {
    auto i = oMake<eIntegral>(3, s(w("f"), fence(s(w("x")), FENCE_PARENTHESES), w("dx")), s(w("0")),
                              s(w("1")));
    i->option = option;
    return i;
}

OwnedItem sum() {
    // Operand, base, lower and upper limit.
    auto t = oMake<eSSScript>(s(w("a"), w("k")), nullptr, nullptr, 4);
    t->option = 14;
    t->setSlot(0, s(w("a"), w("k")));
    // Capital sigma in the symbol font.
    t->setSlot(1, s(oMake<eWord>("S", 0, _storedStyles[STYLE_SYMBOL], 0)));
    t->setSlot(2, s(w("k=1")));
    t->setSlot(3, s(w("n")));
    return t;
}

OwnedItem matrix2x2() {
    auto m = oMake<eSimpMatrix>(2, 2);
    m->setSlot(0, s(w("a")));
    m->setSlot(1, s(w("b")));
    m->setSlot(2, s(w("c")));
    m->setSlot(3, s(w("d")));
    return fence(s(std::move(m)), FenceOptionWord(FenceKind::SQUARE_BRACKETS));
}

// Cells are numbered row by row, so slots 0 to 2 are the heading row and slot 8 holds "30". The
// third column is the sum of the first two, as its heading says: 1 + 2 = 3 and 10 + 20 = 30.
OwnedItem ruledTable() {
    auto m = oMake<eDxMatrix>(3, 3, nullptr);
    const char* cells[] = {"x", "y", "x+y", "1", "2", "3", "10", "20", "30"};
    for (int32_t i = 0; i < 9; ++i) {
        m->setSlot(i, s(w(cells[i])));
    }
    // A solid rule under the heading row, dashed between the others; a solid left rule.
    m->horizontalRules[1] = 0x15;
    m->horizontalRules[2] = 0x2A;
    // Vertical rules are stored by row, so the left rule has to be set in all three rows to run
    // the full height.
    for (size_t row = 0; row < 3; ++row) {
        m->verticalRules[row] = 0x4;
    }
    return m;
}

OwnedItem picture(int32_t resolution) {
    const oZone zone{0, 0, 24, 16, 0, 0};
    std::unique_ptr<oPixMap> pix = xNewPixMap(zone, resolution, OCC_DISPLAY | OCC_COLOR);
    // Without a pixmap a word takes the picture's place, so the paragraph keeps the same number of
    // items.
    if (pix == nullptr) {
        return w("[picture]");
    }
    const oColor back{255, 255, 255, 255};
    const oColor fill{40, 120, 200, 255};
    pix->paintZone(zone, &back);
    // The filled zone stays 2 units inside each edge of the 24 by 16 picture, leaving a white
    // border.
    pix->paintZone(oZone{2, 2, 22, 14, 0, 0}, &fill);
    return oMake<eUFO>(std::move(pix), nullptr, 0);
}

} // namespace

// Values 0 to 3 pick their own case and any other value gets the tab paragraph, which is how 4 is
// served. `resolution` matters to the picture of case 3 only.
Owned<eDxString> RichParagraph(int32_t which, int32_t resolution) {
    auto owned = oMake<eDxString>(0, nullptr);
    owned->width = 560;
    // `p` borrows the paragraph while `owned` keeps it. `add` may reassign `p`, yet `owned` is
    // what is returned, so both must name the same object to the end.
    eDxString* p = owned.get();
    switch (which) {
    case 0:
        words(p, "Fractions");
        add(p, space());
        add(p, fraction(s(w("a")), s(w("b"), w("+"), w("1"))));
        add(p, space());
        add(p, fraction(s(w("1")), s(w("2")), FRACTION_SLANTED));
        add(p, space());
        add(p, fraction(s(w("3")), s(w("4")), FRACTION_INLINE));
        words(p, " roots ");
        add(p, oMake<eRoot>(s(w("x"), w("+"), w("1")), s(w("3"))));
        words(p, " fences ");
        add(p, fence(s(w("x"), w("+"), w("y")), FENCE_PARENTHESES));
        add(p, fence(s(w("x")), FenceOptionWord(FenceKind::SQUARE_BRACKETS)));
        add(p, fence(s(w("x")), FenceOptionWord(FenceKind::BRACES)));
        add(p, fence(s(w("t")), FENCE_ABSOLUTE));
        // The two sides of a fence can be chosen apart: this one pairs a floor with a ceiling, and
        // the next has a brace on one side and none on the other.
        add(p,
            fence(s(w("u")), FenceOptionWord(FenceOption{FenceKind::FLOOR, FenceKind::CEILING})));
        add(p, fence(s(w("v")),
                     FenceOptionWord(FenceOption{FenceKind::BRACES, FenceKind::NONE, true})));
        words(p, " marks ");
        add(p, oMake<eMark>(s(w("x")), 7));
        add(p, oMake<eMark>(s(w("v")), 4));
        add(p, oMake<eMark>(s(w("y")), 2));
        add(p, oMake<eMark>(s(w("ab")), 8 | 0x20));
        break;
    case 1:
        words(p, "Scripts");
        add(p, space());
        add(p, script(s(w("x")), s(w("i")), s(w("2"))));
        add(p, space());
        add(p, sum());
        words(p, " integrals ");
        add(p, integral(0));
        add(p, space());
        add(p, integral(1 | 0x20));
        add(p, space());
        add(p, integral(0x08));
        words(p, " tensor ");
        {
            // The block ends the life of `t` before the next case label, since a switch may not
            // jump past an initialised variable that is still in scope. The 4 counts the base as
            // well, which leaves slots 1 to 3 for the indices.
            auto t = oMake<eTensor>(s(w("R")), 4);
            t->option = 0b0110;
            t->setSlot(1, s(w("a")));
            t->setSlot(2, s(w("b")));
            t->setSlot(3, s(w("c")));
            add(p, std::move(t));
        }
        words(p, " frame ");
        {
            auto b = oMake<eBox>(s(w("boxed")));
            b->option = 0x11;
            add(p, std::move(b));
        }
        words(p, " over ");
        add(p, oMake<eOverstrike>(s(w("=")), s(w("/"))));
        break;
    case 2:
        words(p, "Long division ");
        // 144 divided by 12 is 12; the 24 is the step in between, where 14 - 12 leaves 2 and the
        // last 4 is brought down.
        add(p, oMake<eLongDivision>(s(w("144")), s(w("12")), s(w("12")), s(w("24"))));
        words(p, " and a tree ");
        {
            // As with the tensor, the count of 3 includes the root, so the two children take slots
            // 1 and 2.
            auto t = oMake<eTreeNode>(s(w("root")), 3);
            t->setSlot(1, s(w("left")));
            t->setSlot(2, s(w("right")));
            add(p, std::move(t));
        }
        words(p, " and a matrix ");
        add(p, matrix2x2());
        break;
    case 3:
        // The four words go through bold alone, colour alone, colour with italic, and all three
        // together.
        add(p, w("Styled", 0, true));
        add(p, space());
        add(p, w("words", RED));
        add(p, space());
        add(p, w("in", BLUE, false, true));
        add(p, space());
        add(p, w("colour", 0x1C, true, true));
        words(p, ", a ruled table ");
        add(p, ruledTable());
        words(p, " and a picture ");
        add(p, picture(resolution));
        break;
    default:
        // All stops are cleared first, so just the four set below count. They rise from 96 to 420,
        // inside the width of 560, and each tab item is followed by one word meant for the stop of
        // that kind, 3.14159 being the decimal one.
        p->tabStops.fill(TAB_STOP_UNSET);
        p->tabStops[0] = eTabStop(96, static_cast<int32_t>(TabKind::LEFT));
        p->tabStops[1] = eTabStop(216, static_cast<int32_t>(TabKind::RIGHT));
        p->tabStops[2] = eTabStop(312, static_cast<int32_t>(TabKind::DECIMAL));
        p->tabStops[3] = eTabStop(420, static_cast<int32_t>(TabKind::CENTRED));
        words(p, "Tabs:");
        add(p, tab());
        add(p, w("left"));
        add(p, tab());
        add(p, w("right"));
        add(p, tab());
        add(p, w("3.14159"));
        add(p, tab());
        add(p, w("centred"));
        break;
    }
    // replaceRange on a paragraph no container holds edits it in place.
    return owned;
}

// No line break is put in: the three lines come from wrapping at a width of 140, against 560 in
// RichParagraph. Changing the width or the text can therefore change the number of lines.
Owned<eDxString> ThreeLineFormulaComment() {
    auto owned = oMake<eDxString>(0, nullptr);
    owned->width = 140;
    eDxString* p = owned.get();
    words(p, "First");
    add(p, space());
    add(p, fraction(s(w("a")), s(w("b"), w("+"), w("1"))));
    add(p, space());
    // The empty string stands where the root in RichParagraph has its index 3, so this root shows
    // no index.
    add(p, oMake<eRoot>(s(w("x"), w("+"), w("1")), s()));
    words(p, " then the matrix ");
    add(p, matrix2x2());
    words(p, " and at last the script ");
    add(p, script(s(w("x")), s(w("i")), s(w("2"))));
    return owned;
}

} // namespace qv::test
