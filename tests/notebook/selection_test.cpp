/*
 * Checks what a selected position means and how the list of selections changes. Two tables run
 * packed positions (ranges, matrix blocks and special marks) through ExtractSelPart and
 * ReplaceSelPart and compare the dumped results. The list tests work on the current notebook's
 * selection, where SelectObj toggles an entry and ReselectObj puts a new one in place of those it
 * overlaps. A randomized test compares both with PlainSelection, a model that walks the tree
 * afresh, while edits remove and move the selected objects. Tests that depend on variables declare
 * them and rebuild the knowledge before they check anything.
 */
#include "notebook/selection.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "math/current_notebook.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/types.h"
#include "support/math_dump.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

using test::DumpObj;

// Packs a half-open run: Range(1, 3) takes items 1 and 2, which is "bc" in "abcde" and b+c in
// a+b+c. Neither argument may be negative here, as the sign bits of a negative end would overwrite
// the start.
constexpr SelPos Range(int32_t start, int32_t end) {
    return (start << SEL_RANGE_SHIFT) | end;
}

struct ExtractCase {
    const char* name;
    const char* text;
    SelPos position;
    bool forManipulation;
    const char* dump; // null: no part
};

// A SelBlock gives left, top, right and bottom, with the last two exclusive: {1, 0, 2, 2} on
// (1,2;3,4) is column 1 of both rows, hence the 2 by 1 matrix of 2 and 4. Ends beyond the object
// are cut back, while an empty or reversed selection yields null. For a manipulation, a name or
// number is taken whole even if only some of its characters are selected.
constexpr ExtractCase EXTRACT_CASES[] = {
    {"letters 2 and 3 of a name", "abcde", Range(1, 3), false, "(' \"bc\")"},
    {"characters past the name", "abcde", Range(5, 9), false, nullptr},
    {"a name for a manipulation is whole", "abcde", Range(1, 3), true, "(' \"abcde\")"},
    {"digits of an integer become text", "12345", Range(1, 3), false, "(n \"23\")"},
    {"an integer for a manipulation is whole", "12345", Range(1, 3), true, "(i 12345)"},
    {"a run of terms", "a+b+c", Range(1, 3), false, "(+ (' \"b\") (' \"c\"))"},
    {"a run of one term is the term", "a+b+c", Range(1, 2), false, "(' \"b\")"},
    {"the whole object", "a*b", SEL_WHOLE, false, "(* (' \"a\") (' \"b\"))"},
    {"an insertion point has no part", "a*b", SEL_BEFORE, false, nullptr},
    {"a block of a matrix", "(1,2;3,4)", SelBlock{1, 0, 2, 2}.pack(), false, "(m 2 1 (i 2) (i 4))"},
    {"a block past the matrix is cut to it", "(1,2;3,4)", SelBlock{1, 1, 9, 9}.pack(), false,
     "(m 1 1 (i 4))"},
    {"an empty block has no part", "(1,2;3,4)", SelBlock{1, 0, 1, 2}.pack(), false, nullptr},
    {"a run past the last term is cut at the end", "a+b+c", Range(2, 9), false, "(' \"c\")"},
    {"a reversed run has no part", "a+b+c", Range(2, 1), false, nullptr},
    {"digits of a real", "1.25", Range(1, 3), false, "(n \".2\")"},
    {"a real for a manipulation is its whole text", "1.25", Range(1, 3), true, "(n \"1.25\")"},
    {"a reversed run of characters has no part", "abcde", Range(3, 1), false, nullptr},
};

TEST(Selection, ExtractsTheSelectedPart) {
    for (const ExtractCase& c : EXTRACT_CASES) {
        SCOPED_TRACE(c.name);
        test::ObjPtr obj = test::ReadOwned(c.text);
        // The object and the part have separate owners here, so the part has to be an object of
        // its own and not a pointer into the source.
        test::ObjPtr part(ExtractSelPart(obj.get(), c.position, c.forManipulation));
        if (c.dump == nullptr) {
            EXPECT_EQ(part.get(), nullptr);
        } else {
            ASSERT_NE(part.get(), nullptr);
            EXPECT_EQ(DumpObj(part.get()), c.dump);
        }
    }
}

