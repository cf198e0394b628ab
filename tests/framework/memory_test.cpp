/*
 * Tests the allocator that keeps a guard header with a length in front of each block, along with a
 * few small helpers. Blocks come from xNewGuardedBlock or the oNew functions, xGuardedBlockSize
 * reads the recorded length back, and disposal checks the header before it frees. A request that
 * cannot be met surfaces as a QvError with oOutOfMemoryError. Running out of memory on purpose
 * would disturb the other tests, so that case is a disabled test which a normal one starts in a
 * process of its own.
 */
#include "framework/memory.h"

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/error_stack.h"
#include "support/assertion_expectations.h"
#include "support/command_output.h"

namespace qv {
namespace {

TEST(GuardedBlock, RecordsTheLengthAskedFor) {
    struct Case {
        const char* name;
        // Lambdas without captures convert to plain function pointers, so each row can bring its
        // own way of allocating.
        void* (*make)();
        int32_t expected;
    };
    const Case cases[] = {
        {"empty block", [] { return xNewGuardedBlock(0); }, 0},
        {"37 bytes", [] { return xNewGuardedBlock(37); }, 37},
        {"buffer", [] { return oNewPtr(5); }, 5},
        {"size plus trailing array", [] { return oNewPtrPlus(20, 12); }, 32},
        {"object", [] { return oNewObject(24); }, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* block = c.make();
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(xGuardedBlockSize(block), c.expected);
        // The header in front must not spoil the alignment that any type may need.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t), 0U);
        // The whole recorded length is usable (the sanitizer catches a short block).
        std::memset(block, 0xA5, static_cast<size_t>(c.expected));
        oDisposePtr(block);
    }
}

TEST(GuardedBlock, EmptyBlocksAreDistinct) {
    void* a = xNewGuardedBlock(0);
    void* b = xNewGuardedBlock(0);
    // Two live blocks must not share an address even at length 0, or disposing of both would free
    // one block twice.
    EXPECT_NE(a, b);
    xDisposeGuardedBlock(a);
    xDisposeGuardedBlock(b);
}

TEST(GuardedBlock, NullDisposalDoesNothing) {
    xDisposeGuardedBlock(nullptr);
    oDisposePtr(nullptr);
    oDisposeObject(nullptr);
}

TEST(GuardedBlock, ForeignPointerIsLoggedAndLeftAlone) {
    // A block that did not come from the allocator: freeing it would corrupt the heap (the
    // sanitizer stops the test if disposal frees it).
    struct alignas(16) Foreign {
        // Laid out like a header with a wrong first word and the length at byte 4; the 24 bytes
        // after them leave room behind it.
        uint32_t word = 0xDEADBEEF;
        int32_t length = 7;
        std::array<unsigned char, 8 + 16> rest{};
    } foreign;
    void* data = reinterpret_cast<unsigned char*>(&foreign) + GUARD_HEADER_SIZE;
    // Two expectations for two reports: the size query makes one and still returns 7, and the
    // disposal makes the other.
    test::expectAssertion("*mem == MY_MAGIC");
    test::expectAssertion("*mem == MY_MAGIC");
    EXPECT_EQ(xGuardedBlockSize(data), 7);
    oDisposePtr(data);
    EXPECT_EQ(foreign.word, 0xDEADBEEF);
}

TEST(GuardedBlock, ImpossibleLengthsThrowOutOfMemory) {
    struct Case {
        const char* name;
        void* (*make)();
    };
    const Case cases[] = {
        {"negative length",
         [] {
             return xNewGuardedBlock(-1);
         }},
        {"size plus extra overflows",
         [] {
             // The sum does not fit in int32_t and has to be caught before it wraps to a negative
             // length.
             return oNewPtrPlus(INT32_MAX, 1);
         }},
        {"object beyond 32 bits",
         [] {
             // Cut to 32 bits, 2^40 would become 0, and an empty block would be handed out without
             // complaint.
             return oNewObject(size_t{1} << 40U);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            void* block = c.make();
            // Reached only when nothing was thrown; releasing the block keeps a leak from adding
            // to the failure.
            oDisposePtr(block);
            ADD_FAILURE() << "no error thrown";
        } catch (const QvError& e) {
            EXPECT_EQ(e.code, oOutOfMemoryError);
        }
    }
}

// Run only by the test below, in a process whose allocator fails large requests.
TEST(MemoryReserveChild, DISABLED_FirstFailureReleasesTheReserve) {
#ifndef __SANITIZE_ADDRESS__
    // Without the sanitizer's allocator limit, cap the address space instead.
    constexpr rlim_t ADDRESS_SPACE = rlim_t{1} << 31U;
    // Soft and hard limit are both lowered, which an ordinary process cannot undo, so this must
    // not run in the main test process.
    const rlimit limit{ADDRESS_SPACE, ADDRESS_SPACE};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
#endif
    // Just under 2 GiB: a valid length, but above the 256 MB that the sanitizer is told to allow,
    // and too much for a 2 GiB address space that already holds the program.
    constexpr int32_t TOO_LARGE = INT32_MAX - 64;
    // Has to come before the failures: it sets the reserve aside and installs the new-handler
    // checked below.
    xInitMemoryReserve();
    ASSERT_NE(_memoryReserve, nullptr);
    EXPECT_EQ(std::get_new_handler(), &xNewHandler);
    // The first round finds the reserve in place and gives it up; the second has nothing left to
    // release and must throw the same error.
    for (int failure = 1; failure <= 2; ++failure) {
        SCOPED_TRACE(failure);
        try {
            void* block = xNewGuardedBlock(TOO_LARGE);
            oDisposePtr(block);
            ADD_FAILURE() << "the allocation did not fail";
        } catch (const QvError& e) {
            EXPECT_EQ(e.code, oOutOfMemoryError);
        }
        EXPECT_EQ(_memoryReserve, nullptr);
    }
    // What the new-handler throws also leaves operator new as the language requires.
    try {
        xNewHandler();
    } catch (const std::bad_alloc&) {
        SUCCEED();
    } catch (...) {
        ADD_FAILURE() << "the new-handler threw something that is not a std::bad_alloc";
    }
    // Small requests must still succeed after both failures.
    void* small = oNewPtr(100);
    EXPECT_EQ(xGuardedBlockSize(small), 100);
    oDisposePtr(small);
}

TEST(MemoryReserve, FirstFailureReleasesTheReserveAndLaterOnesStillThrow) {
    // allocator_may_return_null makes an oversized request fail inside the process rather than end
    // it, and max_allocation_size_mb sets the size from which that happens.
    const test::OwnCasesRun run =
        test::RunOwnCases("ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:"
                          "allocator_may_return_null=1:max_allocation_size_mb=256",
                          "MemoryReserveChild.*");
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    // The exit status is also 0 when the filter matches no test, so the summary has to report one
    // that passed.
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

// The result is the number of bytes left after the text and its terminator: 10 less 3 characters
// and a NUL gives 6. A cut text gives 0 just as an exact fit does, so the result alone does not
// tell them apart.
TEST(SmallServices, CopyBounded) {
    struct Case {
        const char* name;
        const char* source;
        int32_t size;
        int32_t unused;
        const char* stored; // null: nothing written
    };
    constexpr Case CASES[] = {
        {"fits with room to spare", "abc", 10, 6, "abc"},
        {"fits exactly", "abc", 4, 0, "abc"},
        {"cut", "abc", 3, 0, "ab"},
        {"room for the terminator only", "abc", 1, 0, ""},
        {"size 0 writes nothing", "abc", 0, 0, nullptr},
        {"negative size writes nothing", "abc", -5, 0, nullptr},
        {"empty text", "", 5, 4, ""},
        {"null text reads as empty", nullptr, 3, 2, ""},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        std::array<char, 16> destination{};
        destination.fill('#');
        EXPECT_EQ(xCopyBounded(destination.data(), c.source, c.size), c.unused);
        if (c.stored == nullptr) {
            EXPECT_EQ(destination[0], '#');
        } else {
            EXPECT_STREQ(destination.data(), c.stored);
        }
        // Nothing beyond the given size is touched.
        const size_t end = c.size > 0 ? static_cast<size_t>(c.size) : 0;
        for (size_t i = end; i < destination.size(); ++i) {
            EXPECT_EQ(destination[i], '#') << "byte " << i;
        }
    }
}

// The value is changed in place and the same pointer comes back. Both bounds belong to the range,
// and a range of one value, 4 to 4, turns 3 into 4.
TEST(SmallServices, ClampInt) {
    struct Case {
        const char* name;
        int32_t value;
        int32_t low;
        int32_t high;
        int32_t expected;
    };
    constexpr Case CASES[] = {
        {"below", -5, 0, 10, 0},
        {"above", 11, 0, 10, 10},
        {"inside", 7, 0, 10, 7},
        {"at low", 0, 0, 10, 0},
        {"at high", 10, 0, 10, 10},
        {"single value", 3, 4, 4, 4},
        {"extremes", INT32_MIN, -1, 1, -1},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        int32_t value = c.value;
        EXPECT_EQ(xClampInt(&value, c.low, c.high), &value);
        EXPECT_EQ(value, c.expected);
    }
}

TEST(SmallServices, IsEmptyString) {
    EXPECT_TRUE(xIsEmptyString(nullptr));
    EXPECT_TRUE(xIsEmptyString(""));
    EXPECT_FALSE(xIsEmptyString(" "));
}

} // namespace
} // namespace qv
