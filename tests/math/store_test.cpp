/*
 * Exercises the store of expression objects: handles are created, linked into parent slots,
 * copied, resized, walked and freed, and the outcome is read from a text dump or from the parent
 * and index links. Trees are mostly held by ObjPtr, which frees them at scope end, while linking
 * an object into a parent hands it over to that tree. Several tests lean on the last freed handle
 * being reused first, so their order of frees and allocations matters. The relocation switch and
 * the current theory are shared state that outlives a test and has to be restored or cleared. The
 * final pair runs the test program again to look for leaks at exit.
 */
#include "math/store.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "base/abort_poll.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "base/seam.h"
#include "math/current_notebook.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/theory.h"
#include "math/types.h"
#include "support/assertion_expectations.h"
#include "support/escape_held.h"
#include "support/expr_text.h"
#include "support/math_dump.h"
#include "support/thrown_code.h"

namespace qv {
namespace {

using test::DumpObj;
using test::ObjPtr;
using test::ReadOwned;

// Every child of obj names obj as its parent and its own slot as its index.
void ExpectLinksConsistent(MathObj obj) {
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        MathObj child = GetSubObj(obj, i);
        // Detaching a child or storing null leaves an empty slot, which has no links to check. The
        // check recurses once per level, so it suits the shallow trees used here but not the very
        // deep one below.
        if (child == nullptr) {
            continue;
        }
        EXPECT_EQ(ParentOf(child), obj) << "slot " << i;
        EXPECT_EQ(IndexInParent(child), i) << "slot " << i;
        ExpectLinksConsistent(child);
    }
}

TEST(Store, DisposedHandleIsTheNextOneHandedOut) {
    MathObj a = NewIntObj(1);
    MathObj b = NewIntObj(2);
    DisposeObj(a);
    DisposeObj(b);
    // Last freed, first reused.
    MathObj first = NewPlaceholderObj();
    MathObj second = NewPlaceholderObj();
    EXPECT_EQ(first, b);
    EXPECT_EQ(second, a);
    DisposeObj(first);
    DisposeObj(second);
}

TEST(Store, DisposingATreeFreesEveryHandle) {
    ObjPtr probe = ReadOwned("?");
    MathObj tree = test::ReadExpr("a+b");
    // The three handle values are saved while the tree is alive. After the disposal they serve
    // only as addresses to compare and must not be followed.
    const MathObj sum = tree;
    const MathObj termA = GetSubObj(tree, 0);
    const MathObj termB = GetSubObj(tree, 1);
    DisposeObj(tree);
    std::vector<MathObj> reused;
    reused.reserve(3);
    // The new objects are all held at once, so three different handles are needed. A handle the
    // disposal had missed would be absent from this list.
    for (int i = 0; i < 3; ++i) {
        reused.push_back(NewPlaceholderObj());
    }
    // The three freed handles come back (in some order) before any fresh one.
    for (MathObj handle : {sum, termA, termB}) {
        EXPECT_NE(std::find(reused.begin(), reused.end(), handle), reused.end());
    }
    for (MathObj handle : reused) {
        DisposeObj(handle);
    }
}

// A tree far deeper than the machine stack (a damaged file can type one) is walked and freed
// without recursing as deep as the tree, and its copy stops with an error, freeing the part
// already copied.
TEST(Store, TreesDeeperThanTheStackAreWalkedAndFreed) {
    constexpr int32_t DEPTH = 200000;
    MathObj leaf = test::ReadExpr("x");
    MathObj tree = leaf;
    // Every round wraps the tree in one more negation, so there are DEPTH negations over a single
    // leaf, 200001 objects in all.
    for (int32_t i = 0; i < DEPTH; ++i) {
        tree = NewNegObj(tree);
    }
    std::vector<MathObj> order;
    // ForEachObj reaches a parent before its children, so in this chain the root comes first and
    // the leaf last.
    ForEachObj(tree, [&](MathObj obj) { order.push_back(obj); });
    ASSERT_EQ(order.size(), static_cast<size_t>(DEPTH) + 1);
    EXPECT_EQ(order.front(), tree);
    EXPECT_EQ(order.back(), leaf);
    std::vector<MathObj> after;
    // With no callback for entering an object, only the one for leaving it runs. Children are left
    // before their parent, which turns the order around.
    WalkObjTree(tree, nullptr, [&](MathObj obj) { after.push_back(obj); });
    ASSERT_EQ(after.size(), order.size());
    EXPECT_EQ(after.front(), leaf);
    EXPECT_EQ(after.back(), tree);
    // The failed copy must not touch its source, because the source is still freed in full on the
    // next line.
    EXPECT_EQ(test::ThrownCode([&] { (void)DupObj(tree); }), RecursiveDefineError);
    DisposeObj(tree);
}

enum class Edit { INSERT, DELETE, DETACH };

// The meaning of the two numbers depends on the edit: an insert or a detach uses only from, as a
// slot, while a delete removes the slots from `from` up to but not including `to`.
struct ChildEditCase {
    const char* name;
    Edit edit;
    int32_t from;
    int32_t to;
    const char* expected;
};

// Each edit starts from a+b+c+d, slots 0 to 3. Deleting 1 to 3 takes b and c; 2 to 99 is cut to 2
// to 4 and takes c and d; -5 to 1 is cut to 0 to 1 and takes a. An empty or reversed range removes
// nothing. A detach, unlike a delete, keeps the slot, shown as () in the dump.
constexpr ChildEditCase CHILD_EDITS[] = {
    {"InsertFirst", Edit::INSERT, 0, 0, "(+ (' \"z\") (' \"a\") (' \"b\") (' \"c\") (' \"d\"))"},
    {"InsertMiddle", Edit::INSERT, 2, 0, "(+ (' \"a\") (' \"b\") (' \"z\") (' \"c\") (' \"d\"))"},
    {"InsertAtCountAppends", Edit::INSERT, 4, 0,
     "(+ (' \"a\") (' \"b\") (' \"c\") (' \"d\") (' \"z\"))"},
    {"DeleteMiddle", Edit::DELETE, 1, 3, "(+ (' \"a\") (' \"d\"))"},
    {"DeletePastEndIsClamped", Edit::DELETE, 2, 99, "(+ (' \"a\") (' \"b\"))"},
    {"DeleteBeforeStartIsClamped", Edit::DELETE, -5, 1, "(+ (' \"b\") (' \"c\") (' \"d\"))"},
    {"DeleteEmptyRange", Edit::DELETE, 2, 2, "(+ (' \"a\") (' \"b\") (' \"c\") (' \"d\"))"},
    {"DeleteReversedRange", Edit::DELETE, 3, 1, "(+ (' \"a\") (' \"b\") (' \"c\") (' \"d\"))"},
    {"DetachLeavesEmptySlot", Edit::DETACH, 1, 0, "(+ (' \"a\") () (' \"c\") (' \"d\"))"},
};

TEST(Store, ChildEditsKeepIndexesRight) {
    for (const ChildEditCase& c : CHILD_EDITS) {
        SCOPED_TRACE(c.name);
        ObjPtr sum = ReadOwned("a+b+c+d");
        switch (c.edit) {
        case Edit::INSERT:
            // The sum takes over the new name, so the test keeps no pointer to free.
            InsertSubObj(sum.get(), c.from, NewNameObj("z"));
            break;
        case Edit::DELETE:
            DeleteSubObjs(sum.get(), c.from, c.to);
            break;
        case Edit::DETACH: {
            // Once detached, the child is no longer freed with the sum, so it needs an owner of
            // its own.
            ObjPtr child(DetachSubObj(sum.get(), c.from));
            ASSERT_NE(child, nullptr);
            EXPECT_EQ(ParentOf(child.get()), nullptr);
            // The index field keeps the slot the child came from.
            EXPECT_EQ(IndexInParent(child.get()), c.from);
            break;
        }
        }
        EXPECT_EQ(DumpObj(sum.get()), c.expected);
        ExpectLinksConsistent(sum.get());
    }
}

TEST(Store, ManyInsertsKeepEveryIndexRight) {
    ObjPtr sum(NewNaryObj('+', 0));
    for (int32_t i = 0; i < 100; ++i) {
        // Alternate between the front, the middle and the end.
        const int32_t at =
            (i % 3 == 0) ? 0 : (i % 3 == 1 ? SubObjCount(sum.get()) / 2 : SubObjCount(sum.get()));
        // Before round i the sum has i children. Rounds 0, 1 and 2 therefore insert at 0, 1/2 = 0
        // and 2, and rounds 3, 4 and 5 at 0, 2 and 5. Inserting before the end shifts later
        // children, whose index fields must be renumbered.
        InsertSubObj(sum.get(), at, NewIntObj(i));
        ExpectLinksConsistent(sum.get());
    }
    EXPECT_EQ(SubObjCount(sum.get()), 100);
    // Slots 10 to 89 go, 80 children, and the last ten move down to slots 10 to 19.
    DeleteSubObjs(sum.get(), 10, 90);
    EXPECT_EQ(SubObjCount(sum.get()), 20);
    ExpectLinksConsistent(sum.get());
}

// A full group or notebook is told as a place that holds no more rows, not as a long sum.
TEST(Store, AFullTheoryRefusesARowAndAFullSumATerm) {
    ObjPtr group(NewSubTheoryObj());
    ObjPtr sum(NewNaryObj('+', 0));
    for (MathObj parent : {group.get(), sum.get()}) {
        // Appending at the current count fills each parent exactly to the limit, so the next
        // insert is the first one too many.
        while (SubObjCount(parent) < MAX_NARY_CHILDREN) {
            InsertSubObj(parent, SubObjCount(parent), NewIntObj(1));
        }
    }
    ObjPtr extra(NewIntObj(2));
    // A refused insert must leave extra with its caller. ObjPtr still owns it and frees it at the
    // end, so a link left behind in either parent would lead to a double free.
    EXPECT_EQ(test::ThrownCode([&] { InsertSubObj(group.get(), 0, extra.get()); }),
              BadAddRowColError);
    EXPECT_EQ(test::ThrownCode([&] { InsertSubObj(sum.get(), 0, extra.get()); }),
              SummationTooLargeError);
    EXPECT_EQ(SubObjCount(group.get()), MAX_NARY_CHILDREN);
    EXPECT_EQ(ParentOf(extra.get()), nullptr);
}

TEST(Store, SetSubObjDisposesTheOccupant) {
    ObjPtr sum = ReadOwned("a+b");
    SetSubObj(sum.get(), 0, nullptr);
    EXPECT_EQ(DumpObj(sum.get()), "(+ () (' \"b\"))");
    // The slot was emptied by the null store above, so there is nothing to detach and the answer
    // is null rather than an error.
    EXPECT_EQ(DetachSubObj(sum.get(), 0), nullptr);
    SetSubObj(sum.get(), 0, NewIntObj(7));
    EXPECT_EQ(DumpObj(sum.get()), "(+ (i 7) (' \"b\"))");
    ExpectLinksConsistent(sum.get());
}

TEST(Store, SetSubObjWithItsOwnOccupantChangesNothing) {
    // The expected assertion is announced before the call that raises it. Storing the occupant
    // again is a caller's mistake that is reported, yet the tree has to survive it.
    test::expectAssertion("SetSubObj occupant");
    ObjPtr sum = ReadOwned("a+b");
    MathObj occupant = GetSubObj(sum.get(), 1);
    SetSubObj(sum.get(), 1, occupant);
    // The occupant is still alive and linked, not freed and stored again.
    EXPECT_EQ(GetSubObj(sum.get(), 1), occupant);
    EXPECT_EQ(DumpObj(sum.get()), "(+ (' \"a\") (' \"b\"))");
    ExpectLinksConsistent(sum.get());
}

TEST(Store, ReplaceInParentDisposesTheReplacedChild) {
    ObjPtr product = ReadOwned("a*b*c");
    ReplaceInParent(GetSubObj(product.get(), 1), NewIntObj(2));
    EXPECT_EQ(DumpObj(product.get()), "(* (' \"a\") (i 2) (' \"c\"))");
    MathObj c = GetSubObj(product.get(), 2);
    // Detaching returns the same handle and leaves the slot empty, so ownership of c passes from
    // the product to this pointer.
    ObjPtr detached(DetachFromParent(c));
    EXPECT_EQ(detached.get(), c);
    EXPECT_EQ(DumpObj(product.get()), "(* (' \"a\") (i 2) ())");
}

TEST(Store, DupObjMakesADetachedDeepCopy) {
    ObjPtr sum = ReadOwned("a*b+c");
    MathObj product = GetSubObj(sum.get(), 0);
    // The flags are set by hand to tell two kinds apart: the collapsed state belongs to the object
    // and is copied, while the laid out and drawn states are dropped from the copy.
    Blk(product).flags = OBJ_COLLAPSED | OBJ_LAID_OUT | OBJ_DRAWN;
    ObjPtr copy(DupObj(product));
    EXPECT_EQ(ParentOf(copy.get()), nullptr);
    EXPECT_EQ(Blk(copy.get()).flags, OBJ_COLLAPSED);
    EXPECT_EQ(DumpObj(copy.get()), "(* (' \"a\") (' \"b\"))");
    // Equal dumps could also come from shared children, so the handles themselves must differ.
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_NE(GetSubObj(copy.get(), i), GetSubObj(product, i));
    }
    ExpectLinksConsistent(copy.get());
    // The copy outlives its source.
    sum.reset();
    EXPECT_EQ(DumpObj(copy.get()), "(* (' \"a\") (' \"b\"))");
}

