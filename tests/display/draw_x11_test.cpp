// Drawing notebooks into off-screen pictures with the server's fonts: pixels read back from
// the pictures, and a gallery of every row kind and math type for a person to look at.

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "display/comment_rows.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/error_picture.h"
#include "display/layout.h"
#include "display/layout_notebook.h"
#include "display/notebook_fonts.h"
#include "display/pix_hash.h"
#include "editor/expr.h"
#include "editor/expr_code.h"
#include "editor/paragraph.h"
#include "framework/colour.h"
#include "framework/measure_port.h"
#include "framework/pixel_format.h"
#include "framework/png_codec.h"
#include "graph/graph_rows.h"
#include "math/declarations.h"
#include "math/error_obj.h"
#include "math/numbers.h"
#include "math/rule_rows.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/comment_rows.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "numeric/value_table.h"
#include "support/app_display.h"
#include "support/expr_text.h"
#include "support/rich_comments.h"
#include "support/test_paths.h"
#include "support/x_display.h"
#include "x11/graphics.h"
#include "x11/pixmap.h"
#include "x11/popup_field.h"

namespace qv {
namespace {

using test::ReadExpr;

// Pictures start out filled with this, and the ink counts below treat any pixel other than
// 0xFFFFFF as drawn, so background and count must agree.
constexpr oColor WHITE{255, 255, 255, 255};

// Returns the row after it has joined the theory, so a caller can still change its block or flags
// in place, as AddConclusions and AddOutline do.
MathObj Statement(const char* text, MathObj theory) {
    const MathObj row = NewStatementObj(ReadExpr(text));
    AppendRow(row, theory);
    return row;
}

// The text is spliced into the expression code as it stands, with no escaping, so it must hold
// nothing that the code reader would take as code. The callers here pass only letters and spaces.
MathObj CommentRow(const std::string& text) {
    const std::string code = "]|Expr|[#b @`b___})!# b$L\" Times^: ;,& " + text + "}  WW}]|[";
    return NewCommentRow(etReadExprCodeBuffer(code.data(), code.size()), 'c');
}

// The fill matters: a new X pixmap has undefined contents, and leftover pixels would count as ink
// or as differences between two drawings of the same notebook.
std::unique_ptr<oPixMap> NewPicture(int32_t width, int32_t height) {
    std::unique_ptr<oPixMap> p =
        xNewPixMap(oZone{0, 0, width, height, 0, 0}, _screenResolution, OCC_DISPLAY | OCC_COLOR);
    p->paintZone(p->bounds, &WHITE);
    return p;
}

// Reads the picture row by row from the top, so pixel (x, y) lands at index y * width + x. Two
// results can be compared index by index only when their pictures have the same width.
std::vector<uint32_t> Pixels(oPixMap& p) {
    std::vector<uint32_t> out;
    out.reserve(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
    for (int32_t y = 0; y < p.height; ++y) {
        for (int32_t x = 0; x < p.width; ++x) {
            const oColor c = p.colourAt(x, y);
            // Packs a colour as 0xRRGGBB and drops its alpha: red 255, green 0, blue 16 becomes
            // 0xFF0010, and white becomes 0xFFFFFF.
            out.push_back((uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue);
        }
    }
    return out;
}

// Counts the positions that differ, and counts each element beyond the shorter list as a
// difference too. For {1, 2, 3} and {1, 5} the loop finds one and the extra element adds one,
// giving 2. Zero therefore means equal in length and content.
size_t Differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        n += a[i] != b[i] ? 1 : 0;
    }
    // The smaller size is subtracted from the larger because size_t is unsigned and would wrap
    // round below zero.
    return n + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

// Gives each test an empty notebook with default settings, made current, and an empty cache of row
// pictures. Drawing goes through program-wide state (the current port, the update box, print
// mode), which DrawInto sets as it needs and TearDown puts back.
class DrawX11 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::openTestDisplay()) << "no X display";
        // The cache outlives a single test, and the exact counts expected from PixHashCount hold
        // only if it starts empty.
        PixHashFlush();
        notebook = std::make_unique<Notebook>();
        notebook->settings.setDefaults();
        notebook->makeCurrent();
    }
    void TearDown() override {
        notebook.reset();
        ClearCurrentNotebook();
        // The port and print mode are globals, so they are reset here in case a test ended before
        // it restored them itself.
        _curPort = nullptr;
        _printMode = false;
    }

