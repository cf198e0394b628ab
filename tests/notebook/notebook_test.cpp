/*
 * Checks the bookkeeping around a notebook: its bounded array of views, the global list and
 * current pointer, the settings that new notebooks and the display take over, and the changed,
 * locked and undo state. The fixture supplies one current notebook, and much of the state under
 * test sits in globals. A test that destroys that notebook therefore builds another and makes it
 * current before it ends.
 */
#include "notebook/notebook.h"

#include <array>
#include <memory>

#include <gtest/gtest.h>

#include "dispatch/modules.h"
#include "display/notebook_fonts.h"
#include "math/simplify.h"
#include "notebook/undo.h"
#include "support/assertion_expectations.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

class NotebookModel : public test::NotebookFixture {
protected:
    // Distinct addresses standing for views; they are never used as views.
    std::array<int, MAX_NOTEBOOK_VIEWS + 1> viewStandIns{};
    NotebookView* View(size_t i) { return reinterpret_cast<NotebookView*>(&viewStandIns[i]); }
};

TEST_F(NotebookModel, AFifthViewIsRefused) {
    for (size_t i = 0; i < MAX_NOTEBOOK_VIEWS; ++i) {
        notebook->addView(View(i));
    }
    try {
        notebook->addView(View(MAX_NOTEBOOK_VIEWS));
        ADD_FAILURE() << "a fifth view was taken";
    } catch (const QvError& e) {
        EXPECT_EQ(e.code, TooManyViewsError);
    }
    EXPECT_EQ(notebook->viewCount, MAX_NOTEBOOK_VIEWS);
    notebook->removeView(View(1));
    EXPECT_EQ(notebook->viewCount, MAX_NOTEBOOK_VIEWS - 1);
    // Removal closes the gap: of views 0, 1, 2, 3, taking out 1 brings 2 into slot 1.
    EXPECT_EQ(notebook->views[1], View(2));
    test::expectAssertion("My view haven't found...");
    notebook->removeView(View(1));
    EXPECT_EQ(notebook->viewCount, MAX_NOTEBOOK_VIEWS - 1);
    // View 1 is gone, so these are the ones left. Removing the last deletes the notebook, so the
    // unique_ptr must be released, or it would delete the object a second time.
    for (size_t i : {0U, 2U, 3U}) {
        notebook->removeView(View(i));
    }
    // The last view took the notebook with it.
    (void)notebook.release();
    EXPECT_EQ(CurrentNotebook(), nullptr);
    for (Notebook* n = _notebookList; n != nullptr; n = n->next) {
        EXPECT_NE(n->root, nullptr);
    }
    notebook = std::make_unique<Notebook>();
    notebook->makeCurrent();
}

TEST_F(NotebookModel, NewNotebooksInheritTheCurrentSettings) {
    notebook->settings.displayDigits = 9;
    notebook->settings.autoSimplify = 0;
    Notebook second;
    EXPECT_EQ(second.settings.displayDigits, 9);
    EXPECT_EQ(second.settings.autoSimplify, 0);
    // Without a current notebook there are no settings to inherit, so the next one starts from the
    // defaults.
    ClearCurrentNotebook();
    Notebook first;
    EXPECT_EQ(first.settings.displayDigits, DEFAULT_DISPLAY_DIGITS);
    // Making a notebook current also carries its settings outward: autoSimplify 0 turns the global
    // switch off.
    second.makeCurrent();
    EXPECT_FALSE(_autoReSimplify);
    EXPECT_EQ(CurrentTheoryRoot(), second.root);
    // Puts the fixture's notebook back before the two locals are destroyed.
    notebook->makeCurrent();
}

TEST_F(NotebookModel, NotebooksAreListedUntilDestroyed) {
    auto other = std::make_unique<Notebook>();
    EXPECT_EQ(_notebookList, other.get());
    EXPECT_EQ(other->next, notebook.get());
    other.reset();
    EXPECT_EQ(_notebookList, notebook.get());
}

TEST_F(NotebookModel, TheDisplayTakesItsSizesFromTheSettings) {
    notebook->settings.setDefaults();
    (void)SetNotebookFonts(&notebook->settings);
    EXPECT_EQ(_levelSizes, (std::array<int32_t, 3>{14, 12, 10}));
    // The display holds a pointer to these settings, so destroying the notebook must clear it.
    notebook.reset();
    EXPECT_EQ(_curSettingsRec, nullptr);
    EXPECT_EQ(_levelSizes, BUILT_IN_LEVEL_SIZES);
    notebook = std::make_unique<Notebook>();
    notebook->makeCurrent();
}

TEST_F(NotebookModel, ChangesMarkTheCurrentNotebook) {
    _commandChanged = false;
    SetNotebookChanged();
    EXPECT_TRUE(notebook->changed);
    EXPECT_TRUE(_commandChanged);
    notebook->locked = true;
    try {
        CheckNotebookUnlocked();
        ADD_FAILURE() << "a locked notebook passed";
    } catch (const QvError& e) {
        EXPECT_EQ(e.code, PasswordLockedError);
    }
    // With no idle work left the notebook says so, and its window blinks the caret.
    EXPECT_FALSE(notebook->idle());
}

TEST_F(NotebookModel, StartingAndEndingTheModulesEmptyTheUndoRecord) {
    MathObj row = AddStatement("1");
    UndoReset();
    UndoSave(row, 0);
    ASSERT_EQ(_undoCount, 1);
    InitNotebookModules();
    EXPECT_EQ(_undoCount, 0);
    EXPECT_EQ(_undoOwner, nullptr);
    // A new entry, so that the shutdown has something to empty.
    UndoSave(row, 0);
    ShutdownNotebookModules();
    EXPECT_EQ(_undoCount, 0);
}

} // namespace
} // namespace qv
