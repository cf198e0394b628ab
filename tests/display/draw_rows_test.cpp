// Size and drawing of notebook rows on the recording port.

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/string_resources.h"
#include "display/comment_rows.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/draw_fixture.h"
#include "display/layout.h"
#include "display/layout_fixture.h"
#include "display/notebook_fonts.h"
#include "display/worded_rows.h"
#include "editor/expr.h"
#include "editor/expr_code.h"
#include "editor/paragraph.h"
#include "editor/text_style.h"
#include "framework/measure_port.h"
#include "framework/postscript_port.h"
#include "gen/rids.h"
#include "graph/graph_rows.h"
#include "math/conclusions.h"
#include "math/declarations.h"
#include "math/numbers.h"
#include "math/simplify.h"
#include "math/statement.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/comment_rows.h"
#include "notebook/file_reader.h"
#include "notebook/graph_objects.h"
#include "notebook/settings.h"
#include "support/expr_text.h"
#include "support/recording_port.h"

namespace qv {
namespace {

using test::CountStarting;
using test::ObjPtr;
using test::ReadExpr;
using test::RecordingPort;

constexpr int32_t ROWS_PORT_SIZE = 4000;

class RowDrawTest : public test::RecordedDrawTest<ROWS_PORT_SIZE> {
protected:
    RowDrawTest() {
        settings.showIcons = SHOW_ICONS_ALWAYS;
        SetNotebookFonts(&settings);
        SetCurPort(&port);
    }
};

// The deepest expression a file may type (a row over a tower x^(x^(...))) is one the
// notebook can lay out, draw and simplify.
TEST_F(RowDrawTest, TheDeepestTypedExpressionLaysOutDrawsAndSimplifies) {
    MathObj tower = test::ReadExpr("y");
    for (int32_t depth = 1; depth + 2 < MAX_TYPED_DEPTH; depth += 2) {
        tower = NewPowerObj(test::ReadExpr("x"), NewUnaryObj(OBJ_PAREN, tower));
    }
    const test::ObjPtr row(NewStatementObj(tower));
    EXPECT_FALSE(Draw(row.get()).empty());
    EXPECT_NE(Blk(row.get()).flags & OBJ_LAID_OUT, 0);
    MathObj copy = DupObj(tower);
    copy = SimpOne(copy);
    EXPECT_EQ(ObjType(copy), OBJ_POWER);
    DisposeObj(copy);
}

TEST_F(RowDrawTest, GraphRowsAreLaidOutToTheNextWidthOfThirtyTwo) {
    // At one pixel per point a frame unit is a pixel.
    const std::unique_ptr<oMeasurePort> points = oNewMeasurePort(RESOLUTION_POINTS, false);
    SetDispMetrics(*points);
    struct Case {
        int32_t frameWidth;
        int32_t rowWidth;
    };
    for (const Case c : {Case{100, 128}, Case{96, 128}, Case{126, 160}, Case{30, 64}}) {
        SCOPED_TRACE(c.frameWidth);
        ObjPtr graph(NewGraphObj(ReadExpr("-3...3"), ReadExpr("-3...3")));
        SetGraphFrame(graph.get(), oZone{1, 1, c.frameWidth, 50, 0, 0});
        ResizeObj(graph.get(), 0);
        const Measure m = LastMeasure();
        EXPECT_EQ(m.width, c.rowWidth);
        // The frame and a scale under it.
        EXPECT_EQ(m.height, 51);
    }
}

TEST_F(RowDrawTest, AGraphRowDrawsItsFramedBox) {
    ObjPtr graph(NewGraphObj(ReadExpr("-3...3"), ReadExpr("-3...3")));
    const std::vector<std::string> lines = Draw(graph.get());
    ASSERT_FALSE(lines.empty());
    // 22 by 10 scales at 21 pixels a scale, from the line width unit: 1, 1 to 462, 210.
    EXPECT_EQ(lines[0], "frameZone({1,1,462,210,0,0}, 1, null, solid, copy)");
    // A redraw computes nothing: the plot stands by until the idle work draws it.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("Standby") != std::string::npos;
    }));
}

