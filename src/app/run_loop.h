#pragma once

// The run function, its endless event loop and the 50 ms timer that drives deferred drawing,
// idle work and the plug-in message queue.

#include <cstdint>

#include "app/idle_schedule.h"

namespace qv {

// Set while the run loop waits for the next event; the timer runs the idle update only then
// (a modal loop runs its own).
extern bool _runLoopIdle;

// Installs the error handlers, initialises colours, keys, graphics, cursors and printing,
// shows the splash, starts the modules, opens the documents named on the command line (or
// asks for one), and runs the event loop. Never returns.
[[noreturn]] void xRunApplication(int argc, char** argv);
// Opens the documents named by the arguments (outside plug-in mode); asks for a notebook when
// none opened. Answers how many opened.
int32_t xOpenCommandLineDocuments(int argc, char** argv);

// Sets _runLoopIdle and adds the timer.
void xStartTimer();
// Redraws pending windows; with `frontWindow` also updates the front window's cursor and
// lets it do idle work.
void xIdleUpdate(bool frontWindow);
// One turn of the timer's work, without re-adding it (tests call it directly).
void xTimerTurn();
// Ends the program with status 0 after the module shutdown.
[[noreturn]] void xQuitApplication();

} // namespace qv
