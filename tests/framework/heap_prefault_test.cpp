/*
 * Checks that memory is made resident ahead of use, from address arithmetic on plain numbers,
 * through a fresh mapping, to the process's real program break. xPrefaultHeapGrowth works from the
 * heap end it met in its previous call, so the order of calls around each move of the break
 * matters.
 */
#include "framework/heap_prefault.h"

#include <array>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace qv {
namespace {

constexpr uintptr_t PAGE = 4096;

TEST(HeapPrefault, GrowthToMakeResident) {
    struct Case {
        const char* name;
        uintptr_t populatedEnd;
        uintptr_t end;
        uintptr_t from;
        uintptr_t to;
    };
    const Case cases[] = {
        {"first call: the heap so far is in use already", 0, 0x20000, 0, 0},
        {"no growth", 0x20000, 0x20000, 0, 0},
        {"trimmed", 0x40000, 0x20000, 0, 0},
        {"grown from a page boundary", 0x20000, 0x41000, 0x20000, 0x41000},
        {"grown from inside a page: that page too", 0x20010, 0x41000, 0x20000, 0x41000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The start is rounded down to its page, so 0x20010 gives 0x20000, and a range of 0 to 0
        // stands for nothing to do.
        const PrefaultRange range = HeapGrowthToPrefault(c.populatedEnd, c.end, PAGE);
        EXPECT_EQ(range.from, c.from);
        EXPECT_EQ(range.to, c.to);
    }
}

constexpr size_t PAGES = 16;

// How many of the pages at `start` are resident.
size_t ResidentPages(const void* start) {
    std::array<unsigned char, PAGES> resident{};
    EXPECT_EQ(mincore(const_cast<void*>(start), PAGES * PAGE, resident.data()), 0);
    size_t count = 0;
    for (unsigned char r : resident) {
        // mincore defines just the lowest bit of each byte, so the others are masked off.
        count += r & 1U;
    }
    return count;
}

TEST(HeapPrefault, MakesPagesResidentInOneCall) {
    ASSERT_EQ(static_cast<uintptr_t>(sysconf(_SC_PAGESIZE)), PAGE);
    void* region =
        mmap(nullptr, PAGES * PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(region, MAP_FAILED);
    EXPECT_EQ(ResidentPages(region), 0U);
    const auto from = reinterpret_cast<uintptr_t>(region);
    if (!PrefaultPages(from, from + PAGES * PAGE)) {
        // GTEST_SKIP returns from the test, so the mapping has to be released first.
        munmap(region, PAGES * PAGE);
        GTEST_SKIP() << "this kernel cannot make pages resident in one call";
    }
    EXPECT_EQ(ResidentPages(region), PAGES);
    munmap(region, PAGES * PAGE);
}

TEST(HeapPrefault, MakesTheHeapsGrowthResident) {
    void* probe = mmap(nullptr, PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(probe, MAP_FAILED);
    const bool works = PrefaultPages(reinterpret_cast<uintptr_t>(probe),
                                     reinterpret_cast<uintptr_t>(probe) + PAGE);
    munmap(probe, PAGE);
    if (!works) {
        GTEST_SKIP() << "this kernel cannot make pages resident in one call";
    }
    // The heap's end is moved here, not by an allocation, so the test does not depend on how
    // the allocator in use grows; nothing allocates until it is moved back.
    xPrefaultHeapGrowth();
    const uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0));
    // Rounding up keeps the partly used page out of the count: an end of 0x20010 gives 0x21000,
    // and the break then moves by 0xff0 plus 16 pages.
    const uintptr_t aligned = (end + PAGE - 1) & ~(PAGE - 1);
    void* grown = sbrk(static_cast<intptr_t>(aligned - end + PAGES * PAGE));
    ASSERT_NE(grown, reinterpret_cast<void*>(-1));
    // Both counts are stored and compared after the break is restored, because a failing
    // expectation builds a message and may allocate.
    const size_t before = ResidentPages(reinterpret_cast<void*>(aligned));
    xPrefaultHeapGrowth();
    const size_t after = ResidentPages(reinterpret_cast<void*>(aligned));
    ASSERT_EQ(brk(reinterpret_cast<void*>(end)), 0);
    // Lets the function see the lowered end; with the higher one remembered, later growth up to it
    // would count as none.
    xPrefaultHeapGrowth();
    EXPECT_EQ(before, 0U);
    EXPECT_EQ(after, PAGES);
}

} // namespace
} // namespace qv
