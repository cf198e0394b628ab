#pragma once

// The Generate Table question answered as a user does: its end and number of points typed in,
// and Make Table clicked.

#include <string>

namespace qv::test {

// When the Generate Table question shows, types `end` and `points` into it, saves the screenshot
// `screenshot`, and clicks Make Table.
void MakeTableWhenAsked(const std::string& end, const std::string& points,
                        const std::string& screenshot);

} // namespace qv::test
