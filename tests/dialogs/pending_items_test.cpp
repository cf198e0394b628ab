// Menu items and buttons whose code is not built yet carry a pending mark and are made
// insensitive. When the last command lands no item is left pending; until then the list below
// is the whole set, so an item that loses its mark, or a new one that gains it, must be named
// here.

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/manifest_info.h"

namespace qv {
namespace {

// Menu items still waiting for their commands, by UID name (their callback less "CB"): none
// any more; an item marked pending again must be listed here on purpose.
const std::vector<std::string> EXPECTED_PENDING = {};

TEST(PendingItems, AreExactlyTheListedOnes) {
    std::vector<std::string> pending;
    for (const char* procedure : test::xManifestPendingProcedures()) {
        std::string name = procedure;
        // Items' callbacks are named <item>CB.
        ASSERT_TRUE(name.size() > 2 && name.ends_with("CB")) << name;
        name.resize(name.size() - 2);
        pending.push_back(name);
    }
    std::sort(pending.begin(), pending.end());
    std::vector<std::string> expected = EXPECTED_PENDING;
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> gone;
    std::set_difference(expected.begin(), expected.end(), pending.begin(), pending.end(),
                        std::back_inserter(gone));
    std::vector<std::string> added;
    std::set_difference(pending.begin(), pending.end(), expected.begin(), expected.end(),
                        std::back_inserter(added));
    for (const std::string& name : gone) {
        ADD_FAILURE() << name << " is no longer pending: take it off the list";
    }
    for (const std::string& name : added) {
        ADD_FAILURE() << name << " is pending but not listed";
    }
}

} // namespace
} // namespace qv
