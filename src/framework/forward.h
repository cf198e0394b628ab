/*
 * Lets headers name these types in pointers, references and function signatures without including
 * their definitions; using members, sizes or base classes needs the full headers.
 */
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
class oIStream;
class oOStream;
class oIMemoryStream;
class oOMemoryStream;
class oIFileStream;
class oOFileStream;
class oFileLock;
class oWidget;
class oPane;
class oEmbeddedPane;
class oScrollPane;
class oWindow;

} // namespace qv