    // Lays the notebook out for the picture and draws it whole.
    void DrawInto(oPixMap& picture) {
        // Layout comes first because drawing uses the positions it works out, and it is done
        // against the same picture so that measuring and drawing agree.
        LayoutNotebook(picture, *notebook);
        SetCurPort(&picture);
        // Sets the area to be redrawn to the full picture, so that no row is left out as lying
        // outside the update.
        _updateBox = picture.bounds;
        DrawObjAtOrigin(notebook->root);
        // The picture belongs to the caller and may be destroyed before the next drawing, so no
        // pointer to it is left behind.
        _curPort = nullptr;
    }
    [[nodiscard]] MathObj root() const { return notebook->root; }

    std::unique_ptr<Notebook> notebook;
};

TEST_F(DrawX11, ARowDrawnThroughTheCacheEqualsTheRowDrawnDirectly) {
    Statement("x^2+2*x*y+y^2=(x+y)^2", root());
    Statement("Integral(sqrt(1-x^2)):(0):(1)", root());
    AppendRow(NewRuleObj(ReadExpr("?a*(?b+?c)"), ReadExpr("?a*?b+?a*?c")), root());
    const auto direct = NewPicture(640, 240);
    // Print mode makes the rows draw straight into the picture without storing anything in the
    // cache, which the count of zero below confirms. This drawing is the reference for the other
    // two.
    _printMode = true;
    DrawInto(*direct);
    _printMode = false;
    EXPECT_EQ(PixHashCount(), 0U);

    const auto first = NewPicture(640, 240);
    DrawInto(*first);
    // One cached picture for each of the three rows appended above. The next drawing finds them
    // already there, so it exercises the copy from a filled cache.
    EXPECT_EQ(PixHashCount(), 3U);
    const auto again = NewPicture(640, 240);
    DrawInto(*again);

    const std::vector<uint32_t> expected = Pixels(*direct);
    size_t inked = 0;
    for (const uint32_t p : expected) {
        inked += p != 0xFFFFFF ? 1 : 0;
    }
    // Guards the comparisons below: three blank pictures would also be equal to each other.
    EXPECT_GT(inked, 500U);
    EXPECT_EQ(Differences(Pixels(*first), expected), 0U);
    EXPECT_EQ(Differences(Pixels(*again), expected), 0U);
    // Disposing the rows drops their pictures.
    notebook.reset();
    EXPECT_EQ(PixHashCount(), 0U);
}

// Declared ahead of its definition, which stands beside AsPng further down, because the next test
// already uses it.
void WritePng(oPixMap& picture, const char* name);

