#pragma once

// Graph rows and their plot elements: the typed settings of a graph, the option fields of
// each element, the sample buffers in which plot points are cached, and the constructors.
//
// A graph ('G' two-dimensional, 'Z' three-dimensional) is a theory. Its child slots before
// the setting children are not sub-objects: slot 0 is the knowledge block, slot 1 the
// contingency list, slot 2 the block of its typed settings (GraphFields); the others stay
// empty. The setting children (ranges, animation range, step, frame count) follow, then the
// rows. An element keeps its data buffer in slot 0, its expressions from slot 1 and its
// options (ElemOptions) after its children.

#include <array>
#include <cstdint>

#include "framework/zone.h"
#include "math/declarations.h"
#include "math/forward.h"

namespace qv {

// Slots of a graph.
constexpr int32_t GRAPH_FIELDS_SLOT = 2;
constexpr int32_t GRAPH_2D_SETTINGS = 82;
constexpr int32_t GRAPH_3D_SETTINGS = 110;
// Offsets of the setting children from the first of them; 'Z' has a z range before the
// animation settings.
constexpr int32_t GRAPH_X_RANGE = 0;
constexpr int32_t GRAPH_Y_RANGE = 1;
constexpr int32_t GRAPH_Z_RANGE = 2;

// The first choices of an element's line-style and colour-mapping options, as their menus
// number them (files keep the numbers).
constexpr int32_t STYLE_NORMAL = 1;
constexpr int32_t MAPPING_SOLID = 1;

// Graph flags.
constexpr uint8_t GRAPH_DETAILS_SHOWN = 0x01;
constexpr uint8_t GRAPH_KNIFE_ARMED = 0x02;
constexpr uint8_t GRAPH_DRAW_REQUESTED = 0x04;
constexpr uint8_t GRAPH_KNIFE_KEPT = 0x08;
constexpr uint8_t GRAPH_ANIMATABLE = 0x10;
constexpr uint8_t GRAPH_QUICK = 0x20;

// Resolution exponents: new graphs, objects outside any graph, the largest a file may ask
// for (a larger one would size grids of hundreds of megabytes).
constexpr int32_t NEW_GRAPH_EXPONENT = 5;
constexpr int32_t LOOSE_ELEM_EXPONENT = 8;
constexpr int32_t MAX_GRAPH_EXPONENT = 10;

// Frame units: a device coordinate is the stored value times the scale unit divided by 16.
constexpr int32_t FRAME_UNITS_PER_SCALE = 16;
constexpr int32_t NEW_GRAPH_WIDTH_SCALES = 22;
constexpr int32_t NEW_GRAPH_HEIGHT_SCALES = 10;
constexpr int32_t NEW_SQUARE_GRAPH_SCALES = 13;
constexpr int32_t NEW_GRAPH_3D_SIDE = 208;

// Option defaults of new graphs.
constexpr int32_t DEFAULT_ANIMATION_SPEED = 10;
constexpr int32_t ANIMATION_UP_TO = 1;
constexpr int32_t ANIMATION_THROUGH = 0;
constexpr int32_t ASPECT_STRETCH = 1;
constexpr int32_t ASPECT_TRUE = 2;
constexpr int32_t CROPPING_NORMAL = 4;
constexpr int32_t PERSPECTIVE_NORMAL = 4;
constexpr int32_t NEW_FRAME_COUNT = 10;

// A graph's own settings, the block in slot 2.
struct GraphFields {
    // In frame units; the two reference offsets stay zero.
    oZone frame{};
    uint8_t flags = GRAPH_DRAW_REQUESTED;
    uint8_t exponent = NEW_GRAPH_EXPONENT;
    RowPopupField speed{};
    RowPopupField upTo{};
    // Where the animation line is drawn (Part of the animation controls).
    oZone animationLine{};
    RowPopupField aspect{};
    RowPopupField cropping{};
    // 'Z' only.
    RowPopupField perspective{};
    std::array<float, 9> rotation{};
    // Rates of a graph that keeps turning, in the display's resolution units; 0, 0 is
    // still.
    std::array<int32_t, 2> spin{};
};

// The graph's settings; null for anything but a graph with its block.
[[nodiscard]] GraphFields* GraphFieldsOf(MathObj graph);
// The first setting child: 82 for 'G', 110 for 'Z'.
[[nodiscard]] int32_t GraphSettingsIndex(MathObj graph);
// The graph's resolution exponent (clamped to 0..MAX_GRAPH_EXPONENT); for an object outside
// any graph, LOOSE_ELEM_EXPONENT.
[[nodiscard]] int32_t GraphDrawMode(MathObj graph);
// The graph that holds obj (through groups), or null.
[[nodiscard]] MathObj GraphOf(MathObj obj);

// New rows over the given ranges (taken over; null gives a placeholder).
[[nodiscard]] MathObj NewGraphObj(MathObj xRange, MathObj yRange);
[[nodiscard]] MathObj NewGraph3DObj(MathObj xRange, MathObj yRange, MathObj zRange);
void SetDefaultRotation(MathObj graph);
// A stored view that can be drawn: finite, no zero column, orthonormal within 1e-3.
[[nodiscard]] bool RotationUsable(const std::array<float, 9>& m);
// The pi of a new graph's animation settings (0 : 2 pi, step pi / 5) made the built-in
// constant, declared in the notebook's root without a question when the notebook has none
// yet (the declaration joins the undo record when one is started); kept as a name when the
// name means something else and the user cancels its naming. Called before the graph is put
// into the notebook.
void UseBuiltInPi(MathObj graph);
// Sets a popup option of a graph or element from a value of its menu (ColorOther when a
// colour is in no entry).
void SetOptionValue(RowPopupField& field, int32_t menuRid, int32_t value);

// --- Sample buffers -------------------------------------------------------------------------

// A computed point: element data, flags, an arrow tip ('F') and x, y, z in 4.12 fixed point
// of the normalised plot box (0x8000: no value).
struct PlotPoint {
    std::array<uint8_t, 3> data{};
    uint8_t flags = 0;
    std::array<int16_t, 3> tip{};
    std::array<int16_t, 3> at{};
    friend bool operator==(const PlotPoint&, const PlotPoint&) = default;
};
constexpr uint8_t POINT_COMPUTED = 0x01;
constexpr uint8_t POINT_COLOUR_COMPUTED = 0x02;
constexpr uint8_t POINT_NO_COLOUR = 0x04;
constexpr uint8_t POINT_NO_VALUE = 0x08;
constexpr uint8_t POINT_FLAG_BITS = 0x0F;
constexpr int16_t NO_COORDINATE = -32768;

struct CurveSample {
    // Position along the range: 0 the start, 65535 the end.
    uint16_t parameter = 0;
    PlotPoint point{};
};
// The state of a buffer: not set up, sampled along the range, independent of the range.
constexpr uint8_t SAMPLES_NOT_SET_UP = 0xFF;
constexpr uint8_t SAMPLES_ALONG_RANGE = 0;
constexpr uint8_t SAMPLES_CONSTANT = 1;
// Buffers a file may hold: longer ones are not written (they are a cache).
constexpr int32_t MAX_FILE_SAMPLES = 32000;
constexpr int32_t MAX_FILE_GRID_SIDE = 1029;

// `CurveSamples`: a block of a header, `count` samples and spare room.
[[nodiscard]] ObjHandle* NewCurveSamples(int32_t count);
void ResetCurveSamples(ObjHandle* buffer);
void ResizeCurveSamples(ObjHandle* buffer, int32_t count);
[[nodiscard]] int32_t CurveSampleCount(const ObjHandle* buffer);
[[nodiscard]] uint8_t CurveSamplesState(const ObjHandle* buffer);
void SetCurveSamplesState(ObjHandle* buffer, uint8_t state);
[[nodiscard]] CurveSample GetCurveSample(const ObjHandle* buffer, int32_t index);
void SetCurveSample(ObjHandle* buffer, int32_t index, const CurveSample& sample);

// `PlotGrid`: rows x columns cells, a base value and a step (the contour levels).
[[nodiscard]] ObjHandle* NewPlotGrid(int32_t rows, int32_t columns);
[[nodiscard]] int32_t PlotGridRows(const ObjHandle* grid);
[[nodiscard]] int32_t PlotGridColumns(const ObjHandle* grid);
[[nodiscard]] double PlotGridBase(const ObjHandle* grid);
[[nodiscard]] double PlotGridStep(const ObjHandle* grid);
void SetPlotGridLevels(ObjHandle* grid, double base, double step);
[[nodiscard]] PlotPoint GetGridPoint(const ObjHandle* grid, int32_t index);
void SetGridPoint(ObjHandle* grid, int32_t index, const PlotPoint& point);

// The line-buffer table of an 'R' element: handles of `CurveSamples`, null until used.
constexpr int32_t NEW_LINE_TABLE_CAPACITY = 20;
constexpr int32_t MAX_GRID_LINES = 500;
[[nodiscard]] int32_t LineTableCapacity(MathObj family);
[[nodiscard]] ObjHandle* LineBuffer(MathObj family, int32_t index);
// Stores a buffer (taken over) at index, growing the table; past MAX_GRID_LINES the buffer
// is freed and error 66302 is raised.
void SetLineBuffer(MathObj family, int32_t index, ObjHandle* buffer);

// The element's buffer (slot 0) and replacing it (the old one is freed).
[[nodiscard]] ObjHandle* ElemBuffer(MathObj elem);
void ReplaceElemBuffer(MathObj elem, ObjHandle* buffer);
// Marks every sample of the graph's elements not computed and asks for a redraw.
void ResetGraphSamples(MathObj graph);

// --- Elements -------------------------------------------------------------------------------

// A colour option: the `ColorMenu` popup (value 0xRRGGBB, -1 other) and the colour itself.
struct ColourOption {
    RowPopupField popup{};
    std::array<uint8_t, 4> rgba{0, 0, 0, 0xFF};
    friend bool operator==(const ColourOption&, const ColourOption&) = default;
};
constexpr int32_t COLOUR_OTHER = -1;
constexpr int32_t AXIS_DEFAULT_COLOUR = 0x804080;

// The option popups of an element, by kind:
//   'L' style; 'X' side; 'R' style; 'Y' alignment, stem; 'S' marker;
//   'O' spacing, style, resolution, labels; 'F' arms, head, density, size;
//   'D' mesh, optical, mapping, custom mapping, direct mapping (colour2 the gradient's end).
constexpr int32_t ELEM_OPTIONS = 5;
struct ElemOptions {
    std::array<RowPopupField, ELEM_OPTIONS> popups{};
    ColourOption colour{};
    ColourOption colour2{};
};
constexpr int32_t OPT_STYLE = 0;
constexpr int32_t OPT_SIDE = 0;
constexpr int32_t OPT_ALIGNMENT = 0;
constexpr int32_t OPT_STEM = 1;
constexpr int32_t OPT_MARKER = 0;
constexpr int32_t OPT_SPACING = 0;
constexpr int32_t OPT_CONTOUR_STYLE = 1;
constexpr int32_t OPT_RESOLUTION = 2;
constexpr int32_t OPT_LABELS = 3;
constexpr int32_t OPT_ARMS = 0;
constexpr int32_t OPT_HEAD = 1;
constexpr int32_t OPT_DENSITY = 2;
constexpr int32_t OPT_SIZE = 3;
constexpr int32_t OPT_MESH = 0;
constexpr int32_t OPT_OPTICAL = 1;
constexpr int32_t OPT_MAPPING = 2;
constexpr int32_t OPT_CUSTOM_MAPPING = 3;
constexpr int32_t OPT_DIRECT_MAPPING = 4;

[[nodiscard]] bool IsPlotElem(MathObj obj);
// The options of an element; null for anything else.
[[nodiscard]] ElemOptions* ElemOptionsOf(MathObj elem);
// Sets a colour option from 0xRRGGBB: the popup's entry of that value, or ColorOther.
void SetColourOption(ColourOption& option, int32_t rgb);
[[nodiscard]] int32_t ColourOptionRGB(const ColourOption& option);

// Constructors: expressions are taken over (null gives a placeholder); the buffers are
// sized by the exponent. Each returns a detached row.
[[nodiscard]] MathObj NewLineElem(MathObj point, MathObj range, int32_t exponent);
[[nodiscard]] MathObj NewXElem(MathObj point, MathObj range, MathObj label, int32_t exponent);
[[nodiscard]] MathObj NewRElem(MathObj line, MathObj lineRange, MathObj familyRange,
                               MathObj spacing);
[[nodiscard]] MathObj NewYElem(MathObj anchor, MathObj stemEnd, int32_t exponent);
[[nodiscard]] MathObj NewContourElem(MathObj point, MathObj first, MathObj second, MathObj function,
                                     int32_t exponent);
[[nodiscard]] MathObj NewFieldElem(MathObj position, MathObj vector, MathObj ranges,
                                   int32_t exponent);
[[nodiscard]] MathObj NewPointSetObj(MathObj point, MathObj ranges, MathObj size, int32_t exponent);
[[nodiscard]] MathObj NewDataObj(MathObj point, MathObj first, MathObj second, MathObj value,
                                 int32_t exponent);

} // namespace qv
