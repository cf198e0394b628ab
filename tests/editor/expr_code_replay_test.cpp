// The fuzzing seeds, replayed in the sanitizer build, and a deterministic mutation loop over
// them: every input gives a tree, no tree, or a bad-encoding or too-many-fonts error, and
// a tree that reads writes code that reads back to a fixed point.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "editor/layout.h"
#include "editor_fixture.h"
#include "support/fixed_metrics.h"
#include "support/test_paths.h"

namespace qv {
namespace {

constexpr uint32_t MUTATION_SEED = 777;
constexpr int32_t MUTATIONS = 20000;

std::vector<std::string> seeds() {
    std::vector<std::string> all;
    const std::filesystem::path folder =
        std::filesystem::path(qv::test::SourceFolder()) / "tests/fuzz/seeds/expr_code";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        all.push_back(text.str());
    }
    std::sort(all.begin(), all.end());
    return all;
}

// Empty when the input behaves; otherwise what went wrong.
std::string check(const std::string& input, oMeasurePort& port) {
    test::ExprPtr tree;
    try {
        const ErrorFrame frame;
        tree = test::findCode(input);
    } catch (const QvError& e) {
        // Bad code, too many fonts, or a picture whose PNG data cannot be read.
        return e.code == oBadEncodingError || e.code == TooManyFontFamiliesError ||
                       e.code == oPNGError
                   ? ""
                   : "error " + std::to_string(e.code);
    }
    if (tree == nullptr || !tree->isString()) {
        return "";
    }
    // Whatever the tree holds, it lays out, also with structure marks, at double size and
    // with rulers.
    for (const uint8_t options : {0, 1, 2, 4}) {
        eInvalidateTree(*tree);
        eLayoutIn(*tree, port, options & 1, options & 2, options & 4, 0);
    }
    try {
        const ErrorFrame frame;
        const test::ExprPtr first = test::readCode(test::codeOf(*tree, "\n  "));
        const std::string code1 = test::codeOf(*first, "\n  ");
        const test::ExprPtr second = test::readCode(code1);
        return test::codeOf(*second, "\n  ") == code1 ? "" : "no fixed point";
    } catch (const QvError& e) {
        return "written code fails to read: " + std::to_string(e.code);
    }
}

std::string mutate(std::string text, std::mt19937& random, const std::vector<std::string>& all) {
    const auto pick = [&](size_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(random);
    };
    constexpr std::string_view INTERESTING = "]|[(){}<>^_$~`@\"':;&=!#%,-./ bcdefWZ09";
    const int32_t steps = 1 + static_cast<int32_t>(pick(4));
    for (int32_t i = 0; i < steps; ++i) {
        const size_t at = pick(text.size() + 1);
        switch (pick(5)) {
        case 0:
            if (!text.empty()) {
                text[std::min(at, text.size() - 1)] = INTERESTING[pick(INTERESTING.size())];
            }
            break;
        case 1:
            text.insert(at, 1, INTERESTING[pick(INTERESTING.size())]);
            break;
        case 2:
            text.erase(at, pick(4));
            break;
        case 3: {
            const std::string& other = all[pick(all.size())];
            const size_t from = pick(other.size());
            text.insert(at, other.substr(from, pick(24)));
            break;
        }
        default:
            text.insert(at, 1, static_cast<char>(pick(256)));
            break;
        }
    }
    return text;
}

TEST(ExprCodeReplay, SeedsBehave) {
    const test::FixedMeasurePort fixed;
    for (const std::string& seed : seeds()) {
        EXPECT_EQ(check(seed, *fixed.port), "") << seed;
    }
}

TEST(ExprCodeReplay, MutatedSeedsBehave) {
    const std::vector<std::string> all = seeds();
    ASSERT_FALSE(all.empty());
    std::mt19937 random(MUTATION_SEED);
    const test::FixedMeasurePort fixed;
    for (int32_t n = 0; n < MUTATIONS; ++n) {
        const std::string input = mutate(all[static_cast<size_t>(n) % all.size()], random, all);
        ASSERT_EQ(check(input, *fixed.port), "")
            << "mutation " << n << " of seed " << MUTATION_SEED << ": " << input;
    }
}

} // namespace
} // namespace qv
