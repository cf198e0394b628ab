#pragma once

// Where a test finds the build folder (the program folder beside the executables), the
// source checkout and the tools built with the tests. They are found at run time, not
// compiled in, so an object compiled in one checkout serves any other (the compiler cache
// hits across folders) and a build folder can be moved with its sources.

#include <string>

namespace qv::test {

// The build folder: the nearest folder above the test executable holding CMakeCache.txt.
// Without a final "/".
[[nodiscard]] const std::string& ProgramFolder();
// The checkout the build folder was configured from ($QV_TEST_SOURCE_DIR overrides it).
// Without a final "/".
[[nodiscard]] const std::string& SourceFolder();
// The reference data tables of the numeric tests.
[[nodiscard]] std::string SharedDataFolder();
// The second client of the X selection used by the clipboard tests.
[[nodiscard]] std::string ClipboardPeerPath();

} // namespace qv::test
