// Round trips of random item trees through expression code. Reading normalises a tree
// (neighbouring words of one state merge, runs split at their limits, the plain style's font
// reads back as "*"), so the property is that the code of a tree read back is a fixed point.

#include <array>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_stack.h"
#include "editor_fixture.h"

namespace qv {
namespace {

using test::codeOf;
using test::ExprPtr;
using test::readCode;

// Tree n is built from this seed plus n, and a failure prints the sum, so one failing tree can be
// rebuilt alone. The distributions are not fixed by the C++ standard, so another standard library
// may draw different trees from the same seed.
constexpr uint32_t FIRST_SEED = 20261212;
constexpr int32_t TREE_COUNT = 10000;
// Containers and strings both add a level. Items of the root are at depth 1, a template there has
// slot strings at 2 with items at 3, and a template at 3 leads to items at 5, which must be
// leaves. Templates and matrices therefore nest at most two deep.
constexpr int32_t MAX_DEPTH = 4;

// Builds a tree by mutual recursion: strings hold items, an item may be a template or matrix, and
// their slots hold strings again. Each string is also noted in a list, without ownership, so that
// rings can be joined once the tree is complete. The list is not cleared, so a generator serves
// for one root. Adding, removing or reordering a draw changes the trees that the seeds give.
class TreeGenerator {
public:
    explicit TreeGenerator(uint32_t seed)
        : random(seed) {}

    OwnedItem root() {
        OwnedItem r = pick(4) == 0 ? OwnedItem(paragraph(0)) : OwnedItem(plainString(0));
        linkSomeStrings(static_cast<const eString*>(r.get()));
        return r;
    }

private:
    // Gives 0 to n - 1, so n must be at least 1.
    int32_t pick(int32_t n) { return std::uniform_int_distribution<int32_t>(0, n - 1)(random); }
    int32_t between(int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(random);
    }

    TextStyle style() {
        constexpr std::array<const char*, 6> FONTS = {"Times",     "*",           "Symbol",
                                                      "Helvetica", "Courier New", "A^B{x}|~"};
        TextStyle s = tsUnchangedStyle();
        s.setName(FONTS[static_cast<size_t>(pick(FONTS.size()))]);
        // Sizes come in three forms: absolute from 1 to 120, unchanged, or a change of -20 to 50
        // written as an offset from SIZE_UNCHANGED.
        switch (pick(3)) {
        case 0:
            s.size = between(1, 120);
            break;
        case 1:
            s.size = SIZE_UNCHANGED;
            break;
        default:
            s.size = SIZE_UNCHANGED + between(-20, 50);
            break;
        }
        s.fields[FIELD_BOLD] = static_cast<uint8_t>(pick(3));
        s.fields[FIELD_UNDERLINE] = static_cast<uint8_t>(pick(3));
        s.setItalicMode(static_cast<uint8_t>(pick(5)));
        s.setMeasureMode(static_cast<uint8_t>(pick(3)));
        return s;
    }

    // Nudge and colour are drawn separately, one time in four each, so 9 items in 16 get neither.
    // Taking and returning the concrete type lets callers go on setting that type's own fields.
    template <class T>
    Owned<T> decorate(Owned<T> item) {
        if (pick(4) == 0) {
            item->nudgeX = between(-32, 32);
            item->nudgeY = between(-32, 32);
        }
        if (pick(4) == 0) {
            item->colour = static_cast<uint8_t>(pick(256));
        }
        return item;
    }

    std::string wordText() {
        constexpr std::array<const char*, 4> ALPHABETS = {
            "abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZabc", "0123456789@`", ""};
        const std::string alphabet = ALPHABETS[static_cast<size_t>(pick(ALPHABETS.size()))];
        if (alphabet.empty()) {
            // One byte from 1 to 255, zero left out, so control characters and bytes from 0x80 up
            // are tried too.
            return std::string(1, static_cast<char>(between(1, 255)));
        }
        std::string text;
        const int32_t n = between(1, 17);
        for (int32_t i = 0; i < n; ++i) {
            text.push_back(
                alphabet[static_cast<size_t>(pick(static_cast<int32_t>(alphabet.size())))]);
        }
        return text;
    }