// A sentence inside a narrow graph wraps at the graph's frame, onto more lines than at the
// page width.
TEST_F(RowDrawTest, RowsInsideAGraphWrapAtItsFrame) {
    const auto height = [](MathObj row) {
        Blk(row).flags &= static_cast<uint8_t>(~OBJ_LAID_OUT);
        ResizeObj(row, 0);
        return LastMeasure().height;
    };
    ObjPtr loose(NewLineElem(ReadExpr("(x,x^2+x^3+x^4)"), ReadExpr("x=-3...3"), 5));
    const int32_t alone = height(loose.get());
    ObjPtr graph(NewGraphObj(ReadExpr("-3...3"), ReadExpr("0...9")));
    SetGraphFrame(graph.get(), oZone{1, 1, 120, 100, 0, 0});
    MathObj inside = NewLineElem(ReadExpr("(x,x^2+x^3+x^4)"), ReadExpr("x=-3...3"), 5);
    AppendRow(inside, graph.get());
    EXPECT_GT(height(inside), alone);
}

// With details shown, the range lines and the element rows with their options follow the
// frame, and the block is framed.
TEST_F(RowDrawTest, DetailsShowRangesAndElementRowsUnderTheFrame) {
    ObjPtr graph(NewGraphObj(ReadExpr("-3...3"), ReadExpr("0...9")));
    AppendRow(NewLineElem(ReadExpr("(x,x^2)"), ReadExpr("x=-3...3"), 5), graph.get());
    ResizeObj(graph.get(), 0);
    const int32_t plain = LastMeasure().height;
    GraphFieldsOf(graph.get())->flags |= GRAPH_DETAILS_SHOWN;
    Blk(graph.get()).flags &= static_cast<uint8_t>(~OBJ_LAID_OUT);
    ResizeObj(graph.get(), 0);
    EXPECT_GT(LastMeasure().height, plain + 3 * 21);
    // The element rows are inset by a quarter scale and the scale from the row's left edge.
    const auto& m = _dispMetrics;
    const MathObj element = GetSubObj(graph.get(), FirstProp(graph.get()));
    EXPECT_EQ(Blk(element).box[BOX_LEFT], m[M_QUARTER_SCALE] + m[M_SCALE]);
    const std::vector<std::string> lines = Draw(graph.get());
    std::string all;
    for (const std::string& line : lines) {
        all += line + "\n";
    }
    EXPECT_NE(all.find(xGetResString(rid_LinestyleNormal)), std::string::npos) << all;
    // The row is drawn at x 0; its first range line starts one scale and one unit in.
    const std::string words = "drawDeluxeString(\"Horizontal range \", ";
    const size_t at = all.find(words);
    ASSERT_NE(at, std::string::npos) << all;
    // The font, then x.
    const size_t x = all.find(", ", at + words.size()) + 2;
    EXPECT_EQ(std::stoi(all.substr(x)), m[M_SCALE] + m[M_UNIT]) << all.substr(at, 60);
    EXPECT_NE(all.find(xGetResString(rid_ColorBlack)), std::string::npos) << all;
    EXPECT_GE(std::count(lines.begin(), lines.end(), lines[0]), 1);
    EXPECT_GE(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("frameZone", 0) == 0; }),
              2);
}

class CollapsedRowTest : public RowDrawTest {
protected:
    // A sub-theory whose first row holds `hidden` rows one level deeper.
    MathObj Build(int32_t hidden) {
        theory.reset(NewSubTheoryObj());
        head = NewStatementObj(ReadExpr("x+y+z+w"));
        AppendRow(head, theory.get());
        for (int32_t i = 0; i < hidden; ++i) {
            const MathObj row = NewStatementObj(ReadExpr("a"));
            AppendRow(row, theory.get());
            Blk(row).indent = 1;
        }
        Blk(head).flags |= OBJ_COLLAPSED;
        return theory.get();
    }
    ObjPtr theory;
    MathObj head = nullptr;
};

