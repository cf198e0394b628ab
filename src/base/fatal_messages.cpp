/*
 * Picks a fixed text by status, prints it and ends the process. std::exit runs static destructors
 * and atexit handlers, but not the destructors of the callers' local objects.
 */
#include "base/fatal_messages.h"

#include <cstdio>
#include <cstdlib>

namespace qv {

const char* xInterfaceFileErrorText(int32_t status) {
    switch (status) {
    case INTERFACE_FILE_NOT_FOUND:
        return "Error opening the file `curlang.uid`\n"
               "curlang.uid must be in same directory as program.\n"
               "Try this:  $ ln -s langs/en.uid curlang.uid\n";
    case INTERFACE_FILE_NOT_VALID:
        return "curlang.uid was found, but is invalid.\n";
    default:
        // Printed as the program has always printed it, missing blank included.
        return "curlang.uid was found, but there is an error openingthe resources.  Perhaps "
               "you should reinstall.\n";
    }
}

void xExitInterfaceFileError(int32_t status) {
    // fputs adds no newline, so each text ends with its own.
    std::fputs(xInterfaceFileErrorText(status), stdout);
    std::fflush(stdout);
    std::exit(1);
}

} // namespace qv
