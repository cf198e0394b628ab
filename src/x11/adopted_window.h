#pragma once

// In plug-in mode a view's window lives inside a window of the browser's: the next top-level
// shell the program makes is put into that window instead of onto the screen.

namespace qv {

// The browser window the next top-level shell goes into; 0 for none (an ordinary shell).
void xSetAdoptedWindow(unsigned long window);
// Whether the next top-level shell goes into a browser window.
[[nodiscard]] bool xAdoptionPending();
// Takes the pending window (0 when none); the next shell after it is ordinary again.
[[nodiscard]] unsigned long xTakeAdoptedWindow();
// Sets the window for the scope of the object; whatever happens, the next shell after the
// scope is ordinary again.
class AdoptedWindowScope {
public:
    explicit AdoptedWindowScope(unsigned long window) { xSetAdoptedWindow(window); }
    ~AdoptedWindowScope() { xSetAdoptedWindow(0); }
    AdoptedWindowScope(const AdoptedWindowScope&) = delete;
    AdoptedWindowScope& operator=(const AdoptedWindowScope&) = delete;
    AdoptedWindowScope(AdoptedWindowScope&&) = delete;
    AdoptedWindowScope& operator=(AdoptedWindowScope&&) = delete;
};

// Whether `window` exists on the server; a window the host already destroyed does not.
[[nodiscard]] bool xWindowAlive(unsigned long window);

} // namespace qv