TEST_F(CollapsedRowTest, ACollapsedRowHidingFiveShowsEightDots) {
    const std::vector<std::string> lines = Draw(Build(5));
    EXPECT_EQ(CountStarting(lines, "dotAt("), 8U);
    // The hidden rows are not drawn: only the head's four names.
    EXPECT_EQ(CountStarting(lines, "drawDeluxeString(\"a\""), 0U);
    // Without framed rows a collapsed group shows no dots.
    settings.showIcons = SHOW_ICONS_NEVER;
    SetNotebookFonts(&settings);
    EXPECT_EQ(CountStarting(Draw(Build(5)), "dotAt("), 0U);
}

TEST_F(CollapsedRowTest, TheDotsStopAtTheRowsRightEdge) {
    // A row 16 + 4 * 16 + 3 * 13 + 18 wide holds (right - x0) / q dots at most.
    const std::vector<std::string> lines = Draw(Build(60));
    const ObjBlock& b = Blk(head);
    const int32_t x0 = b.box[0] + 16 + 4;
    const auto fit = static_cast<size_t>((b.box[2] - x0 + 3) / 4);
    EXPECT_EQ(CountStarting(lines, "dotAt("), fit);
    EXPECT_LT(fit, 63U);
}

class SentenceDrawTest : public RowDrawTest {
protected:
    SentenceDrawTest() {
        for (size_t i = M_ABS_LEFT; i <= M_ABS_SECOND; ++i) {
            _dispMetrics[i] = 0;
        }
        args[0].obj = x.get();
        args[1].obj = y.get();
        args[11].obj = z.get();
    }
    std::vector<std::string> DrawSentence(const std::string& text, size_t lineCount) {
        std::vector<WordyLine> lines(lineCount);
        dwSize(5, text.c_str(), 1, lines, args);
        port.clear();
        DrawWordyArgs(5, text.c_str(), 1, lines, args);
        return port.lines();
    }

    ObjPtr x{NewNameObj("x")};
    ObjPtr y{NewNameObj("y")};
    ObjPtr z{NewNameObj("z")};
    std::vector<WordyArg> args{12};
};

// Worded text is the level-1 text font (102): 6 pixels a character, drawn 3 below the axis.
TEST_F(SentenceDrawTest, ASentenceBreaksAtTheLastSlotThatFits) {
    const std::string first(40, 'a');
    const std::string second = " " + std::string(40, 'b');
    const std::vector<std::string> lines = DrawSentence(first + "&1t" + second + "&2t", 3);
    ASSERT_EQ(lines.size(), 4U);
    // Line 1 from U with its axis at 5 + 9 (names stand 4 below it); line 2 from two cells,
    // 18 lower.
    EXPECT_EQ(lines[0], "drawDeluxeString(\"" + first + "\", 102, 1, 17, rgba(0,0,0,255), copy)");
    EXPECT_EQ(lines[1], "drawDeluxeString(\"x\", 111, 244, 18, rgba(0,0,0,255), copy)");
    EXPECT_EQ(lines[2], "drawDeluxeString(\"" + second + "\", 102, 32, 35, rgba(0,0,0,255), copy)");
    EXPECT_EQ(lines[3], "drawDeluxeString(\"y\", 111, 281, 36, rgba(0,0,0,255), copy)");
}

TEST_F(SentenceDrawTest, WithOneLineNothingWraps) {
    const std::string text(300, 'a');
    const std::vector<std::string> lines = DrawSentence(text + "&1t" + text + "&2t", 1);
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines[2].find("drawDeluxeString(\"" + text + "\", 102, 1817, 17"), 0U) << lines[2];
}

TEST_F(SentenceDrawTest, ASlotWithTwoDigitsDrawsThatArgument) {
    const std::vector<std::string> lines = DrawSentence("ab&12t", 1);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[1], "drawDeluxeString(\"z\", 111, 16, 18, rgba(0,0,0,255), copy)");
}