// A null part stands for deleting the selected run.
struct ReplaceCase {
    const char* name;
    const char* text;
    SelPos position;
    const char* part;
    const char* dump;
};

// Characters of a name can't be replaced singly: "z" over the first letter of "abc" gives z, not
// zbc. An empty run removes nothing, so the reversed Range(2, 1) inserts before term 2 and keeps
// c. The block {5, 0, 5, 2} has no width and lies past the two columns, so its column is added at
// the right edge, giving the rows 1 2 7 and 3 4 8.
constexpr ReplaceCase REPLACE_CASES[] = {
    {"before an object makes a product", "x", SEL_BEFORE, "2", "(* (i 2) (' \"x\"))"},
    {"after an object makes a product", "x", SEL_AFTER, "2", "(* (' \"x\") (i 2))"},
    {"a run of terms", "a+b+c", Range(1, 2), "z", "(+ (' \"a\") (' \"z\") (' \"c\"))"},
    {"every term is the whole", "a+b", Range(0, 2), "z", "(' \"z\")"},
    {"the whole object", "a/b", SEL_WHOLE, "q", "(' \"q\")"},
    {"characters of a name replace the name", "abc", Range(0, 1), "z", "(' \"z\")"},
    {"a cell of a matrix", "(1,2;3,4)", SelBlock{1, 1, 2, 2}.pack(), "9",
     "(m 2 2 (i 1) (i 2) (i 3) (i 9))"},
    {"a block that is the whole matrix", "(1,2;3,4)", SelBlock{0, 0, 2, 2}.pack(), "9", "(i 9)"},
    {"before a matrix makes a product", "(1,2;3,4)", SEL_BEFORE, "9",
     "(* (i 9) (m 2 2 (i 1) (i 2) (i 3) (i 4)))"},
    {"a run past the last term", "a+b+c", Range(2, 9), "z", "(+ (' \"a\") (' \"b\") (' \"z\"))"},
    {"a reversed run inserts at its start", "a+b+c", Range(2, 1), "z",
     "(+ (' \"a\") (' \"b\") (' \"z\") (' \"c\"))"},
    {"a column opened past the right edge is appended", "(1,2;3,4)", SelBlock{5, 0, 5, 2}.pack(),
     "(7;8)", "(m 2 3 (i 1) (i 2) (i 7) (i 3) (i 4) (i 8))"},
    {"a block past the edges is cut to the matrix", "(1,2;3,4)", SelBlock{1, 1, 9, 9}.pack(), "9",
     "(m 2 2 (i 1) (i 2) (i 3) (i 9))"},
    {"a run starting before the first term starts at it", "a+b+c", static_cast<SelPos>(0xFFFF0001),
     "z", "(+ (' \"z\") (' \"b\") (' \"c\"))"},
    {"a run with no new part is deleted", "a+b+c", Range(1, 2), nullptr, "(+ (' \"a\") (' \"c\"))"},
};

TEST(Selection, ReplacesTheSelectedPart) {
    for (const ReplaceCase& c : REPLACE_CASES) {
        SCOPED_TRACE(c.name);
        MathObj obj = test::ReadExpr(c.text);
        MathObj part = c.part != nullptr ? test::ReadExpr(c.part) : nullptr;
        // The object and the part are both handed over, so only the result is owned from here on.
        // It need not be the object passed in: replacing all of a+b by z leaves just z.
        test::ObjPtr result(ReplaceSelPart(obj, c.position, part));
        EXPECT_EQ(DumpObj(result.get()), c.dump);
    }
}

