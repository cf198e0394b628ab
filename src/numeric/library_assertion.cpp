#include "numeric/library_assertion.h"

#include <boost/assert.hpp>
#include <string>

// The library's failed checks: its rules met a range or values they cannot take (abscissas
// whose values are all infinite on one side). The Release build keeps the checks live, and an
// abort would end the program and the user's unsaved work with it.
namespace boost {

void assertion_failed(char const* expr, char const* function, char const* file, long line) {
    throw qv::LibraryAssertionFailed(std::string(expr) + " in " + function + " (" + file + ":" +
                                     std::to_string(line) + ")");
}

void assertion_failed_msg(char const* expr, char const* msg, char const* function, char const* file,
                          long line) {
    throw qv::LibraryAssertionFailed(std::string(expr) + ": " + msg + " in " + function + " (" +
                                     file + ":" + std::to_string(line) + ")");
}

} // namespace boost
