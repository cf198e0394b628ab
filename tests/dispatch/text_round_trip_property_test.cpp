// Seeded random math objects of every kind the editor and the engine make, each written as a
// notebook row by the file writer and read back by the file reader, pasted as the math text
// the writer makes, and copied and pasted as expression code: each must come back whole.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "dispatch/dispatch.h"
#include "display/math_to_items.h"
#include "editor/expr.h"
#include "editor/expr_code.h"
#include "framework/memory_stream.h"
#include "math/numbers.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/file_reader.h"
#include "notebook/file_writer.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/text_syntax.h"
#include "notebook/undo.h"
#include "support/expr_text.h"
#include "support/key_session.h"
#include "support/math_dump.h"
#include "support/notebook_fixture.h"
#include "support/stub_clipboard.h"
#include "x11/help.h"

namespace qv {
namespace {

// Objects the CTest run builds; scripts/fuzz may set QV_TEXT_OBJECTS for a longer run.
constexpr int32_t DEFAULT_OBJECTS = 3000;
constexpr int32_t MAX_DEPTH = 3;

// Random math objects, built with the store's constructors as the engine and the editor
// build them. `kinds` collects the type characters (and the child counts of the function
// forms) made, so that the test can tell that every kind was met.
class ObjGenerator {
public:
    explicit ObjGenerator(uint32_t seed)
        : random(seed) {}

    MathObj statement() {
        if (pick(4) == 0) {
            return node(relation(), {expr(1), expr(1)});
        }
        return expr(0);
    }

    std::set<std::string> kinds;

private:
    int32_t pick(int32_t n) { return std::uniform_int_distribution<int32_t>(0, n - 1)(random); }

    char relation() {
        static constexpr std::string_view RELATIONS = "<=>[\\]";
        return RELATIONS[static_cast<size_t>(pick(static_cast<int32_t>(RELATIONS.size())))];
    }

    MathObj node(char type, std::initializer_list<MathObj> children) {
        kinds.insert(std::string(1, type));
        MathObj obj = NewNaryObj(type, static_cast<int32_t>(children.size()));
        int32_t i = 0;
        for (MathObj child : children) {
            SetSubObj(obj, i++, child);
        }
        return obj;
    }

    // A function form with `count` children, noted with its count.
    MathObj form(char type, int32_t count, int32_t depth) {
        kinds.insert(std::string(1, type) + std::to_string(count));
        MathObj obj = NewNaryObj(type, count);
        for (int32_t i = 0; i < count; ++i) {
            SetSubObj(obj, i, expr(depth + 1));
        }
        return obj;
    }

    // A placeholder stands only for a whole slot, as an unfilled template leaves it: typed
    // text reads "?" followed by "-" or "." as a negation or a number in the placeholder.
    MathObj leaf(bool slot = false) {
        static const std::vector<std::string> NAMES{"x", "y", "t", "a", "b", "k", "n", "ab"};
        switch (pick(6)) {
        case 0:
            kinds.insert("i");
            return NewIntObj(pick(100));
        case 1:
            kinds.insert("n");
            return NewNumTextObj(pick(2) == 0 ? "2.5" : "0.25");
        case 2:
            if (slot) {
                kinds.insert("?");
                return NewPlaceholderObj();
            }
            kinds.insert("i");
            return NewIntObj(pick(10));
        case 3:
            kinds.insert("`");
            return NewWildcardObj(static_cast<char>('a' + pick(3)));
        default:
            kinds.insert("'");
            return NewNameObj(NAMES[static_cast<size_t>(pick(static_cast<int32_t>(NAMES.size())))]);
        }
    }

    MathObj nary(char type, int32_t depth) {
        const int32_t count = 2 + pick(3);
        kinds.insert(std::string(1, type));
        MathObj obj = NewNaryObj(type, count);
        for (int32_t i = 0; i < count; ++i) {
            MathObj term = expr(depth + 1);
            // A sum's later terms may be subtracted.
            if (type == OBJ_SUM && i > 0 && pick(3) == 0 && ObjType(term) != OBJ_NEG) {
                term = NewNegObj(term);
            }
            SetSubObj(obj, i, term);
        }
        return obj;
    }