TEST(Store, DupObjCopiesPayloads) {
    // The texts cover different kinds of object, among them a number, a name, a pattern letter, a
    // matrix and a limit, because content held outside the child slots has to be copied too.
    for (const char* text : {"2.5", "x", "?a", "(1,2;3,4)", "LimitN(x):(0):(1/x)", "POverPx(t)"}) {
        SCOPED_TRACE(text);
        ObjPtr source = ReadOwned(text);
        ObjPtr copy(DupObj(source.get()));
        EXPECT_EQ(DumpObj(copy.get()), DumpObj(source.get()));
    }
}

TEST(Store, EscapeInterruptsALargeCopyAndLeavesTheSourceWhole) {
    std::string text = "a";
    // The sum gets 3 * ABORT_POLL_PERIOD terms, enough for the copy to poll the keyboard more than
    // once. The first poll finds no escape and the second does, which is why exactly two polls are
    // counted and the copy is already partly made when it stops.
    for (int32_t i = 1; i < 3 * ABORT_POLL_PERIOD; ++i) {
        text += "+a";
    }
    const ObjPtr source = ReadOwned(text.c_str());
    const std::string before = DumpObj(source.get());
    {
        test::EscapeAfterOnePoll keys;
        // The fake key source is installed only inside this block. The copy made after it must run
        // to its end, which shows that the interruption left nothing behind.
        ScopedSeam<KeyEventSource> installed(keys);
        EXPECT_EQ(test::ThrownCode([&] { const ObjPtr copy(DupObj(source.get())); }),
                  oUserInterruptError);
        EXPECT_EQ(keys.polls, 2);
    }
    EXPECT_EQ(DumpObj(source.get()), before);
    ExpectLinksConsistent(source.get());
    const ObjPtr copy(DupObj(source.get()));
    EXPECT_EQ(DumpObj(copy.get()), before);
}

