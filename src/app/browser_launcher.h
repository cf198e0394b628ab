#pragma once

// Opens an address in the user's web browser, for help pages and crash pages.

#include <cstddef>
#include <cstdint>

namespace qv {

// A file address ("file:" and the path) keeps at most this many characters.
constexpr size_t FILE_URL_MAX = 511;

// Starts the first browser of the list that can be started, with the address as its only
// argument, in a process the program never waits for. Always answers 0.
int32_t xLaunchBrowser(const char* address);
// xLaunchBrowser of "file:" followed by the path.
void xOpenFileURL(const char* path);

} // namespace qv
