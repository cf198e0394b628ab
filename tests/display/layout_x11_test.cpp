// Layout with the server's own fonts: every math type in a notebook gets a real box.

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "display/comment_rows.h"
#include "display/layout.h"
#include "display/layout_notebook.h"
#include "display/math_text.h"
#include "display/notebook_fonts.h"
#include "framework/measure_port.h"
#include "math/declarations.h"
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
#include "support/expr_text.h"
#include "support/x_display.h"
#include "x11/graphics.h"

namespace qv {
namespace {

using test::ReadExpr;

// Expressions covering every expression type the display lays out (leaves included).
constexpr const char* SAMPLE_EXPRESSIONS[] = {
    "n!",
    "root(x+1):(3)",
    "sqrt(x^2+1)",
    "EvaluateAt(x^2):(x=1)",
    "2*x*y",
    "a+b-c",
    "x/(y+1)",
    "1...5",
    "f(x)",
    "a<b",
    "a=b",
    "a>b",
    "?",
    "a<=b",
    "a<>b",
    "a>=b",
    "x_1",
    "?a",
    "z^*",
    "a*#b",
    "a*@b",
    "12",
    "1.5e-7",
    "Integral(x):(0):(1)",
    "Integral(y)",
    "Limit(x):(0):(1/x)",
    "(1,2;3,4)",
    "(1,2,3)",
    "DOverDx(t)",
    "Derivative(x)",
    "Summation(k):(1):(n)",
    "PiProduct(k):(1):(n):(k)",
    "Conditional(1,(x<0);2,(x>=0))",
    "abs(x-1)",
    "xDOTBAR+vVEC+aHAT+bTIL",
};

class LayoutX11 : public ::testing::Test {
protected:
    // A fatal assertion in SetUp keeps the test body from running, so without an X display the
    // test fails here with a clear message.
    void SetUp() override { ASSERT_TRUE(test::openTestDisplay()) << "no X display"; }
};

// Builds one notebook with rows of many kinds, lays it out once, then walks the whole tree. The
// walk checks each laid-out box and notes its type; the loop after it fails for a listed type that
// the walk never noted.
TEST_F(LayoutX11, EveryMathTypeGetsARealBoxWithTheServerFonts) {
    auto notebook = std::make_unique<Notebook>();
    notebook->settings.setDefaults();
    const MathObj root = notebook->root;
    for (const char* text : SAMPLE_EXPRESSIONS) {
        AppendRow(NewStatementObj(ReadExpr(text)), root);
    }
    // Leaves and wrappers the infix text does not make.
    AppendRow(NewStatementObj(NewNumTextObj("1.50")), root);
    AppendRow(NewStatementObj(NewUnaryObj(OBJ_PAREN, ReadExpr("a+b"))), root);
    const MathObj decl = DeclareVar("w", CLASS_VARIABLE, root);
    AppendRow(NewStatementObj(NewVarObj(decl)), root);
    const MathObj conclusion = NewStatementObj(ReadExpr("x=2"));
    // The row starts as a plain statement and only its type is changed, before it joins the
    // notebook, so the walk can meet a conclusion with a real expression inside.
    Blk(conclusion).type = OBJ_CONCLUSION;
    AppendRow(conclusion, root);
    // Every other row type.
    AppendRow(NewBlankRowObj(), root);
    AppendRow(NewIndependenceRow(ReadExpr("x"), IndependenceEachOther), root);
    AppendRow(NewRuleObj(ReadExpr("a+b"), ReadExpr("b+a")), root);
    // Each constructor gets null for its pointer arguments, so these rows must get a box larger
    // than zero even without those parts.
    for (const MathObj row :
         {NewDataObj(nullptr, nullptr, nullptr, nullptr, 5),
          NewFieldElem(nullptr, nullptr, nullptr, 5), NewLineElem(nullptr, nullptr, 5),
          NewContourElem(nullptr, nullptr, nullptr, nullptr, 5),
          NewRElem(nullptr, nullptr, nullptr, nullptr),
          NewPointSetObj(nullptr, nullptr, nullptr, 5), NewXElem(nullptr, nullptr, nullptr, 5),
          NewYElem(nullptr, nullptr, 5), NewGraphObj(nullptr, nullptr),
          NewGraph3DObj(nullptr, nullptr, nullptr)}) {
        AppendRow(row, root);
    }
    // A value table carries its values.
    {
        // The table gets a bare pointer, which carries no length, so the count 4 in the call has
        // to match the four values here.
        const std::array<double, 4> values{0.0, 1.0, 4.0, 9.0};
        AppendRow(NewRealTable(0.0, 1.0, 4, values.data()), root);
    }
    // A comment row carries its record.
    AppendRow(NewTextComment("a comment", 0, ORDINARY_COMMENT), root);
    const MathObj theory = NewSubTheoryObj();
    AppendRow(theory, root);
    AppendRow(NewStatementObj(ReadExpr("x^2")), theory);

    const std::unique_ptr<oMeasurePort> port = oNewMeasurePort(_screenResolution, false);
    // Layout runs after the last row is appended, so this single pass covers them all.
    LayoutNotebook(*port, *notebook);
    // The server's fonts measure: "x" has a width.
    EXPECT_GT(MathTextWidth(0, _textFonts, "x"), 0);

    std::string seen;
    ForEachObj(root, [&seen](MathObj obj) {
        const ObjBlock& b = Blk(obj);
        // An object that is hidden or not laid out has its box left unchecked. Its type is not
        // noted either, so a type found only in such objects fails in the loop below.
        if ((b.flags & OBJ_LAID_OUT) == 0 || (b.flags & OBJ_HIDDEN) != 0) {
            return;
        }
        if (seen.find(b.type) == std::string::npos) {
            seen += b.type;
        }
        const int32_t width = b.box[2] - b.box[0];
        const int32_t height = b.box[3] - b.box[1];
        SCOPED_TRACE(std::string("type ") + b.type);
        EXPECT_GT(width, 0);
        EXPECT_GT(height, 0);
        // Entry 4 is an offset within the box's height, so both ends, 0 and the height itself, are
        // allowed.
        EXPECT_GE(b.box[4], 0);
        EXPECT_LE(b.box[4], height);
    });
    // The two literals join into one string with one character per type. A new type needs both a
    // row above and its character here, or its absence goes unnoticed.
    for (const char type : std::string("!$%'()*+-/:;<=>?[\\]^_`acdijlmnprsvx{|"
                                       "ABCDFGHILMNOQRSTVXYZ")) {
        EXPECT_NE(seen.find(type), std::string::npos) << "no laid-out " << type;
    }
    // Comment and grid-line rows made bare here have no store disposal of their own.
    for (int32_t i = SubObjCount(root) - 1; i >= FirstProp(root); --i) {
        // The loop counts down because detaching a row shifts the later ones: taking out row 7
        // leaves rows 0 to 6 at their indexes.
        const char type = ObjType(GetSubObj(root, i));
        if (type == OBJ_COMMENT || type == OBJ_GRID_LINES) {
            // Detached first, so the notebook, destroyed when the test ends, no longer holds the
            // handle freed here.
            FreeObjHandle(DetachSubObj(root, i));
        }
    }
}

} // namespace
} // namespace qv