TEST_F(RowDrawTest, ACommentRowDrawsItsTextOneAndAHalfCellsIn) {
    const std::string code = "]|Expr|[#b @`b___})!# b$L\" Times^: ;,& Hello}  WW}]|[";
    ObjPtr comment(NewCommentRow(etReadExprCodeBuffer(code.data(), code.size()), 'c'));
    const std::vector<std::string> lines = Draw(comment.get());
    ASSERT_EQ(CountStarting(lines, "drawDeluxeString(\"Hello\","), 1U);
    const auto hello = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("drawDeluxeString(\"Hello\",", 0) == 0;
    });
    const int32_t left = _dispMetrics[M_CELL] + _dispMetrics[M_HALF_CELL];
    EXPECT_NE(hello->find(", " + std::to_string(left) + ", "), std::string::npos) << *hello;
}

// An empty comment is still one cell plus twice the pen width high.
TEST_F(RowDrawTest, ACommentRowIsAtLeastOneCellHigh) {
    ObjPtr comment(NewCommentRow(oMake<eDxString>(0, nullptr), 'c'));
    const int32_t saved = _storedStyles[STYLE_PLAIN].size;
    _storedStyles[STYLE_PLAIN].size = LADDER_MIN_SIZE;
    SizeObj(comment.get());
    _storedStyles[STYLE_PLAIN].size = saved;
    const int32_t pen = _dispMetrics[M_UNIT];
    EXPECT_EQ(LastMeasure().height, _dispMetrics[M_CELL] + 2 * pen);
}

TEST_F(RowDrawTest, RefreshingACommentLaysItOutAgain) {
    ObjPtr comment(NewTextComment("some words", 0, ORDINARY_COMMENT));
    SizeObj(comment.get());
    eExpr* root = CommentFields(comment.get()).root.get();
    ASSERT_TRUE(root->getSlot(0)->getSlot(0)->laidOut());
    RefreshComment(comment.get());
    EXPECT_FALSE(root->laidOut());
    EXPECT_FALSE(root->getSlot(0)->getSlot(0)->laidOut());
}

// Printing lays comments out anew at the printer's metrics and back: a comment among a graph's
// rows (its details) is refreshed with those of the theory, so that its words are not drawn
// at positions measured at the other resolution.
TEST_F(RowDrawTest, RefreshingATheoryReachesTheCommentsOfItsGraphs) {
    ObjPtr theory(NewSubTheoryObj());
    MathObj graph = NewGraphObj(ReadExpr("-1...1"), ReadExpr("-1...1"));
    AppendRow(graph, theory.get());
    MathObj inner = NewTextComment("Graph building blocks", 0, ORDINARY_COMMENT);
    AppendRow(inner, graph);
    MathObj outer = NewTextComment("some words", 0, ORDINARY_COMMENT);
    AppendRow(outer, theory.get());
    SizeObj(inner);
    SizeObj(outer);
    eExpr* innerRoot = CommentFields(inner).root.get();
    ASSERT_TRUE(innerRoot->laidOut());
    ASSERT_TRUE(CommentFields(outer).root->laidOut());
    RefreshCommentsIn(theory.get());
    EXPECT_FALSE(CommentFields(outer).root->laidOut());
    EXPECT_FALSE(innerRoot->laidOut());
    EXPECT_FALSE(innerRoot->getSlot(0)->getSlot(0)->laidOut());
}

// After a refresh only the comment's rectangle is drawn again: the rows around it are not.
TEST_F(RowDrawTest, ARefreshedCommentRedrawsOnlyItsRectangle) {
    ObjPtr theory(NewSubTheoryObj());
    AppendRow(NewStatementObj(ReadExpr("a+1")), theory.get());
    MathObj comment = NewTextComment("some words", 0, ORDINARY_COMMENT);
    AppendRow(comment, theory.get());
    AppendRow(NewStatementObj(ReadExpr("b+2")), theory.get());
    // Drawn whole, the statements show.
    EXPECT_EQ(CountStarting(Draw(theory.get()), "drawDeluxeString(\"a\""), 1U);
    RefreshComment(comment);
    ResizeObj(theory.get(), 0);
    GetObjBox(comment);
    _updateBox = oZone{_dispMetrics[M_ABS_LEFT],
                       _dispMetrics[M_ABS_TOP],
                       _dispMetrics[M_ABS_RIGHT],
                       _dispMetrics[M_ABS_BOTTOM],
                       0,
                       0};
    port.clear();
    DrawObjAtOrigin(theory.get());
    const std::vector<std::string>& lines = port.lines();
    EXPECT_EQ(CountStarting(lines, "drawDeluxeString(\"some\","), 1U);
    for (const char* other : {"\"a\"", "\"b\"", "\"1\"", "\"2\""}) {
        EXPECT_EQ(CountStarting(lines, std::string("drawDeluxeString(") + other), 0U) << other;
    }
}

