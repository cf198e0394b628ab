/*
 * Works out where the caret or selection goes when an arrow key is pressed. ArrowKeyCmd tries its
 * steps in a fixed order and takes the first that lands: into or out of the selected object,
 * within a matrix, within a range or text, to the next operand of a sum or product, and last a
 * search through the laid-out boxes. LeftmostCaret and RightmostCaret serve several of these steps
 * by turning an object into the caret at its edge. The search reads box centres from the shared
 * display metrics, so it depends on the layout.
 */
#include "display/arrow_keys.h"

#include <algorithm>
#include <cstdlib>

#include "display/disp_metrics.h"
#include "display/layout.h"
#include "display/leaf_text.h"
#include "display/needs_parens.h"
#include "math/declarations.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/type_table.h"
#include "math/types.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"

namespace qv {
namespace {

// A caret position in these counts characters, from 0 to TextCaretLength. A type added here needs
// a case there too, or its length is 0 and its caret cannot move.
constexpr TypeSet TEXT_LIKE{OBJ_NAME, OBJ_INT, OBJ_NUM_TEXT, OBJ_REAL, OBJ_VAR};

// Objects whose first caret is that of their first real child.
constexpr TypeSet LEFT_FROM_CHILD{
    OBJ_FACTORIAL,   OBJ_PRODUCT,   OBJ_SUM,       OBJ_NEG,        OBJ_RANGE,     OBJ_APPLY,
    OBJ_LESS,        OBJ_EQUAL,     OBJ_GREATER,   OBJ_LESS_EQUAL, OBJ_NOT_EQUAL, OBJ_GREATER_EQUAL,
    OBJ_POWER,       OBJ_SUBSCRIPT, OBJ_CONJUGATE, OBJ_CROSS,      OBJ_DOT,       OBJ_STATEMENT,
    OBJ_CONCLUSION,  OBJ_SURFACE,   OBJ_RULE,      OBJ_CURVE,      OBJ_CONTOUR,   OBJ_GRID_LINES,
    OBJ_DECLARATION, OBJ_AXES};
// Templates a caret stops before (from the left) or after (from the right).
constexpr TypeSet LEFT_BESIDE{OBJ_NTH_ROOT,      OBJ_SQRT,      OBJ_PAREN,    OBJ_QUOTIENT,
                              OBJ_INTEGRAL,      OBJ_MATRIX,    OBJ_DERIV_OP, OBJ_SUMMATION,
                              OBJ_INDEX_PRODUCT, OBJ_PIECEWISE, OBJ_ABS};
// A factorial is here but not in LEFT_BESIDE, as its sign follows the operand: from the left the
// caret goes to the operand itself. An integral is the other way round and ends with its first
// child, by RIGHT_FROM_FIRST.
constexpr TypeSet RIGHT_BESIDE{OBJ_FACTORIAL,     OBJ_NTH_ROOT,  OBJ_SQRT,     OBJ_PAREN,
                               OBJ_QUOTIENT,      OBJ_MATRIX,    OBJ_DERIV_OP, OBJ_SUMMATION,
                               OBJ_INDEX_PRODUCT, OBJ_PIECEWISE, OBJ_ABS};
constexpr TypeSet RIGHT_FROM_LAST{
    OBJ_PRODUCT,    OBJ_SUM,         OBJ_RANGE,     OBJ_APPLY,         OBJ_LESS,  OBJ_EQUAL,
    OBJ_GREATER,    OBJ_LESS_EQUAL,  OBJ_NOT_EQUAL, OBJ_GREATER_EQUAL, OBJ_POWER, OBJ_SUBSCRIPT,
    OBJ_CROSS,      OBJ_DOT,         OBJ_SURFACE,   OBJ_RULE,          OBJ_CURVE, OBJ_CONTOUR,
    OBJ_GRID_LINES, OBJ_DECLARATION, OBJ_AXES};
constexpr TypeSet RIGHT_FROM_FIRST{OBJ_NEG, OBJ_CONJUGATE, OBJ_INTEGRAL, OBJ_STATEMENT,
                                   OBJ_CONCLUSION};
// Objects whose inside a caret reaches from the place before or after them.
constexpr TypeSet ENTERED_FROM_BESIDE{OBJ_PAREN, OBJ_ABS, OBJ_SQRT, OBJ_NTH_ROOT};

// A walk of carets or of the search never takes more steps than this; a tree that would
// make it cycle leaves the selection where it was.
constexpr int32_t MAX_ARROW_STEPS = 100000;
// The search accepts a sideways neighbour within this many pixels up or down, and an
// upward or downward one only beyond the other.
constexpr int32_t SIDEWAYS_SLACK = 9;
constexpr int32_t VERTICAL_MIN = 3;

// A caret is an empty range: start and end hold the same number. RangeStep tells carets from
// ranges by comparing the halves.
SelPos Caret(int32_t k) {
    return (k << SEL_RANGE_SHIFT) | k;
}

bool IsTextLike(MathObj obj) {
    return obj != nullptr && TEXT_LIKE.contains(ObjType(obj));
}

int32_t FirstReal(MathObj obj) {
    return FirstSubObjIndex(obj);
}

bool IsHiddenObj(MathObj obj) {
    return (Blk(obj).flags & OBJ_HIDDEN) != 0;
}

// Whether child is shown in parentheses where it stands.
bool InParens(MathObj obj) {
    MathObj parent = ParentOf(obj);
    return parent != nullptr && NeedsParens(parent, obj);
}

struct Point {
    int32_t x = 0;
    int32_t y = 0;
};

Point BoxCentre(MathObj obj) {
    // GetObjBox leaves its result in the shared display metrics, so they have to be read before
    // another box is asked for.
    GetObjBox(obj);
    const auto& m = _dispMetrics;
    return Point{m[M_ABS_LEFT] + (m[M_ABS_RIGHT] - m[M_ABS_LEFT]) / 2,
                 m[M_ABS_TOP] + (m[M_ABS_BOTTOM] - m[M_ABS_TOP]) / 2};
}

// A sub-theory without rows and a graph whose details are hidden offer nothing to land on.
bool PassedOver(MathObj obj) {
    const char type = ObjType(obj);
    if (IsHiddenObj(obj)) {
        return true;
    }
    if (type == OBJ_SUB_THEORY) {
        return SubObjCount(obj) <= FirstReal(obj);
    }
    if (type == OBJ_GRAPH_2D || type == OBJ_GRAPH_3D) {
        // Only a graph that shows its details has range lines and element rows laid out.
        const GraphFields* fields = GraphFieldsOf(obj);
        return fields == nullptr || (fields->flags & GRAPH_DETAILS_SHOWN) == 0;
    }
    return false;
}

// The neighbouring cell of cell e of a matrix, or -1 at the edge.
int32_t NeighbourCell(MathObj matrix, int32_t e, ArrowDir d) {
    const MatrixDims dims = GetMatrixDims(matrix);
    if (dims.columns <= 0) {
        return -1;
    }
    // Cells are numbered row by row: with 3 columns, cell 4 is row 1, column 1, so up gives 1,
    // left 3, right 5 and down 7 if there is a third row.
    const int32_t row = e / dims.columns;
    const int32_t column = e % dims.columns;
    switch (d) {
    case ArrowDir::LEFT:
        return column > 0 ? e - 1 : -1;
    case ArrowDir::RIGHT:
        return column + 1 < dims.columns ? e + 1 : -1;
    case ArrowDir::UP:
        return row > 0 ? e - dims.columns : -1;
    case ArrowDir::DOWN:
        return row + 1 < dims.rows ? e + dims.columns : -1;
    }
    return -1;
}

bool Horizontal(ArrowDir d) {
    return d == ArrowDir::LEFT || d == ArrowDir::RIGHT;
}

// The layout search: from O's box to the nearest object in the arrow's direction, entering
// and climbing through the tree. None leaves O where it is.
class ArrowSearch {
public:
    ArrowSearch(MathObj o, ArrowDir d)
        : o(o)
        , d(d)
        , centre(BoxCentre(o)) {}

