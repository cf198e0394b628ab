// The block builders and the table they fill.

#include "inttable/blocks.h"

#include <chrono>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "base/error_stack.h"
#include "inttable/int_table.h"
#include "inttable/int_table_search.h"
#include "math/declarations.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbols.h"
#include "math/type_chars.h"
#include "support/math_dump.h"
#include "support/notebook_fixture.h"
#include "support/scripted_answers.h"

namespace qv {
namespace {

using test::DumpObj;
using test::ObjPtr;

using Block = MathObj (*)(int32_t);

// A builder with the first and last rule numbers it answers for, both included.
struct BlockCase {
    Block build;
    int32_t first;
    int32_t last;
};

// The order matters: other tests find the builder of rule n at index (n - 1) / 100, so 1354 gives
// index 13, IntTableBlock14.
constexpr BlockCase TABLE_BLOCKS[] = {
    {IntTableBlock1, 1, 100},      {IntTableBlock2, 101, 200},    {IntTableBlock3, 201, 300},
    {IntTableBlock4, 301, 400},    {IntTableBlock5, 401, 500},    {IntTableBlock6, 501, 600},
    {IntTableBlock7, 601, 700},    {IntTableBlock8, 701, 800},    {IntTableBlock9, 801, 900},
    {IntTableBlock10, 901, 1000},  {IntTableBlock11, 1001, 1100}, {IntTableBlock12, 1101, 1200},
    {IntTableBlock13, 1201, 1300}, {IntTableBlock14, 1301, 1354},
};

// These numbers lie inside their blocks' ranges but hold no rule; loops over the rules must pass
// over them.
bool IsEmptySlot(int32_t n) {
    return n == 256 || n == 1140 || n == 1143;
}

// The tree is freed on return, so only its text is handed back.
std::string Built(Block build, int32_t n) {
    ObjPtr made(build(n));
    return DumpObj(made.get());
}

TEST(IntTableBlocks, NumbersOutsideABlockAndTheEmptySlotsGiveTheInteger0) {
    for (const BlockCase& b : TABLE_BLOCKS) {
        // Besides the numbers just outside a full block, the 32-bit extremes are tried, where
        // arithmetic on n ahead of a range check could overflow.
        for (int32_t n : {b.first - 1, b.first + 100, 0, -5, INT32_MIN, INT32_MAX}) {
            if (b.build == IntTableBlock14 && n == 1355) {
                continue;
            }
            EXPECT_EQ(Built(b.build, n), "(i 0)") << b.first << " asked for " << n;
        }
    }
    EXPECT_EQ(Built(IntTableBlock14, 1356), "(i 0)");
    EXPECT_EQ(Built(IntTableBlock10, 1001), "(i 0)");
    for (int32_t n : {256, 1140, 1143}) {
        // 256 falls to index 2 and both 1140 and 1143 to index 11, so each empty slot is asked of
        // the block whose range contains it.
        Block build = TABLE_BLOCKS[(n - 1) / 100].build;
        EXPECT_EQ(Built(build, n), "(i 0)") << n;
    }
    for (int32_t n : {-1, 0, 1, 1355, 1401, 1500}) {
        EXPECT_EQ(Built(IntTableBlock15, n), "(i 0)") << n;
    }
}

// The integrand chain of a pattern ends in the differential letter times x.
bool EndsInDx(MathObj chain) {
    // A pattern may be a negation over its whole chain, as rule 966 is; the sign is taken off
    // before the walk.
    if (ObjType(chain) == OBJ_NEG) {
        chain = GetSubObj(chain, 0);
    }
    // Products nest to the right here: child 0 is a factor and child 1 the rest. The walk stops at
    // the product whose first factor is the letter E, or at something that is no product.
    while (ObjType(chain) == OBJ_PRODUCT && DumpObj(GetSubObj(chain, 0)) != "(` E)") {
        chain = GetSubObj(chain, 1);
    }
    // Comparing the whole dump also rejects a chain with another variable, or with more factors,
    // after E.
    return ObjType(chain) == OBJ_PRODUCT && DumpObj(chain) == "(* (` E) (` x))";
}

TEST(IntTableBlocks, EveryOtherNumberOfABlockIsARuleOverAnIntegralChain) {
    int32_t rules = 0;
    for (const BlockCase& b : TABLE_BLOCKS) {
        for (int32_t n = b.first; n <= b.last; ++n) {
            if (IsEmptySlot(n)) {
                continue;
            }
            ObjPtr rule(b.build(n));
            // The checks down to the pattern's type are fatal because the lines after them read
            // children that only such a rule has.
            ASSERT_EQ(ObjType(rule.get()), OBJ_RULE) << n;
            ASSERT_EQ(SubObjCount(rule.get()), 2) << n;
            MathObj pattern = GetSubObj(rule.get(), 0);
            ASSERT_EQ(ObjType(pattern), OBJ_INTEGRAL) << n;
            EXPECT_TRUE(EndsInDx(GetSubObj(pattern, 0))) << n;
            ASSERT_NE(GetSubObj(rule.get(), 1), nullptr) << n;
            ++rules;
        }
    }
    // 1354 numbers less the 3 empty slots.
    EXPECT_EQ(rules, 1351);
}

TEST(IntTableBlocks, EachCallBuildsANewTreeOfTheSameShape) {
    for (int32_t n : {2, 121, 210, 901, 966, 1354}) {
        Block build = TABLE_BLOCKS[(n - 1) / 100].build;
        ObjPtr first(build(n));
        ObjPtr second(build(n));
        EXPECT_NE(first.get(), second.get());
        const std::string shape = DumpObj(second.get());
        EXPECT_EQ(DumpObj(first.get()), shape) << n;
        // Freeing the first tree and dumping the second again shows that the two share no subtree.
        first.reset();
        EXPECT_EQ(DumpObj(second.get()), shape) << n;
    }
}

// A null dump marks a row that is not compared as a whole; the test looks at chosen parts of it
// instead.
struct RuleCase {
    Block build;
    int32_t n;
    const char* dump;
};

// Rows whose trees the data must give exactly: the notations' corner cases.
const RuleCase BLOCK_RULES[] = {
    {IntTableBlock1, 1,
     "(H 0 (j (* (/ (^ (` B) (% (` x))) (% (` x))) (* (` E) (` x)))) "
     "(+ (* (i 2) (^ (` B) (% (` x)))) (j (i 0))))"},
    // Rule 20: n ≠ -1 over the negation of 1.
    {IntTableBlock1, 20, nullptr},
    // Rule 901: a left-nested sum, -1/8 the quotient of -1 and 8.
    {IntTableBlock10, 901,
     "(H 0 (j (* (% (+ (^ (` x) (i 2)) (- (` x)))) (* (` E) (` x)))) (+ (+ (* (/ (+ (* (i 2) "
     "(` x)) (- (i 1))) (i 4)) (% (+ (^ (` x) (i 2)) (- (` x))))) (* (/ (- (i 1)) (i 8)) (; (` "
     "G) (| (+ (* (i 2) (% (+ (^ (` x) (i 2)) (- (` x))))) (+ (* (i 2) (` x)) (- (i 1)))))))) "
     "(j (i 0))))"},
    // Rule 966: the pattern is a negation over its chain.
    {IntTableBlock10, 966, nullptr},
};

TEST(IntTableBlocks, RowsGiveTheTreesTheirNotationsDescribe) {
    for (const RuleCase& c : BLOCK_RULES) {
        if (c.dump != nullptr) {
            EXPECT_EQ(Built(c.build, c.n), c.dump) << c.n;
        }
    }
    // Rule 2: a right chain of 13 members.
    ObjPtr rule2(IntTableBlock1(2));
    // Counting starts at 1 for the last member, which is no sum itself: 12 nested sums hold 13
    // members.
    int32_t members = 1;
    for (MathObj s = GetSubObj(rule2.get(), 1); ObjType(s) == OBJ_SUM; s = GetSubObj(s, 1)) {
        ++members;
    }
    EXPECT_EQ(members, 13);
    ObjPtr rule20(IntTableBlock1(20));
    // Rule 20 answers by cases. Children 1 and 3 of this object are the conditions, n ≠ -1 and n =
    // -1, and -1 is a negation over the integer 1 in both.
    MathObj rows = GetSubObj(GetSubObj(rule20.get(), 1), 0);
    EXPECT_EQ(DumpObj(GetSubObj(rows, 1)), "(\\ (` n) (- (i 1)))");
    EXPECT_EQ(DumpObj(GetSubObj(rows, 3)), "(= (` n) (- (i 1)))");
    ObjPtr rule966(IntTableBlock10(966));
    // The minus stands between the integral and its product, the shape for which EndsInDx removes
    // a negation first.
    EXPECT_EQ(DumpObj(GetSubObj(rule966.get(), 0)),
              "(j (- (* (` x) (* (; (` G) (` x)) (* (` E) (` x))))))");
}

// The built table lives in globals, so the destructor frees it after each test and the next one
// starts without it.
class IntTableBuild : public test::NotebookFixture {
public:
    ~IntTableBuild() override { FreeIntTable(); }
    IntTableBuild(const IntTableBuild&) = delete;
    IntTableBuild& operator=(const IntTableBuild&) = delete;
    IntTableBuild(IntTableBuild&&) = delete;
    IntTableBuild& operator=(IntTableBuild&&) = delete;

protected:
    IntTableBuild() = default;
};

TEST_F(IntTableBuild, FillsEverySlotWithFlatPatternsAndTheMarker) {
    // e must be declared before the build, which puts that symbol in the marker slot; without it
    // the slot stays null.
    DeclareSpecialVar("e", E_CODE, root());
    test::ScriptedAnswers noDialog;
    const auto start = std::chrono::steady_clock::now();
    BuildIntTable();
    const auto took = std::chrono::steady_clock::now() - start;
    // The build time is only recorded with the test's result; no limit is set on it, so a slow
    // machine cannot fail the test.
    RecordProperty(
        "build_ms",
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    ASSERT_TRUE(_intTableBuilt);
    EXPECT_TRUE(noDialog.calls().empty());
    // Patterns are integrals over one flat product: 210 has three factors, 360 four.
    EXPECT_EQ(DumpObj(GetSubObj(_intTable[210], 0)),
              "(j (* (/ (i 1) (% (+ (^ (` x) (i 2)) (+ (* (` b) (` x)) (` c))))) (` E) (` x)))");
    // A block's own output nests its products in pairs, so a count of 4 direct children shows that
    // the build flattened them.
    EXPECT_EQ(SubObjCount(GetSubObj(GetSubObj(_intTable[360], 0), 0)), 4);
    for (int32_t n : {256, 1140, 1143}) {
        EXPECT_EQ(DumpObj(_intTable[static_cast<size_t>(n)]), "(i 0)") << n;
    }
    EXPECT_EQ(DumpObj(_intTable[INT_TABLE_MARKER]), "(v e)");
    int32_t rules = 0;
    for (int32_t n = 1; n <= INT_TABLE_LAST_RULE; ++n) {
        rules += ObjType(_intTable[static_cast<size_t>(n)]) == OBJ_RULE ? 1 : 0;
    }
    // The same total as the blocks give one by one, so the build neither dropped a rule nor filled
    // an empty slot with one.
    EXPECT_EQ(rules, 1351);
}

// In a notebook that declares no built-in symbol, building the table and its searched copy
// asks no name and adds no row: the marker stays empty and the copy keeps the symbol letters
// (which match nothing) until the notebook declares their symbols.
TEST_F(IntTableBuild, BuildingAndCopyingAskNoName) {
    // Counted before the build, so that a declaration row added by either step below would show.
    const int32_t rows = SubObjCount(root());
    const test::ScriptedAnswers noDialog;
    BuildIntTable();
    ASSERT_TRUE(_intTableBuilt);
    FillIntTableSubst();
    EXPECT_TRUE(noDialog.calls().empty());
    EXPECT_EQ(SubObjCount(root()), rows);
    EXPECT_EQ(_intTable[INT_TABLE_MARKER], nullptr);
    EXPECT_EQ(_intTableSubst[INT_TABLE_MARKER], nullptr);
    // Letters left without a symbol do not make the copy stale while the notebook's declarations
    // stay as they were.
    EXPECT_FALSE(IntTableSubstStale());
    // Rule 1's pattern: e to a root of x over that root, its e and d still letters.
    EXPECT_NE(DumpObj(GetSubObj(_intTableSubst[1], 0)).find("(` E)"), std::string::npos);
}

} // namespace
} // namespace qv