    MathObj matrix(int32_t rows, int32_t columns, int32_t depth) {
        kinds.insert("m");
        MathObj m = NewMatrixObj(rows, columns);
        for (int32_t i = 0; i < rows * columns; ++i) {
            SetSubObj(m, i, expr(depth + 1, true));
        }
        return m;
    }

    MathObj derivative(int32_t depth) {
        static constexpr std::string_view KINDS = "pduv";
        const char kind = KINDS[static_cast<size_t>(pick(4))];
        // The fraction forms are typed with three slots, the others with two; the engine
        // makes each with its variable only.
        const int32_t count = 1 + pick(kind == 'u' || kind == 'v' ? 3 : 2);
        kinds.insert(std::string("p") + kind + std::to_string(count));
        OwnedObj op(NewDerivOpObj(NewNameObj("x"), kind));
        if (count > 1) {
            // The payload words follow the child slots: a new operator of the full count.
            MathObj made = NewObj(OBJ_DERIV_OP, static_cast<size_t>(count) * sizeof(MathObj) +
                                                    2 * sizeof(int32_t));
            Blk(made).count = count;
            ObjPayload<int32_t>(made)[0] = 0;
            ObjPayload<int32_t>(made)[1] = static_cast<unsigned char>(kind);
            for (int32_t i = 0; i < count; ++i) {
                SetSubObj(made, i, expr(depth + 1, true));
            }
            return made;
        }
        return op.release();
    }

    MathObj limit(int32_t depth) {
        static constexpr std::string_view DIRECTIONS{"\0+-", 3};
        const char direction = DIRECTIONS[static_cast<size_t>(pick(3))];
        kinds.insert(std::string("l") + (direction == 0 ? '0' : direction));
        return NewLimitObj(expr(depth + 1, true), expr(depth + 1, true), expr(depth + 1, true),
                           direction);
    }

    MathObj piecewise(int32_t depth) {
        kinds.insert("{");
        const int32_t rows = 1 + pick(3);
        MathObj cases = NewMatrixObj(rows, 2);
        for (int32_t r = 0; r < rows; ++r) {
            SetSubObj(cases, 2 * r, expr(depth + 1));
            SetSubObj(cases, 2 * r + 1, node(relation(), {leaf(), leaf()}));
        }
        return NewUnaryObj(OBJ_PIECEWISE, cases);
    }

    // A double integral with limits: an integral and its differential integrated.
    MathObj doubleIntegral(int32_t depth) {
        kinds.insert("jj");
        MathObj integrand = NewNaryObj(OBJ_PRODUCT, 3);
        SetSubObj(integrand, 0, form(OBJ_INTEGRAL, 3, depth + 1));
        SetSubObj(integrand, 1, NewNameObj("d"));
        SetSubObj(integrand, 2, NewNameObj("y"));
        MathObj outer = NewNaryObj(OBJ_INTEGRAL, 3);
        SetSubObj(outer, 0, integrand);
        SetSubObj(outer, 1, expr(depth + 1, true));
        SetSubObj(outer, 2, expr(depth + 1, true));
        return outer;
    }

