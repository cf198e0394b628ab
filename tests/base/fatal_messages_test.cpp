/*
 * Runs a table of statuses through xInterfaceFileErrorText and compares each message with the
 * expected one in full, line breaks included.
 */
#include "base/fatal_messages.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

struct StatusText {
    // Only labels the row in a failure report, through SCOPED_TRACE; it takes no part in the
    // comparison.
    const char* name;
    int32_t status;
    const char* text;
};

// The resource manager's statuses: 2 not found, 26 not valid, 0 a plain failure.
constexpr StatusText STATUS_TEXTS[] = {
    {"absent file", 2,
     "Error opening the file `curlang.uid`\n"
     "curlang.uid must be in same directory as program.\n"
     "Try this:  $ ln -s langs/en.uid curlang.uid\n"},
    {"not an interface file", 26, "curlang.uid was found, but is invalid.\n"},
    {"any other failure", 0,
     "curlang.uid was found, but there is an error openingthe resources.  Perhaps you should "
     "reinstall.\n"},
};

TEST(FatalMessages, InterfaceFileFailuresSayWhatToDo) {
    for (const StatusText& c : STATUS_TEXTS) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(xInterfaceFileErrorText(c.status), c.text);
    }
}

} // namespace
} // namespace qv