TEST(Store, DupObjOfNullLogsAndGivesNull) {
    test::expectAssertion("DupObj");
    EXPECT_EQ(DupObj(nullptr), nullptr);
}

TEST(Store, DisposeObjOfNullDoesNothing) {
    DisposeObj(nullptr);
}

struct RangeCase {
    const char* name;
    int32_t from;
    int32_t to;
    const char* expected;
};

// The range runs from `from` up to but not including `to` over a, b, c, d. From 1 to 2 there is
// only b, which comes back bare and not as a sum of one term; -1 to 99 is cut to 0 to 4 and copies
// the whole sum.
constexpr RangeCase RANGES[] = {
    {"OneChildIsTheChildItself", 1, 2, "(' \"b\")"},
    {"TwoChildrenMakeASum", 1, 3, "(+ (' \"b\") (' \"c\"))"},
    {"EmptyRangeIsNull", 3, 3, "()"},
    {"ClampedToTheChildren", -1, 99, "(+ (' \"a\") (' \"b\") (' \"c\") (' \"d\"))"},
};

TEST(Store, DupSubObjRangeCopiesARunOfTerms) {
    ObjPtr sum = ReadOwned("a+b+c+d");
    for (const RangeCase& c : RANGES) {
        SCOPED_TRACE(c.name);
        ObjPtr range(DupSubObjRange(sum.get(), c.from, c.to));
        EXPECT_EQ(DumpObj(range.get()), c.expected);
        // The empty range gives a null pointer, which has no parent to ask for.
        if (range) {
            EXPECT_EQ(ParentOf(range.get()), nullptr);
        }
    }
    EXPECT_EQ(DumpObj(sum.get()), "(+ (' \"a\") (' \"b\") (' \"c\") (' \"d\"))");
}