    // Operators written between or beside their operands.
    MathObj operation(int32_t depth) {
        switch (pick(11)) {
        case 0:
        case 1:
            return nary(OBJ_SUM, depth);
        case 2:
            return nary(OBJ_PRODUCT, depth);
        case 3:
            return node(OBJ_QUOTIENT, {expr(depth + 1), expr(depth + 1)});
        case 4:
            return node(OBJ_POWER, {expr(depth + 1), expr(depth + 1)});
        case 5:
            return node(OBJ_SUBSCRIPT, {NewNameObj("x"), leaf()});
        case 6:
            return node(OBJ_NEG, {expr(depth + 1)});
        case 7:
            return node(static_cast<char>(pick(2) == 0 ? OBJ_FACTORIAL : OBJ_CONJUGATE),
                        {expr(depth + 1)});
        case 8:
            return node(static_cast<char>(pick(2) == 0 ? OBJ_CROSS : OBJ_DOT),
                        {expr(depth + 1), expr(depth + 1)});
        case 9:
            return node(OBJ_RANGE, {expr(depth + 1), expr(depth + 1)});
        default:
            return node(relation(), {expr(depth + 1), expr(depth + 1)});
        }
    }

    // Function forms, matrices and piecewise tables.
    MathObj templated(int32_t depth) {
        switch (pick(13)) {
        case 0:
            return form(static_cast<char>(pick(2) == 0 ? OBJ_SQRT : OBJ_ABS), 1, depth);
        case 1:
            return form(OBJ_NTH_ROOT, 2, depth);
        case 2:
        case 3:
            return form(OBJ_INTEGRAL, 1 + pick(3), depth);
        case 4:
        case 5:
            return form(OBJ_EVAL_BAR, 2 + pick(2), depth);
        case 6:
            return form(OBJ_SUMMATION, 2 + pick(2), depth);
        case 7:
            return form(OBJ_INDEX_PRODUCT, 2 + pick(3), depth);
        case 8:
            return limit(depth);
        case 9:
            return derivative(depth);
        case 10:
            return piecewise(depth);
        case 11: {
            // A 1 x 1 matrix is written as its cell in brackets: it reads as that cell.
            const int32_t rows = 1 + pick(3);
            return matrix(rows, (rows == 1 ? 2 : 1) + pick(2), depth);
        }
        default:
            return doubleIntegral(depth);
        }
    }

    MathObj structured(int32_t depth) { return pick(2) == 0 ? operation(depth) : templated(depth); }

    MathObj expr(int32_t depth, bool slot = false) {
        if (depth >= MAX_DEPTH || pick(3) == 0) {
            return leaf(slot);
        }
        return structured(depth);
    }

    std::mt19937 random;
};

// The structure that must survive: "(" nodes only group (the text's brackets come from the
// precedence rule), numbers and names compare by their text, as reading leaves them typed.
std::string Shape(MathObj obj) {
    if (obj == nullptr) {
        return "()";
    }
    const char type = ObjType(obj);
    if (type == OBJ_PAREN) {
        return Shape(GetSubObj(obj, 0));
    }
    if (IsLeafType(obj)) {
        return "[" + test::WriteExpr(obj) + "]";
    }
    std::string out = "(";
    out += type;
    if (type == OBJ_LIMIT) {
        out += LimitDirection(obj) == 0 ? '0' : LimitDirection(obj);
    } else if (type == OBJ_DERIV_OP) {
        out += DerivOpKind(obj);
    } else if (type == OBJ_MATRIX) {
        out += std::to_string(GetMatrixDims(obj).rows) + "x" +
               std::to_string(GetMatrixDims(obj).columns);
    }
    for (int32_t i = FirstSubObjIndex(obj); i < SubObjCount(obj); ++i) {
        out += " " + Shape(GetSubObj(obj, i));
    }
    return out + ")";
}

std::string WrittenText(MathObj obj) {
    (void)OpenTextConvOutput();
    TextConvWrite(obj, /*asOperand=*/false);
    return TakeTextConvOutput();
}

std::string ExprCodeText(const eString& items) {
    return etExprCodeText(items, "\n", ExprBackground{}, /*picturePng=*/false,
                          /*selfContained=*/false);
}

std::string ExprCodeOf(MathObj obj) {
    const Owned<eSimpString> items = ObjToDisplayString(obj, ConvertMode::COPY);
    if (items == nullptr) {
        return {};
    }
    return etExprCodeText(*items, "\n", ExprBackground{}, /*picturePng=*/false,
                          /*selfContained=*/false);
}

// The templates of an editor item tree, each with its slots: what expression code must keep
// (its words may merge or split as they are read).
std::string ItemShape(const eExpr* item) {
    if (item == nullptr || item->slotCount() == 0) {
        return {};
    }
    std::string inner;
    for (int32_t i = 0; i < item->slotCount(); ++i) {
        inner += ItemShape(item->getSlot(i));
    }
    if (dynamic_cast<const eString*>(item) != nullptr) {
        return inner;
    }
    return std::string(typeid(*item).name()) + "/" + std::to_string(item->slotCount()) + "(" +
           inner + ")";
}

class TextRoundTrip : public test::NotebookFixture {
protected:
    MathObj lastRow() const { return GetSubObj(root(), SubObjCount(root()) - 1); }