    OwnedItem leaf() {
        const TextStyle s = style();
        switch (pick(6)) {
        case 0: {
            constexpr std::string_view CODES = "stT-/\\|hl";
            return decorate(oMake<ePseudo>(CODES[static_cast<size_t>(pick(CODES.size()))], &s, 0));
        }
        case 1: {
            // Two bytes make one character, so one to four characters give 2 to 8 bytes. Any byte
            // value may come up, zero included.
            std::string units;
            const int32_t n = between(1, 4);
            for (int32_t i = 0; i < 2 * n; ++i) {
                units.push_back(static_cast<char>(pick(256)));
            }
            return decorate(oMake<eAsian>(units, 0, s, 0));
        }
        default:
            return decorate(oMake<eWord>(wordText(), 0, s, 0));
        }
    }

    // Below the depth limit two items in three are leaves; of the rest a quarter are matrices,
    // which makes one item in twelve.
    OwnedItem item(int32_t depth) {
        if (depth >= MAX_DEPTH || pick(3) != 0) {
            return leaf();
        }
        return pick(4) == 0 ? matrix(depth) : templ(depth);
    }

    // Slot content: a plain or, now and then, a display string.
    OwnedItem slotString(int32_t depth) {
        if (pick(6) == 0) {
            return paragraph(depth);
        }
        return plainString(depth);
    }

    // The count may be 0, so empty strings are covered. A string joins the list after its items
    // are built, which puts inner strings before outer ones and the root last.
    Owned<eSimpString> plainString(int32_t depth) {
        const int32_t n = pick(5);
        auto s = decorate(oMake<eSimpString>(n));
        for (int32_t i = 0; i < n; ++i) {
            s->setSlot(i, item(depth + 1));
        }
        strings.push_back(s.get());
        return s;
    }

    Owned<eDxString> paragraph(int32_t depth) {
        const int32_t n = pick(5);
        auto s = decorate(oMake<eDxString>(n, nullptr));
        for (int32_t i = 0; i < n; ++i) {
            s->setSlot(i, item(depth + 1));
        }
        s->verticalMode = static_cast<uint8_t>(pick(5));
        s->alignment = static_cast<uint8_t>(pick(3));
        s->inheritRuler = static_cast<uint8_t>(pick(2));
        s->width = between(1, 2000);
        // Draws how many leading stops are set, from none to all of them: with 2, stops 0 and 1
        // get values and the others are unset. The positions are not sorted.
        const int32_t set = pick(TAB_STOP_COUNT + 1);
        for (int32_t i = 0; i < TAB_STOP_COUNT; ++i) {
            s->tabStops[static_cast<size_t>(i)] =
                i < set ? eTabStop(between(0, 8000), pick(5)) : TAB_STOP_UNSET;
        }
        strings.push_back(s.get());
        return s;
    }

    // Picks a family with a valid slot count, the last argument of eTemplateCode. Most families
    // have a fixed count, two of them take 2 to 8, and the script family's count has to be worked
    // out from its option.
    Owned<eTemplate> templateOfFamily() {
        constexpr std::array<int32_t, 5> FRACTIONS = {1, 2, 5, 6, 7};
        switch (pick(11)) {
        case 0:
            return eNewTemplateFromCode(
                eTemplateCode(0, FRACTIONS[static_cast<size_t>(pick(5))], 2));
        case 1:
            return eNewTemplateFromCode(eTemplateCode(0, ROOT_OPTION + pick(2), 2));
        case 2:
            return eNewTemplateFromCode(eTemplateCode(0, LONG_DIVISION_OPTION, 4));
        case 3:
            return eNewTemplateFromCode(eTemplateCode(pick(2) == 0 ? 1 : 9, pick(256), 1));
        case 4:
            return eNewTemplateFromCode(eTemplateCode(2, pick(256), 3));
        case 5:
            return eNewTemplateFromCode(eTemplateCode(3, pick(256), between(2, 8)));
        case 6:
            return eNewTemplateFromCode(eTemplateCode(4, pick(256), 1));
        case 7: {
            const int32_t option = pick(16);
            return eNewTemplateFromCode(eTemplateCode(5, option, eSSScriptSlotsForOption(option)));
        }
        case 8:
            return eNewTemplateFromCode(eTemplateCode(6, pick(256), between(2, 8)));
        case 9:
            return eNewTemplateFromCode(eTemplateCode(7, pick(256), 1));
        default:
            return eNewTemplateFromCode(0x5003);
        }
    }

