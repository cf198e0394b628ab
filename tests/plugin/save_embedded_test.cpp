/*
 * Drives SaveEmbeddedAs through scripted dialog answers: a path given, a cancel, and no current
 * notebook. The scripted answer plays the user by writing the path into the FileRequest, and the
 * outcome is read from the written file or from the list of recorded calls.
 */
#include "plugin/save_embedded.h"

#include <string>

#include <gtest/gtest.h>

#include "notebook/notebook.h"
#include "support/notebook_fixture.h"
#include "support/scripted_answers.h"
#include "support/temp_folder.h"
#include "x11/file_dialog.h"

namespace qv {
namespace {

class SaveEmbeddedAsTest : public test::NotebookFixture {};

TEST_F(SaveEmbeddedAsTest, AsksWithTheSaveDialogAndWritesTheCopy) {
    AddStatement("x+1");
    const test::TempFolder folder("qv-save-embedded");
    const std::string path = folder.path() + "/copy.pld";
    test::ScriptedAnswers answers;
    // The save dialog, which asks before replacing; the open one would overwrite silently.
    answers.expect("xAskSaveFile", 1,
                   [&path](void* record) { static_cast<FileRequest*>(record)->path = path; });
    SaveEmbeddedAs();
    const test::FileText written = test::readWholeFile(path);
    ASSERT_TRUE(written.ok);
    // Searching backwards from position 0 can match only there, so this is a prefix test: a "~v"
    // further in gives npos.
    EXPECT_EQ(written.text.rfind("~v", 0), 0U);
}

TEST_F(SaveEmbeddedAsTest, CancelWritesNothing) {
    test::ScriptedAnswers answers;
    answers.expect("xAskSaveFile", 0);
    SaveEmbeddedAs();
    // One call means the save question was asked and no other followed the cancel.
    EXPECT_EQ(answers.calls().size(), 1U);
}

TEST(SaveEmbeddedAs, WithoutANotebookNothingIsAsked) {
    ClearCurrentNotebook();
    test::ScriptedAnswers answers;
    SaveEmbeddedAs();
    EXPECT_TRUE(answers.calls().empty());
}

} // namespace
} // namespace qv
