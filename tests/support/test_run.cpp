#include "support/test_run.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/assert_log.h"
#include "base/program_folder.h"
#include "base/seam.h"
#include "support/assertion_expectations.h"
#include "support/compiled_texts.h"
#include "support/fresh_process.h"
#include "support/test_paths.h"

namespace qv::test {
namespace {

std::vector<std::string>& declaredLines() {
    static std::vector<std::string> lines;
    return lines;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The text between "Assertion failure (" and the last ") on (".
std::string assertionText(const std::string& line) {
    const std::string head = "Assertion failure (";
    const size_t tail = line.rfind(") on (");
    if (line.rfind(head, 0) != 0 || tail == std::string::npos || tail < head.size()) {
        return line;
    }
    return line.substr(head.size(), tail - head.size());
}

// Fails a test that logs an undeclared assertion, or misses a declared one.
class AssertionLogListener final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& /*info*/) override {
        logSizeAtStart = xLoggedInfo().size();
        declaredLines().clear();
    }

    void OnTestEnd(const ::testing::TestInfo& /*info*/) override {
        std::vector<std::string> expected = declaredLines();
        for (const std::string& line : splitLines(xLoggedInfo().substr(logSizeAtStart))) {
            const std::string text = assertionText(line);
            auto found = std::find(expected.begin(), expected.end(), text);
            if (found == expected.end()) {
                ADD_FAILURE() << "unexpected line in the assertion log: " << line;
            } else {
                expected.erase(found);
            }
        }
        for (const std::string& missing : expected) {
            ADD_FAILURE() << "declared assertion was not logged: " << missing;
        }
        declaredLines().clear();
    }

    size_t logSizeAtStart = 0;
};

} // namespace

void expectAssertion(const std::string& text) {
    declaredLines().push_back(text);
}

bool ListFreshProcessSuites(int argc, char** argv) {
    if (argc != 2 || std::string_view(argv[1]) != "--qv_fresh_process_suites") {
        return false;
    }
    for (const std::string& suite : FreshProcessSuites()) {
        std::printf("%s\n", suite.c_str());
    }
    return true;
}

int RunTests(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    xSetProgramFolder(ProgramFolder());
    // Every test sees the English texts of the interface description, file or no file.
    const ScopedSeam<StringProvider> strings(compiledStrings());
    // googletest takes ownership of its listeners.
    ::testing::UnitTest::GetInstance()->listeners().Append(
        std::make_unique<AssertionLogListener>().release());
    return RUN_ALL_TESTS();
}

} // namespace qv::test

// Sanitizer settings of every test run, whether started by CTest, a script or by hand: the
// toolkit keeps memory for the process lifetime, so leak checking stays off. Freed blocks are
// filled with a pattern: the X libraries are not instrumented, so a widget read after it was
// freed would otherwise still show its old fields there, and the program would run on where
// outside the sanitizer build it reads another block's memory or crashes.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the sanitizer runtime looks for this name
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0:abort_on_error=1:max_free_fill_size=4096:free_fill_byte=190";
}
// NOLINTNEXTLINE(bugprone-reserved-identifier): the sanitizer runtime looks for this name
extern "C" const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1";
}
