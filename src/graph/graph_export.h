#pragma once

// Graph export: the current graph written as Encapsulated PostScript (plain at one unit per
// point, or the fine variant) or, with its data surfaces, as a VRML 1.0 scene. The writers
// go through the file output that replaces the target only once the file is complete, so a
// failed or aborted export leaves no partial file and an existing target as it was.

#include <cstdint>
#include <string>

#include "math/forward.h"

namespace qv {

class oOStream;

// Resolutions of the two EPS variants, in units per 16 points.
constexpr int32_t EPS_PLAIN_RESOLUTION = 16;
constexpr int32_t EPS_FINE_RESOLUTION = 267;

// Writes the graph as EPS to path: the plot inside its frame, without the frame's icons or
// the lines under it, a 3-D graph's scene as the notebook draws it. Throws 66301 without a
// graph, and the drawing's or the file's errors.
void ExportGraphTo(MathObj graph, const std::string& path, bool fine);
// Writes the graph as a VRML 1.0 scene (camera, lights, one face set per data surface).
void ExportVRMLTo(MathObj graph, const std::string& path);
void WriteVRML(MathObj graph, oOStream& out);

// The export kind the EPS item stands for: 'A' (fine) when Control and Alt are both held.
[[nodiscard]] char EPSExportKind(char kind, bool control, bool alt) noexcept;
// The menu commands: the file dialog, then the writer; a cancelled dialog ends quietly.
// kind 'E' plain, 'A' fine.
void ExportGraph(char kind);
void ExportVRML();

} // namespace qv
