// Seeded random key sequences over small notebooks: no key may crash, log an unexpected
// assertion or leave a tree that breaks its rules, and Undo must give back the tree before
// each key and a second Undo the tree after it.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "base/error_stack.h"
#include "dispatch/dispatch.h"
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
#include "support/tree_rules.h"

namespace qv {
namespace {

// Sequences the CTest run types; scripts/fuzz sets QV_KEY_SEQUENCES for a longer run.
constexpr int32_t DEFAULT_SEQUENCES = 10000;
constexpr int32_t KEYS_PER_SEQUENCE = 5;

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
        for (const CommandCode code : {
                 CMD_TAB,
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
                 CMD_ARROW_LEFT,
                 CMD_INDENT,
                 CMD_OUTDENT,
                 CMD_RANDOM_REAL,
                 CMD_NEWTON_SETUP,
                 CMD_SUBSCRIPTED_Y_ROWS,
                 CMD_VARIABLE_KEY_GROUP,
                 CMD_MARK_GROUP | 1,
                 CMD_SELECT_EVERYTHING,
             }) {
            k.push_back(code);
        }
        return k;
    }();
    return keys;
}

// How often a key is checked against Undo and Redo.
enum class UndoChecks {
    // Every key but Undo itself: each is typed on a tree as a knowledge rebuild leaves it.
    EVERY_KEY,
    // Every other key at random: the keys between are typed on the trees earlier keys left,
    // as a user types a word or a number key after key.
    EVERY_OTHER_KEY,
};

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

    // Rebuilds the knowledge as the program does after an Undo; false when the rebuild was
    // stopped by an error (a declined question).
    bool Rebuild() {
        try {
            const ErrorFrame frame;
            RebuildKnowledge(root());
            return true;
        } catch (const QvError&) {
            return false;
        }
    }

    // Types the seeded sequences and checks every key; counts the keys undone and redone
    // in `undoChecks`.
    void RunKeySequences(UndoChecks checks, int32_t& undoChecks);

    test::BellCount bell;
    test::DeclineDeclarations noDeclarations;
};

// Every entry of the undo record acts on an object of the notebook or of a copy the record
// keeps: an entry whose object was freed would make Undo write into freed memory.
std::string DeadUndoPlace(MathObj root) {
    std::vector<MathObj> reachable;
    const auto note = [&reachable](MathObj o) {
        reachable.push_back(o);
    };
    ForEachObj(root, note);
    for (int32_t i = 0; i < _undoCount && i < UNDO_CAPACITY; ++i) {
        MathObj saved = _undoEntries[static_cast<size_t>(i)].saved;
        if (saved != nullptr) {
            ForEachObj(saved, note);
        }
    }
    for (int32_t i = 0; i < _undoCount && i < UNDO_CAPACITY; ++i) {
        MathObj parent = _undoEntries[static_cast<size_t>(i)].parent;
        if (std::find(reachable.begin(), reachable.end(), parent) == reachable.end()) {
            return "entry " + std::to_string(i) + " of " + std::to_string(_undoCount);
        }
    }
    return {};
}

int32_t SequenceCount() {
    const char* text = std::getenv("QV_KEY_SEQUENCES");
    const int32_t n = text != nullptr ? std::atoi(text) : 0;
    return n > 0 ? n : DEFAULT_SEQUENCES;
}

TEST_F(KeyEditingProperty, EveryRandomKeyKeepsTheTreeSoundAndIsUndoneAndRedone) {
    int32_t checked = 0;
    RunKeySequences(UndoChecks::EVERY_KEY, checked);
    // Most keys change the tree; each of those is checked.
    EXPECT_GT(checked, 2 * SequenceCount());
}

TEST_F(KeyEditingProperty, RandomKeysTypedOnUnsettledTreesKeepTheTreeSoundAndUndoable) {
    int32_t checked = 0;
    RunKeySequences(UndoChecks::EVERY_OTHER_KEY, checked);
    EXPECT_GT(checked, SequenceCount());
}

