/*
 * Checks which requests notebook operations send to the view layer, without any real view
 * existing. The fixture installs one recorder at four seams; a test then runs an operation on the
 * notebook and compares the recorder's lists and counters. Overrides that record a call also pass
 * it to the seam's default implementation, so notebook state still changes as usual. Layout and
 * invalidation requests stop at the recorder, because the view pointers in these tests point at
 * plain integers.
 */
#include "notebook/document_views.h"

#include <array>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "base/seam.h"
#include "notebook/comment_editing.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/settings_effect.h"
#include "notebook/view_caches.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

// Records what the document asks of its views through each of their seams and passes it on to
// the real views, but for the layouts: the views of these tests are stand-ins, never touched.
class RecordingViews final : public DocumentViews,
                             public ViewCaches,
                             public CommentEditing,
                             public SettingsEffect {
public:
    struct Layout {
        NotebookView* view = nullptr;
        Notebook* notebook = nullptr;
        // Null when a view is laid out without having to reveal an object.
        MathObj obj = nullptr;
    };

    // Not forwarded: a real layout would use the view pointer as a view.
    void layoutAndReveal(NotebookView& view, Notebook& notebook, MathObj obj, int32_t /*position*/,
                         const std::array<int32_t, 4>* /*rect*/) override {
        layouts.push_back(Layout{&view, &notebook, obj});
    }
    void forgetNotebook(Notebook& notebook) override {
        // Kept for comparing addresses only; the notebook may be gone by the time a test looks.
        forgotten.push_back(&notebook);
        // Calls the default directly, since the implementation installed at the seam during a test
        // is this object.
        SeamDefault<ViewCaches>::instance().forgetNotebook(notebook);
    }
    void markPageBreaksStale() override {
        ++staleMarks;
        SeamDefault<DocumentViews>::instance().markPageBreaksStale();
    }
    MathObj editedComment() override {
        return SeamDefault<CommentEditing>::instance().editedComment();
    }
    void endCommentEdit() override {
        ++commentEditsEnded;
        SeamDefault<CommentEditing>::instance().endCommentEdit();
    }
    void clearCaretSave() override {
        ++caretSavesCleared;
        SeamDefault<ViewCaches>::instance().clearCaretSave();
    }
    void flushPictures() override {
        ++pictureFlushes;
        SeamDefault<ViewCaches>::instance().flushPictures();
    }
    // The stand-in views are never touched.
    void invalidate(NotebookView& /*view*/) override {}
    void forgetPicture(MathObj row) override {
        SeamDefault<ViewCaches>::instance().forgetPicture(row);
    }
    void refreshComments(MathObj theory) override {
        refreshed.push_back(theory);
        SeamDefault<CommentEditing>::instance().refreshComments(theory);
    }
    void indentSlide(MathObj obj, int32_t direction) override {
        SeamDefault<DocumentViews>::instance().indentSlide(obj, direction);
    }
    void applySettings() override { SeamDefault<SettingsEffect>::instance().applySettings(); }

    std::vector<Layout> layouts;
    std::vector<Notebook*> forgotten;
    std::vector<MathObj> refreshed;
    int staleMarks = 0;
    int commentEditsEnded = 0;
    int caretSavesCleared = 0;
    int pictureFlushes = 0;
};

class DocumentViewsTest : public test::NotebookFixture {
protected:
    // Declared before the four guards, so it is built before them and destroyed after them: no
    // seam is left pointing at a dead recorder.
    RecordingViews views;
    ScopedSeam<DocumentViews> installed{views};
    ScopedSeam<ViewCaches> installedCaches{views};
    ScopedSeam<CommentEditing> installedEditing{views};
    ScopedSeam<SettingsEffect> installedSettings{views};
    // Distinct addresses standing for views; they are never used as views.
    std::array<int, 2> viewStandIns{};
    // Valid for 0 and 1 only. The result may be stored and compared, but never dereferenced.
    NotebookView* View(size_t i) { return reinterpret_cast<NotebookView*>(&viewStandIns[i]); }
};

// Both views are laid out in the order they were added, but only the one in _notebookPort receives
// the row; the other gets null.
TEST_F(DocumentViewsTest, OnlyTheFrontViewRevealsTheObject) {
    MathObj row = AddStatement("x+1");
    notebook->addView(View(0));
    notebook->addView(View(1));
    NotebookView* const front = _notebookPort;
    _notebookPort = View(1);
    RelayoutViews(row, SEL_WHOLE, nullptr);
    // Restored before the ASSERT below, which would leave the test at once on failure.
    _notebookPort = front;
    ASSERT_EQ(views.layouts.size(), 2U);
    EXPECT_EQ(views.layouts[0].view, View(0));
    EXPECT_EQ(views.layouts[0].obj, nullptr);
    EXPECT_EQ(views.layouts[1].view, View(1));
    EXPECT_EQ(views.layouts[1].obj, row);
    EXPECT_EQ(views.layouts[1].notebook, notebook.get());
    // The stand-ins go before the notebook, which would otherwise delete itself.
    notebook->viewCount = 0;
    notebook->views.fill(nullptr);
}

TEST_F(DocumentViewsTest, RefreshingFlushesThePicturesOnceAndRelaysTheComments) {
    (void)AddStatement("x+1");
    RefreshNotebook();
    EXPECT_EQ(views.pictureFlushes, 1);
    notebook->refreshComments();
    ASSERT_EQ(views.refreshed.size(), 1U);
    EXPECT_EQ(views.refreshed[0], root());
}

TEST_F(DocumentViewsTest, ANotebookThatGoesIsForgottenOnce) {
    auto other = std::make_unique<Notebook>();
    Notebook* const gone = other.get();
    other.reset();
    // Exactly one entry also proves that the fixture's own notebook was not reported.
    ASSERT_EQ(views.forgotten.size(), 1U);
    EXPECT_EQ(views.forgotten[0], gone);
}

// Marks are not merged: a second change to an already changed notebook is reported again.
TEST_F(DocumentViewsTest, ChangesMakeThePageBreaksStale) {
    SetNotebookChanged();
    SetNotebookChanged();
    EXPECT_EQ(views.staleMarks, 2);
}

TEST_F(DocumentViewsTest, UnselectingEndsTheCommentEditAndTheCaret) {
    SelectObj(AddStatement("1"), SEL_WHOLE);
    // Selecting may itself end an edit or clear the caret, so the test compares differences rather
    // than totals.
    const int editsBefore = views.commentEditsEnded;
    const int caretBefore = views.caretSavesCleared;
    UnselectAll();
    EXPECT_EQ(views.commentEditsEnded, editsBefore + 1);
    EXPECT_EQ(views.caretSavesCleared, caretBefore + 1);
    EXPECT_EQ(CurrentSelList()[0].obj, nullptr);
}

} // namespace
} // namespace qv
