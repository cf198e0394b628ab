/*
 * Checks what becomes of the documents named on the command line: opened, reported in an alert, or
 * replaced by a question for a notebook. AlertLog records the alerts and ScriptedAnswers stands in
 * for the file dialog, so both are set up before the call under test. Most tests go through
 * xOpenCommandLineDocuments, which shows errors itself and returns whether something counts as
 * opened. The last two call OpenDocumentArg directly, where an error reaches the caller as a
 * QvError.
 */
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/run_loop.h"
#include "base/error_stack.h"
#include "dispatch/open_document.h"
#include "support/alert_log.h"
#include "support/scripted_answers.h"
#include "support/temp_folder.h"
#include "x11/file_dialog.h"
#include "x11/process_services.h"

namespace qv {
namespace {

// Writable argument texts for one command line.
struct CommandLine {
    // The pointers lead into the strings of texts, so they are taken after the words have moved
    // in, and by reference. Changing texts later or copying the whole struct would leave them
    // pointing at the wrong strings. As in main, a null pointer ends the list and argc leaves it
    // out: {"qv", "-pipe", "5"} gives argc 3 and four pointers.
    explicit CommandLine(std::vector<std::string> words)
        : texts(std::move(words)) {
        for (std::string& t : texts) {
            pointers.push_back(t.data());
        }
        pointers.push_back(nullptr);
        argc = static_cast<int>(texts.size());
    }
    std::vector<std::string> texts;
    std::vector<char*> pointers;
    int argc = 0;
};

TEST(CommandLineDocuments, FailedDocumentIsShownThenANotebookIsAskedFor) {
    struct Case {
        const char* name = nullptr;
        std::vector<std::string> words;
        // Error alerts shown, the parameter of the last one, whether the dialog was asked.
        size_t alerts = 0;
        const char* parameter = nullptr;
        bool asked = false;
    };
    const Case cases[] = {
        {"no arguments ask at once", {"qv"}, 0, nullptr, true},
        {"missing file: alert naming it, then ask", {"qv", "/nope.pld"}, 1, "/nope.pld", true},
        {"-pipe without -plugin: the number names a document", {"qv", "-pipe", "5"}, 1, "5", true},
        {"options are not documents", {"qv", "-nosplash"}, 0, nullptr, true},
        {"two failures: both shown, asked once", {"qv", "/a.pld", "/b.pld"}, 2, "/b.pld", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::AlertLog alerts;
        test::ScriptedAnswers answers;
        if (c.asked) {
            // The answer 0 chooses no file, which is why the call below returns 0 in every case.
            answers.expect("xAskOpenFile", 0);
        }
        // The error parameter outlives a case, so it is cleared to keep an earlier name from being
        // taken for this one's.
        xSetErrorParam(nullptr);
        CommandLine line(c.words);
        EXPECT_EQ(xOpenCommandLineDocuments(line.argc, line.pointers.data()), 0);
        EXPECT_EQ(alerts.entries().size(), c.alerts);
        if (c.parameter != nullptr) {
            // The name goes with the alert that shows it, not with later ones.
            ASSERT_FALSE(alerts.entries().empty());
            // A relative name was made absolute, against the working folder, at start.
            const std::string expected =
                c.parameter[0] == '/' ? std::string(c.parameter)
                                      : (std::filesystem::current_path() / c.parameter).string();
            EXPECT_EQ(alerts.entries().back().param, expected);
            EXPECT_EQ(xGetErrorParam(), nullptr);
        }
        EXPECT_EQ(answers.calls().size(), c.asked ? 1U : 0U);
    }
}

TEST(CommandLineDocuments, AnUnreachableDocumentIsShownWithItsOwnError) {
    test::TempFolder folder;
    const std::string loop = folder.path() + "/loop.pld";
    // A link to itself can be made although its target does not exist yet; following it then fails
    // with ELOOP.
    ASSERT_EQ(::symlink(loop.c_str(), loop.c_str()), 0);
    const std::string tooLong = "/tmp/" + std::string(PATH_MAX, 'n') + ".pld";
    for (const auto& [path, code] : {std::pair<std::string, int32_t>{loop, ELOOP},
                                     std::pair<std::string, int32_t>{tooLong, ENAMETOOLONG}}) {
        SCOPED_TRACE(code);
        test::AlertLog alerts;
        test::ScriptedAnswers answers;
        answers.expect("xAskOpenFile", 0);
        CommandLine line({"qv", path});
        EXPECT_EQ(xOpenCommandLineDocuments(line.argc, line.pointers.data()), 0);
        ASSERT_EQ(alerts.entries().size(), 1U);
        // Comparing with the message of the exact code shows that neither failure is turned into a
        // plain missing file.
        EXPECT_EQ(alerts.entries()[0].text, xErrorMessageText(code));
        EXPECT_EQ(answers.calls().size(), 1U);
    }
}

TEST(CommandLineDocuments, CatalogOpensNothingAndCountsAsOpened) {
    test::TempFolder folder;
    folder.writeFile("texts.cat", "catalog");
    test::AlertLog alerts;
    test::ScriptedAnswers answers;
    const std::string path = folder.path() + "/texts.cat";
    CommandLine line({"qv", path});
    // The result is 1 although no notebook opens, so no dialog follows; none is scripted here.
    EXPECT_EQ(xOpenCommandLineDocuments(line.argc, line.pointers.data()), 1);
    EXPECT_TRUE(alerts.entries().empty());
    EXPECT_TRUE(answers.calls().empty());
}

TEST(CommandLineDocuments, FolderAsksForANotebookInIt) {
    test::TempFolder folder;
    test::AlertLog alerts;
    test::ScriptedAnswers answers;
    std::string asked;
    // The letters are copied out while the dialog call runs, because the record belongs to the
    // code that asks.
    answers.expect("xAskOpenFile", 0,
                   [&](void* record) { asked = static_cast<FileRequest*>(record)->kindLetters; });
    OpenDocumentArg(folder.path().c_str(), 'd');
    EXPECT_EQ(answers.calls().size(), 1U);
    EXPECT_EQ(asked, "n");
    EXPECT_TRUE(alerts.entries().empty());
}

TEST(CommandLineDocuments, ChosenMissingFileIsReportedToTheCaller) {
    test::ScriptedAnswers answers;
    answers.expect("xAskOpenFile", 1, [](void* record) {
        static_cast<FileRequest*>(record)->path = "/no/such/notebook.pld";
    });
    try {
        OpenDocumentArg(nullptr, 0);
        ADD_FAILURE() << "no error";
    } catch (const QvError& e) {
        EXPECT_EQ(e.code, oFileNotFoundError);
        // No alert has been shown yet, so the name is still set for the caller that will report
        // the error.
        EXPECT_STREQ(xGetErrorParam(), "/no/such/notebook.pld");
    }
}

} // namespace
} // namespace qv