// The case holds a function and not a tree, since UnwrapTrivial takes over what it is given and
// every tree should be built only when its case runs.
struct UnwrapCase {
    const char* name;
    MathObj (*build)();
    const char* expected;
};

// Unwrapping goes on until nothing trivial is left: the product of one factor gives -(-2), and
// that gives 2. Negations go in pairs, so three leave one. An empty sum becomes 0 and an empty
// product 1, the values that change nothing in adding and multiplying.
const UnwrapCase UNWRAPS[] = {
    {"DoubleNegation", [] { return test::ReadExpr("-(-x)"); }, "(' \"x\")"},
    {"TripleNegation", [] { return test::ReadExpr("-(-(-x))"); }, "(- (' \"x\"))"},
    {"EmptySumIsZero", [] { return NewNaryObj('+', 0); }, "(i 0)"},
    {"EmptyProductIsOne", [] { return NewNaryObj('*', 0); }, "(i 1)"},
    {"OneTermSum",
     [] {
         MathObj sum = NewNaryObj('+', 1);
         SetFirstSubObj(sum, test::ReadExpr("x*y"));
         return sum;
     },
     "(* (' \"x\") (' \"y\"))"},
    {"ParenthesesInParentheses", [] { return NewUnaryObj('(', NewUnaryObj('(', NewNameObj("x"))); },
     "(' \"x\")"},
    {"OneFactorProductOfNegations",
     [] {
         MathObj product = NewNaryObj('*', 1);
         SetFirstSubObj(product, test::ReadExpr("-(-2)"));
         return product;
     },
     "(i 2)"},
    {"NegatedSumStays", [] { return test::ReadExpr("-(x+y)"); }, "(- (+ (' \"x\") (' \"y\")))"},
    {"TwoTermSumStays", [] { return test::ReadExpr("x+y"); }, "(+ (' \"x\") (' \"y\"))"},
};

