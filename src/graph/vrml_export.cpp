// The VRML 1.0 scene of a graph: a camera, the lights of its first data surface's optical
// setting, and each data surface as a face set of two triangles per grid cell.

#include <array>
#include <cstdint>
#include <string>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "framework/file_stream.h"
#include "framework/stream.h"
#include "graph/element_draw.h"
#include "graph/graph_export.h"
#include "graph/graph_geometry.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/theory_scope.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/graph_objects.h"
#include "x11/process_services.h"

namespace qv {

namespace {

// Settings 1 to this one share the default lights.
constexpr int32_t OPTICAL_OPAQUE_LAST = 3;
constexpr int32_t OPTICAL_ILLUMINATED = 4;
constexpr int32_t OPTICAL_APRIL = 5;
constexpr int32_t OPTICAL_JULY = 6;
// Scene units per unit of the normalised plot box, and the colour byte scale.
constexpr double VRML_SCALE = 40;
// Brings a colour byte to the range 0 to 1: 255 gives 1.000008, printed as 1.00 with two decimals.
constexpr double COLOUR_SCALE = 0.0039216;
constexpr double FIXED_ONE = 4096;

constexpr std::array<const char*, 4> DEFAULT_LIGHTS = {
    "DirectionalLight { on TRUE intensity 0.7 color 1 1 1 direction 1 1 1 }",
    "DirectionalLight { on TRUE intensity 0.7 color 1 1 1 direction -1 -1 1 }",
    "DirectionalLight { on TRUE intensity 0.7 color 1 1 1 direction 1 -1 -1 }",
    "DirectionalLight { on TRUE intensity 0.7 color 1 1 1 direction -1 1 -1 }",
};
constexpr std::array<const char*, 2> ILLUMINATED_LIGHTS = {
    "DirectionalLight { on TRUE intensity 1 color 1 1 1 direction 1 1 1 }",
    "DirectionalLight { on TRUE intensity 1 color 1 1 1 direction -1 -1 -1 }",
};
constexpr std::array<const char*, 6> APRIL_LIGHTS = {
    "DirectionalLight { on TRUE intensity 0.5 color 1 0.4 0.4 direction 1 0 0 }",
    "DirectionalLight { on TRUE intensity 0.5 color 1 0.4 0.4 direction -1 0 0 }",
    "DirectionalLight { on TRUE intensity 0.5 color 0.4 1 0.4 direction 0 1 0 }",
    "DirectionalLight { on TRUE intensity 0.5 color 0.4 1 0.4 direction 0 -1 0 }",
    "DirectionalLight { on TRUE intensity 0.5 color 0.4 0.4 1 direction 0 0 1 }",
    "DirectionalLight { on TRUE intensity 0.5 color 0.4 0.4 1 direction 0 0 -1 }",
};
constexpr std::array<const char*, 6> JULY_LIGHTS = {
    "DirectionalLight { on TRUE intensity 0.8 color 0.1 1 0.1 direction 1 0 0 }",
    "DirectionalLight { on TRUE intensity 0.8 color 0.1 1 0.1 direction -1 0 0 }",
    "DirectionalLight { on TRUE intensity 0.8 color 1 0.1 0.1 direction 0 1 0 }",
    "DirectionalLight { on TRUE intensity 0.8 color 1 0.1 0.1 direction 0 -1 0 }",
    "DirectionalLight { on TRUE intensity 0.8 color 0.1 0.1 1 direction 0 0 1 }",
    "DirectionalLight { on TRUE intensity 0.8 color 0.1 0.1 1 direction 0 0 -1 }",
};

// The array length is deduced, so the light tables may differ in size.
template <size_t N>
void PutLines(oOStream& out, const std::array<const char*, N>& lines) {
    for (const char* line : lines) {
        out.putLine(line);
    }
}

// The lights of the first data surface at or below the theory's rows; false when there is
// none, so that the scan of the parent goes on.
bool VRMLLights(oOStream& out, MathObj theory) {
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        const MathObj row = GetSubObj(theory, i);
        if (row == nullptr) {
            continue;
        }
        // Nested rows are searched where they stand, so the first surface in reading order decides
        // the lights, however deep it lies.
        if (ObjType(row) == OBJ_SUB_THEORY) {
            if (VRMLLights(out, row)) {
                return true;
            }
            continue;
        }
        if (ObjType(row) != OBJ_SURFACE) {
            continue;
        }
        const ElemOptions* options = ElemOptionsOf(row);
        // A surface without options counts as setting 0, which matches no light table below.
        const int32_t optical = options != nullptr ? options->popups[OPT_OPTICAL].value : 0;
        if (optical >= 1 && optical <= OPTICAL_OPAQUE_LAST) {
            PutLines(out, DEFAULT_LIGHTS);
        } else if (optical == OPTICAL_ILLUMINATED) {
            PutLines(out, ILLUMINATED_LIGHTS);
        } else if (optical == OPTICAL_APRIL) {
            PutLines(out, APRIL_LIGHTS);
        } else if (optical == OPTICAL_JULY) {
            PutLines(out, JULY_LIGHTS);
        }
        // True means a surface was found, not that lights were written: with a setting outside the
        // cases above the scene gets none, and WriteVRML does not add the default ones.
        return true;
    }
    return false;
}

// A point is usable only when its flag is clear and none of its three coordinates is the missing
// marker; one missing coordinate is enough to drop its triangles.
bool HasValue(const PlotPoint& p) {
    return (p.flags & POINT_NO_VALUE) == 0 && p.at[0] != NO_COORDINATE &&
           p.at[1] != NO_COORDINATE && p.at[2] != NO_COORDINATE;
}

double SceneCoordinate(int16_t fixed) {
    // 4096 is one unit of the plot box, so 2048 becomes 0.5 * 40 = 20 in the scene.
    return static_cast<float>(fixed / FIXED_ONE * VRML_SCALE);
}

// One data surface. A point without value is written at the origin and every triangle that
// uses it is left out, with its colour: a viewer reads one colour per face.
void WriteSurface(oOStream& out, MathObj surface) {
    // Has to run first: the grid, its size and the points are all read from the buffer afterwards.
    ComputeDataSurface(surface);
    const ObjHandle* grid = ElemBuffer(surface);
    const int32_t rows = PlotGridRows(grid);
    const int32_t columns = PlotGridColumns(grid);
    out.putLine("Separator {");
    out.putLine("Coordinate3 { point [");
    // Points go out row by row, so the point at row r and column c has the index r * columns + c
    // that the faces use.
    for (int32_t n = 0; n < rows * columns; ++n) {
        const PlotPoint p = GetGridPoint(grid, n);
        if (HasValue(p)) {
            out.printf("%g %g %g,", SceneCoordinate(p.at[0]), SceneCoordinate(p.at[1]),
                       SceneCoordinate(p.at[2]));
        } else {
            // The placeholder keeps the numbering. Faces name points by position, and leaving one
            // out would shift all the points after it.
            out.puts("0 0 0,");
        }
    }
    out.puts("] }\n\n");
    // A single row of points encloses no cell. The other branch then opens an empty face set,
    // which the closing lines at the end finish for both.
    if (rows > 1) {
        const auto present = [&](int32_t a, int32_t b, int32_t c) {
            return HasValue(GetGridPoint(grid, a)) && HasValue(GetGridPoint(grid, b)) &&
                   HasValue(GetGridPoint(grid, c));
        };
        // The two triangles of cell n: first (n, n + 1, n + C + 1), second (n, n + C + 1, n + C).
        const auto triangle = [&](int32_t n, bool second) -> std::array<int32_t, 3> {
            // With 4 columns, cell 5 gives (5, 6, 10) and (5, 10, 9): both share the diagonal from
            // 5 to 10 and run round the cell in the same direction.
            return second ? std::array<int32_t, 3>{n, n + columns + 1, n + columns}
                          : std::array<int32_t, 3>{n, n + 1, n + columns + 1};
        };
        out.putLine("Material { diffuseColor [");
        // Colours are matched to faces by their order alone. This loop and the one for coordIndex
        // must therefore visit the same triangles in the same order, all the first ones and then
        // all the second ones, and skip the same ones.
        for (const bool second : {false, true}) {
            // The last row and the last column start no cell: 3 rows of 4 points have 2 * 3 = 6
            // cells and at most 12 faces.
            for (int32_t r = 0; r + 1 < rows; ++r) {
                for (int32_t c = 0; c + 1 < columns; ++c) {
                    const int32_t n = r * columns + c;
                    const std::array<int32_t, 3> t = triangle(n, second);
                    if (!present(t[0], t[1], t[2])) {
                        continue;
                    }
                    // Both triangles of a cell take the colour of its corner n, even though each
                    // has two other corners.
                    const PlotPoint p = GetGridPoint(grid, n);
                    out.printf("%1.2f %1.2f %1.2f,", p.data[0] * COLOUR_SCALE,
                               p.data[1] * COLOUR_SCALE, p.data[2] * COLOUR_SCALE);
                }
            }
        }
        out.puts("] }\n\n");
        out.putLine("IndexedFaceSet {");
        out.putLine("coordIndex [");
        for (const bool second : {false, true}) {
            if (second) {
                out.putLine("");
            }
            for (int32_t r = 0; r + 1 < rows; ++r) {
                for (int32_t c = 0; c + 1 < columns; ++c) {
                    const std::array<int32_t, 3> t = triangle(r * columns + c, second);
                    if (present(t[0], t[1], t[2])) {
                        // In VRML the -1 ends a face. The casts match %ld, since int32_t need not
                        // be as wide as long.
                        out.printf("%ld, %ld, %ld, -1,", static_cast<long>(t[0]),
                                   static_cast<long>(t[1]), static_cast<long>(t[2]));
                    }
                }
            }
        }
    } else {
        out.putLine("IndexedFaceSet {");
        out.putLine("coordIndex [");
        out.putLine("");
    }
    // Closes the index list, then the face set, then the surface's Separator.
    out.putLine("]");
    out.putLine("}");
    out.putLine("}");
}

// Walks the rows in the same order as VRMLLights but does not stop at the first surface; each one
// found is computed and written in turn.
void VRMLSurfaces(oOStream& out, MathObj theory) {
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        const MathObj row = GetSubObj(theory, i);
        if (row != nullptr && ObjType(row) == OBJ_SURFACE) {
            WriteSurface(out, row);
        } else if (row != nullptr && ObjType(row) == OBJ_SUB_THEORY) {
            VRMLSurfaces(out, row);
        }
        // Asked after each row, so an abort can take effect between surfaces; WriteSurface itself
        // does not ask.
        xCheckAbort();
    }
}

} // namespace

