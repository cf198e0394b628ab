#pragma once

// The folder the program runs from, ending in "/": it holds curlang.uid, langs/,
// CrashPage/ and Starters/.

#include <string>

namespace qv {

// Found from the running executable on first use.
[[nodiscard]] const std::string& xProgramFolder();
// Tests run from elsewhere in the build tree and point this at the build folder.
void xSetProgramFolder(const std::string& folder);

} // namespace qv
