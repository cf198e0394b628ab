/*
 * Tests how xTakeArgOption takes an option out of an argument list and how deep a recursion gets
 * before xStackTooDeep stops it. The option cases run from a table, each on fresh writable
 * arguments, and compare the answer, the remaining arguments and the closing null.
 */
#include "x11/process_services.h"

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Owns writable argument texts for one xTakeArgOption call.
struct Args {
    explicit Args(std::vector<std::string> words)
        : texts(std::move(words)) {
        for (std::string& t : texts) {
            // Points into the member's own strings, so texts must not change after this loop. A
            // copy of the struct would still point at the original's texts.
            pointers.push_back(t.data());
        }
        pointers.push_back(nullptr);
        argc = static_cast<int>(texts.size());
    }
    std::vector<std::string> remaining() const {
        std::vector<std::string> left;
        left.reserve(static_cast<size_t>(argc));
        for (int i = 0; i < argc; ++i) {
            // Read through the pointers because the call edits that array and argc, not texts.
            left.emplace_back(pointers[static_cast<size_t>(i)]);
        }
        return left;
    }
    std::vector<std::string> texts;
    std::vector<char*> pointers;
    int argc = 0;
};

TEST(ProcessServices, TakeArgOption) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* option;
        // How many arguments to remove, counting the option itself. The result is the argument
        // after the option whether or not it is removed, or the option when nothing follows.
        int count;
        const char* result; // null: not found
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"case ignored", {"qv", "-NoSplash", "a.pld"}, "-nosplash", 1, "a.pld", {"qv", "a.pld"}},
        {"only the first occurrence",
         {"qv", "-PLUGIN", "-plugin"},
         "-plugin",
         1,
         "-plugin",
         {"qv", "-plugin"}},
        {"value taken with it", {"qv", "-Pipe", "5", "x.pld"}, "-pipe", 2, "5", {"qv", "x.pld"}},
        {"last gives the option itself",
         {"qv", "a.pld", "-pipe"},
         "-pipe",
         2,
         "-pipe",
         {"qv", "a.pld"}},
        {"absent", {"qv", "a.pld"}, "-plugin", 1, nullptr, {"qv", "a.pld"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Args args(c.args);
        const char* result = xTakeArgOption(args.argc, args.pointers.data(), c.option, c.count);
        if (c.result == nullptr) {
            EXPECT_EQ(result, nullptr);
        } else {
            ASSERT_NE(result, nullptr);
            EXPECT_STREQ(result, c.result);
        }
        EXPECT_EQ(args.remaining(), c.left);
        EXPECT_EQ(args.pointers[static_cast<size_t>(args.argc)], nullptr);
    }
}

// Recurses until the guard fires; answers the depth reached.
int depthUntilGuard(int depth) {
    std::array<volatile char, 1000> frame{};
    frame[0] = 1;
    if (xStackTooDeep() || depth > 10'000) {
        return depth;
    }
    // Using frame after the call keeps it from becoming a tail call that reuses the same stack.
    // frame[0] is 1, so the depth is returned unchanged.
    return depthUntilGuard(depth + 1) + frame[0] - 1;
}

TEST(ProcessServices, StackGuardFiresAfterAboutAMegabyte) {
    (void)xStackTooDeep();
    const int depth = depthUntilGuard(0);
    // Below 10,000 means the guard ended the recursion, not the limit in depthUntilGuard.
    EXPECT_LT(depth, 10'000);
    EXPECT_GT(depth, 500);
}

} // namespace
} // namespace qv
