#include "display/invalidate.h"

#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/layout.h"
#include "display/layout_fixture.h"
#include "display/layout_notebook.h"
#include "display/notebook_view.h"
#include "display/theory_layout.h"
#include "math/numbers.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/notebook.h"
#include "support/assertion_expectations.h"
#include "support/expr_text.h"
#include "support/logging_view.h"
#include "support/obj_box.h"
#include "support/recording_port.h"

namespace qv {
namespace {

using test::AbsBox;

using test::LayoutTest;
using test::ReadExpr;

constexpr oZone VIEW_BOUNDS{0, 0, 800, 600, 0, 0};

// A notebook view that keeps the zones it is asked to invalidate (nullopt: the whole view).
bool Drawn(MathObj obj) {
    return (Blk(obj).flags & OBJ_DRAWN) != 0;
}

class InvalidateTest : public LayoutTest {
protected:
    InvalidateTest() {
        notebook->settings = settings;
        notebook->makeCurrent();
        notebook->addView(&view);
        _notebookPort = &view;
    }
    ~InvalidateTest() override {
        _notebookPort = nullptr;
        // The notebook deletes itself with its last view.
        notebook.release()->removeView(&view);
        ClearCurrentNotebook();
        _curPort = nullptr;
    }
    InvalidateTest(const InvalidateTest&) = delete;
    InvalidateTest& operator=(const InvalidateTest&) = delete;
    InvalidateTest(InvalidateTest&&) = delete;
    InvalidateTest& operator=(InvalidateTest&&) = delete;

    MathObj AddRow(MathObj expr) {
        const MathObj row = NewStatementObj(expr);
        AppendRow(row, notebook->root);
        return row;
    }
    // Lays the notebook out in the view and draws it once, so that every object is drawn.
    void LayOutAndDraw() {
        LayoutNotebook(view, *notebook);
        test::RecordingPort port(VIEW_BOUNDS.right, VIEW_BOUNDS.bottom, test::RESOLUTION_96_DPI);
        SetCurPort(&port);
        _updateBox = VIEW_BOUNDS;
        DrawObjAtOrigin(notebook->root);
        _curPort = nullptr;
        view.log.clear();
    }

