// Random walks over what a user does in notebook windows (menus, keys, clicks, drags, Undo):
// no step may crash, hang, log an assertion or leave a tree or selection that breaks its
// rules. CI walks one fixed seed; scripts/walk walks many and shortens what fails, and the
// shortened walks that once failed are replayed here.
//
//     QV_WALK_SEED, QV_WALK_STEPS  the seed and length of the walk (CI's below)
//     QV_WALK_REPLAY=FILE          walks the steps of FILE instead, one a line
//     QV_WALK_TRACE=FILE           each step's index is written there before it runs
//     QV_WALK_PRINT=1              prints the walk's steps and walks none

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "support/env_number.h"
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

TEST_F(UserWalk, ASeededWalkKeepsEveryTreeSoundAndNeverHangs) {
    const auto seed = static_cast<uint32_t>(test::EnvNumber("QV_WALK_SEED", CI_SEED));
    const auto length = static_cast<int32_t>(test::EnvNumber("QV_WALK_STEPS", CI_STEPS));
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

// Walks that once failed, shortened, each with what the user must see at its end: the
// command's error, or the question it asks.
struct KnownWalk {
    const char* name;
    const char* steps;
    // An alert that must have been shown, 0 for none at all.
    int32_t alert;
    // A dialog that must have been asked, or "".
    const char* asked;
};

const KnownWalk KNOWN_WALKS[] = {
    // Solve Graph Root on a curve whose variable has no binding here: the range never bound
    // it, and must not unbind it either.
    {"GraphRootOverAnUnboundVariable",
     "start 79\nfront 1\nclick 874346 93 28 0 1 1 876228\nkey exclam 0\nmenu MacSolveGraphRoot\n",
     CantUsePredefinedError, ""},
    // A curve of one Greek letter over another added to a graph in x and y: no axis runs
    // along the independent, so the variables are asked for.
    {"CurveOfAVariableOnNoAxis",
     "start 45\nfront 7\nmenu IGUpChars__i4\nmenu MacListSortList\nmenu IGUpChars__i11\n"
     "menu Graph2DLine\n",
     NotEnoughDepsError, "RunGraphVar2Dialog"},
    // Inverse with nothing the power could raise.
    {"InverseWithNothingSelected", "start 7\nkey KP_Enter 0\nmenu IHighOps__i10\n", 0, ""},
    // A vector field whose second independent the dialog left on the parameter row.
    {"FieldWithAnIndependentOffTheAxes", "start 61\nfront 5\nmenu Graph2DField\n",
     NotEnoughIndsError, "RunGraphVar3Dialog"},
    {"FieldAfterAClosedNotebook",
     "start 79\nmenu FileCloseNotebook\ndrag 76167 40 24 162499 8 30 1\nmenu Graph2DField\n",
     NotEnoughIndsError, "RunGraphVar3Dialog"},
    // A group collapsed, then a command on its header expanded it for the conclusion (once
    // with a field graph built over a parameter, now refused).
    {"CommandOnACollapsedHeader",
     "start 16\nkey KP_Enter 0\nclick 1003604 29 25 1 1 1 470088\nkey Home 0\n"
     "key greater 0\nkey exclam 0\nkey exclam 0\nclick 607683 3 95 0 1 1 988993\n"
     "key exclam 0\nkey braceleft 0\nclick 933511 87 43 0 1 1 344280\n"
     "menu IGWilds__i31\nkey equal 0\nmenu Graph2DImplicit\n"
     "drag 939728 65 46 242614 38 81 1\nkey a 0\nmenu IStatementsTCom\n"
     "click 186334 -1 24 12 2 1 780189\nmenu IGLowChars__i14\nkey asterisk 0\n"
     "menu Graph2DField\nclick 494762 90 49 0 1 3 889999\nmenu FactoringFactor\n",
     BadDefTypeError, ""},
    // A name declared by a failing graph command in one notebook, after an edit in another:
    // Undo here must not replay the other notebook's edit.
    {"UndoAfterACommandThatFailedInAnotherNotebook",
     "start 35\nmenu IGLowChars__i17\nfront 5\nmenu IGLowChars__i4\nfront 6\n"
     "menu Graph2DSurface\nmenu EditUndo\nmenu ICOps__i2\nkey 1 0\nfront 7\n",
     CantFindNearestGraphError, ""},
    // With blank slots a field's ranges are left for the user to fill.
    {"FieldWithBlankSlots", "start 99\nfront 7\nmenu Graph2DBlankSlots\nmenu Graph3DField\n", 0,
     ""},
    // Drags from a window partly off the screen.
    {"DragsOffTheScreensEdge",
     "start 69\nfront 5\ndrag 460680 6 28 951596 85 44 0\ndrag 34887 62 63 768234 9 68 0\n", 0, ""},
    // A double integral typed in one notebook while another notebook's theory was left
    // current, that other notebook closed, then a new row: the integral's d must belong to
    // its own notebook.
    {"IntegralAfterAnotherNotebookClosed",
     "start 38\nfront 2\nmenu IInteg__i4\nfront 3\nmenu FileCloseNotebook\nfront 7\n"
     "drag 496371 30 14 200599 82 3 0\nkey 0 0\n",
     0, ""},
    // A new 3-D scatter graph that declares a name in the root before its own knowledge is
    // built.
    {"ScatterGraphDeclaringInTheRoot",
     "start 8\nfront 7\nclick 533926 45 16 0 1 1 967465\nmenu Graph2DScat\n", 0, ""},
    // "." typed (the number "0." with its caret at the end), made the real 0 by a graph
    // command, then Clear: the caret stays inside the number's text.
    {"ClearOnARealTypedWithATrailingPoint",
     "start 53\nkey period 0\nmenu Graph2DSemiLog\nmenu EditClear\n", BadDefTypeError, ""},
    // Rows grouped into a sub-theory with a follower selected before its header: the new
    // sub-theory stood in the header's group and was moved into itself (a hang), then Undo.
    {"GroupingAHeaderAfterItsFollower",
     "start 38\nclick 231531 -1 39 1 1 1 928610\nkey colon 0\nmenu IGLowChars__i20\n"
     "click 608307 21 65 0 1 1 791588\nkey comma 0\nclick 17552 95 51 0 1 1 755736\n"
     "click 955857 85 4 1 1 1 392562\nmenu IStatements__i7\nmenu EditUndo\n",
     0, ""},
    // A declared name put in brackets, then a key on one of its variables: showing the
    // declaration drew it, which took the brackets away, and the name read before was gone.
    {"KeyOnAVariableWhoseDeclaredNameIsBracketed",
     "start 6\nfront 7\nkey exclam 0\nkey x 0\nmenu IGWilds__i3\n"
     "menu SelectMSelectEverything\nmenu IInsFence__i1\nmenu MacListUnionList\nkey a 1\n"
     "key Up 0\nkey bracketleft 0\n",
     ListNeedsMatrixError, ""},
    // A field added to a cylindrical graph took the graph's kind, and with it too few
    // independents for the field's three ranges.
    {"FieldIn3DCylindricalGraph",
     "start 81\nmenu FileNewNotebook\nmenu Graph3DCylindrical3D\nmenu Graph3DField\n",
     NotEnoughIndsError, "RunGraphVar3Dialog"},
    {"TwoDFieldIn3DCylindricalGraph",
     "start 82\nmenu EditUndo\nmenu Graph3DCylindrical3D\nmenu Graph2DField\n", NotEnoughIndsError,
     "RunGraphVar3Dialog"},
    // A block dragged in a piecewise definition's matrix, then Down: the block went to the
    // definition, where it reads as a run of its one child.
    {"DownInAPiecewiseMatrix",
     "start 26\nmenu IHighOps__i1\nmenu IDeriv__i1\nkey semicolon 0\n"
     "click 809937 4 73 0 1 1 715358\nmenu IMatrix__i16\ndrag 850421 2 68 118422 49 80 0\n"
     "key Down 0\n",
     0, ""},
    // Rows grouped after a scatter graph, then Undo and Undo again: rebuilding the knowledge
    // after the first Undo met an error, which left the record marked as not yet undone, so
    // the second Undo undid it again instead of redoing it. The rebuild failed on the "<" typed
    // into a declaration's name, which is refused now: the walk keeps its tree and ends on the
    // definition the graph cannot work out.
    {"RedoAfterAnUndoWhoseRebuildFailed",
     "start 33\nclick 369911 89 70 12 1 1 973980\nkey less 0\nkey f 0\nmenu EditUndo\n"
     "key equal 0\nmenu Graph2DScat\nmenu IStatements__i7\nmenu EditUndo\nmenu EditUndo\n",
     BadDefKnowableError, ""},
};

std::vector<std::string> Lines(const char* text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

TEST_F(UserWalk, WalksThatOnceFailedNowKeepTheirTreesAndShowTheirOutcome) {
    for (const KnownWalk& walk : KNOWN_WALKS) {
        SCOPED_TRACE(walk.name);
        const std::vector<std::string> steps = Lines(walk.steps);
        test::WalkCounts counts;
        test::WalkSeen seen;
        const auto fault =
            test::RunWalk(steps, counts, {}, [&seen](const test::WalkSeen& s) { seen = s; });
        EXPECT_FALSE(fault) << fault->what << "\n" << Listed(steps, fault->step);
        EXPECT_EQ(counts.acted, static_cast<int32_t>(steps.size()));
        if (walk.alert == 0) {
            EXPECT_TRUE(seen.alerts.empty()) << seen.alerts.front();
        } else {
            EXPECT_NE(
                std::find(seen.alerts.begin(), seen.alerts.end(), xErrorMessageText(walk.alert)),
                seen.alerts.end())
                << xErrorMessageText(walk.alert);
        }
        if (*walk.asked != '\0') {
            EXPECT_NE(std::find(seen.dialogs.begin(), seen.dialogs.end(), walk.asked),
                      seen.dialogs.end())
                << walk.asked << " not among " << Listed(seen.dialogs, seen.dialogs.size());
        }
    }
}

} // namespace
} // namespace qv
