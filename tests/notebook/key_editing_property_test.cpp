// Seeded random key sequences over small notebooks: no key may crash, log an unexpected
// assertion or leave a tree that breaks its rules, and Undo must give back the tree before
// each key and a second Undo the tree after it.

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "display/command_codes.h"
#include "display/dispatch.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/types.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "support/bell_count.h"
#include "support/key_session.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

// Sequences the CTest run types; scripts/fuzz sets QV_KEY_SEQUENCES for a longer run.
constexpr int32_t DEFAULT_SEQUENCES = 10000;
constexpr int32_t KEYS_PER_SEQUENCE = 6;

const std::vector<std::string_view>& StartingRows() {
    static const std::vector<std::string_view> rows{
        "?",       "x",    "a+b",     "2*x^2", "(a,b;c,d)", "Integral(x)",
        "-y",      "a/b",  "x=1",     "abc",   "1.5",       "sqrt(x+1)",
        "(a+b)*c", "f(x)", "a+b+c+d", "x<=2",  "(1,2,3)",   "Summation(k):(1):(n)",
        "x_1",     "?a",   "(x)",     "12",    "a*b*c",     "abs(x)",
    };
    return rows;
}

const std::vector<CommandCode>& KeyAlphabet() {
    static const std::vector<CommandCode> keys = [] {
        std::vector<CommandCode> k;
        for (const char c : std::string_view("abxyE12+-*/^_=<>.,;([{!$@#|\\)]} ?:`'")) {
            k.push_back(CMD_TYPED_GROUP | static_cast<unsigned char>(c));
        }
        for (const CommandCode code : {CMD_TAB,
                                       CMD_DELETE_BACKWARD,
                                       CMD_DELETE_BACKWARD,
                                       CMD_CLEAR,
                                       CMD_UNDO,
                                       CMD_UNDO,
                                       CMD_SQUARE_ROOT,
                                       CMD_QUOTIENT,
                                       CMD_DEFINITE_INTEGRAL,
                                       CMD_INDEFINITE_INTEGRAL,
                                       CMD_SUMMATION,
                                       CMD_LIMIT_ABOVE,
                                       CMD_PIECEWISE,
                                       CMD_TOTAL_DERIVATIVE,
                                       CMD_EVALUATE_AT,
                                       CMD_DIFFERENCE,
                                       CMD_NEGATE_TEMPLATE,
                                       CMD_INDEX_PRODUCT,
                                       0x5222,
                                       0x5213,
                                       CMD_SELECT_IN,
                                       CMD_SELECT_FIRST,
                                       CMD_SELECT_OUT,
                                       CMD_SELECT_ROW,
                                       CMD_SELECT_RELATION,
                                       CMD_ESCAPE,
                                       CMD_NEW_STATEMENT,
                                       CMD_ADD_MATRIX_ROW,
                                       CMD_ADD_MATRIX_COLUMN,
                                       0x12E1,
                                       0x5321,
                                       0x5561,
                                       CMD_POWER,
                                       CMD_FENCE,
                                       0x472B,
                                       CMD_ARROW_LEFT}) {
            k.push_back(code);
        }
        return k;
    }();
    return keys;
}

// --- The structural validator ----------------------------------------------------------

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
        return {-1, -1};
    }
}

