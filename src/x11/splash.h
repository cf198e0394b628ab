#pragma once

// The splash window shown while the program starts: a borderless window centred on the
// screen showing one colour picture.

#include <cstdint>

struct _WidgetRec; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv {

// Makes the splash for the colour picture `rid`; failures are only logged.
void xShowSplash(int32_t rid);
// Realises the splash once; later calls do nothing.
void xRealizeSplash();
// Takes the splash down: true when it was shown, false otherwise.
bool xCloseSplash();
// The splash's shell while it is up, else null.
[[nodiscard]] _WidgetRec* xSplashShell();

} // namespace qv