    // The row text read by the file reader into a notebook of its own.
    std::string readAsFile(const std::string& text) {
        const std::string file = "~v356 200\n~w143 5 289 549 0 0 0 0 ~A(" + text + ")~p0\n0 ~e\n";
        auto read = std::make_unique<Notebook>();
        oIMemoryStream in(file.data(), file.size());
        std::string shape;
        try {
            (void)ReadNotebookStream(in, *read);
            MathObj row = GetSubObj(read->root, SubObjCount(read->root) - 1);
            shape = ObjType(row) == OBJ_STATEMENT ? Shape(GetSubObj(row, 0)) : "no statement";
        } catch (const QvError& e) {
            shape = "error " + std::to_string(e.code);
        }
        UnselectAll();
        read.reset();
        notebook->makeCurrent();
        return shape;
    }

    // The text pasted as math text into a new statement; the rows the paste adds go after.
    std::string pasteAsMath(const std::string& text) {
        UnselectAll();
        UndoReset();
        clipboard.text = text;
        const int32_t before = SubObjCount(root());
        std::string shape = "no statement";
        try {
            DoCommand(CMD_PASTE);
            for (int32_t i = before; i < SubObjCount(root()); ++i) {
                if (ObjType(GetSubObj(root(), i)) == OBJ_STATEMENT) {
                    shape = Shape(GetSubObj(GetSubObj(root(), i), 0));
                }
            }
        } catch (const QvError& e) {
            shape = "error " + std::to_string(e.code);
        }
        UnselectAll();
        UndoReset();
        DeleteSubObjs(root(), before, SubObjCount(root()));
        return shape;
    }

    // Written by the file writer, read as a file, pasted as math text, copied and pasted as
    // expression code: false when any of them differs.
    bool comesBackWhole(MathObj obj, int32_t& pastes) {
        const std::string shape = Shape(obj);
        const std::string text = WrittenText(obj);
        SCOPED_TRACE(text);
        const std::string fromFile = readAsFile(text);
        EXPECT_EQ(fromFile, shape) << "read by the file reader";
        // Text the paste takes for prose or numbers becomes a comment or a table instead.
        const bool math = GuessTextSyntax(text, xHelpScriptClass()).kind == TEXT_SYNTAX_MATH;
        const std::string pasted = math ? pasteAsMath(text) : shape;
        pastes += math ? 1 : 0;
        EXPECT_EQ(pasted, shape) << "pasted as math text";
        // Expression code is read into editor items: the same templates, and written again
        // the code reads back to itself.
        const Owned<eSimpString> made = ObjToDisplayString(obj, ConvertMode::COPY);
        const std::string code = ExprCodeOf(obj);
        const OwnedItem items = etFindExprCode(code.data(), code.size());
        const auto* string = dynamic_cast<const eString*>(items.get());
        if (made == nullptr || string == nullptr) {
            ADD_FAILURE() << "no expression code read back";
            return false;
        }
        EXPECT_EQ(ItemShape(string), ItemShape(made.get())) << "pasted as expression code";
        const std::string again = ExprCodeText(*string);
        const OwnedItem twice = etFindExprCode(again.data(), again.size());
        const auto* twiceString = dynamic_cast<const eString*>(twice.get());
        EXPECT_TRUE(twiceString != nullptr && ExprCodeText(*twiceString) == again)
            << "expression code read twice";
        return fromFile == shape && pasted == shape && ItemShape(string) == ItemShape(made.get());
    }