void ValidateObj(MathObj obj, MathObj parent, int32_t index, std::string& fault) {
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
        if (arity.least < 0 || count < arity.least || count > arity.most) {
            fail("child count " + std::to_string(count));
            return;
        }
        if (type == 'm') {
            const MatrixDims dims = GetMatrixDims(obj);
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

// --- Random selections -------------------------------------------------------------------

class KeyEditingProperty : public test::NotebookFixture {
protected:
    void ResetRows(std::mt19937& rng) {
        UndoReset();
        UnselectAll();
        DeleteSubObjs(root(), FirstProp(root()), SubObjCount(root()));
        const auto& rows = StartingRows();
        const int32_t n = Pick(rng, 1, 3);
        for (int32_t i = 0; i < n; ++i) {
            const std::string_view text =
                rows[static_cast<size_t>(Pick(rng, 0, static_cast<int32_t>(rows.size()) - 1))];
            MathObj row = AddStatement(text);
            if (i > 0 && Pick(rng, 0, 3) == 0) {
                Blk(row).indent = 1;
            }
        }
    }

    static int32_t Pick(std::mt19937& rng, int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(rng);
    }

    void SelectRandom(std::mt19937& rng) {
        UnselectAll();
        std::vector<MathObj> objects;
        ForEachObj(root(), [&objects, this](MathObj o) {
            if (o != root()) {
                objects.push_back(o);
            }
        });
        if (objects.empty() || Pick(rng, 0, 9) == 0) {
            return;
        }
        MathObj obj = objects[static_cast<size_t>(Pick(rng, 0, int32_t(objects.size()) - 1))];
        SelPos position = SEL_WHOLE;
        const char type = ObjType(obj);
        const int32_t kind = Pick(rng, 0, 3);
        if (IsRowObj(obj)) {
            position = SEL_WHOLE;
        } else if (kind == 1) {
            position = SEL_BEFORE;
        } else if (kind == 2) {
            position = SEL_AFTER;
        } else if (kind == 3 && (type == '\'' || type == 'n')) {
            const auto length = static_cast<int32_t>(ObjText(obj).size());
            const int32_t start = Pick(rng, 0, length);
            position = (start << SEL_RANGE_SHIFT) | Pick(rng, start, length);
        } else if (kind == 3 && (type == '+' || type == '*')) {
            const int32_t count = SubObjCount(obj);
            const int32_t start = Pick(rng, 0, count);
            position = (start << SEL_RANGE_SHIFT) | Pick(rng, start, count);
        } else if (kind == 3 && type == 'm') {
            const MatrixDims dims = GetMatrixDims(obj);
            SelRec block;
            const int32_t r0 = Pick(rng, 0, dims.rows);
            const int32_t c0 = Pick(rng, 0, dims.columns);
            block.setBlock(obj, r0, c0, Pick(rng, r0, dims.rows), Pick(rng, c0, dims.columns));
            position = block.pos;
        }
        SelectObj(obj, position);
    }

    test::BellCount bell;
    test::DeclineDeclarations noDeclarations;
};

int32_t SequenceCount() {
    const char* text = std::getenv("QV_KEY_SEQUENCES");
    const int32_t n = text != nullptr ? std::atoi(text) : 0;
    return n > 0 ? n : DEFAULT_SEQUENCES;
}

TEST_F(KeyEditingProperty, RandomKeySequencesKeepTheTreeSoundAndUndoable) {
    const auto& keys = KeyAlphabet();
    int32_t undoChecks = 0;
    const int32_t sequences = SequenceCount();
    // QV_KEY_FIRST_SEED replays a reported sequence first.
    const char* first = std::getenv("QV_KEY_FIRST_SEED");
    const int32_t firstSeed = first != nullptr ? std::atoi(first) : 0;
    for (int32_t seed = firstSeed; seed < firstSeed + sequences; ++seed) {
        std::mt19937 rng(static_cast<uint32_t>(seed));
        ResetRows(rng);
        SelectRandom(rng);
        std::string trail;
        for (int32_t step = 0; step < KEYS_PER_SEQUENCE; ++step) {
            if (Pick(rng, 0, 4) == 0) {
                SelectRandom(rng);
            }
            const CommandCode key =
                keys[static_cast<size_t>(Pick(rng, 0, int32_t(keys.size()) - 1))];
            trail += " " + std::to_string(key);
            // Knowledge rebuilds (which every Undo runs) bind names and read typed numbers;
            // the trees compared are the rebuilt ones.
            RebuildKnowledge(root());
            const std::string before = test::DumpSettled(root());
            // Four or more entries edit in one batch, which empties the record.
            const bool batch = SelectionCount() >= 4;
            if (std::getenv("QV_KEY_TRACE") != nullptr) {
                std::printf("seed %d key %x sel %s\n  before %s\n", seed, key,
                            test::DumpFirstSelection().c_str(), before.c_str());
            }
            DoCommand(key);
            std::string fault;
            ValidateObj(root(), nullptr, -1, fault);
            ASSERT_EQ(fault, "") << "seed " << seed << " keys" << trail;
            if (key == CMD_UNDO) {
                continue;
            }
            RebuildKnowledge(root());
            const std::string after = test::DumpSettled(root());
            if (batch) {
                continue;
            }
            if (_undoCount == 0) {
                // A key that recorded nothing may have changed nothing.
                ASSERT_EQ(after, before) << "seed " << seed << " keys" << trail;
                continue;
            }
            if (Pick(rng, 0, 1) == 0) {
                continue;
            }
            ++undoChecks;
            if (std::getenv("QV_KEY_TRACE") != nullptr) {
                std::printf("  undo check, %d entries, after %s\n", _undoCount, after.c_str());
                for (int32_t i = 0; i < _undoCount && i < UNDO_CAPACITY; ++i) {
                    const UndoEntry& e = _undoEntries[static_cast<size_t>(i)];
                    std::printf("    %d at %d of %s: %s\n", static_cast<int>(e.kind), e.index,
                                test::DumpObj(e.parent).c_str(), test::DumpObj(e.saved).c_str());
                }
            }
            DoCommand(CMD_UNDO);
            ASSERT_EQ(test::DumpSettled(root()), before) << "undo, seed " << seed << trail;
            DoCommand(CMD_UNDO);
            ASSERT_EQ(test::DumpSettled(root()), after) << "redo, seed " << seed << trail;
            SelectRandom(rng);
        }
    }
    EXPECT_GT(undoChecks, sequences / 2);
}

} // namespace
} // namespace qv