    // Here k is the object being looked through and e the child to leave out, or -1 for none.
    // CELLS moves between matrix cells, SCAN picks the nearest child and goes into it, and CLIMB
    // goes out one level when the scan finds nothing. Distances are measured from the first
    // object, however far the walk has gone.
    std::optional<ArrowTarget> run() {
        MathObj k = ParentOf(o);
        int32_t e = IndexInParent(o);
        if (k == nullptr) {
            return std::nullopt;
        }
        enum class Step : uint8_t { CELLS, SCAN, CLIMB };
        Step step = Step::CELLS;
        // CLIMB leaves out only the child it came from, so two siblings with nothing to land on
        // would be tried in turn without end; the step limit stops that.
        for (int32_t guard = 0; guard < MAX_ARROW_STEPS; ++guard) {
            switch (step) {
            case Step::CELLS: {
                if (ObjType(k) != OBJ_MATRIX || e < 0) {
                    step = Step::SCAN;
                    break;
                }
                const int32_t cell = NeighbourCell(k, e, d);
                if (cell >= 0 && Child(k, cell) != nullptr) {
                    // If the scan finds nothing in the cell, CLIMB can come back to CELLS with its
                    // index, and the next cell in the same direction is tried.
                    k = Child(k, cell);
                    e = -1;
                    step = Step::SCAN;
                    break;
                }
                MathObj parent = ParentOf(k);
                // Sideways past the last cell the caret stops beside the matrix. A matrix that is
                // itself a cell is left for the next cell of the outer one, and up and down go on
                // outside.
                if (Horizontal(d) && (parent == nullptr || ObjType(parent) != OBJ_MATRIX)) {
                    return ArrowTarget{k, d == ArrowDir::LEFT ? SEL_BEFORE : SEL_AFTER};
                }
                if (parent == nullptr) {
                    return std::nullopt;
                }
                e = IndexInParent(k);
                k = parent;
                break;
            }
            case Step::SCAN: {
                MathObj best = k;
                if (SubObjCount(k) > FirstReal(k)) {
                    best = scan(k, e);
                    if (best == nullptr) {
                        step = Step::CLIMB;
                        break;
                    }
                }
                if (const auto target = enter(best)) {
                    return target;
                }
                k = best;
                e = -1;
                break;
            }
            case Step::CLIMB: {
                MathObj parent = ParentOf(k);
                if (parent == nullptr) {
                    return std::nullopt;
                }
                const char type = ObjType(k);
                // Going left out of an integral, or sideways out of parentheses or absolute bars,
                // the caret stops beside that object instead of going on to a neighbour.
                if (type == OBJ_INTEGRAL && d == ArrowDir::LEFT) {
                    return ArrowTarget{k, SEL_BEFORE};
                }
                if ((type == OBJ_PAREN || type == OBJ_ABS) && Horizontal(d)) {
                    return ArrowTarget{k, d == ArrowDir::LEFT ? SEL_BEFORE : SEL_AFTER};
                }
                e = IndexInParent(k);
                k = parent;
                step = Step::CELLS;
                break;
            }
            }
        }
        return std::nullopt;
    }

private:
    // The best child of k in the arrow's direction, passing over child e; or null.
    [[nodiscard]] MathObj scan(MathObj k, int32_t e) const {
        MathObj best = nullptr;
        int32_t bestDx = 0;
        int32_t bestDy = 0;
        // Among the notebook's own rows only the height decides; a short row whose centre lies far
        // to the side is still the next one.
        const bool root = ObjType(k) == OBJ_NOTEBOOK_ROOT;
        const int32_t count = SubObjCount(k);
        for (int32_t i = FirstReal(k); i < count; ++i) {
            MathObj y = GetSubObj(k, i);
            if (i == e || y == nullptr || y == o || PassedOver(y)) {
                continue;
            }
            const Point c = BoxCentre(y);
            const int32_t dx = c.x - centre.x;
            const int32_t dy = c.y - centre.y;
            const int32_t ax = std::abs(dx);
            const int32_t ay = std::abs(dy);
            bool accept = false;
            if (Horizontal(d)) {
                // Each candidate is weighed against the best so far, so the order of children
                // matters: after one 40 across and 5 down, one at 30 and 8 is refused for its
                // height, while one at 30 and 4 is taken.
                const bool side = d == ArrowDir::LEFT ? dx < 0 : dx > 0;
                // Nearer sideways and no farther up or down than the best.
                accept = side && ay <= SIDEWAYS_SLACK &&
                         (best == nullptr || (ax < bestDx && ay <= bestDy));
            } else {
                const bool side = d == ArrowDir::UP ? dy < 0 : dy > 0;
                // Except in the root, a nearer candidate must also be less far aside than the
                // best, or lie farther aside than up or down. With the best at 2 across and 60
                // down, 20 across and 40 down is refused, while 50 across and 40 down is taken.
                accept = side && ay > VERTICAL_MIN &&
                         (best == nullptr || (ay < bestDy && (root || ax < bestDx || ay < ax)));
            }
            if (accept) {
                best = y;
                bestDx = ax;
                bestDy = ay;
            }
        }
        return best;
    }