// The argument is the number of items in the object. It matters for the special marks alone; a
// plain range returns its own bounds, so 2 and 5 come back whatever the count. No object is needed
// for this, hence the null pointers.
TEST(Selection, InsertionPointsAreEmptyRangesAtTheEnds) {
    const SelRec before{nullptr, SEL_BEFORE};
    const SelRec after{nullptr, SEL_AFTER};
    const SelRec whole{nullptr, SEL_WHOLE};
    const SelRec range{nullptr, Range(2, 5)};
    EXPECT_EQ(before.start(7), 0);
    EXPECT_EQ(before.end(7), 0);
    EXPECT_EQ(after.start(7), 7);
    EXPECT_EQ(after.end(7), 7);
    EXPECT_EQ(whole.start(7), 0);
    EXPECT_EQ(whole.end(7), 7);
    EXPECT_EQ(range.start(7), 2);
    EXPECT_EQ(range.end(7), 5);
}

class SelectionList : public test::NotebookFixture {
protected:
    // A row with a higher level than the row above it counts as that row's member, which is how
    // tests get two rows that overlap without one being a child of the other.
    MathObj AddBlankRow(uint8_t level = 0) {
        MathObj row = NewBlankRowObj();
        AppendRow(row, root());
        Blk(row).indent = level;
        return row;
    }
};

// The selection as the plain walks make it: ReselectObj and SelectObj step by step with
// LiesInTree and ObjOverlaps, to hold the kept-facts version to.
class PlainSelection {
public:
    // The array ends at the first entry whose object is null, and positions are left out because
    // the model compares objects only.
    explicit PlainSelection(const SelRec* current) {
        for (int32_t i = 0; current[i].obj != nullptr; ++i) {
            list.push_back(current[i].obj);
        }
    }
    // The list is cut at the first dead entry, so live entries behind it go too: live, dead, live
    // leaves one entry.
    void trim() {
        for (size_t i = 0; i < list.size(); ++i) {
            if (!LiesInTree(CurrentTheoryRoot(), list[i])) {
                list.resize(i);
                return;
            }
        }
    }
    // Overlap is asked in both directions because either object may be the one that contains the
    // other. The new entry goes last, and that order is part of what the test compares.
    void reselect(MathObj obj) {
        trim();
        std::erase_if(list,
                      [obj](MathObj e) { return ObjOverlaps(obj, e) || ObjOverlaps(e, obj); });
        list.push_back(obj);
    }
    // An overlap only takes an entry away and the clicked object is not added. The entry erased is
    // the first in the list that e encloses, which may stand before e itself. Encloses has to hold
    // for an object and itself, so that the search finds at least e.
    void toggle(MathObj obj) {
        for (MathObj e : list) {
            if (ObjOverlaps(obj, e) || ObjOverlaps(e, obj)) {
                const auto inside = std::find_if(list.begin(), list.end(),
                                                 [e](MathObj o) { return Encloses(e, o); });
                list.erase(inside);
                return;
            }
        }
        list.push_back(obj);
    }
    std::vector<MathObj> list;
};

std::vector<MathObj> SelectedObjs(const SelRec* current) {
    return PlainSelection(current).list;
}