TEST(Store, UnwrapTrivialStripsEmptyWrappers) {
    for (const UnwrapCase& c : UNWRAPS) {
        SCOPED_TRACE(c.name);
        ObjPtr result(UnwrapTrivial(c.build()));
        EXPECT_EQ(DumpObj(result.get()), c.expected);
        EXPECT_EQ(ParentOf(result.get()), nullptr);
    }
}

TEST(Store, NNEwSubObjsFollowsTheArity) {
    struct Case {
        char type;
        int32_t slots;
    };
    for (const Case& c : {Case{'x', 4}, Case{'!', 1}, Case{'/', 2}, Case{'+', 2}, Case{'s', 3},
                          Case{'j', 1}, Case{'=', 2}}) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(NNEwSubObjs(c.type), c.slots);
    }
}

TEST(Store, NNEwSubObjsRefusesTypesWithoutArity) {
    // One expectation is needed for each of the two refused calls below.
    test::expectAssertion("NNEwSubObjs");
    test::expectAssertion("NNEwSubObjs");
    EXPECT_EQ(NNEwSubObjs('$'), -1);
    EXPECT_EQ(NNEwSubObjs('m'), -1);
}

TEST(Store, OversizedBlocksAreRefused) {
    test::expectAssertion("AllocObjHandle");
    test::expectAssertion("ResizeObjHandle");
    try {
        (void)AllocObjHandle(MAX_OBJ_BLOCK_SIZE + 1);
        ADD_FAILURE() << "no error";
    } catch (const QvError& e) {
        EXPECT_EQ(e.code, oOutOfMemoryError);
    }
    ObjPtr obj(NewIntObj(1));
    try {
        // The refusal must come before the block is touched, so that the object can still be
        // dumped unchanged afterwards.
        ResizeObjHandle(obj.get(), MAX_OBJ_BLOCK_SIZE + 1, 0);
        ADD_FAILURE() << "no error";
    } catch (const QvError& e) {
        EXPECT_EQ(e.code, oOutOfMemoryError);
    }
    EXPECT_EQ(DumpObj(obj.get()), "(i 1)");
}

