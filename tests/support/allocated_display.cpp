/*
 * Derives DISPLAY from the resource CTest allocated.
 */
#include "support/allocated_display.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace qv::test {

void UseAllocatedDisplay() {
    // CTest names the allocated display as "id:<number>,slots:1".
    const char* group = std::getenv("CTEST_RESOURCE_GROUP_0_DISPLAYS");
    if (group == nullptr || std::strncmp(group, "id:", 3) != 0) {
        return;
    }
    const std::string_view rest(group + 3);
    // For "id:7,slots:1" the rest is "7,slots:1", cut at the comma to give ":7"; without a comma
    // the whole rest is taken.
    const std::string display = ":" + std::string(rest.substr(0, rest.find(',')));
    (void)setenv("DISPLAY", display.c_str(), 1);
}

} // namespace qv::test
