#pragma once

// Opens an address in the user's web browser, for help pages and crash pages.

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/zone.h"

namespace qv {

// A file address ("file:" and the path) keeps at most this many characters.
constexpr size_t FILE_URL_MAX = 511;

// Starts the first browser of the list that can be started, with the address as its only
// argument, in a process the program never waits for; shows nothing. Answers 0 when one
// started, else the error number of the last attempt.
[[nodiscard]] int xStartBrowser(const char* address);
// xStartBrowser with the user told: a notice in the front window while the browser starts,
// and when none starts the error alert and the dialog showing the address. Always answers 0.
int32_t xLaunchBrowser(const char* address);
// xLaunchBrowser of xFileURL(path).
void xOpenFileURL(const char* path);
// "file:" followed by the path, with "%", "#" and "?" written as escapes (%25, %23, %3F), at
// most FILE_URL_MAX characters (an escape is never cut).
[[nodiscard]] std::string xFileURL(const char* path);
// Where the notice goes in a window of bounds `window`: centred across, a third of the free
// height above it and two thirds below.
[[nodiscard]] oZone xBrowserNoticeBox(const oZone& window, int32_t lineHeight, int32_t textWidth);

} // namespace qv
