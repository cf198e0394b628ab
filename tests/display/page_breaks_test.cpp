// Cutting notebooks into printed pages, on fixed metrics: page-break rows, comments split
// between their lines, tables kept whole, framed graphs placed or sliced, the wide mode's
// sheets, the legend, and a tree that printing never changes.

#include "display/page_breaks.h"

#include <clocale>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "display/comment_rows.h"
#include "display/disp_metrics.h"
#include "display/layout.h"
#include "display/layout_fixture.h"
#include "display/layout_notebook.h"
#include "graph/graph_rows.h"
#include "math/knowledge.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/types.h"
#include "notebook/comment_rows.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "notebook/undo.h"
#include "numeric/value_table.h"
#include "support/expr_text.h"
#include "support/math_dump.h"

namespace qv {
namespace {

// Builds small notebooks row by row, paginates them, and compares the resulting page records with
// the boxes of the rows. A typical test lays the notebook out first, measures a row, comment line
// or graph frame, and derives a page height that puts the page end at an awkward place. Data
// passes through globals: page sizes go in by _printMetrics, boxes come back in _dispMetrics, and
// the records land in _pageBreaks. A measurement must therefore be copied before the next box is
// fetched. The legend test at the end needs no notebook.
constexpr int32_t WIDE_PAGE = 100000;

struct Span {
    int32_t top = 0;
    int32_t bottom = 0;
};

class PageBreakTest : public test::LayoutTest {
protected:
    // The print metrics are global, so they are rebuilt from defaults for each test. The huge page
    // width leaves height as the limit that matters; the wide test sets its own width.
    PageBreakTest() {
        notebook->settings = settings;
        notebook->makeCurrent();
        UndoReset();
        _printMetrics = PrintMetrics{};
        _printMetrics.base = test::RESOLUTION_96_DPI;
        _printMetrics.pageWidth = WIDE_PAGE;
    }
    // The page records point at rows of this notebook through breakObject, so they are emptied
    // before the notebook is destroyed. The current notebook and theory are cleared last, leaving
    // nothing current for the next test.
    ~PageBreakTest() override {
        _pageBreaks = PageBreakState{};
        UndoReset();
        notebook.reset();
        ClearCurrentNotebook();
        ClearCurrentTheory();
    }
    PageBreakTest(const PageBreakTest&) = delete;
    PageBreakTest& operator=(const PageBreakTest&) = delete;
    PageBreakTest(PageBreakTest&&) = delete;
    PageBreakTest& operator=(PageBreakTest&&) = delete;

    MathObj root() const { return notebook->root; }
    // Returns the row it appended, so a test can create, attach and keep a row in one expression.
    // A null theory means the notebook's root.
    MathObj Add(MathObj row, MathObj theory = nullptr) {
        AppendRow(row, theory != nullptr ? theory : root());
        return row;
    }
    MathObj Statement(const char* text, MathObj theory = nullptr) {
        return Add(NewStatementObj(test::ReadExpr(text)), theory);
    }
    void Layout() { LayoutNotebook(*port, *notebook); }
    // A row's box from the root's top, as the page records count.
    Span SpanOf(MathObj obj) const {
        GetObjBox(root());
        // GetObjBox reports through the shared _dispMetrics, so the root's top is copied before
        // the second call overwrites it. With the root at 10 and a row at 50 to 70, the span is 40
        // to 60.
        const int32_t rootTop = _dispMetrics[M_ABS_TOP];
        GetObjBox(obj);
        return Span{_dispMetrics[M_ABS_TOP] - rootTop, _dispMetrics[M_ABS_BOTTOM] - rootTop};
    }
    // The result refers to the global page list itself, so a later call also changes what an
    // earlier reference shows.
    const std::vector<PageBreak>& Compute(int32_t pageHeight) {
        _printMetrics.pageHeight = pageHeight;
        ComputePageBreaksFor(*notebook, *port);
        return _pageBreaks.pages;
    }
    // Whether a page boundary falls strictly inside the span.
    static bool Split(const Span& s) {
        for (const PageBreak& page : _pageBreaks.pages) {
            // Both comparisons are strict because a page may start exactly at an edge of the span.
            // For a span of 40 to 60, page tops of 40 and 60 are fine, while 50 splits it.
            if (page.top > s.top && page.top < s.bottom) {
                return true;
            }
        }
        return false;
    }
    // Pages follow each other without gaps or overlaps and none is taller than a page.
    static void ExpectContiguous(int32_t pageHeight) {
        const std::vector<PageBreak>& pages = _pageBreaks.pages;
        for (size_t k = 0; k < pages.size(); ++k) {
            EXPECT_LE(pages[k].height, pageHeight) << k;
            EXPECT_EQ(pages[k].page, static_cast<int32_t>(k));
            // The last page is exempt from the height check, so an empty final page is accepted.
            if (k + 1 < pages.size()) {
                EXPECT_GT(pages[k].height, 0) << "an empty page before the end, page " << k;
                EXPECT_EQ(pages[k + 1].top, pages[k].top + pages[k].height) << k;
            }
        }
    }