// While the notebook shows rulers a comment's paragraph has its ruler band above its text.
TEST_F(RowDrawTest, ACommentShowsItsRulerWhileTheNotebookShowsRulers) {
    ObjPtr comment(NewTextComment("some words", 0, ORDINARY_COMMENT));
    const std::string band = "frameZone(";
    const std::string bandColour = "rgba(160,160,160,255)";
    auto bands = [&band, &bandColour](const std::vector<std::string>& drawn) {
        return std::count_if(drawn.begin(), drawn.end(), [&](const std::string& line) {
            return line.rfind(band, 0) == 0 && line.find(bandColour) != std::string::npos;
        });
    };
    EXPECT_EQ(bands(Draw(comment.get())), 0);
    const int32_t bare = Blk(comment.get()).box[BOX_BOTTOM] - Blk(comment.get()).box[BOX_TOP];
    settings.showRulers = 1;
    SetNotebookFonts(&settings);
    RefreshComment(comment.get());
    const std::vector<std::string> lines = Draw(comment.get());
    settings.showRulers = 0;
    SetNotebookFonts(&settings);
    EXPECT_EQ(bands(lines), 1);
    const int32_t ruled = Blk(comment.get()).box[BOX_BOTTOM] - Blk(comment.get()).box[BOX_TOP];
    // The band is twice the resolution high.
    EXPECT_EQ(ruled - bare, 2 * port.resolution);
}

// Printing registers the fonts of laid-out comments, and only of those.
TEST_F(RowDrawTest, CommentFontsAreCollectedOnceLaidOut) {
    ObjPtr comment(NewTextComment("some words", 0, ORDINARY_COMMENT));
    oPSFreeFontList();
    CollectCommentFonts(comment.get());
    EXPECT_TRUE(_psFontList.empty());
    SizeObj(comment.get());
    CollectCommentFonts(comment.get());
    ASSERT_EQ(_psFontList.size(), 1U);
    oPSFreeFontList();
}

TEST_F(RowDrawTest, AFailedConclusionShowsItsMessageInTheErrorColours) {
    ObjPtr row(NewStatementObj(ReadExpr("x=2")));
    Blk(row.get()).type = OBJ_CONCLUSION;
    StatementFields(row.get()).error = CascadingErrorError;
    const std::vector<std::string> lines = Draw(row.get());
    EXPECT_EQ(lines.front().rfind("setColors(rgba(150,90,0,255)", 0), 0U) << lines.front();
    EXPECT_EQ(lines.back(), "setColors(rgba(0,0,0,255), rgba(255,255,255,255))");
    // Pending recomputation hatches the expression.
    StatementFields(row.get()).error = 0;
    StatementFields(row.get()).flags |= STATEMENT_OUT_OF_DATE;
    ObjPtr wide(NewStatementObj(ReadExpr("x+y+z+w+v=2")));
    Blk(wide.get()).type = OBJ_CONCLUSION;
    StatementFields(wide.get()).flags |= STATEMENT_OUT_OF_DATE;
    const std::vector<std::string> hatched = Draw(wide.get());
    EXPECT_GT(CountStarting(hatched, "lineTo("), 3U);
    EXPECT_EQ(CountStarting(hatched, "clipToZone("), 2U);
}