    OwnedItem templ(int32_t depth) {
        Owned<eTemplate> t = decorate(templateOfFamily());
        // Every slot the template was created with gets new content, so the tree does not depend
        // on the template's initial filling.
        for (int32_t i = 0; i < t->slotCount(); ++i) {
            t->setSlot(i, slotString(depth + 1));
        }
        return t;
    }

    OwnedItem matrix(int32_t depth) {
        const int32_t rows = between(1, 3);
        const int32_t columns = between(1, 3);
        Owned<eMatrix> m;
        if (pick(2) == 0) {
            m = oMake<eSimpMatrix>(rows, columns);
        } else {
            auto dx = oMake<eDxMatrix>(rows, columns, nullptr);
            dx->verticalAlignment = static_cast<uint8_t>(pick(3));
            // Half of the draws give '.', the other half one of 0, 1 and 2.
            dx->horizontalAlignment = static_cast<uint8_t>(pick(2) == 0 ? pick(3) : '.');
            dx->ownRowHeights = static_cast<uint8_t>(pick(2));
            dx->ownColumnWidths = static_cast<uint8_t>(pick(2));
            dx->tight = static_cast<uint8_t>(pick(2));
            for (uint32_t& w : dx->horizontalRules) {
                w = static_cast<uint32_t>(random());
            }
            for (uint32_t& w : dx->verticalRules) {
                w = static_cast<uint32_t>(random());
            }
            m = std::move(dx);
        }
        m = decorate(std::move(m));
        for (int32_t i = 0; i < m->slotCount(); ++i) {
            m->setSlot(i, slotString(depth + 1));
        }
        return m;
    }

    // The root is kept out of the rings. A partner may be the string itself or one already joined,
    // so repeated joins are tried as well. Writing i + 1 < size() keeps the loop from running on
    // an empty list, where size() - 1 would wrap around.
    void linkSomeStrings(const eString* r) {
        std::vector<eString*> slots;
        for (eString* s : strings) {
            if (s != r) {
                slots.push_back(s);
            }
        }
        for (size_t i = 0; i + 1 < slots.size(); ++i) {
            if (pick(4) == 0) {
                slots[i]->joinRing(
                    slots[static_cast<size_t>(pick(static_cast<int32_t>(slots.size())))]);
            }
        }
    }

    std::mt19937 random;
    std::vector<eString*> strings;
};

TEST(ExprCodeProperty, CodeOfATreeReadBackIsAFixedPoint) {
    constexpr std::array<std::string_view, 3> BREAKS = {"", "\n", "\n  "};
    for (int32_t n = 0; n < TREE_COUNT; ++n) {
        const uint32_t seed = FIRST_SEED + static_cast<uint32_t>(n);
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        TreeGenerator generator(seed);
        const ExprPtr tree(generator.root());
        // Consecutive seeds go through the three line breaks in turn, so each is used for about a
        // third of the trees.
        const std::string_view lineBreak = BREAKS[seed % BREAKS.size()];
        const std::string code0 = codeOf(*tree, lineBreak);
        try {
            const ErrorFrame frame;
            const ExprPtr first = readCode(code0);
            ASSERT_NE(first, nullptr);
            const std::string code1 = codeOf(*first, lineBreak);
            const ExprPtr second = readCode(code1);
            ASSERT_NE(second, nullptr);
            // The first code is not compared, because reading may normalise the tree it came from.
            // From the second code on, another round trip must change nothing.
            ASSERT_EQ(codeOf(*second, lineBreak), code1) << code0;
        } catch (const QvError& e) {
            FAIL() << "error " << e.code << " reading " << code0;
        }
    }
}

} // namespace
} // namespace qv