// Comment paragraphs with their rulers: drawn first into pictures of their own and copied,
// then copied from those pictures, they look exactly as drawn directly; a refresh drops the
// picture.
TEST_F(DrawX11, CommentParagraphsDrawnFromTheirPicturesEqualDirectDrawing) {
    notebook->settings.showRulers = 1;
    std::vector<eDxString*> paragraphs;
    std::vector<MathObj> rows;
    for (int32_t which = 0; which < test::RICH_COMMENT_KINDS; ++which) {
        Owned<eDxString> p = test::RichParagraph(which, _screenResolution);
        // The plain pointer is taken before the move on the next line empties p. It stays usable
        // because the row takes over the paragraph and lives until the notebook is torn down.
        paragraphs.push_back(p.get());
        rows.push_back(NewCommentRow(std::move(p), 'c'));
        AppendRow(rows.back(), root());
    }
    constexpr int32_t WIDTH = 900;
    constexpr int32_t HEIGHT = 700;
    const auto direct = NewPicture(WIDTH, HEIGHT);
    _printMode = true;
    DrawInto(*direct);
    _printMode = false;
    for (const eDxString* p : paragraphs) {
        // Direct drawing must leave no paragraph picture behind, or the next drawing would copy
        // one instead of making its own.
        EXPECT_EQ(p->cachedPicture, nullptr);
    }
    const auto first = NewPicture(WIDTH, HEIGHT);
    DrawInto(*first);
    for (const eDxString* p : paragraphs) {
        EXPECT_NE(p->cachedPicture, nullptr);
    }
    // Without the rows' own pictures the second drawing copies the paragraphs' pictures.
    PixHashFlush();
    const auto again = NewPicture(WIDTH, HEIGHT);
    DrawInto(*again);
    const std::vector<uint32_t> expected = Pixels(*direct);
    size_t inked = 0;
    for (const uint32_t p : expected) {
        inked += p != 0xFFFFFF ? 1 : 0;
    }
    EXPECT_GT(inked, 5000U);
    EXPECT_EQ(Differences(Pixels(*first), expected), 0U);
    EXPECT_EQ(Differences(Pixels(*again), expected), 0U);
    WritePng(*again, "comment-rulers.png");

    // Only the first row is refreshed, so the second paragraph must keep its picture: a refresh
    // that dropped them all would fail the last check.
    RefreshComment(rows[0]);
    EXPECT_EQ(paragraphs[0]->cachedPicture, nullptr);
    EXPECT_NE(paragraphs[1]->cachedPicture, nullptr);
}

TEST_F(DrawX11, InvertingAHighlightTwiceRestoresEveryPixel) {
    const MathObj row = Statement("a+(b+c)/d", root());
    const auto picture = NewPicture(320, 80);
    DrawInto(*picture);
    const std::vector<uint32_t> before = Pixels(*picture);
    // DrawInto clears the current port when it ends, so it has to be set again before highlighting
    // straight into the picture.
    SetCurPort(picture.get());
    // Sub-object 0 of the row is its whole expression, here a sum. Sub-object 1 of that sum is its
    // second term, (b+c)/d, which is what gets highlighted.
    const MathObj sum = GetSubObj(row, 0);
    HiliteObj(GetSubObj(sum, 1));
    const size_t changed = Differences(Pixels(*picture), before);
    // The box comes back in the shared _dispMetrics array, so it is read at once, before another
    // call can overwrite it. The area is a lower bound, since the highlight may reach past the
    // box: a box 40 wide and 30 high needs at least 1200 changed pixels.
    GetObjBox(GetSubObj(sum, 1));
    const auto& m = _dispMetrics;
    // Every pixel of the box (and its parentheses) flipped.
    EXPECT_GE(changed, static_cast<size_t>((m[M_ABS_RIGHT] - m[M_ABS_LEFT]) *
                                           (m[M_ABS_BOTTOM] - m[M_ABS_TOP])));
    HiliteObj(GetSubObj(sum, 1));
    EXPECT_EQ(Differences(Pixels(*picture), before), 0U);
}

// --- The gallery -----------------------------------------------------------------------

constexpr const char* GALLERY_EXPRESSIONS[] = {
    "x/(y+1)+1/2",
    "sqrt(x^2+1)*root(x+1):(3)",
    "x^2+e^(-x^2/2)+x_1+a_(i+1)^2",
    "Integral(x^2):(0):(1)+Integral(sin(x))",
    "Summation(k):(1):(n)*k^2",
    "PiProduct(2*k+1):(k):(0):(n)",
    "(1,2;3,4)*(x,y,z)",
    "abs(x-1)+z^*+n!",
    "DOverDx(t^2)+Derivative(x)",
    "a<b",
    "a<=b",
    "a<>b",
    "a>=b",
    "Limit(x):(0):(sin(x)/x)",
    "EvaluateAt(x^2):(x=1)",
    "Conditional(1,(x<0);2,(x>=0))",
    "1...5",
    "1.5e-7+12+?",
    "?a*(?b+?c)",
    "xDOTBAR+vVEC+aHAT+bTIL+pDDT+qDVE+rARC+sDDD+tBVE+uDBA+wBAR+yDOT",
    "-(x+y)+(a-b)*(c+d)",
};