// Within one key command the entries' rows and depths are kept between edits; random
// selections and edits (replacing, wrapping and regrowing parts, deleting, moving and adding
// rows, which kills entries and hands their handles out again) must select exactly what the
// walks select.
TEST_F(SelectionList, KeptEntryFactsSelectAsTheWalksDo) {
    // The seeds are fixed and mt19937 yields the same sequence for a given seed, so a failure can
    // be repeated from the seed and step in its message.
    for (const uint32_t seed : {1U, 2U, 3U, 4U}) {
        SCOPED_TRACE(seed);
        MathObj sub = AddSubTheory();
        AddStatement("x", sub);
        MathObj member = AddStatement("a+b*c^(d-e)", sub);
        // Levels 1 and 2 under the plain row x make the rows overlap by indentation, in addition
        // to the overlaps inside each expression.
        Blk(member).indent = 1;
        MathObj second = AddStatement("(x+y)^2-f(z)", sub);
        Blk(second).indent = 2;
        AddStatement("p*q+r", sub);
        MathObj inner = AddSubTheory(sub);
        AddStatement("u-v/w", inner);
        std::mt19937 random(seed);
        // Rows taken out and kept, as an undo record keeps them.
        std::vector<test::ObjPtr> aside;
        UnselectAll();
        // The scope is opened once the rows exist and lasts for the whole seed, so facts kept at
        // one step are still in use after later edits.
        const SelectionFactsScope kept;
        for (int32_t step = 0; step < 400; ++step) {
            std::vector<MathObj> objs;
            // The objects are gathered anew at each step because an edit may have freed those of
            // the step before.
            ForEachObj(sub, [&objs](MathObj o) { objs.push_back(o); });
            MathObj obj = objs[random() % objs.size()];
            // Values 0 to 4 reselect, 5 and 6 toggle, and 7 to 9 edit. When the object drawn
            // doesn't allow the edit, 7 to 9 fall through and toggle too.
            const uint32_t op = random() % 10;
            MathObj parent = ParentOf(obj);
            if (op >= 7 && parent != nullptr && !IsTheoryObj(parent) && !IsRowObj(obj)) {
                const int32_t at = IndexInParent(obj);
                if (op == 7) {
                    ReplaceInParent(obj, NewPlaceholderObj());
                } else if (op == 8) {
                    // Detaching leaves the slot in place, so the negation can be set at the same
                    // index. The object itself lives on one level deeper, which makes any depth
                    // kept for it out of date.
                    MathObj taken = DetachSubObj(parent, at);
                    SetSubObj(parent, at, NewNegObj(taken));
                } else {
                    ReplaceInParent(obj, test::ReadExpr("s+t*(g-h)"));
                }
                // An edit isn't checked by itself; the next selecting step shows whether the kept
                // facts followed it, perhaps after several edits in a row.
                continue;
            }
            if (op >= 7 && obj != sub && IsTheoryObj(parent) && IsRowObj(obj)) {
                const int32_t at = IndexInParent(obj);
                // A row is removed only while the theory has more than two, so each removal leaves
                // at least two to work with.
                if (op == 7 && SubObjCount(parent) - FirstProp(parent) > 2) {
                    if (random() % 2 == 0) {
                        DeleteSubObjs(parent, at, at + 1);
                    } else {
                        aside.emplace_back(DetachSubObj(parent, at));
                        // The detached row left an empty slot behind, which has to be deleted for
                        // the later rows to close up.
                        DeleteSubObjs(parent, at, at + 1);
                    }
                } else if (op == 8) {
                    MathObj taken = DetachSubObj(parent, at);
                    DeleteSubObjs(parent, at, at + 1);
                    InsertSubObj(parent, FirstProp(parent), taken);
                } else if (!aside.empty()) {
                    // Ownership goes back to the tree, and the row may come back under another
                    // theory than the one it was taken from.
                    AppendRow(aside.back().release(), parent);
                    aside.pop_back();
                } else {
                    AddStatement("m+n*k", parent);
                }
                continue;
            }
            // The model copies the list before the real call, since that call changes it.
            PlainSelection expected(CurrentSelList());
            if (op < 5) {
                expected.reselect(obj);
                ReselectObj(obj, SEL_WHOLE);
            } else {
                // A click selects among live entries only.
                expected.trim();
                // Reselecting trims by itself in the model but toggling does not, so both sides
                // are trimmed here before the click.
                TrimDeadSelection();
                expected.toggle(obj);
                SelectObj(obj, SEL_WHOLE);
            }
            ASSERT_EQ(SelectedObjs(CurrentSelList()), expected.list) << "step " << step;
            for (MathObj o : objs) {
                // The kept answer about being alive must agree with a walk from the root for each
                // object gathered, not just for the selected ones.
                ASSERT_EQ(IsLiveObj(o), LiesInTree(CurrentTheoryRoot(), o)) << "step " << step;
            }
        }
        UnselectAll();
    }
}

TEST_F(SelectionList, SelectingTwiceUnselects) {
    MathObj row = AddStatement("a+b");
    MathObj sum = Expr(row);
    SelectObj(sum, SEL_WHOLE);
    EXPECT_EQ(SelectionCount(), 1);
    SelectObj(sum, SEL_WHOLE);
    EXPECT_EQ(SelectionCount(), 0);
}