TEST(Store, ResizeGrowsWithSlackAndNeverShrinks) {
    // The switch is global, so its value is saved here and put back at the end. It is off in this
    // test because the sizes below are those of resizing without forced moves.
    const bool relocating = RelocatesOnResize();
    SetRelocateOnResize(false);
    ObjHandle* handle = AllocObjHandle(64);
    EXPECT_EQ(GetObjHandleSize(handle), 64);
    // A request for 32 bytes fits in the 64 present, so the block stays and its size is returned.
    // The next request does not fit: the block grows to 100 plus 28 of slack, 128 bytes, and the
    // call returns 0.
    EXPECT_EQ(ResizeObjHandle(handle, 32, 0), 64);
    EXPECT_EQ(ResizeObjHandle(handle, 100, 28), 0);
    EXPECT_EQ(GetObjHandleSize(handle), 128);
    FreeObjHandle(handle);
    SetRelocateOnResize(relocating);
}

TEST(Store, RelocationSwitchMovesBlocksThatAreLargeEnough) {
    const bool relocating = RelocatesOnResize();
    SetRelocateOnResize(true);
    ObjPtr obj = ReadOwned("x+y");
    // This keeps the address of the block, not the handle. Eight bytes would fit without a move,
    // but with the switch on the block moves anyway. The handle stays the same, so links made of
    // handles remain valid, while a block pointer held across a resize would not.
    const ObjBlock* before = *obj.get();
    ResizeObjHandle(obj.get(), 8, 0);
    EXPECT_NE(*obj.get(), before);
    EXPECT_EQ(GetObjHandleSize(obj.get()), static_cast<int32_t>(ObjBlockSize(2, 0)));
    EXPECT_EQ(DumpObj(obj.get()), "(+ (' \"x\") (' \"y\"))");
    ExpectLinksConsistent(obj.get());
    SetRelocateOnResize(relocating);
}

TEST(Store, CloneObjHandleCopiesTheBlock) {
    ObjHandle* original = AllocObjHandle(16);
    // The text has 15 characters, and its terminating zero makes 16 bytes, the whole block.
    std::memcpy(static_cast<void*>(*original), "fifteen letters", 16);
    ObjHandle* clone = original;
    // The argument is both input and output: it names the block to copy on entry and the new
    // handle on return, which is why it starts as the original.
    CloneObjHandle(&clone);
    EXPECT_NE(clone, original);
    EXPECT_EQ(std::memcmp(static_cast<void*>(*clone), "fifteen letters", 16), 0);
    FreeObjHandle(original);
    FreeObjHandle(clone);
}

