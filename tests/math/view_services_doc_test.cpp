#include "math/view_services.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/seam.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/types.h"
#include "notebook/selection.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

// Records what the engine asks of the views, in order, and passes it on to the real views.
class RecordingViewServices final : public ViewServices {
public:
    void clearLaidOutUp(MathObj obj) override {
        calls.emplace_back("clear");
        real().clearLaidOutUp(obj);
    }
    void invalObj(MathObj obj) override {
        calls.emplace_back("inval");
        invalidated.push_back(obj);
        real().invalObj(obj);
    }
    void redrawObj(MathObj obj) override {
        calls.emplace_back("redraw");
        real().redrawObj(obj);
    }
    void invalNotebook(Notebook* notebook, NotebookStale stale) override {
        calls.emplace_back(stale == NotebookStale::LAYOUTS ? "layouts" : "notebook");
        real().invalNotebook(notebook, stale);
    }
    void showSelection(bool on) override {
        calls.emplace_back(on ? "show" : "hide");
        real().showSelection(on);
    }
    void forgetCommentRow(MathObj row) override {
        calls.emplace_back("comment");
        real().forgetCommentRow(row);
    }
    // Measuring a name changes nothing shown: it passes on unrecorded.
    void measureDeclName(MathObj decl) override { real().measureDeclName(decl); }

    std::vector<std::string> calls;
    std::vector<MathObj> invalidated;

private:
    static ViewServices& real() { return SeamDefault<ViewServices>::instance(); }
};

class ViewServicesTest : public test::NotebookFixture {
protected:
    RecordingViewServices views;
    ScopedSeam<ViewServices> installed{views};
};

// Grouping hides the highlight while it changes rows, shows it again, and has the new
// sub-theory laid out and drawn afresh.
TEST_F(ViewServicesTest, GroupingHidesTheHighlightAndInvalidatesTheNewTheory) {
    MathObj row = NewBlankRowObj();
    AppendRow(row, root());
    views.calls.clear();
    GroupIntoSubTheory();
    MathObj sub = GetSubObj(root(), ROOT_FIRST_ROW + 1);
    ASSERT_EQ(ObjType(sub), 'T');
    ASSERT_FALSE(views.calls.empty());
    EXPECT_EQ(views.calls.front(), "hide");
    // The highlight comes back last, before the new theory is invalidated.
    const auto shown = std::find(views.calls.rbegin(), views.calls.rend(), "show");
    ASSERT_NE(shown, views.calls.rend());
    ASSERT_NE(shown, views.calls.rbegin());
    EXPECT_EQ(*(shown - 1), "inval");
    ASSERT_FALSE(views.invalidated.empty());
    EXPECT_EQ(views.invalidated.back(), sub);
}

} // namespace
} // namespace qv
