/*
 * Collects suite names as other files' static initialisers register them; the function-local list
 * is built on first use, whatever their order.
 */
#include "support/fresh_process.h"

namespace qv::test {

namespace {

std::vector<std::string>& Suites() {
    static std::vector<std::string> suites;
    return suites;
}

} // namespace

bool RegisterFreshProcessSuite(const char* suite) {
    Suites().emplace_back(suite);
    return true;
}

const std::vector<std::string>& FreshProcessSuites() {
    return Suites();
}

} // namespace qv::test