TEST(Store, OnlyHandedOutMasterPointersAreInUse) {
    MathObj obj = NewIntObj(1);
    EXPECT_TRUE(IsObjHandleInUse(obj));
    // A word that is no master pointer, and one inside a master pointer, are never in use.
    ObjHandle local = *obj;
    EXPECT_FALSE(IsObjHandleInUse(&local));
    EXPECT_FALSE(IsObjHandleInUse(reinterpret_cast<const char*>(obj) + 1));
    EXPECT_FALSE(IsObjHandleInUse(nullptr));
    DisposeObj(obj);
    EXPECT_FALSE(IsObjHandleInUse(obj));
}

// A selected entry may hold a handle an earlier edit freed, or one handed out again since:
// asking whether it lies in the tree must check each link before following it.
TEST(Store, LiesInTreeFollowsOnlyCheckedParentLinks) {
    MathObj theory = NewNaryObj('T', 2);
    MathObj row = NewUnaryObj('A', test::ReadExpr("a+b"));
    SetSubObj(theory, 1, row);
    ObjPtr owner(theory);
    // The chain is theory, row in slot 1, sum in slot 0 of the row, then a and b. The checks below
    // climb it from the entry towards the tree.
    MathObj sum = GetSubObj(row, 0);
    MathObj a = GetSubObj(sum, 0);
    EXPECT_TRUE(LiesInTree(theory, theory));
    EXPECT_TRUE(LiesInTree(theory, row));
    EXPECT_TRUE(LiesInTree(theory, a));
    EXPECT_TRUE(LiesInTree(row, a));
    EXPECT_FALSE(LiesInTree(sum, row));
    EXPECT_FALSE(LiesInTree(theory, nullptr));
    EXPECT_FALSE(LiesInTree(nullptr, a));
    ObjPtr loose = ReadOwned("c");
    EXPECT_FALSE(LiesInTree(theory, loose.get()));

    MathObj b = GetSubObj(sum, 1);
    // Detaching first clears the slot in the sum, so only the local b still holds the freed
    // handle.
    DisposeObj(DetachSubObj(sum, 1));
    EXPECT_FALSE(LiesInTree(theory, b));
    // Handed out again as a block of bytes: too short for an object, then long enough and
    // full of garbage, then a copy of a's header naming a slot that holds a.
    ObjHandle* bytes = AllocObjHandle(8);
    // The last freed handle is handed out first, so the stale b now names this byte block. If that
    // failed, the checks below would test nothing.
    ASSERT_EQ(bytes, b);
    EXPECT_FALSE(LiesInTree(theory, bytes));
    // The result 0 says that the block was grown. Its address may have changed, so the lines below
    // read it again through the handle.
    ASSERT_EQ(ResizeObjHandle(bytes, OBJ_HEADER_SIZE + 64, 0), 0);
    std::memset(static_cast<void*>(*bytes), 0xA5, OBJ_HEADER_SIZE + 64);
    EXPECT_FALSE(LiesInTree(theory, bytes));
    // The copied header claims a's place in the sum, but that slot holds a and not this handle. A
    // parent link counts only when the parent's slot points back.
    std::memcpy(static_cast<void*>(*bytes), static_cast<const void*>(*a), OBJ_HEADER_SIZE);
    EXPECT_FALSE(LiesInTree(theory, bytes));
    FreeObjHandle(bytes);
    // Handed out again for an object put back in the tree: it lies there now.
    MathObj again = NewNameObj("d");
    ASSERT_EQ(again, b);
    SetSubObj(sum, 1, again);
    EXPECT_TRUE(LiesInTree(theory, b));
}