    test::StubClipboard clipboard;
};

int32_t ObjectCount() {
    const char* count = std::getenv("QV_TEXT_OBJECTS");
    return count != nullptr ? std::atoi(count) : DEFAULT_OBJECTS;
}

TEST_F(TextRoundTrip, EveryKindOfObjectComesBackWhole) {
    // The names the objects use are variables of the notebook, as in a notebook that has
    // used them: pasted text binds them so, and never as functions.
    std::string declarations;
    for (const char* name : {"x", "y", "t", "a", "b", "k", "n", "ab", "d"}) {
        declarations += std::string("~V?v0 (") + name + ")~p0\n0 ";
    }
    clipboard.text = declarations;
    UnselectAll();
    DoCommand(CMD_PASTE);
    ASSERT_EQ(SubObjCount(root()), FirstProp(root()) + 9);
    const uint32_t seed = std::random_device{}();
    std::printf("text round trip seed %u\n", seed);
    ObjGenerator generator(seed);
    int32_t differences = 0;
    int32_t pastes = 0;
    const int32_t objects = ObjectCount();
    for (int32_t n = 0; n < objects && differences < 20; ++n) {
        const test::ObjPtr obj(generator.statement());
        SCOPED_TRACE("seed " + std::to_string(seed) + ", object " + std::to_string(n));
        differences += comesBackWhole(obj.get(), pastes) ? 0 : 1;
    }
    EXPECT_EQ(differences, 0) << "seed " << seed;
    // Most objects are math text to the paste.
    EXPECT_GT(pastes, objects / 2);
    // Every kind was built, each function form with each of its child counts.
    for (const char* kind :
         {"'",  "?",   "`",   "i",   "n",   "+",   "*",   "/",   "^",   "_",   "-",   "!",  "a",
          "c",  "d",   ":",   "<",   "=",   ">",   "[",   "\\",  "]",   "m",   "{",   "%1", "|1",
          "$2", "j1",  "j2",  "j3",  ")2",  ")3",  "s2",  "s3",  "x2",  "x3",  "x4",  "l0", "l+",
          "l-", "pp1", "pp2", "pd1", "pd2", "pu1", "pu2", "pu3", "pv1", "pv2", "pv3", "jj"}) {
        EXPECT_EQ(generator.kinds.count(kind), 1U) << kind;
    }
}

// Typed as keys into a new row, a definite integral and a bar with two limits keep them: the
// ":" after a closed form goes on to its next slot, growing it.
TEST_F(TextRoundTrip, DefiniteIntegralsAndBarsTypedAsTextKeepTheirLimits) {
    for (const char* row : {"L=Integral(1/x^2*d*x):(-1):(1)", "L=EvaluateAt(x^2):(x=1):(x=3)",
                            "y=EvaluateAt(x^2+1):(x=0):(x=2)+1", "L=2*EvaluateAt(x^3):(x=0):(x=1)",
                            "Integral(Integral(x*y*d*x):(0):(1)*d*y):(0):(2)"}) {
        SCOPED_TRACE(row);
        UnselectAll();
        test::TypeKeys(row);
        UnselectAll();
        MathObj last = GetSubObj(root(), SubObjCount(root()) - 1);
        ASSERT_EQ(ObjType(last), OBJ_STATEMENT);
        const test::ObjPtr expected = test::ReadOwned(row);
        EXPECT_EQ(Shape(GetSubObj(last, 0)), Shape(expected.get()));
    }
}

} // namespace
} // namespace qv
