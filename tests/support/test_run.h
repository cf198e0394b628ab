#pragma once

// What every test program's main does, with or without a display.

namespace qv::test {

// Prints the suites whose cases each run in a process of their own when the test
// registration asks (--qv_fresh_process_suites), and says whether it did.
[[nodiscard]] bool ListFreshProcessSuites(int argc, char** argv);
// Runs the tests: each fails if the assertion log has a line it did not declare or misses one
// it did, and every test sees the English texts of the interface description.
int RunTests(int argc, char** argv);

} // namespace qv::test
