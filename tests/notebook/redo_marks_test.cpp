#include "support/redo_marks.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "math/conclusions.h"
#include "math/manip_fixture.h"
#include "math/statement.h"
#include "math/store.h"
#include "notebook/undo.h"
#include "support/notebook_files.h"

namespace qv {
namespace {

// The walk's judgement of Redo: a notebook of a chain a → c1 → c2, a row o derived from a
// that was out of date already, with p derived from o, and d derived from b alone. The text
// after the command is read, then each case changes the notebook as a Redo might have.
class RedoMarks : public test::ManipFixture {
public:
    MathObj a = nullptr;
    MathObj c1 = nullptr;
    MathObj c2 = nullptr;
    MathObj b = nullptr;
    MathObj d = nullptr;
    MathObj o = nullptr;
    MathObj p = nullptr;

protected:
    RedoMarks() { SetReComputeOptions(false); }

    void Build() {
        Clear();
        a = AddStatement("y=2+3");
        c1 = DeriveNew(a, {1});
        c2 = DeriveNew(c1, {0});
        b = AddStatement("z=1+1");
        d = DeriveNew(b, {1});
        o = DeriveNew(a, {1});
        p = DeriveNew(o, {0});
        Mark(o, true);
    }

    // The conclusion a derivation made, wherever it went in.
    MathObj DeriveNew(MathObj source, std::initializer_list<int32_t> path) {
        const std::vector<MathObj> before = AllConclusions();
        (void)Derive(source, path);
        for (MathObj row : AllConclusions()) {
            if (std::find(before.begin(), before.end(), row) == before.end()) {
                return row;
            }
        }
        ADD_FAILURE() << "no conclusion was made";
        return nullptr;
    }

    static bool Names(MathObj holder, MathObj row) {
        const ObjHandle* list = ContingListOf(holder);
        for (int32_t i = 0; list != nullptr && i < ContingCount(list); ++i) {
            if (ContingItem(list, i) == row) {
                return true;
            }
        }
        return false;
    }
    static void Mark(MathObj row, bool outdated) {
        uint8_t& flags = StatementFields(row).flags;
        flags = outdated ? flags | STATEMENT_OUT_OF_DATE
                         : flags & static_cast<uint8_t>(~STATEMENT_OUT_OF_DATE);
    }
};

// A row of the fixture, named before the rows are made.
using FixtureRow = MathObj RedoMarks::*;

TEST_F(RedoMarks, OnlyMarksSetOnConclusionsDependingOnAChangedRowAreLeftOut) {
    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<FixtureRow> changed;
        bool same;
    };
    const std::vector<Case> cases = {
        {"nothing differs", [] {}, {&RedoMarks::a}, true},
        {"a dependent marked", [this] { Mark(c1, true); }, {&RedoMarks::a}, true},
        {"a dependent and its dependent marked",
         [this] {
             Mark(c1, true);
             Mark(c2, true);
         },
         {&RedoMarks::a},
         true},
        {"the dependent of a dependent marked alone",
         [this] { Mark(c2, true); },
         {&RedoMarks::a},
         false},
        {"a row depending on no changed row marked",
         [this] { Mark(d, true); },
         {&RedoMarks::a},
         false},
        {"a dependent marked, another row changed",
         [this] { Mark(c1, true); },
         {&RedoMarks::b},
         false},
        {"a dependent marked, no row changed", [this] { Mark(c1, true); }, {}, false},
        {"marked beyond a row out of date already",
         [this] { Mark(p, true); },
         {&RedoMarks::a},
         false},
        {"a mark taken off a dependent", [this] { Mark(o, false); }, {&RedoMarks::a}, false},
        {"a dependent marked and its expression changed",
         [this] {
             Mark(c1, true);
             SetSubObj(c1, 0, test::ReadExpr("y=6"));
         },
         {&RedoMarks::a},
         false},
        {"a dependent marked and the changed row's text changed",
         [this] {
             Mark(c1, true);
             SetSubObj(a, 0, test::ReadExpr("y=2+4"));
         },
         {&RedoMarks::a},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Build();
        // The chain the cases rely on: each conclusion names its source, and only its source.
        ASSERT_EQ(AllConclusions().size(), 5U);
        ASSERT_TRUE(Names(c1, a) && Names(c2, c1) && !Names(c2, a));
        ASSERT_TRUE(Names(d, b) && !Names(d, a) && Names(p, o) && !Names(p, a));
        const std::string after = test::SavedRowsText(*notebook);
        const std::vector<bool> marksAfter = test::ConclusionMarks(root());
        ASSERT_NE(after.find("^!_"), std::string::npos) << "no out-of-date mark in the text";
        c.change();
        const std::vector<bool> marks = test::ConclusionMarks(root());
        std::vector<MathObj> changed;
        for (const FixtureRow row : c.changed) {
            changed.push_back(this->*row);
        }
        EXPECT_EQ(test::SavedTextWithoutRedoMarks(*notebook, marksAfter, changed) == after, c.same);
        // The marks left out are put back: judging changes nothing.
        EXPECT_EQ(test::ConclusionMarks(root()), marks);
    }
}

// Replay notes a replaced child's row as changed unless the row is a conclusion.
TEST_F(RedoMarks, TheRowsNotedChangedAreThoseOfReplacedPartsOfRowsThatAreNoConclusions) {
    Build();
    UndoReset();
    UndoSave(a, 0);
    UndoSave(c1, 0);
    UndoSave(GetSubObj(b, 0), 1);
    EXPECT_EQ(test::RowsReplayNotesChanged(), (std::vector<MathObj>{a, b}));
}

} // namespace
} // namespace qv