    std::unique_ptr<Notebook> notebook = std::make_unique<Notebook>();
    test::LoggingView view{VIEW_BOUNDS};
};

TEST_F(InvalidateTest, EditingTheLastTermInvalidatesFromItToTheSumsRightEdge) {
    const MathObj row = AddRow(ReadExpr("x+y+a*b"));
    AddRow(ReadExpr("w"));
    LayOutAndDraw();
    const MathObj sum = GetSubObj(row, 0);
    const MathObj x = GetSubObj(sum, 0);
    const MathObj y = GetSubObj(sum, 1);
    const MathObj last = GetSubObj(sum, 2);
    ASSERT_EQ(ObjType(last), OBJ_PRODUCT);
    const oZone before = AbsBox(last);

    // Typing a factor into the last term.
    InsertSubObj(last, SubObjCount(last), NewNameObj("c"));
    InvalObj(last);

    const oZone term = AbsBox(last);
    const oZone whole = AbsBox(sum);
    EXPECT_GT(term.right, before.right);
    ASSERT_FALSE(view.log.empty());
    // First the term's old box, last the strip from the term to the sum's right edge.
    EXPECT_EQ(view.log.front(), before);
    EXPECT_EQ(view.log.back(), (oZone{term.left, whole.top, whole.right, whole.bottom, 0, 0}));
    for (const auto& zone : view.log) {
        ASSERT_TRUE(zone.has_value()) << "no whole-view invalidation";
    }
    // The terms before keep their picture; the changed term and the sum will be drawn again.
    EXPECT_TRUE(Drawn(x));
    EXPECT_TRUE(Drawn(y));
    EXPECT_FALSE(Drawn(last));
    EXPECT_FALSE(Drawn(sum));
    // The chain was laid out again at once.
    EXPECT_NE(Blk(notebook->root).flags & OBJ_LAID_OUT, 0);
}

TEST_F(InvalidateTest, AWiderRowInvalidatesTheRestOfItsLineAndATallerOneAllBelow) {
    const MathObj row = AddRow(ReadExpr("x"));
    AddRow(ReadExpr("w"));
    LayOutAndDraw();
    const MathObj x = GetSubObj(row, 0);
    const oZone rowBefore = AbsBox(row);
    ReplaceInParent(x, ReadExpr("x/(y+1)"));
    InvalObj(GetSubObj(row, 0));
    // Taller: everything from the row's top down, across the whole view.
    bool below = false;
    for (const auto& zone : view.log) {
        below = below || (zone.has_value() && zone->left == VIEW_BOUNDS.left &&
                          zone->right == VIEW_BOUNDS.right && zone->top == rowBefore.top &&
                          zone->bottom >= VIEW_BOUNDS.bottom);
    }
    EXPECT_TRUE(below);
}

// The statement's expression sits under its row and the root; `wrappers` parentheses more.
MathObj Nested(int32_t wrappers, MathObj* inner) {
    MathObj obj = NewNameObj("x");
    *inner = obj;
    for (int32_t i = 0; i < wrappers; ++i) {
        obj = NewUnaryObj(OBJ_PAREN, obj);
    }
    return obj;
}

TEST_F(InvalidateTest, TwentyNineAncestorsInvalidateTheWholeNotebook) {
    struct Case {
        int32_t ancestors;
        bool whole;
    };
    for (const Case c : {Case{29, true}, Case{28, false}}) {
        SCOPED_TRACE(c.ancestors);
        MathObj inner = nullptr;
        // Row and root are two of the ancestors.
        const MathObj row = AddRow(Nested(c.ancestors - 2, &inner));
        LayOutAndDraw();
        InvalObj(inner);
        bool whole = false;
        for (const auto& zone : view.log) {
            whole = whole || !zone.has_value();
        }
        EXPECT_EQ(whole, c.whole);
        // Either way the notebook is laid out afresh or again before the next drawing.
        if (!c.whole) {
            EXPECT_EQ(view.log.size(), 1U);
            EXPECT_NE(Blk(notebook->root).flags & OBJ_LAID_OUT, 0);
        }
        DisposeObj(DetachFromParent(row));
    }
}

TEST_F(InvalidateTest, WithoutAFrontViewOnlyTheMarksAreCleared) {
    const MathObj row = AddRow(ReadExpr("x+y"));
    LayOutAndDraw();
    _notebookPort = nullptr;
    InvalObj(GetSubObj(row, 0));
    EXPECT_EQ(Blk(notebook->root).flags & OBJ_LAID_OUT, 0);
    EXPECT_EQ(Blk(row).flags & OBJ_LAID_OUT, 0);
    // The other views still learn the old area.
    EXPECT_EQ(view.log.size(), 1U);
}

TEST_F(InvalidateTest, InvalidatingTheRootOrANullObject) {
    AddRow(ReadExpr("x"));
    LayOutAndDraw();
    InvalObjRect(notebook->root);
    ASSERT_EQ(view.log.size(), 1U);
    EXPECT_FALSE(view.log[0].has_value());
    test::expectAssertion("start");
    InvalObj(nullptr);
}

TEST_F(InvalidateTest, TheoryRowsMeetingAZoneAreInvalidatedInTheCurrentPane) {
    const MathObj first = AddRow(ReadExpr("x"));
    AddRow(ReadExpr("y"));
    LayOutAndDraw();
    _curPort = &view;
    const oZone box = AbsBox(first);
    InvalidateTheoryRows(oZone{box.left, box.top, box.left + 1, box.top + 1, 0, 0}, notebook->root);
    ASSERT_EQ(view.log.size(), 1U);
    EXPECT_EQ(view.log[0], box);
}

} // namespace
} // namespace qv
