#pragma once

// Forward declarations of the application: error stack, services, start-up and run loop.

namespace qv {

struct AppResources;
class Bell;
struct CrashReportContext;
class ErrorFrame;
class KeyEventSource;
struct QvError;
struct QvOutOfMemory;
class TickClock;

} // namespace qv