// The step summary is words: its apostrophes and accented letters are drawn as they are, in
// one run, not turned into primes or symbol-font glyphs as math text would.
TEST_F(RowDrawTest, AStepSummaryIsDrawnAsPlainWords) {
    settings.showSteps = 1;
    ObjPtr row(NewStatementObj(ReadExpr("L=1")));
    Blk(row.get()).type = OBJ_CONCLUSION;
    auto step = std::make_unique<StepNode>();
    step->kind = STEP_LIMIT_VIA_LHOPITAL;
    AppendStep(row.get(), std::move(step));
    const std::string summary = StepsSummary(row.get());
    ASSERT_NE(summary.find('\''), std::string::npos) << summary;
    const std::vector<std::string> lines = Draw(row.get());
    EXPECT_EQ(CountStarting(lines, "drawDeluxeString(\"" + summary + "\""), 1U);
    settings.showSteps = 0;
}

TEST_F(RowDrawTest, PageBreaksAndSubTheoriesAreFramed) {
    ObjPtr blank(NewBlankRowObj());
    const std::vector<std::string> lines = Draw(blank.get());
    // The icon in its cell at (pen, pen), then the row's frame: cell + 2 pens square.
    EXPECT_EQ(lines.front(),
              "stretchImage(" + std::to_string(rid_PageBreak16OEImage) + ", {1,1,17,17,8,0})");
    EXPECT_EQ(lines.back(), "frameZone({0,0,18,18,9,0}, 1, null, solid, copy)");

    ObjPtr theory(NewSubTheoryObj());
    AppendRow(NewStatementObj(ReadExpr("x")), theory.get());
    const std::vector<std::string> framed = Draw(theory.get());
    // Four sides with a notch for the theory icon.
    EXPECT_EQ(CountStarting(framed, "moveTo("), 4U);
    EXPECT_EQ(CountStarting(framed, "stretchImage(" + std::to_string(rid_Theory16OEImage) + ","),
              1U);
}

// Each row kind shows its own picture, the one made for its cell size of 8, 16 or 32 pixels.
TEST_F(RowDrawTest, RowIconsArePicturesForTheCellSize) {
    struct Size {
        int32_t points;
        int32_t step;
    };
    struct Kind {
        const char* name;
        MathObj (*make)();
        std::array<int32_t, 3> pictures;
    };
    const std::array<Kind, 6> kinds{{
        {"given",
         [] { return NewStatementObj(ReadExpr("x")); },
         {rid_AssumeStmt8OEImage, rid_AssumeStmt16OEImage, rid_AssumeStmt32OEImage}},
        {"working",
         [] {
             MathObj row = NewStatementObj(ReadExpr("x"));
             StatementFields(row).flags |= STATEMENT_WORKING;
             return row;
         },
         {rid_TableProp8OEImage, rid_TableProp16OEImage, rid_TableProp32OEImage}},
        {"page break",
         [] { return NewBlankRowObj(); },
         {rid_PageBreak8OEImage, rid_PageBreak16OEImage, rid_PageBreak32OEImage}},
        {"theory",
         [] { return NewSubTheoryObj(); },
         {rid_Theory8OEImage, rid_Theory16OEImage, rid_Theory32OEImage}},
        {"comment",
         [] { return NewTextComment("words", 0, ORDINARY_COMMENT); },
         {rid_Comment8OEImage, rid_Comment16OEImage, rid_Comment32OEImage}},
        {"declaration",
         [] { return NewDeclObj(NewNameObj("w"), CLASS_VARIABLE); },
         {rid_NameDecl8OEImage, rid_NameDecl16OEImage, rid_NameDecl32OEImage}},
    }};
    for (const Size size : {Size{9, 0}, Size{14, 1}, Size{30, 2}}) {
        settings.mainSize = size.points;
        SetNotebookFonts(&settings);
        SetCurPort(&port);
        ASSERT_EQ(_dispMetrics[M_SIZE_STEP], size.step) << size.points;
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(std::string(kind.name) + " at step " + std::to_string(size.step));
            ObjPtr row(kind.make());
            const std::vector<std::string> lines = Draw(row.get());
            const int32_t picture = kind.pictures[static_cast<size_t>(size.step)];
            EXPECT_EQ(CountStarting(lines, "stretchImage(" + std::to_string(picture) + ","), 1U);
            // No framed letter stands in for a picture.
            EXPECT_EQ(CountStarting(lines, "stretchImage("), 1U);
        }
    }
}

} // namespace
} // namespace qv
