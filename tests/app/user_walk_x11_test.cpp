// Random walks over what a user does in notebook windows (menus, keys, clicks, drags, Undo):
// no step may crash, hang, log an assertion or leave a tree or selection that breaks its
// rules. CI walks one fixed seed; scripts/walk walks many and shortens what fails, and the
// shortened walks that once failed are replayed here.
//
//     QV_WALK_SEED, QV_WALK_STEPS  the seed and length of the walk (CI's below)
//     QV_WALK_REPLAY=FILE          walks the steps of FILE instead, one a line
//     QV_WALK_TRACE=FILE           each step's index is written there before it runs
//     QV_WALK_PRINT=1              prints the walk's steps and walks none

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_folder.h"
#include "support/user_walk.h"
#include "support/window_fixture.h"

namespace qv {
namespace {

constexpr uint32_t CI_SEED = 1;
constexpr int32_t CI_STEPS = 800;

class UserWalk : public test::WindowFixture {
protected:
    void SetUp() override {
        test::WindowFixture::SetUp();
        // Whatever the walk's commands keep for the user (preferences) goes to a folder of
        // its own.
        const char* home = std::getenv("HOME");
        savedHome = home != nullptr ? home : "";
        (void)setenv("HOME", homeFolder.path().c_str(), 1);
    }
    void TearDown() override {
        (void)setenv("HOME", savedHome.c_str(), 1);
        test::WindowFixture::TearDown();
    }

    test::TempFolder homeFolder{"qv-walk-home"};
    std::string savedHome;
};

std::string Listed(const std::vector<std::string>& steps, size_t upTo) {
    std::string out;
    for (size_t i = 0; i <= upTo && i < steps.size(); ++i) {
        out += "  " + steps[i] + "\n";
    }
    return out;
}

int64_t EnvNumber(const char* name, int64_t otherwise) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::atoll(text) : otherwise;
}

TEST_F(UserWalk, ASeededWalkKeepsEveryTreeSoundAndNeverHangs) {
    const auto seed = static_cast<uint32_t>(EnvNumber("QV_WALK_SEED", CI_SEED));
    const auto length = static_cast<int32_t>(EnvNumber("QV_WALK_STEPS", CI_STEPS));
    std::vector<std::string> steps;
    if (const char* replay = std::getenv("QV_WALK_REPLAY"); replay != nullptr) {
        std::ifstream in(replay);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty()) {
                steps.push_back(line);
            }
        }
        ASSERT_FALSE(steps.empty()) << replay;
    } else {
        steps = test::WalkSteps(seed, length);
    }
    if (std::getenv("QV_WALK_PRINT") != nullptr) {
        std::printf("%s", Listed(steps, steps.size()).c_str());
        return;
    }
    const char* trace = std::getenv("QV_WALK_TRACE");
    test::WalkCounts counts;
    const auto fault = test::RunWalk(steps, counts, trace != nullptr ? trace : "");
    std::printf("walk: %d steps, %d acted, at most %lld abort polls in a step\n", counts.steps,
                counts.acted, static_cast<long long>(counts.mostPolls));
    if (fault) {
        // The steps up to the fault, for scripts/walk --shorten to cut down.
        const std::string kept = test::OutputPath("user-walk-failed.walk");
        std::ofstream(kept) << Listed(steps, fault->step);
        FAIL() << "seed " << seed << ", step " << fault->step << ": " << fault->what << "\n"
               << Listed(steps, fault->step) << "(kept in " << kept
               << "; scripts/walk --shorten shortens them)";
    }
    // Most steps find something to act on: a walk of steps that miss would test nothing.
    EXPECT_GT(counts.acted, counts.steps / 2);
}

} // namespace
} // namespace qv
