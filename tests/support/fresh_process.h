#pragma once

// Most suites run all their cases in one process. A suite whose cases each need a process of
// their own (a case that must find the program's first-use state, or that ends its process)
// says so in its file with QV_FRESH_PROCESS_SUITE(Suite, "why"); the test registration then
// runs each of its cases alone.

#include <string>
#include <vector>

namespace qv::test {

bool RegisterFreshProcessSuite(const char* suite);
[[nodiscard]] const std::vector<std::string>& FreshProcessSuites();

} // namespace qv::test

#define QV_FRESH_PROCESS_SUITE(suite, why)                                                         \
    [[maybe_unused]] static const bool qvFreshProcessSuite_##suite =                               \
        ::qv::test::RegisterFreshProcessSuite(#suite)