void KeyEditingProperty::RunKeySequences(UndoChecks checks, int32_t& undoChecks) {
    const auto& keys = KeyAlphabet();
    undoChecks = 0;
    const int32_t sequences = SequenceCount();
    // QV_KEY_FIRST_SEED replays a reported sequence first.
    const char* first = std::getenv("QV_KEY_FIRST_SEED");
    const int32_t firstSeed = first != nullptr ? std::atoi(first) : 0;
    for (int32_t seed = firstSeed; seed < firstSeed + sequences; ++seed) {
        std::mt19937 rng(static_cast<uint32_t>(seed));
        ResetRows(rng);
        SelectRandom(rng);
        std::string trail;
        // Whether the tree is as a knowledge rebuild leaves it (every Undo runs one).
        bool settled = false;
        for (int32_t step = 0; step < KEYS_PER_SEQUENCE; ++step) {
            if (Pick(rng, 0, 4) == 0) {
                SelectRandom(rng);
            }
            const CommandCode key =
                keys[static_cast<size_t>(Pick(rng, 0, int32_t(keys.size()) - 1))];
            trail += " " + std::to_string(key);
            // Every other key is undone and redone. Knowledge rebuilds, which every Undo runs,
            // bind names and read typed numbers, so those keys compare rebuilt trees.
            const bool undoCheck =
                key != CMD_UNDO && (Pick(rng, 0, 1) == 0 || checks == UndoChecks::EVERY_KEY);
            // A rebuild can stop at a question the test declines (naming a symbol); the Undo
            // of such a tree would stop there too, so the key is then only validated.
            const bool rebuilt = !undoCheck || settled || Rebuild();
            const std::string before = test::DumpSettled(root());
            // Four or more entries edit in one batch, which empties the record.
            const bool batch = SelectionCount() >= 4;
            if (std::getenv("QV_KEY_TRACE") != nullptr) {
                std::fprintf(stderr, "seed %d key %x sel %s\n  before %s\n", seed, key,
                             test::DumpFirstSelection().c_str(), before.c_str());
            }
            const size_t alertsBefore = alerts.entries().size();
            const int32_t cancelledBefore = noDeclarations.cancelled;
            DoCommand(key);
            settled = false;
            // A command stopped by an error or a cancelled question may have rebuilt knowledge
            // on the way (to ask for a name), which changes the tree outside the record.
            const bool failed = alerts.entries().size() != alertsBefore ||
                                noDeclarations.cancelled != cancelledBefore;
            const std::string fault = test::TreeFault(root());
            ASSERT_EQ(fault, "") << "seed " << seed << " keys" << trail;
            ASSERT_EQ(DeadUndoPlace(root()), "") << "seed " << seed << " keys" << trail;
            // Moving rows in the outline is not recorded, and renaming by a mark and the set-up
            // rows of iterations and graphs refresh the notebook, which starts a new record:
            // these commands only empty the record.
            const bool unrecorded = key == CMD_INDENT || key == CMD_OUTDENT ||
                                    key == CMD_NEWTON_SETUP || key == CMD_SUBSCRIPTED_Y_ROWS ||
                                    (key & CMD_GROUP_MASK) == CMD_MARK_GROUP;
            if (key == CMD_UNDO || batch || unrecorded) {
                continue;
            }
            if (!undoCheck) {
                if (_undoCount == 0 && !failed) {
                    // A key that recorded nothing may have changed nothing.
                    ASSERT_EQ(test::DumpSettled(root()), before) << "seed " << seed << trail;
                }
                continue;
            }
            if (!rebuilt || !Rebuild()) {
                continue;
            }
            settled = true;
            const std::string after = test::DumpSettled(root());
            if (_undoCount == 0) {
                if (!failed) {
                    ASSERT_EQ(after, before) << "seed " << seed << " keys" << trail;
                }
                continue;
            }
            // A key that changed nothing may have been refused before the record was
            // started; Undo then still undoes the key before it.
            if (after == before) {
                continue;
            }
            ++undoChecks;
            if (std::getenv("QV_KEY_TRACE") != nullptr) {
                std::fprintf(stderr, "  undo check, %d entries, after %s\n", _undoCount,
                             after.c_str());
                for (int32_t i = 0; i < _undoCount && i < UNDO_CAPACITY; ++i) {
                    const UndoEntry& e = _undoEntries[static_cast<size_t>(i)];
                    std::fprintf(stderr, "    %d at %d of %s: %s\n", static_cast<int>(e.kind),
                                 e.index, test::DumpObj(e.parent).c_str(),
                                 test::DumpObj(e.saved).c_str());
                }
            }
            DoCommand(CMD_UNDO);
            ASSERT_EQ(test::DumpSettled(root()), before) << "undo, seed " << seed << trail;
            DoCommand(CMD_UNDO);
            ASSERT_EQ(test::DumpSettled(root()), after) << "redo, seed " << seed << trail;
            SelectRandom(rng);
        }
    }
}

} // namespace
} // namespace qv