// SelectObj and SelectAdd treat an overlap differently. Selecting the sum while its term a is
// selected removes a and adds nothing, so the count is 0. SelectAdd leaves the old entry alone and
// drops the new one, so adding the member again and then its header keeps the member as the single
// entry.
TEST_F(SelectionList, AnOverlappingSelectionRemovesTheOldEntry) {
    MathObj row = AddStatement("a+b");
    MathObj sum = Expr(row);
    SelectObj(GetSubObj(sum, 0), SEL_WHOLE);
    SelectObj(sum, SEL_WHOLE);
    EXPECT_EQ(SelectionCount(), 0);
    MathObj header = AddBlankRow(0);
    MathObj member = AddBlankRow(1);
    SelectObj(member, SEL_WHOLE);
    SelectObj(header, SEL_WHOLE);
    EXPECT_EQ(SelectionCount(), 0);
    SelectObj(member, SEL_WHOLE);
    SelectAdd(member, SEL_WHOLE);
    SelectAdd(header, SEL_WHOLE);
    EXPECT_EQ(SelectionCount(), 1);
    EXPECT_EQ(notebook->selection[0].obj, member);
}

TEST_F(SelectionList, HoldsAtMost250Entries) {
    std::vector<MathObj> rows;
    // The loop makes one row more than the list can hold, and the last is kept for the attempt
    // that must fail.
    for (int32_t i = 0; i <= MAX_SELECTIONS; ++i) {
        rows.push_back(AddBlankRow());
    }
    for (int32_t i = 0; i < MAX_SELECTIONS; ++i) {
        SelectObj(rows[static_cast<size_t>(i)], SEL_WHOLE);
    }
    ASSERT_EQ(SelectionCount(), MAX_SELECTIONS);
    // A full list still lets an entry be toggled off; the limit applies to adding.
    SelectObj(rows[0], SEL_WHOLE);
    EXPECT_EQ(SelectionCount(), MAX_SELECTIONS - 1);
    SelectObj(rows[0], SEL_WHOLE);
    ASSERT_EQ(SelectionCount(), MAX_SELECTIONS);
    try {
        SelectObj(rows.back(), SEL_WHOLE);
        ADD_FAILURE() << "a 251st entry was taken";
    } catch (const QvError& e) {
        EXPECT_EQ(e.code, TooManySelectionsError);
    }
    EXPECT_EQ(SelectionCount(), MAX_SELECTIONS);
}

TEST_F(SelectionList, WithoutACurrentNotebookNothingIsSelected) {
    MathObj row = AddStatement("a");
    ClearCurrentNotebook();
    // The call is expected to report an assertion and return, leaving the list as it was. The
    // notebook is made current again before the count is read.
    test::expectAssertion("win");
    SelectObj(Expr(row), SEL_WHOLE);
    notebook->makeCurrent();
    EXPECT_EQ(SelectionCount(), 0);
}

TEST_F(SelectionList, GetAndSetSelectionCopyTheList) {
    MathObj a = AddBlankRow();
    MathObj b = AddBlankRow();
    SelectObj(a, SEL_WHOLE);
    SelectObj(b, SEL_AFTER);
    // The copy is independent of the notebook's list, so it survives UnselectAll, and the
    // positions come back along with the objects.
    SelList copy{};
    GetSelection(copy);
    UnselectAll();
    EXPECT_EQ(SelectionCount(), 0);
    SetSelection(copy);
    ASSERT_EQ(SelectionCount(), 2);
    EXPECT_EQ(notebook->selection[1].obj, b);
    EXPECT_EQ(notebook->selection[1].pos, SEL_AFTER);
}

TEST_F(SelectionList, ADetachedObjectHasNoRow) {
    test::ObjPtr loose = test::ReadOwned("a");
    test::expectAssertion("GetSelProp detached");
    EXPECT_EQ(GetSelProp(loose.get()), nullptr);
    MathObj row = AddStatement("a+b");
    // From a term inside the expression the search climbs to the row that holds it.
    EXPECT_EQ(GetSelProp(GetSubObj(Expr(row), 1)), row);
}

