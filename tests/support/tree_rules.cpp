/*
 * Checks a notebook tree and its selection, returning a description of a broken rule or an empty
 * string. Two recursive walks pass one fault string down: ValidateObj applies the strict rules on
 * nesting, child counts and text, while CheckLinks looks at links, types, empty slots and variable
 * declarations. Both expect the root to have a null parent and index -1. SelectionFault gathers
 * the objects under the root and compares the current selection list with them.
 */
#include "support/tree_rules.h"

#include <cstdint>
#include <unordered_set>

#include "display/text_edit.h"
#include "math/current_notebook.h"
#include "math/numbers.h"
#include "math/selection_record.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/types.h"
#include "support/math_dump.h"

namespace qv::test {
namespace {

// Inclusive bounds on an expression's child count; both are negative for a type that has no entry.
struct Arity {
    int32_t least;
    int32_t most;
};

Arity ExpressionArity(char type) {
    switch (type) {
    case '\'':
    case 'n':
    case 'i':
    case 'r':
    case 'v':
    case '?':
    case '`':
        return {0, 0};
    case '!':
    case '%':
    case '(':
    case '-':
    case 'a':
    case '|':
    case '{':
        return {1, 1};
    case '/':
    case '^':
    case '_':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case '\\':
    case ']':
    case 'c':
    case 'd':
    case '$':
        return {2, 2};
    case 'p':
    case 'j':
        return {1, 3};
    case 's':
    case ')':
        return {2, 3};
    case 'x':
        return {2, 4};
    case 'l':
        return {3, 3};
    case '+':
    case '*':
        return {2, MAX_NARY_CHILDREN};
    case 'm':
        return {1, MAX_NARY_CHILDREN};
    default:
        // ValidateObj rejects a negative `least` whatever the count, so a new expression type
        // needs a case here before strict checking accepts it.
        return {-1, -1};
    }
}

void ValidateObj(MathObj obj, MathObj parent, int32_t index, std::string& fault) {
    // Once a fault is recorded, visits to further objects return here and leave the report alone.
    if (!fault.empty()) {
        return;
    }
    const auto fail = [&fault, obj](const std::string& what) {
        fault = what + " at " + test::DumpObj(obj);
    };
    if (ParentOf(obj) != parent || IndexInParent(obj) != index) {
        fail("broken parent link");
        return;
    }
    const char type = ObjType(obj);
    if (!IsObjTypeChar(type)) {
        fail("no type");
        return;
    }
    const bool parentIsTheory = parent != nullptr && IsTheoryObj(parent);
    // A row may be the root or a direct child of a theory. Anything else needs a parent that is
    // not a theory, so a bare expression as the root fails too.
    if (IsRowObj(obj)) {
        if (parent != nullptr && !parentIsTheory) {
            fail("row inside an expression");
            return;
        }
    } else if (parent == nullptr || parentIsTheory) {
        fail("expression in a theory");
        return;
    }
    const int32_t count = SubObjCount(obj);
    if (!IsRowObj(obj)) {
        const Arity arity = ExpressionArity(type);
        // A '/' with three children fails against {2, 2} and is reported as "child count 3".
        if (arity.least < 0 || count < arity.least || count > arity.most) {
            fail("child count " + std::to_string(count));
            return;
        }
        if (type == 'm') {
            const MatrixDims dims = GetMatrixDims(obj);
            // The children fill the whole grid: a matrix of 2 rows and 3 columns must have exactly
            // 6.
            if (dims.rows < 1 || dims.columns < 1 || dims.rows * dims.columns != count) {
                fail("matrix dimensions");
                return;
            }
        }
        if ((type == '\'' || type == 'n') &&
            (ObjText(obj).empty() || ObjText(obj).size() > MAX_NUM_TEXT_LENGTH)) {
            fail("text length");
            return;
        }
    } else if ((type == 'A' || type == 'C') &&
               (count != 1 || GetSubObj(obj, 0) == nullptr || IsRowObj(GetSubObj(obj, 0)))) {
        // Rows of type 'A' and 'C' hold exactly one child, which must be present and must not
        // itself be a row.
        fail("statement without an expression");
        return;
    }
    if (IsLeafType(obj)) {
        return;
    }
    for (int32_t i = FirstSubObjIndex(obj); i < count; ++i) {
        MathObj child = GetSubObj(obj, i);
        if (child == nullptr) {
            if (!IsTheoryObj(obj)) {
                fail("empty slot " + std::to_string(i));
            }
            continue;
        }
        ValidateObj(child, obj, i, fault);
    }
}

// Nesting and child counts are not looked at here, so objects whose types ExpressionArity does not
// list can still pass.
void CheckLinks(MathObj obj, MathObj parent, int32_t index, std::string& fault) {
    if (ParentOf(obj) != parent || IndexInParent(obj) != index) {
        fault = "broken parent link at " + DumpObj(obj);
        return;
    }
    if (!IsObjTypeChar(ObjType(obj))) {
        fault = "no type at " + DumpObj(obj);
        return;
    }
    if (ObjType(obj) == OBJ_VAR) {
        // A variable refers to its declaration row: one freed or reused leaves it pointing
        // at whatever the master pointer holds now.
        MathObj decl = *ObjPayload<MathObj>(obj);
        // The order matters: the type is read only after the handle is known to be non-null and in
        // use.
        if (decl == nullptr || !IsObjHandleInUse(decl) || ObjType(decl) != OBJ_DECLARATION) {
            fault = "variable without its declaration at " + DumpObj(obj);
        }
        return;
    }
    if (IsLeafType(obj)) {
        return;
    }
    const int32_t count = SubObjCount(obj);
    // The loop has to stop on a fault itself, because CheckLinks has no test at its start and a
    // later sibling could overwrite the report.
    for (int32_t i = FirstSubObjIndex(obj); i < count && fault.empty(); ++i) {
        MathObj child = GetSubObj(obj, i);
        if (child == nullptr) {
            if (!IsTheoryObj(obj)) {
                fault = "empty slot " + std::to_string(i) + " of " + std::to_string(count) +
                        " at " + DumpObj(obj);
            }
            continue;
        }
        CheckLinks(child, obj, i, fault);
    }
}

} // namespace

std::string TreeLinkFault(MathObj root) {
    std::string fault;
    CheckLinks(root, nullptr, -1, fault);
    return fault;
}

std::string TreeFault(MathObj root) {
    std::string fault;
    ValidateObj(root, nullptr, -1, fault);
    return fault;
}

std::string SelectionFault(MathObj root) {
    if (CurrentSelList() == nullptr) {
        return {};
    }
    // Membership is tested by handle before anything is read from an entry's object, so a
    // selection left on a freed object is reported without being followed.
    std::unordered_set<MathObj> inTree;
    ForEachObj(root, [&inTree](MathObj o) { inTree.insert(o); });
    // The list ends at its first null object, or at MAX_SELECTIONS when it is full.
    for (int32_t i = 0; i < MAX_SELECTIONS && CurrentSelList()[i].obj != nullptr; ++i) {
        const SelRec& entry = CurrentSelList()[i];
        const std::string where = "selection entry " + std::to_string(i);
        if (!inTree.contains(entry.obj)) {
            return where + " on an object outside the tree";
        }
        // These positions are not decoded as a run or a block, so being in the tree is enough.
        if (IsWholeSel(entry.pos) || IsInsertionSel(entry.pos) || entry.pos < 0) {
            continue;
        }
        const char type = ObjType(entry.obj);
        if (type == 'm') {
            const MatrixDims dims = GetMatrixDims(entry.obj);
            const SelBlock b = UnpackSelBlock(entry.obj, entry.pos);
            // Block ends may equal the dimensions: with 2 rows, a rowEnd of 2 passes and 3 fails.
            if (b.rowStart > b.rowEnd || b.colStart > b.colEnd || b.rowEnd > dims.rows ||
                b.colEnd > dims.columns) {
                return where + " on a block beyond its matrix at " + DumpObj(entry.obj);
            }
            continue;
        }
        const bool text = type == '\'' || type == 'n';
        // Names keep their text with their symbol; a run in one is not checked here.
        if (!text && IsLeafType(entry.obj)) {
            continue;
        }
        // One integer packs the run, with its start above SEL_RANGE_SHIFT and its end in the low
        // bits.
        const int32_t start = entry.pos >> SEL_RANGE_SHIFT;
        const int32_t length =
            text ? static_cast<int32_t>(ObjText(entry.obj).size()) : SubObjCount(entry.obj);
        // A text's caret carries the mark of a typed space in its end's top bit, and a text's
        // readers take a run made backwards as empty; a run of children is read as it stands.
        const int32_t end = text ? entry.pos & SEL_TEXT_END_MASK & ~SEL_TYPED_SPACE
                                 : entry.pos & SEL_RANGE_END_MASK;
        // With length 3, the run [1, 3) passes and [1, 4) fails. A backward run from 3 to 1 fails
        // for children but passes for text.
        if ((!text && start > end) || start > length || end > length) {
            return where + " on a run [" + std::to_string(start) + ", " + std::to_string(end) +
                   ") beyond " + std::to_string(length) + " at " + DumpObj(entry.obj);
        }
    }
    return {};
}

} // namespace qv::test
