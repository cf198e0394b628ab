#pragma once

// Forward declarations of the portable framework's types.

namespace qv {

struct oPoint;
struct oSize;
struct oZone;
struct oColor;
struct FontLineMetrics;
struct TextExtent;
class FontMetricsProvider;
class oMeasurePort;
class oGraphPort;
class oPostScriptPort;
class PortStateSaver;

} // namespace qv