void WriteVRML(MathObj graph, oOStream& out) {
    if (graph == nullptr || !IsGraphObj(graph)) {
        xThrowError(BadGenEPSPICTError);
    }
    // Geometry, scales and the theory scope are set up before the rows are walked, because the
    // surfaces are computed during that walk. The scope lasts until the function returns.
    SetGraphGeometry(graph);
    SetGraphScales(graph);
    const TheoryScope scope(graph);
    out.puts("#VRML V1.0 ascii\n\nSeparator {\n\n");
    out.putLine("PerspectiveCamera { position 0 -80 40 orientation 1 0 0 1 focalDistance 100 "
                "heightAngle 1 }");
    // Stands outside the surfaces' own Separators so that it holds for all of them, while the
    // points and colours of one surface do not carry over to the next.
    out.puts("MaterialBinding { value PER_FACE }\n\n");
    // The default lights are for a graph without a data surface.
    if (!VRMLLights(out, graph)) {
        PutLines(out, DEFAULT_LIGHTS);
    }
    VRMLSurfaces(out, graph);
    // Closes the Separator opened with the header line.
    out.puts("\n\n}\n\n");
}

void ExportVRMLTo(MathObj graph, const std::string& path) {
    // Tested before the file is opened, so that a wrong object does not touch the path. WriteVRML
    // tests again because it can be called with a stream directly.
    if (graph == nullptr || !IsGraphObj(graph)) {
        xThrowError(BadGenEPSPICTError);
    }
    oOFileStream out(path.c_str(), false);
    WriteVRML(graph, out);
    out.close();
}

} // namespace qv
