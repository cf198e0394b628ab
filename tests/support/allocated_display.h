#pragma once

// Under `ctest --resource-spec-file` (scripts/test), each X test is given a display of its own
// as a CTest resource, so X tests run side by side on separate servers. This points DISPLAY at
// it; programs the test starts inherit it. Without an allocation DISPLAY stays as it is.

namespace qv::test {

void UseAllocatedDisplay();

} // namespace qv::test