// Names made of Greek letters: alpha, beta, gamma, delta, pi, omega, capital delta, gamma.
constexpr const char* GREEK_NAMES[] = {"\x8C", "\xBA", "\xA9", "\xB6",
                                       "\xB9", "\xB7", "\xEB", "\xED"};

// The row is first read with plain letters as placeholders, then each term of the sum is replaced
// by a Greek name at the same index. The sum must not have more terms than GREEK_NAMES has
// entries; both have eight.
void AddGreekRow(MathObj theory) {
    const MathObj row = Statement("a+b+c+d+e+f+g+h", theory);
    const MathObj sum = GetSubObj(row, 0);
    for (int32_t i = 0; i < SubObjCount(sum); ++i) {
        ReplaceInParent(GetSubObj(sum, i), NewNameObj(GREEK_NAMES[i]));
    }
}

// Adds one row for each state a result can show: finished, failed, out of date, and being worked
// on. The states are set by hand in the row's fields, so nothing is computed here. The last row
// stays an ordinary statement, while the first three are turned into conclusions by changing the
// block's type.
void AddConclusions(MathObj theory) {
    const MathObj done = NewStatementObj(ReadExpr("x+x=2*x"));
    Blk(done).type = OBJ_CONCLUSION;
    AppendRow(done, theory);
    const MathObj failed = NewStatementObj(ReadExpr("1/x=1/0"));
    Blk(failed).type = OBJ_CONCLUSION;
    StatementFields(failed).error = CascadingErrorError;
    AppendRow(failed, theory);
    const MathObj pending = NewStatementObj(ReadExpr("(a+b)^2=a^2+2*a*b+b^2"));
    Blk(pending).type = OBJ_CONCLUSION;
    StatementFields(pending).flags |= STATEMENT_OUT_OF_DATE;
    AppendRow(pending, theory);
    const MathObj working = Statement("y=3", theory);
    StatementFields(working).flags |= STATEMENT_WORKING;
}

// Graph elements are appended straight to the theory rather than to a graph, so that each appears
// as a row of its own. Every argument comes from its own ReadExpr call, so no two rows are handed
// the same expression.
void AddWordedRows(MathObj theory) {
    AppendRow(NewIndependenceRow(ReadExpr("x"), /*label=*/1), theory);
    AppendRow(NewRuleObj(ReadExpr("?a*(?b+?c)"), ReadExpr("?a*?b+?a*?c")), theory);
    AppendRow(NewLineElem(ReadExpr("(t,t^2)"), ReadExpr("t=0...1"), 5), theory);
    AppendRow(NewXElem(ReadExpr("(u,0)"), ReadExpr("u=-1...1"), ReadExpr("x"), 5), theory);
    AppendRow(
        NewDataObj(ReadExpr("(s,t)"), ReadExpr("s=0...1"), ReadExpr("t=0...1"), ReadExpr("1"), 5),
        theory);
    AppendRow(NewFieldElem(ReadExpr("(s,t)"), ReadExpr("s=0...1"), ReadExpr("t=0...1"), 5), theory);
    AppendRow(NewContourElem(ReadExpr("(s,t)"), ReadExpr("s=0...1"), ReadExpr("t=0...1"),
                             ReadExpr("1"), 5),
              theory);
    AppendRow(NewPointSetObj(ReadExpr("(s,t)"), ReadExpr("s=0...1"), ReadExpr("t=0...1"), 5),
              theory);
    AppendRow(NewYElem(ReadExpr("(s,t)"), ReadExpr("s=0...1"), 5), theory);
    AppendRow(NewRElem(ReadExpr("(s,t)"), ReadExpr("s=0...1"), ReadExpr("t=0...1"), ReadExpr("1")),
              theory);
}