    // Lands in x when it has a caret for this direction (or no children); none when the
    // scan must go on inside it.
    [[nodiscard]] std::optional<ArrowTarget> enter(MathObj x) const {
        if (d == ArrowDir::RIGHT) {
            if (auto c = LeftmostCaret(x)) {
                return c;
            }
        } else if (d == ArrowDir::LEFT) {
            if (auto c = RightmostCaret(x)) {
                return c;
            }
        }
        if (SubObjCount(x) > FirstReal(x)) {
            return std::nullopt;
        }
        if (d == ArrowDir::LEFT) {
            auto c = RightmostCaret(x);
            return c ? *c : ArrowTarget{x, SEL_AFTER};
        }
        // Up and down land at the start of a text, wherever the caret stood before.
        auto c = LeftmostCaret(x);
        return c ? *c : ArrowTarget{x, SEL_BEFORE};
    }

    MathObj o;
    ArrowDir d;
    Point centre;
};

std::optional<ArrowTarget> EnterFromWhole(MathObj o, SelPos p, ArrowDir d) {
    const char type = ObjType(o);
    const bool parenthesised = InParens(o) && type != OBJ_MATRIX;
    if (p == SEL_WHOLE || p == SEL_WHOLE_2) {
        // A whole selection collapses to its own edge on the arrow's side, not to a neighbour.
        if (d == ArrowDir::LEFT) {
            return LeftmostCaret(o);
        }
        if (d == ArrowDir::RIGHT) {
            return RightmostCaret(o);
        }
        return std::nullopt;
    }
    if (p == SEL_BEFORE && d == ArrowDir::RIGHT) {
        // A second child is tried first; the caret goes before it as a whole, whereas the first
        // child is entered.
        if (type == OBJ_INTEGRAL && SubObjCount(o) > 1 && Child(o, 1) != nullptr) {
            return ArrowTarget{Child(o, 1), SEL_BEFORE};
        }
        if (type == OBJ_INTEGRAL || ENTERED_FROM_BESIDE.contains(type)) {
            return LeftmostCaret(Child(o, 0));
        }
        if (parenthesised) {
            // The caret stood outside the parentheses; the same object's first inner caret is the
            // place just inside them.
            return LeftmostCaret(o);
        }
        if (IsTextLike(o)) {
            return ArrowTarget{o, Caret(0)};
        }
        return std::nullopt;
    }
    if (p == SEL_AFTER && d == ArrowDir::LEFT) {
        if (ENTERED_FROM_BESIDE.contains(type)) {
            return RightmostCaret(Child(o, 0));
        }
        if (parenthesised) {
            return RightmostCaret(o);
        }
        if (IsTextLike(o)) {
            return ArrowTarget{o, Caret(TextCaretLength(o))};
        }
    }
    return std::nullopt;
}

// ArrowKeyCmd reads target without a test once done is set, so a step that sets done must fill it.
struct Outcome {
    bool done = false;
    std::optional<ArrowTarget> target;
};

// Matrices, and piecewise definitions through their matrix.
Outcome MatrixStep(MathObj o, SelPos p, ArrowDir d) {
    const char type = ObjType(o);
    if (type == OBJ_MATRIX) {
        auto r = MatrixArrow(o, p, d);
        if (!r) {
            return {};
        }
        // A whole or insertion position goes to the piecewise definition around the matrix;
        // a block stays on the matrix, the one object whose positions can name a block.
        MathObj parent = ParentOf(o);
        if (r->obj == o && r->pos < 0 && parent != nullptr && ObjType(parent) == OBJ_PIECEWISE) {
            r->obj = parent;
        }
        return {true, r};
    }
    if (type == OBJ_PIECEWISE && Child(o, 0) != nullptr && ObjType(Child(o, 0)) == OBJ_MATRIX) {
        auto r = MatrixArrow(Child(o, 0), p, d);
        if (!r) {
            return {};
        }
        if (r->pos < 0) {
            r->obj = o;
        }
        return {true, r};
    }
    return {};
}

// Ranges collapse to a caret; a caret walks through a text.
Outcome RangeStep(MathObj o, SelPos& p, ArrowDir d) {
    if (p == SEL_WHOLE || p == SEL_WHOLE_2) {
        // Sideways this is reached when the object offered no caret: the whole selection is then
        // kept and the search is not tried. Up and down the step is not done, and the later ones
        // go on.
        return {Horizontal(d), ArrowTarget{o, p}};
    }
    if (p < 0) {
        return {};
    }
    const char type = ObjType(o);
    const bool text = IsTextLike(o);
    if (!text && type != OBJ_SUM && type != OBJ_PRODUCT) {
        return {};
    }
    const int32_t mask = text ? SEL_TEXT_END_MASK : SEL_RANGE_END_MASK;
    const int32_t start = (p >> SEL_RANGE_SHIFT) & mask;
    const int32_t end = p & mask;
    if (start != end) {
        if (d == ArrowDir::RIGHT) {
            return {true, ArrowTarget{o, Caret(end)}};
        }
        if (d == ArrowDir::LEFT) {
            return {true, ArrowTarget{o, Caret(start)}};
        }
        p = Caret(start);
        return {};
    }
    // A caret between operands is left to SiblingArrow, and so is one that would leave a text at
    // either end.
    if (!text) {
        return {};
    }
    if (d == ArrowDir::RIGHT && start < TextCaretLength(o)) {
        return {true, ArrowTarget{o, Caret(start + 1)}};
    }
    if (d == ArrowDir::LEFT && start > 0) {
        return {true, ArrowTarget{o, Caret(start - 1)}};
    }
    return {};
}

void SelectAndReveal(const ArrowTarget& t) {
    ReselectObj(t.obj, t.pos);
    RelayoutViews(t.obj, t.pos, nullptr);
}

} // namespace

// The last caret position of a text; the first is 0, so a text of 3 characters has 4. Objects that
// are not text give 0.
int32_t TextCaretLength(MathObj obj) {
    if (obj == nullptr) {
        return 0;
    }
    switch (ObjType(obj)) {
    case OBJ_NAME:
    case OBJ_NUM_TEXT:
        return static_cast<int32_t>(ObjText(obj).size());
    case OBJ_INT:
    case OBJ_REAL:
        return static_cast<int32_t>(NumberText(obj).size());
    case OBJ_VAR: {
        // A variable's text is looked up: its name is the first child of its declaration, and
        // without one the length is 0.
        MathObj decl = getvardef(obj);
        MathObj name = decl != nullptr ? Child(decl, 0) : nullptr;
        return name != nullptr && ObjType(name) == OBJ_NAME
                   ? static_cast<int32_t>(ObjText(name).size())
                   : 0;
    }
    default:
        return 0;
    }
}

std::optional<ArrowTarget> LeftmostCaret(MathObj obj) {
    // Goes down through first children until a text or a template is met: for -x+1 through the sum
    // and the negation to caret 0 of x. A missing child or a type in none of the sets gives none.
    MathObj x = obj;
    for (int32_t guard = 0; x != nullptr && guard < MAX_ARROW_STEPS; ++guard) {
        const char type = ObjType(x);
        if (IsTextLike(x)) {
            return ArrowTarget{x, Caret(0)};
        }
        if (LEFT_BESIDE.contains(type)) {
            return ArrowTarget{x, SEL_BEFORE};
        }
        if (!LEFT_FROM_CHILD.contains(type)) {
            return std::nullopt;
        }
        x = Child(x, FirstReal(x));
    }
    return std::nullopt;
}

std::optional<ArrowTarget> RightmostCaret(MathObj obj) {
    // For x^2 this takes the last child, the 2, and gives caret 1 behind it.
    MathObj x = obj;
    for (int32_t guard = 0; x != nullptr && guard < MAX_ARROW_STEPS; ++guard) {
        const char type = ObjType(x);
        if (IsTextLike(x)) {
            return ArrowTarget{x, Caret(TextCaretLength(x))};
        }
        if (RIGHT_BESIDE.contains(type)) {
            return ArrowTarget{x, SEL_AFTER};
        }
        if (RIGHT_FROM_LAST.contains(type)) {
            const int32_t count = SubObjCount(x);
            if (count <= FirstReal(x)) {
                return std::nullopt;
            }
            x = Child(x, count - 1);
        } else if (RIGHT_FROM_FIRST.contains(type)) {
            x = Child(x, FirstReal(x));
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Expects a caret in a text to be at the end it is leaving by, as RangeStep has dealt with the
// others; this is not tested here.
std::optional<ArrowTarget> SiblingArrow(MathObj obj, SelPos position, ArrowDir d) {
    if (!Horizontal(d)) {
        return std::nullopt;
    }
    const bool left = d == ArrowDir::LEFT;
    MathObj x = obj;
    SelPos q = position;
    for (int32_t guard = 0; x != nullptr && guard < MAX_ARROW_STEPS; ++guard) {
        int32_t k = 0;
        if (q == SEL_BEFORE) {
            k = 0;
        } else if (q == SEL_AFTER) {
            k = SubObjCount(x);
        } else if (q >= 0) {
            k = q & SEL_TEXT_END_MASK;
        } else {
            return std::nullopt;
        }
        // A caret between the operands of a sum or product moves to the operand beside it,
        // whatever holds the sum: otherwise a caret inside a bracketed sum in a product
        // would jump out of the sum.
        MathObj up = ParentOf(x);
        const bool parentNary = up != nullptr && IsNaryType(up);
        // In a+b+c a caret at 2 goes left to the end of b and right to the start of c. Before or
        // after a sum or product that is itself an operand, the move belongs to the one around it.
        if (IsNaryType(x) && (q >= 0 || !parentNary)) {
            const int32_t count = SubObjCount(x);
            if (left && k > 0 && k <= count) {
                return RightmostCaret(Child(x, k - 1));
            }
            if (!left && k < count) {
                return LeftmostCaret(Child(x, k));
            }
        }
        MathObj g = ParentOf(x);
        // When a-b is held as a sum of a and a negated b, the operand is the negation, so its
        // index is the one to step from.
        if (g != nullptr && ObjType(g) == OBJ_NEG) {
            x = g;
            g = ParentOf(g);
        }
        if (g == nullptr || !IsNaryType(g)) {
            return std::nullopt;
        }
        const int32_t i = IndexInParent(x);
        const bool atEdge = left ? i <= FirstReal(g) : i >= SubObjCount(g) - 1;
        if (atEdge) {
            if (InParens(g)) {
                return ArrowTarget{g, left ? SEL_BEFORE : SEL_AFTER};
            }
            x = ParentOf(g);
            q = left ? SEL_BEFORE : SEL_AFTER;
            continue;
        }
        MathObj y = Child(g, left ? i - 1 : i + 1);
        if (y == nullptr) {
            return std::nullopt;
        }
        // Leaving c to the left in (a+b)c stops after the closing parenthesis; the next press goes
        // inside, to the end of b, by EnterFromWhole.
        if (NeedsParens(g, y)) {
            return ArrowTarget{y, left ? SEL_AFTER : SEL_BEFORE};
        }
        return left ? RightmostCaret(y) : LeftmostCaret(y);
    }
    return std::nullopt;
}

std::optional<ArrowTarget> MatrixArrow(MathObj matrix, SelPos position, ArrowDir d) {
    const MatrixDims dims = GetMatrixDims(matrix);
    const int32_t rows = dims.rows;
    const int32_t columns = dims.columns;
    if (position == SEL_BEFORE && d == ArrowDir::RIGHT) {
        return LeftmostCaret(Child(matrix, 0));
    }
    if (position == SEL_AFTER && d == ArrowDir::LEFT) {
        return RightmostCaret(Child(matrix, columns - 1));
    }
    if (position < 0 || rows <= 0 || columns <= 0) {
        return std::nullopt;
    }
    SelBlock b = UnpackSelBlock(matrix, position);
    // Ends are exclusive, so equal row ends mean a line along a row edge and equal column ends a
    // line along a column edge; anything else is a block of cells.
    const bool rowLine = b.rowEnd == b.rowStart;
    const bool columnLine = b.colEnd == b.colStart;
    const auto block = [&](int32_t rs, int32_t cs, int32_t re, int32_t ce) {
        SelRec r;
        r.setBlock(matrix, rs, cs, re, ce);
        return ArrowTarget{matrix, r.pos};
    };
    switch (d) {
    case ArrowDir::RIGHT: {
        if (rowLine) {
            // A line along a row edge turns into one along a column edge: with 2 rows and 3
            // columns, the line at row 1 goes to column 3 - (2 - 1) = 2.
            const int32_t c = std::max(columns - (rows - b.rowStart), 0);
            return block(0, c, rows, c);
        }
        // At the right edge a line leaves the matrix, while a block starts again in the first
        // column of the same rows.
        if (b.colEnd + 1 > columns) {
            if (columnLine) {
                return ArrowTarget{matrix, SEL_AFTER};
            }
            return block(b.rowStart, 0, b.rowEnd, 1);
        }
        if (columnLine) {
            return block(b.rowStart, b.colEnd + 1, b.rowEnd, b.colEnd + 1);
        }
        // The block shrinks to the one column just past its end: with 3 columns, a block from 0 to
        // 2 becomes the one from 2 to 3.
        return block(b.rowStart, b.colEnd, b.rowEnd, b.colEnd + 1);
    }
    case ArrowDir::LEFT: {
        // With 2 rows and 3 columns, the line at row 1 goes left to column 2 - 1 = 1.
        if (rowLine) {
            // R - rs lies past the last column line when the matrix has more rows than
            // columns; the line then stops at the right edge.
            const int32_t c = std::clamp(rows - b.rowStart, 0, columns);
            return block(0, c, rows, c);
        }
        if (b.colStart - 1 < 0) {
            if (columnLine) {
                return ArrowTarget{matrix, SEL_BEFORE};
            }
            return block(b.rowStart, columns - 1, b.rowEnd, columns);
        }
        if (columnLine) {
            return block(b.rowStart, b.colStart - 1, b.rowEnd, b.colStart - 1);
        }
        return block(b.rowStart, b.colStart - 1, b.rowEnd, b.colStart);
    }
    case ArrowDir::UP: {
        if (columnLine) {
            // With 2 rows, the line at column 1 becomes the one at row 1; column 3 has no row line
            // of that number, so the top one is taken.
            const int32_t r = b.colStart > rows ? 0 : b.colStart;
            return block(r, 0, r, columns);
        }
        if (b.rowStart - 1 < 0) {
            if (rowLine) {
                // None lets ArrowKeyCmd search on outside the matrix.
                return std::nullopt;
            }
            return block(rows - 1, b.colStart, rows, b.colEnd);
        }
        if (rowLine) {
            return block(b.rowStart - 1, 0, b.rowStart - 1, columns);
        }
        return block(b.rowStart - 1, b.colStart, b.rowStart, b.colEnd);
    }
    case ArrowDir::DOWN: {
        if (columnLine) {
            // With 2 rows, column 1 gives row 1; column 3 would give -1 and is held at 0.
            const int32_t r = std::max(rows - b.colStart, 0);
            return block(r, 0, r, columns);
        }
        if (b.rowEnd + 1 > rows) {
            if (rowLine) {
                return std::nullopt;
            }
            return block(0, b.colStart, 1, b.colEnd);
        }
        if (rowLine) {
            return block(b.rowEnd + 1, 0, b.rowEnd + 1, columns);
        }
        return block(b.rowEnd, b.colStart, b.rowEnd + 1, b.colEnd);
    }
    }
    return std::nullopt;
}

void ArrowKeyCmd(int32_t word, MathObj obj, SelPos position) {
    const auto d = static_cast<ArrowDir>(word & 3);
    MathObj o = obj;
    SelPos p = position;
    if (auto t = EnterFromWhole(o, p, d)) {
        SelectAndReveal(*t);
        return;
    }
    Outcome m = MatrixStep(o, p, d);
    if (m.done) {
        SelectAndReveal(*m.target);
        return;
    }
    if (ObjType(o) != OBJ_PIECEWISE) {
        Outcome r = RangeStep(o, p, d);
        if (r.done) {
            SelectAndReveal(*r.target);
            return;
        }
    }
    if (auto t = SiblingArrow(o, p, d)) {
        SelectAndReveal(*t);
        return;
    }
    // The search is given the object without the position, so it measures from the middle of the
    // object wherever the caret stands in it.
    if (auto t = ArrowSearch(o, d).run()) {
        SelectAndReveal(*t);
        return;
    }
    // Nothing lies in that direction: the entry stays, and the view does not scroll.
    ReselectObj(obj, position);
}

} // namespace qv