    // Created by its initializer, which runs before the constructor body that already uses it.
    std::unique_ptr<Notebook> notebook = std::make_unique<Notebook>();
};

TEST_F(PageBreakTest, APageBreakRowStartsANewPageOnAPageThatIsNotFull) {
    Statement("a=1");
    Statement("b=2");
    MathObj pageBreak = Add(NewBlankRowObj());
    MathObj after = Statement("c=3");
    // Far taller than the four rows, so only the blank row can end the first page.
    const auto& pages = Compute(10000);
    ASSERT_EQ(pages.size(), 2U);
    EXPECT_EQ(pages[0].breakObject, pageBreak);
    // The break row belongs to the page it ends; the next page starts at its bottom edge.
    EXPECT_EQ(pages[1].top, SpanOf(pageBreak).bottom);
    EXPECT_GE(SpanOf(after).top, pages[1].top);
    EXPECT_EQ(_pageBreaks.pageCount, 2);
}

TEST_F(PageBreakTest, RowsThatDoNotFitGoWholeToTheNextPage) {
    std::vector<MathObj> rows;
    for (int i = 0; i < 30; ++i) {
        rows.push_back(Statement(("x" + std::to_string(i) + "=1").c_str()));
    }
    Layout();
    const Span first = SpanOf(rows[0]);
    const int32_t rowStep = SpanOf(rows[1]).top - first.top;
    // Seven and a half rows, so a cut at the full page height would slice a row. With a step of 20
    // the page is 150 high. Thirty rows span at least 29 steps, more than three such pages, hence
    // the minimum of four.
    const int32_t pageHeight = rowStep * 7 + rowStep / 2;
    Compute(pageHeight);
    EXPECT_GE(_pageBreaks.pageCount, 4);
    ExpectContiguous(pageHeight);
    for (MathObj row : rows) {
        EXPECT_FALSE(Split(SpanOf(row)));
    }
}

TEST_F(PageBreakTest, ALongCommentIsSplitBetweenItsLines) {
    Statement("a=1");
    std::string text;
    for (int i = 0; i < 440; ++i) {
        text += "word" + std::to_string(i % 10) + " ";
    }
    MathObj comment = Add(NewTextComment(text, 300, ORDINARY_COMMENT));
    Statement("b=2");
    Layout();
    // The line tops are offsets within the comment, so row.top is added below before comparing
    // them with page tops.
    const std::vector<int32_t> tops = CommentLineTops(comment);
    ASSERT_GE(tops.size(), 40U);
    const int32_t lineHeight = tops[1] - tops[0];
    const int32_t pageHeight = lineHeight * 9 + lineHeight / 3;
    const auto& pages = Compute(pageHeight);
    ASSERT_GE(pages.size(), 4U);
    ExpectContiguous(pageHeight);
    // Every line lies whole on one page, and pages inside the comment start at a line.
    const Span row = SpanOf(comment);
    for (size_t i = 0; i < tops.size(); ++i) {
        // A line ends where the next begins; the last one has no successor and ends at the bottom
        // of the row.
        const Span line{row.top + tops[i],
                        i + 1 < tops.size() ? row.top + tops[i + 1] : row.bottom};
        EXPECT_FALSE(Split(line)) << "line " << i;
    }
    int32_t inside = 0;
    for (const PageBreak& page : pages) {
        if (page.top > row.top && page.top < row.bottom) {
            ++inside;
            bool atLine = false;
            for (const int32_t t : tops) {
                atLine = atLine || page.top == row.top + t;
            }
            EXPECT_TRUE(atLine) << page.top;
        }
    }
    EXPECT_GE(inside, 3);
}

TEST_F(PageBreakTest, AValueTableIsNeverSplit) {
    std::vector<MathObj> rows;
    for (int i = 0; i < 6; ++i) {
        rows.push_back(Statement(("y" + std::to_string(i) + "=2").c_str()));
    }
    const std::vector<double> values(12, 1.5);
    MathObj table = Add(NewRealTable(0, 1, static_cast<int32_t>(values.size()), values.data()));
    Statement("z=3");
    Layout();
    const Span t = SpanOf(table);
    ASSERT_GT(t.bottom - t.top, 0);
    // The page ends in the middle of the table.
    const int32_t pageHeight = (t.top + t.bottom) / 2 + 1;
    // Keeping the table whole is possible only if it is shorter than a page. A table at 120 to 180
    // gives a page height of 151, which ends inside the table yet exceeds its height of 60.
    ASSERT_GT(pageHeight, t.bottom - t.top);
    const auto& pages = Compute(pageHeight);
    ASSERT_GE(pages.size(), 2U);
    ExpectContiguous(pageHeight);
    EXPECT_FALSE(Split(t));
    // The break comes at the end of the last statement, not at the table's top, so any gap between
    // them moves to the second page.
    EXPECT_EQ(pages[1].top, SpanOf(rows.back()).bottom);
}

TEST_F(PageBreakTest, PrintingNeverChangesTheRowsTheChangedMarkOrUndo) {
    Statement("a=1");
    MathObj outer = Add(NewSubTheoryObj());
    MathObj inner = Add(NewSubTheoryObj(), outer);
    for (int i = 0; i < 8; ++i) {
        Statement(("p" + std::to_string(i) + "=1").c_str(), inner);
    }
    Statement("q=1", outer);
    Add(NewTextComment("one two three four five six seven eight nine ten eleven twelve", 60,
                       ORDINARY_COMMENT));
    Add(NewBlankRowObj());
    Statement("r=1");
    Layout();
    const std::string before = test::DumpObj(root());
    const int32_t rows = SubObjCount(root());
    const int32_t undo = _undoCount;
    // Building the rows may have set the mark, so it is cleared here; if it is set afterwards,
    // pagination did it.
    notebook->changed = false;
    // Tries 55 heights, from 20 to 398, so that page ends fall at many different offsets in the
    // nested theories, the comment and the blank row.
    for (int32_t pageHeight = 20; pageHeight < 400; pageHeight += 7) {
        Compute(pageHeight);
        ExpectContiguous(pageHeight);
        ASSERT_EQ(test::DumpObj(root()), before) << pageHeight;
    }
    EXPECT_EQ(SubObjCount(root()), rows);
    // Past its properties, the outer theory still holds just the inner theory and the q=1
    // statement.
    EXPECT_EQ(SubObjCount(outer), FirstProp(outer) + 2);
    EXPECT_FALSE(notebook->changed);
    EXPECT_EQ(_undoCount, undo);
}

class GraphPageTest : public PageBreakTest {
protected:
    MathObj FramedGraph() {
        MathObj graph = Add(NewGraphObj(test::ReadExpr("-3...3"), test::ReadExpr("0...9")));
        GraphFields* fields = GraphFieldsOf(graph);
        // A fatal ASSERT cannot be used in a function that returns a value, so this records the
        // failure and the check below guards the dereference.
        EXPECT_NE(fields, nullptr);
        if (fields != nullptr) {
            fields->flags |= GRAPH_DETAILS_SHOWN;
        }
        return graph;
    }
};

TEST_F(GraphPageTest, AFramedGraphThatDoesNotFitGoesToTheNextPageOnce) {
    std::vector<MathObj> rows;
    for (int i = 0; i < 4; ++i) {
        rows.push_back(Statement(("w" + std::to_string(i) + "=1").c_str()));
    }
    MathObj graph = FramedGraph();
    Layout();
    const int32_t frame = GraphFrameHeight(graph);
    ASSERT_GT(frame, 0);
    // Lower than a page with its margin, but not below the four rows.
    const int32_t pageHeight = frame + 2 * _dispMetrics[M_DOUBLE_UNIT] + 4;
    ASSERT_LT(SpanOf(graph).top + frame, SpanOf(graph).top + pageHeight);
    const auto& pages = Compute(pageHeight);
    ExpectContiguous(pageHeight);
    ASSERT_GE(pages.size(), 2U);
    EXPECT_EQ(pages[1].top, pages[0].top + pages[0].height);
    EXPECT_LE(pages[1].top, SpanOf(graph).top);
    // The frame lies whole on the second page, and no page after it is empty.
    EXPECT_LE(SpanOf(graph).top + frame, pages[1].top + pages[1].height);
    EXPECT_LE(pages.size(), 3U);
}

TEST_F(GraphPageTest, AGraphTwoAndAHalfPagesTallPrintsOnThreePages) {
    MathObj graph = FramedGraph();
    Layout();
    const int32_t frame = GraphFrameHeight(graph);
    ASSERT_GT(frame, 100);
    // Multiplying first keeps the integer division accurate. A frame of 250 gives pages of 100, so
    // the slices are 100, 100 and 50, and the first two pages are full.
    const int32_t pageHeight = frame * 2 / 5;
    const auto& pages = Compute(pageHeight);
    ExpectContiguous(pageHeight);
    ASSERT_EQ(pages.size(), 3U);
    EXPECT_EQ(pages[0].breakObject, graph);
    EXPECT_EQ(pages[1].breakObject, graph);
    EXPECT_EQ(pages[0].height, pageHeight);
    EXPECT_EQ(pages[1].height, pageHeight);
}

TEST_F(PageBreakTest, AWideNotebookPrintsTwoSheetsPerBand) {
    std::string wide = "a0";
    for (int i = 1; i < 40; ++i) {
        wide += "+a" + std::to_string(i);
    }
    Statement(wide.c_str());
    Statement("b=1");
    Layout();
    GetObjBox(root());
    const int32_t rootWidth = _dispMetrics[M_ABS_RIGHT] - _dispMetrics[M_ABS_LEFT];
    // The extra unit covers an odd width: 801 gives 401, and two sheets cover 802. Without it, two
    // sheets of 400 would leave one unit for a third.
    _printMetrics.pageWidth = rootWidth / 2 + 1;
    _printMetrics.pageHeight = 10000;
    ComputeWideBreaksFor(*notebook, *port);
    EXPECT_EQ(_pageBreaks.sheetsAcross, 2);
    ASSERT_EQ(_pageBreaks.pageCount, 2);
    std::tm now{};
    for (int32_t page = 0; page < 2; ++page) {
        // Starts at an invalid index, so a lookup that fails to set it cannot pass for sheet 0.
        int32_t sheet = -1;
        ASSERT_NE(FindPrintedPage(page, &sheet), nullptr);
        EXPECT_EQ(ExpandPageLegend("?a", page, sheet, "t", now), page == 0 ? "a" : "b");
    }
    // Printed pages count from 0, so 2 is just past the end. The sheet pointer may be null.
    EXPECT_EQ(FindPrintedPage(2, nullptr), nullptr);
}

TEST_F(PageBreakTest, APageBreakRowThatContinuesALineCannotPrintWide) {
    Statement("a=1");
    MathObj pageBreak = Add(NewBlankRowObj());
    // Marks the break row as continuing the line before it, which the wide mode rejects with an
    // error.
    Blk(pageBreak).indent = ROW_CONTINUES;
    _printMetrics.pageHeight = 10000;
    try {
        ComputeWideBreaksFor(*notebook, *port);
        ADD_FAILURE() << "no error";
    } catch (const QvError& e) {
        EXPECT_EQ(e.code, PageBreakInlineError);
    }
}

TEST(PageLegend, EscapesUnderTheCLocale) {
    // Copied into a string because a later setlocale call may overwrite the text this pointer
    // refers to.
    const std::string saved = std::setlocale(LC_TIME, nullptr);
    (void)std::setlocale(LC_TIME, "C");
    std::tm when{};
    // Years count from 1900 and months from 0, so these fields mean 13 December 2026.
    when.tm_year = 126;
    when.tm_mon = 11;
    when.tm_mday = 13;
    when.tm_hour = 5;
    when.tm_min = 7;
    when.tm_sec = 9;
    // Page index 4 prints as 5. Sheet -1 means no sheet, so ?a becomes empty and leaves two
    // spaces. A doubled question mark gives one, while an unknown escape and a lone final question
    // mark stay as written.
    EXPECT_EQ(ExpandPageLegend("?p of ?n ?? ?a ?x ?", 4, -1, "nb.pld", when),
              "5 of nb.pld ?  ?x ?");
    EXPECT_EQ(ExpandPageLegend("?d ?t", 0, -1, "", when), "12/13/26 05:07:09");
    // New notebooks' legend.
    EXPECT_EQ(ExpandPageLegend("Page %d", 2, -1, "", when), "Page 3");
    (void)std::setlocale(LC_TIME, saved.c_str());
    EXPECT_EQ(SheetLetters(0), "a");
    // After z the letter is repeated: 27 is 26 + 1, so b appears twice.
    EXPECT_EQ(SheetLetters(27), "bb");
    // 129 is 4 x 26 + 25, the last index with letters: z five times. From 130 the result is a
    // minus sign and the index plus one.
    EXPECT_EQ(SheetLetters(129), std::string(5, 'z'));
    EXPECT_EQ(SheetLetters(130), "-131");
}

} // namespace
} // namespace qv