// The five rows at indent 1 stand under the head at the outer level, and collapsing the head folds
// them away. The gallery's final check passes over rows flagged as hidden for this reason.
void AddOutline(MathObj theory) {
    const MathObj head = Statement("f(x)=x^2-1", theory);
    for (const char* text : {"x=1", "x=-1", "f(0)=-1", "f(2)=3", "f(3)=8"}) {
        Blk(Statement(text, theory)).indent = 1;
    }
    Blk(head).flags |= OBJ_COLLAPSED;
}

// Builds one notebook with all the samples in it. Containers are appended to the root first and
// filled afterwards, so rows meant for the sub-theory or the graph must name that object, not the
// root, as their parent.
void BuildGallery(MathObj root) {
    // Declared before anything else so that the closing statement, w+1, has a declared variable to
    // refer to.
    DeclareVar("w", CLASS_VARIABLE, root);
    AppendRow(CommentRow("A gallery of every row kind and math type"), root);
    for (int32_t which = 0; which < test::RICH_COMMENT_KINDS; ++which) {
        AppendRow(NewCommentRow(test::RichParagraph(which, _screenResolution), 'c'), root);
    }
    for (const char* text : GALLERY_EXPRESSIONS) {
        Statement(text, root);
    }
    AddGreekRow(root);
    AddConclusions(root);
    AddWordedRows(root);
    AddOutline(root);
    AppendRow(NewBlankRowObj(), root);
    const MathObj theory = NewSubTheoryObj();
    AppendRow(theory, root);
    Statement("y=m*x+c", theory);
    Statement("m=(y_2-y_1)/(x_2-x_1)", theory);
    const MathObj graph = NewGraphObj(ReadExpr("-3...3"), ReadExpr("-3...3"));
    AppendRow(graph, root);
    // Details shown: the range lines and the element rows under the frame.
    GraphFieldsOf(graph)->flags |= GRAPH_DETAILS_SHOWN | GRAPH_ANIMATABLE;
    AppendRow(NewLineElem(ReadExpr("(x,x^2)"), ReadExpr("x=-3...3"), 5), graph);
    // A value table carries its values.
    {
        const std::array<double, 4> values{0.0, 1.0, 4.0, 9.0};
        // The table receives a bare pointer, so the count of 4 must match the length of the array.
        AppendRow(NewRealTable(0.0, 1.0, 4, values.data()), root);
    }
    Statement("w+1", root);
}

// The encoder needs plain RGB rows, so the picture is first copied into a second pixmap kept in
// that format. The rows are taken out of it, read by the encoder and handed back with apply false,
// as they were not changed. The hand-back moves them, so it has to come after encoding.
std::vector<uint8_t> AsPng(oPixMap& picture) {
    std::unique_ptr<oPixMap> rgb = xNewPixMap(picture.bounds, picture.resolution, OCC_RGB_ROWS);
    rgb->restorePix(0, 0, picture);
    PixelRows rows = rgb->getPixels();
    std::vector<uint8_t> png = oPNGEncode(rows.data, picture.width, picture.height, rows.rowBytes,
                                          "notebook gallery", PngAlpha::RGB);
    (void)rgb->setPixels(std::move(rows), /*apply=*/false);
    return png;
}