// Taking Range(0, 1) out of the product moves the operator past every factor behind it, so the
// placeholder, which might stand for anything, makes a manipulation fail. Range(0, 3) takes all
// three factors and leaves none to pass.
TEST_F(SelectionList, AnOperatorCannotBeTakenPastAFactorItDoesNotCommuteWith) {
    DeclareVar("x", CLASS_VARIABLE, root());
    DeclareVar("y", CLASS_VARIABLE, root());
    RebuildKnowledge(root());
    struct Case {
        const char* name;
        const char* text;
        SelPos position;
        bool forManipulation;
        bool refused;
    };
    const Case cases[] = {
        {"an operator before a placeholder", "DOverDx(x)*?*y", Range(0, 1), true, true},
        {"an operator before variables", "DOverDx(x)*x*y", Range(0, 1), true, false},
        {"a run reaching the last factor", "DOverDx(x)*?*y", Range(0, 3), true, false},
        {"without a manipulation nothing is checked", "DOverDx(x)*?*y", Range(0, 1), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ObjPtr product = test::ReadOwned(c.text);
        try {
            test::ObjPtr part(ExtractSelPart(product.get(), c.position, c.forManipulation));
            EXPECT_FALSE(c.refused);
            EXPECT_NE(part.get(), nullptr);
        } catch (const QvError& e) {
            EXPECT_TRUE(c.refused);
            EXPECT_EQ(e.code, BadSelectionDLinearError);
        }
    }
}

TEST_F(SelectionList, CharactersOfAVariableAreAName) {
    DeclareVar("alpha", CLASS_VARIABLE, root());
    // Characters 1 and 2 of alpha spell lp, so the cut name has a declaration to bind to.
    MathObj lp = DeclareVar("lp", CLASS_VARIABLE, root());
    MathObj row = AddStatement("alpha+1");
    RebuildKnowledge(root());
    MathObj alpha = GetSubObj(Expr(row), 0);
    ASSERT_EQ(ObjType(alpha), 'v');
    test::ObjPtr whole(ExtractSelPart(alpha, Range(1, 3), /*forManipulation=*/true));
    EXPECT_EQ(DumpObj(whole.get()), DumpObj(alpha));
    test::ObjPtr part(ExtractSelPart(alpha, Range(1, 3), /*forManipulation=*/false));
    // What is left is bound again, here to a declaration of its own.
    ASSERT_NE(part.get(), nullptr);
    ASSERT_EQ(ObjType(part.get()), 'v');
    EXPECT_EQ(getvardef(part.get()), lp);
    // The name has five characters, so a run starting at 5 is already past its end.
    EXPECT_EQ(ExtractSelPart(alpha, Range(5, 9), false), nullptr);
    EXPECT_EQ(DumpObj(alpha), "(v alpha)");
}

// A product is judged by its last factor alone: ?*x commutes with y because x does, while x*? does
// not because of the placeholder. A sum fails as soon as one of its terms does, as x+? shows.
TEST_F(SelectionList, WhichFactorsCommute) {
    DeclareVar("x", CLASS_VARIABLE, root());
    DeclareVar("y", CLASS_VARIABLE, root());
    struct Case {
        const char* name;
        const char* a;
        const char* b;
        bool commute;
    };
    const Case cases[] = {
        {"a number with a placeholder", "2", "?", true},
        {"two variables", "x", "y", true},
        {"a variable with a placeholder", "x", "?", false},
        {"a variable with a sum of variables", "x", "x+y", true},
        {"a variable with a sum holding a placeholder", "x", "x+?", false},
        {"a product stands for its last factor", "?*x", "y", true},
        {"a product whose last factor does not commute", "x*?", "y", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both factors are written as the two sides of one equation, so a single rebuild of the
        // knowledge covers them before they are compared.
        MathObj row = AddStatement(std::string(c.a) + "=" + c.b);
        RebuildKnowledge(root());
        MathObj rel = Expr(row);
        EXPECT_EQ(FactorsCommute(GetSubObj(rel, 0), GetSubObj(rel, 1)), c.commute);
    }
}

} // namespace
} // namespace qv