TEST(Store, RowAndTheoryOfAnExpression) {
    // A sub-theory (slot 0 its knowledge block) holding one statement row.
    MathObj theory = NewNaryObj('T', 2);
    MathObj row = NewUnaryObj('A', test::ReadExpr("x+1=2"));
    SetSubObj(theory, 1, row);
    ObjPtr owner(theory);
    // From the row this steps to the equation, then to its left side x+1, then to the second term,
    // the 1.
    MathObj one = GetSubObj(GetSubObj(GetSubObj(row, 0), 0), 1);
    EXPECT_EQ(RowOf(one), row);
    EXPECT_EQ(TheoryOf(one), theory);
    ObjPtr loose = ReadOwned("y");
    EXPECT_EQ(RowOf(loose.get()), nullptr);
    EXPECT_EQ(NotebookOf(one), nullptr);
    // Without a row: the current theory, else the front notebook's root.
    EXPECT_EQ(TheoryOf(loose.get()), nullptr);
    SetCurrentTheoryRoot(theory);
    EXPECT_EQ(TheoryOf(nullptr), theory);
    // The current theory is cleared before owner frees the tree, so no later test finds it set.
    SetCurrentTheoryRoot(nullptr);
}

TEST(Store, DisposingTheCurrentTheoryForgetsIt) {
    MathObj theory = NewNaryObj('T', 1);
    // The global is set directly, so clearing it is left entirely to DisposeObj. Otherwise it
    // would go on naming a freed handle.
    _curTheory = theory;
    DisposeObj(theory);
    EXPECT_EQ(_curTheory, nullptr);
}

TEST(Store, WalksSkipTheRawSlotsOfTheories) {
    MathObj theory = NewNaryObj('T', 2);
    // A raw word in slot 0 must never be visited as an object.
    SetSubObj(theory, 1, NewUnaryObj('A', test::ReadExpr("a+b")));
    ObjPtr owner(theory);
    std::string order;
    // Entering an object adds its type letter and leaving it adds the lower case one. Lower case
    // leaves ' and + as they are, so the two names give four quotes, and the sum shows a + on each
    // side of them.
    WalkObjTree(
        theory, [&](MathObj obj) { order += ObjType(obj); },
        [&](MathObj obj) { order += static_cast<char>(std::tolower(ObjType(obj))); });
    EXPECT_EQ(order, "TA+''''+at");
    std::string visited;
    ForEachObj(theory, [&](MathObj obj) { visited += ObjType(obj); });
    EXPECT_EQ(visited, "TA+''");
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// Objects still in use when the program ends (a notebook open at exit, a fuzzer's last input)
// are not leaks: a leak check that runs after every static destructor finds their blocks
// through the store's groups of master pointers. The check runs in a fresh process of this
// test program with leak detection on, where this helper leaves objects in use.
TEST(StoreAtExit, DISABLED_LeavesObjectsInUse) {
    // Five times the group size makes the objects spread over several groups of master pointers,
    // so finding only one group would not be enough.
    for (size_t i = 0; i < 5 * MASTER_POINTER_GROUP; ++i) {
        (void)NewIntObj(static_cast<int32_t>(i));
    }
}

TEST(StoreAtExit, ObjectsInUseAtExitAreNoLeak) {
    // The path uses this process's number because the command runs in a shell, where /proc/self
    // would name another program. The exit code 23 sets a leak report apart from an ordinary test
    // failure. In a build without the address sanitizer the option has no effect.
    const std::string command = "ASAN_OPTIONS=detect_leaks=1:exitcode=23 /proc/" +
                                std::to_string(::getpid()) +
                                "/exe --gtest_also_run_disabled_tests "
                                "--gtest_filter=StoreAtExit.DISABLED_LeavesObjectsInUse"
                                " > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    // The value from std::system is a wait status, so the exit code may be read only after a
    // normal exit is confirmed.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the leak check found the objects in use unreachable";
}

} // namespace
} // namespace qv