// Writes into a test-output folder beside the test program, creating it when needed and replacing
// an earlier file of the same name.
void WritePng(oPixMap& picture, const char* name) {
    const std::vector<uint8_t> png = AsPng(picture);
    const std::filesystem::path folder =
        std::filesystem::path(qv::test::ProgramFolder()) / "test-output";
    std::filesystem::create_directories(folder);
    std::ofstream file(folder / name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // A stream that could not be opened also fails this check, so it covers opening as well as
    // writing.
    EXPECT_TRUE(file.good());
}

TEST_F(DrawX11, WritesTheNotebookGallery) {
    // The rows' popup fields show their chosen entries without anyone opening their menus.
    ASSERT_TRUE(test::openAppDisplay());
    // Comment paragraphs show their rulers: tab stops, margins and the alignment icons.
    notebook->settings.showRulers = 1;
    BuildGallery(root());
    const std::unique_ptr<oMeasurePort> measure = oNewMeasurePort(_screenResolution, false);
    // This first layout, against a port that only measures, exists to find how large the picture
    // must be. DrawInto then lays the notebook out again for the real picture.
    LayoutNotebook(*measure, *notebook);
    const ObjBlock& b = Blk(root());
    const int32_t margin = _screenResolution / 2;
    constexpr int32_t ERROR_PANEL = 90;
    const int32_t width = std::max(b.box[BOX_RIGHT] + margin, 900);
    // Leaves room under the rows for a margin and the error panel. At a resolution of 96 the
    // margin is 48, so rows ending at 3000 give a height of 3138 and a panel from 3048 down to
    // 3090. The margin must stay below ERROR_PANEL, or the panel would have no height.
    const int32_t height = b.box[BOX_BOTTOM] + margin + ERROR_PANEL;
    const auto picture = NewPicture(width, height);
    DrawInto(*picture);

    // An error object as an alert shows it, in a panel under the notebook.
    const oZone panel{margin, height - ERROR_PANEL, 400, height - margin, 0, 0};
    picture->frameZone(panel, 1, nullptr, LineStyle::DASH_DOTTED, TransferMode::TM_COPY);
    const MathObj culprit = ReadExpr("1/(x-x)");
    SetErrorObj(culprit);
    DrawErrorObj(*picture, panel);
    // Cleared before the expression is disposed, so that the error state does not outlive the
    // expression it was set from.
    ClearErrorObj();
    DisposeObj(culprit);

    // Every row was reached and drawn.
    for (int32_t i = FirstProp(root()); i < SubObjCount(root()); ++i) {
        const ObjBlock& row = Blk(GetSubObj(root(), i));
        if ((row.flags & OBJ_HIDDEN) == 0) {
            EXPECT_NE(row.flags & OBJ_DRAWN, 0) << "row " << i << " type " << row.type;
        }
    }
    const std::vector<uint8_t> png = AsPng(*picture);
    const std::filesystem::path folder =
        std::filesystem::path(qv::test::ProgramFolder()) / "test-output";
    std::filesystem::create_directories(folder);
    std::ofstream file(folder / "notebook-gallery.png", std::ios::binary);
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    EXPECT_TRUE(file.good());
}

// Every row kind with an icon, drawn at the three cell sizes (8, 16 and 32 pixels) for a
// person to look at: test-output/row-icons-<cell>.png.
TEST_F(DrawX11, WritesTheRowIconsAtTheThreeCellSizes) {
    ASSERT_TRUE(test::openAppDisplay());
    AppendRow(CommentRow("Row icons"), root());
    Statement("x=2", root());
    AddConclusions(root());
    AddWordedRows(root());
    DeclareVar("w", CLASS_VARIABLE, root());
    AppendRow(NewBlankRowObj(), root());
    const MathObj theory = NewSubTheoryObj();
    AppendRow(theory, root());
    Statement("y=m*x+c", theory);
    for (const int32_t points : {9, 14, 30}) {
        notebook->settings.mainSize = points;
        // The fonts must be set again after the size changes and before the layout, which
        // otherwise would still measure with the previous size.
        SetNotebookFonts(&notebook->settings);
        const std::unique_ptr<oMeasurePort> measure = oNewMeasurePort(_screenResolution, false);
        LayoutNotebook(*measure, *notebook);
        const int32_t cell = _dispMetrics[M_CELL];
        const ObjBlock& b = Blk(root());
        const int32_t margin = _screenResolution / 4;
        const auto picture = NewPicture(b.box[BOX_RIGHT] + margin, b.box[BOX_BOTTOM] + margin);
        DrawInto(*picture);
        // Main sizes of 9, 14 and 30 must select cells of 8, 16 and 32. The cell also names the
        // file, such as row-icons-8.png, so two sizes giving the same cell would overwrite one
        // picture with another.
        EXPECT_EQ(cell, points == 9 ? 8 : (points == 14 ? 16 : 32));
        WritePng(*picture, ("row-icons-" + std::to_string(cell) + ".png").c_str());
    }
}

} // namespace
} // namespace qv
