/*
 * Builds the rows of a graph and keeps the raw data behind them: the graph's settings block, and
 * each element's buffer of curve samples, grid of points or table of line buffers. These raw
 * handles sit in ordinary sub-object slots, so they are read and written through the raw slot
 * functions, not as math objects. A constructor allocates the buffer first, NewElem joins it to
 * the child expressions and the options, and the constructor then fills the option popups.
 * Resetting the samples of a graph later empties the points in place and marks the graph for
 * drawing, without reallocating anything.
 */
#include "notebook/graph_objects.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "gen/rids.h"
#include "math/document_undo.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbol_naming.h"
#include "math/symbols.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/notebook.h"
#include "notebook/settings.h"
#include "x11/dialog.h"

namespace qv {
namespace {

// A sample buffer holds the state in byte 0, the count as an int32 at byte 4, then the records
// from byte 8. A record is a 2-byte parameter followed by a 16-byte point, which gives 18 bytes.
constexpr int32_t SAMPLES_HEADER = 8;
constexpr int32_t SAMPLE_BYTES = 18;
constexpr int32_t SAMPLES_SPARE = 20;
constexpr int32_t COUNT_OFFSET = 4;
// The grid header is the row count at byte 0, the column count at 4, and two doubles at 8 and 16
// for the level base and step; the points begin at byte 24.
constexpr int32_t GRID_HEADER = 24;
constexpr int32_t GRID_SPARE = 16;
constexpr int32_t POINT_BYTES = 16;
// Parameters are stored as uint16_t, so the whole range of a curve is mapped to 0 through 65535.
constexpr int32_t LAST_PARAMETER = 65535;
constexpr int32_t SPREAD_DIVISOR = 8;
constexpr int32_t SPREAD_WITHOUT_SPAN = 8191;
constexpr int32_t OBJ_BYTE_SHIFT = 8;
constexpr int32_t BYTE_MASK = 0xFF;
constexpr uint8_t OPAQUE = 0xFF;

// Default rotation of a 3-D graph, rows of an orthonormal matrix.
constexpr std::array<float, 9> DEFAULT_ROTATION = {0.907306F,  0.420480F,  0.0F,
                                                   0.042883F,  -0.092530F, -0.994782F,
                                                   -0.418285F, 0.902571F,  -0.101980F};

// Option defaults of the elements.
constexpr int32_t SIDE_THIS = 1;
// These are menu values, not positions in a menu; SetOptionValue looks up the position that
// belongs to each value.
constexpr int32_t ALIGN_CENTRE = 22;
constexpr int32_t STEM_NONE = 0;
constexpr int32_t MARKER_TRIANGLES = 4;
constexpr int32_t SPACING_NORMAL = 4;
constexpr int32_t OBJ_RES_MATCH = 1;
constexpr int32_t LABELS_SHOWN = 1;
constexpr int32_t ARMS_ONE = 1;
constexpr int32_t FIELD_HEAD_SHOWN = 1;
constexpr int32_t DENSITY_NORMAL = 3;
constexpr int32_t SIZE_NORMAL = 2;
constexpr int32_t MESH_ON = 2;
constexpr int32_t OPTICAL_APRIL = 5;
constexpr int32_t FIRST_CUSTOM_MAPPING = 1;
constexpr int32_t FIRST_DIRECT_MAPPING = 1;
// Colours are packed with red in the highest of three bytes, then green, then blue.
constexpr int32_t COLOUR_BLACK = 0;
constexpr int32_t COLOUR_RED = 0xFF0000;
constexpr int32_t COLOUR_BLUE = 0x0000FF;
constexpr int32_t COLOUR_WHITE = 0xFFFFFF;

// The slot must be known to hold a handle: the cast checks nothing, and a slot with a real
// sub-object would be misread.
ObjHandle* RawSlot(MathObj obj, int32_t index) {
    return reinterpret_cast<ObjHandle*>(SubObjSlots(obj)[index]);
}

// Overwrites the slot without freeing what was there, so the caller has to deal with the former
// handle.
void SetRawSlot(MathObj obj, int32_t index, ObjHandle* handle) {
    SubObjSlots(obj)[index] = reinterpret_cast<MathObj>(handle);
}

// Gives the block's present address. Resizing a handle may move its block, so fetch the address
// again afterwards instead of keeping it.
uint8_t* Bytes(ObjHandle* handle) {
    return reinterpret_cast<uint8_t*>(*handle);
}
const uint8_t* Bytes(const ObjHandle* handle) {
    return reinterpret_cast<const uint8_t*>(*handle);
}

// Copying with memcpy allows any address. It is needed because records of 18 bytes put fields at
// offsets that are not multiples of their size.
template <class T>
T Load(const uint8_t* at) {
    T value{};
    std::memcpy(&value, at, sizeof(T));
    return value;
}
template <class T>
void Store(uint8_t* at, T value) {
    std::memcpy(at, &value, sizeof(T));
}

// A point is kept as its 16 bytes in memory order: colour, flags, tip, coordinates, as the
// struct lays them out, so it moves in one copy (grids are read several times a cell).
static_assert(sizeof(PlotPoint) == POINT_BYTES && std::is_trivially_copyable_v<PlotPoint>);
// Pins the field offsets as well as the size, since a whole point is copied as bytes: a reordered
// struct would still be 16 bytes long but would lay out the stored data differently.
static_assert(offsetof(PlotPoint, flags) == 3 && offsetof(PlotPoint, tip) == 4 &&
              offsetof(PlotPoint, at) == 10);

PlotPoint LoadPoint(const uint8_t* at) {
    PlotPoint p;
    std::memcpy(&p, at, sizeof(PlotPoint));
    return p;
}

void StorePoint(uint8_t* at, const PlotPoint& p) {
    std::memcpy(at, &p, sizeof(PlotPoint));
}

// Colour, tip and the flags outside POINT_FLAG_BITS survive; only the position and the flags that
// go with it are dropped.
PlotPoint EmptyPoint(PlotPoint p) {
    p.flags &= static_cast<uint8_t>(~POINT_FLAG_BITS);
    p.at = {NO_COORDINATE, NO_COORDINATE, NO_COORDINATE};
    return p;
}

// For 3 samples this is 8 + 54 + 20 = 82 bytes. A negative count is sized like zero, which leaves
// 28.
size_t SamplesSize(int32_t count) {
    return static_cast<size_t>(SAMPLES_HEADER + SAMPLE_BYTES * std::max(count, 0) + SAMPLES_SPARE);
}

// The index is not checked against the count. Index 2 lies at byte 8 + 36 = 44.
uint8_t* SampleAt(ObjHandle* buffer, int32_t index) {
    return Bytes(buffer) + SAMPLES_HEADER + SAMPLE_BYTES * index;
}

uint8_t* CellAt(ObjHandle* grid, int32_t index) {
    return Bytes(grid) + GRID_HEADER + POINT_BYTES * index;
}

// Lets a constructor accept null for an expression that is not given yet, so that the row has an
// object in every expression slot.
MathObj OrPlaceholder(MathObj obj) {
    return obj != nullptr ? obj : NewPlaceholderObj();
}

// Falls back to a fixed colour when no settings are current. Otherwise the bytes 0x12, 0x34, 0x56
// are packed into 0x123456.
int32_t AxisColour() {
    if (_curSettings == nullptr) {
        return AXIS_DEFAULT_COLOUR;
    }
    const auto& c = _curSettings->graphElementColour;
    return (c[0] << (2 * OBJ_BYTE_SHIFT)) | (c[1] << OBJ_BYTE_SHIFT) | c[2];
}

// A side cut into 2^exponent intervals has one more point than intervals: 3 gives 8 intervals and
// 9 points. The clamp also keeps the shift from going negative.
int32_t SideGrid(int32_t exponent) {
    return (1 << std::clamp(exponent, 0, MAX_GRAPH_EXPONENT)) + 1;
}

// Doubles with each step: 3, 6, 12 and so on. The upper limit is LOOSE_ELEM_EXPONENT here, not the
// MAX_GRAPH_EXPONENT that limits grids.
int32_t CurveCount(int32_t exponent) {
    return 3 << std::clamp(exponent, 0, LOOSE_ELEM_EXPONENT);
}

// An element row of `children` expressions after its buffer slot, with its options.
MathObj NewElem(char type, std::initializer_list<MathObj> children, ObjHandle* buffer) {
    // The buffer is freed with the row, or here when the row cannot be made.
    struct BufferOwner {
        ObjHandle* handle;
        ~BufferOwner() { FreeObjHandle(handle); }
    } ownedBuffer{buffer};
    // Holds the children while the row is being made, so an exception releases the ones already
    // taken over.
    std::vector<OwnedObj> owned;
    for (MathObj child : children) {
        owned.emplace_back(OrPlaceholder(child));
    }
    // One more than the children, for the buffer in slot 0. Two children make three slots, and the
    // options follow directly after them in the same block.
    const auto count = static_cast<int32_t>(owned.size()) + 1;
    MathObj row = NewObj(type, static_cast<size_t>(count) * sizeof(MathObj) + sizeof(ElemOptions));
    Blk(row).count = count;
    // The slots must be null before anything is stored, because the new block's contents are not
    // relied on and SetSubObj works on an existing slot.
    for (int32_t i = 0; i < count; ++i) {
        SubObjSlots(row)[i] = nullptr;
    }
    (void)MakeObjPayload<ElemOptions>(row);
    // From here the row owns the buffer. Exchanging the handle for null keeps BufferOwner from
    // freeing it a second time on return.
    SetRawSlot(row, 0, std::exchange(ownedBuffer.handle, nullptr));
    for (int32_t i = 1; i < count; ++i) {
        // Child i - 1 goes to slot i, because slot 0 belongs to the buffer.
        SetSubObj(row, i, owned[static_cast<size_t>(i - 1)].release());
    }
    return row;
}

// The count is set first, since GraphFieldsOf refuses a graph whose count does not reach the
// settings slot.
void InitGraph(MathObj graph, int32_t rows) {
    Blk(graph).count = rows;
    for (int32_t i = 0; i < rows; ++i) {
        SubObjSlots(graph)[i] = nullptr;
    }
    // The settings are plain data: a copy of the defaults brings them into the block.
    static_assert(std::is_trivially_copyable_v<GraphFields>);
    ObjHandle* block = AllocObjHandle(sizeof(GraphFields));
    const GraphFields defaults{};
    std::memcpy(static_cast<void*>(*block), &defaults, sizeof(defaults));
    SetRawSlot(graph, GRAPH_FIELDS_SLOT, block);
    // Works only now that the block is in its slot; before that the answer would be null.
    GraphFields* fields = GraphFieldsOf(graph);
    // The popup settings are set through SetOptionValue because their item has to be looked up in
    // the menu, which the plain defaults do not do.
    SetOptionValue(fields->speed, rid_AnimationSpeedMenu, DEFAULT_ANIMATION_SPEED);
    SetOptionValue(fields->upTo, rid_AnimationUpToMenu, ANIMATION_UP_TO);
    SetOptionValue(fields->aspect, rid_AspectRatioMenu, ASPECT_STRETCH);
    SetOptionValue(fields->cropping, rid_CroppingMenu, CROPPING_NORMAL);
}

// The one-character name of pi.
constexpr char PI_NAME = static_cast<char>(0xB9);

// The animation settings of a new graph: ? = 0 : 2pi, step pi/5, 10 frames.
void SetNewAnimation(MathObj graph, int32_t at) {
    const std::string pi(1, PI_NAME);
    OwnedObj twoPi(NewProductObj(NewTwoObj(), NewNameObj(pi)));
    OwnedObj range(NewRangeObj(NewZeroObj(), twoPi.release()));
    // The left side is a placeholder, as no animation variable has been chosen yet. The three
    // settings take consecutive slots: range, step, frame count.
    SetSubObj(graph, at, NewEqualObj(NewPlaceholderObj(), range.release()));
    SetSubObj(graph, at + 1, NewQuotientObj(NewNameObj(pi), NewIntObj(5)));
    SetSubObj(graph, at + 2, NewIntObj(NEW_FRAME_COUNT));
}

// The animation settings' slots: after the two ranges of a 'G', the three of a 'Z'.
int32_t AnimationSlot(MathObj graph) {
    // Must agree with the slot that the graph constructors pass to SetNewAnimation. Any type other
    // than the 3-D graph is treated as 2-D.
    return ObjType(graph) == OBJ_GRAPH_3D ? GRAPH_3D_SETTINGS + 3 : GRAPH_2D_SETTINGS + 2;
}

bool IsPiName(MathObj obj) {
    return ObjType(obj) == OBJ_NAME && ObjText(obj) == std::string(1, PI_NAME);
}

// Each pi name below obj replaced by a copy of pi.
void ReplacePiNames(MathObj obj, MathObj pi) {
    // Only the children are tested, not obj itself, so a caller must check the top object first.
    for (int32_t i = FirstSubObjIndex(obj); i < SubObjCount(obj); ++i) {
        MathObj child = GetSubObj(obj, i);
        if (child == nullptr) {
            continue;
        }
        if (IsPiName(child)) {
            // Every place gets its own copy, and the copy is not searched again, so the
            // replacement cannot recurse into itself.
            SetSubObj(obj, i, DupObj(pi));
        } else {
            ReplacePiNames(child, pi);
        }
    }
}

} // namespace

void UseBuiltInPi(MathObj graph) {
    // Both the range and the step slot must exist. The frame count after them is a plain integer
    // and is left alone.
    if (graph == nullptr || !IsGraphObj(graph) || SubObjCount(graph) <= AnimationSlot(graph) + 1) {
        return;
    }
    // A bare name would be asked about like a typed one when knowledge is next built, and a
    // user who keeps the proposed class gets a variable pi that the animation cannot evaluate.
    // The user never typed this pi: it is the built-in constant without a question.
    OwnedObj pi;
    MathObj declared = nullptr;
    try {
        const ErrorFrame frame;
        // A declaration made here is recorded as made: Undo of the new graph takes it back.
        pi.reset(UntypedSymbolObj(PI_CODE, declared));
    } catch (const QvError&) {
        // The naming of pi (its name meant something else) was cancelled: the name stays.
        return;
    }
    // In a new graph pi lies inside both settings: below the equation, range and product in the
    // first, and below the quotient in the second.
    for (int32_t slot = AnimationSlot(graph); slot <= AnimationSlot(graph) + 1; ++slot) {
        MathObj setting = GetSubObj(graph, slot);
        if (setting == nullptr) {
            continue;
        }
        // A setting that consists of pi alone has to be replaced in the graph's own slot, which
        // the search below it would not reach.
        if (IsPiName(setting)) {
            SetSubObj(graph, slot, DupObj(pi.get()));
        } else {
            ReplacePiNames(setting, pi.get());
        }
    }
}

// --- Graphs ---------------------------------------------------------------------------------

GraphFields* GraphFieldsOf(MathObj graph) {
    // Answers null for null, for other objects and for a graph without its block, so callers can
    // use the result as the test for a graph with settings.
    if (graph == nullptr || !IsGraphObj(graph) || SubObjCount(graph) <= GRAPH_FIELDS_SLOT) {
        return nullptr;
    }
    ObjHandle* block = RawSlot(graph, GRAPH_FIELDS_SLOT);
    return block != nullptr ? reinterpret_cast<GraphFields*>(*block) : nullptr;
}

int32_t GraphSettingsIndex(MathObj graph) {
    return ObjType(graph) == OBJ_GRAPH_3D ? GRAPH_3D_SETTINGS : GRAPH_2D_SETTINGS;
}

MathObj GraphOf(MathObj obj) {
    // Starts with obj itself: a graph answers itself, and anything inside nested objects answers
    // the nearest graph around it.
    for (MathObj at = obj; at != nullptr; at = ParentOf(at)) {
        if (IsGraphObj(at)) {
            return at;
        }
    }
    return nullptr;
}

int32_t GraphDrawMode(MathObj graph) {
    const GraphFields* fields = GraphFieldsOf(graph);
    // An object without graph settings, such as an element outside a graph, gets the exponent for
    // loose elements.
    if (fields == nullptr) {
        return LOOSE_ELEM_EXPONENT;
    }
    return std::min<int32_t>(fields->exponent, MAX_GRAPH_EXPONENT);
}

void SetOptionValue(RowPopupField& field, int32_t menuRid, int32_t value) {
    field.menu = menuRid;
    field.value = value;
    // Item 0 means that no menu entry has this value. The value is kept all the same, and
    // SetColourOption relies on the 0 to recognise a colour outside the menu.
    field.item = 0;
    for (const int32_t entry : xPopupEntries(menuRid)) {
        if (xPopupValueOfItem(menuRid, entry) == value) {
            field.item = entry;
            return;
        }
    }
}

MathObj NewGraphObj(MathObj xRange, MathObj yRange) {
    // The ranges are owned before the graph is allocated, so a failure in between does not lose
    // them.
    OwnedObj x(OrPlaceholder(xRange));
    OwnedObj y(OrPlaceholder(yRange));
    MathObj graph = NewObj(OBJ_GRAPH_2D, GRAPH_2D_FIRST_ROW * sizeof(MathObj));
    // Frees the partly built graph, with its settings block, if a later step throws.
    OwnedObj owned(graph);
    InitGraph(graph, GRAPH_2D_FIRST_ROW);
    GraphFields& f = *GraphFieldsOf(graph);
    const int32_t s = FRAME_UNITS_PER_SCALE;
    f.frame = oZone{1, 1, NEW_GRAPH_WIDTH_SCALES * s, NEW_GRAPH_HEIGHT_SCALES * s, 0, 0};
    SetSubObj(graph, GRAPH_2D_SETTINGS + GRAPH_X_RANGE, x.release());
    SetSubObj(graph, GRAPH_2D_SETTINGS + GRAPH_Y_RANGE, y.release());
    SetNewAnimation(graph, GRAPH_2D_SETTINGS + 2);
    return owned.release();
}

MathObj NewGraph3DObj(MathObj xRange, MathObj yRange, MathObj zRange) {
    OwnedObj x(OrPlaceholder(xRange));
    OwnedObj y(OrPlaceholder(yRange));
    OwnedObj z(OrPlaceholder(zRange));
    MathObj graph = NewObj(OBJ_GRAPH_3D, GRAPH_3D_FIRST_ROW * sizeof(MathObj));
    OwnedObj owned(graph);
    InitGraph(graph, GRAPH_3D_FIRST_ROW);
    GraphFields& f = *GraphFieldsOf(graph);
    f.frame = oZone{1, 1, NEW_GRAPH_3D_SIDE, NEW_GRAPH_3D_SIDE, 0, 0};
    SetOptionValue(f.perspective, rid_PerspectiveMenu, PERSPECTIVE_NORMAL);
    // The defaults copied by InitGraph are shared with 2-D graphs, so the 3-D view sets its own
    // perspective and rotation on top.
    SetDefaultRotation(graph);
    SetSubObj(graph, GRAPH_3D_SETTINGS + GRAPH_X_RANGE, x.release());
    SetSubObj(graph, GRAPH_3D_SETTINGS + GRAPH_Y_RANGE, y.release());
    SetSubObj(graph, GRAPH_3D_SETTINGS + GRAPH_Z_RANGE, z.release());
    SetNewAnimation(graph, GRAPH_3D_SETTINGS + 3);
    return owned.release();
}

// Accepts a matrix when its rows are orthonormal to within 0.001. The first row of the default
// rotation gives 0.823204 + 0.176803 = 1.000007 with itself, well inside the tolerance.
bool RotationUsable(const std::array<float, 9>& m) {
    constexpr double USABLE_TOLERANCE = 1e-3;
    for (const float v : m) {
        // This test has to come first: a NaN makes every later comparison false, so it would pass
        // the tolerance check unnoticed.
        if (!std::isfinite(v)) {
            return false;
        }
    }
    for (size_t col = 0; col < 3; ++col) {
        if (m[col] == 0 && m[col + 3] == 0 && m[col + 6] == 0) {
            return false;
        }
    }
    for (size_t a = 0; a < 3; ++a) {
        for (size_t b = 0; b < 3; ++b) {
            double dot = 0;
            for (size_t k = 0; k < 3; ++k) {
                dot += static_cast<double>(m[3 * a + k]) * m[3 * b + k];
            }
            // A row times itself must give 1, and times another row 0.
            if (std::fabs(dot - (a == b ? 1 : 0)) > USABLE_TOLERANCE) {
                return false;
            }
        }
    }
    return true;
}

void SetDefaultRotation(MathObj graph) {
    if (GraphFields* f = GraphFieldsOf(graph)) {
        f->rotation = DEFAULT_ROTATION;
    }
}

// --- Curve samples --------------------------------------------------------------------------

ObjHandle* NewCurveSamples(int32_t count) {
    count = std::max(count, 0);
    ObjHandle* buffer = AllocObjHandle(SamplesSize(count));
    // Cleared first because ResetCurveSamples reads each record before it rewrites it and keeps
    // the colour, tip and other flags it finds.
    std::memset(Bytes(buffer), 0, SamplesSize(count));
    // The count has to be stored before the reset, which takes the number of records from the
    // buffer.
    Store<int32_t>(Bytes(buffer) + COUNT_OFFSET, count);
    ResetCurveSamples(buffer);
    return buffer;
}

int32_t CurveSampleCount(const ObjHandle* buffer) {
    return buffer != nullptr ? Load<int32_t>(Bytes(buffer) + COUNT_OFFSET) : 0;
}

uint8_t CurveSamplesState(const ObjHandle* buffer) {
    return buffer != nullptr ? Bytes(buffer)[0] : SAMPLES_NOT_SET_UP;
}

// Unlike the reading functions, this one needs a buffer that is not null.
void SetCurveSamplesState(ObjHandle* buffer, uint8_t state) {
    Bytes(buffer)[0] = state;
}

// Parameters spread evenly, with every third interior sample and the next-to-last moved off
// the regular grid so that periodic features do not alias.
void ResetCurveSamples(ObjHandle* buffer) {
    if (buffer == nullptr) {
        return;
    }
    const int32_t n = CurveSampleCount(buffer);
    SetCurveSamplesState(buffer, SAMPLES_NOT_SET_UP);
    // The shift is an eighth of the spacing, so neighbours keep their order. With 12 samples the
    // spacing is 5957 and the shift 744. Below two samples there is no spacing to divide, and the
    // value goes unused because there is no interior sample.
    const int32_t s =
        n < 2 ? SPREAD_WITHOUT_SPAN : std::max(1, LAST_PARAMETER / (n - 1) / SPREAD_DIVISOR);
    for (int32_t i = 0; i < n; ++i) {
        // Computed in 64 bits, since i * 65535 passes the int32_t range from i = 32769 on.
        int64_t parameter = n > 1 ? static_cast<int64_t>(i) * LAST_PARAMETER / (n - 1) : 0;
        const bool interior = i > 0 && i < n - 1;
        if (interior && (i % 3 == 1 || i == n - 2)) {
            // Odd samples move up and even ones down. Of 12 samples, number 1 goes from 5957 to
            // 6701, number 4 from 23830 to 23086, and number 2 stays at 11915. The first and last
            // stay exactly on the ends of the range.
            parameter += (i % 2 == 1) ? s : -s;
        }
        // Read, changed and written back, so that what EmptyPoint keeps of the point is not lost.
        CurveSample sample = GetCurveSample(buffer, i);
        sample.parameter = static_cast<uint16_t>(std::clamp<int64_t>(parameter, 0, LAST_PARAMETER));
        sample.point = EmptyPoint(sample.point);
        SetCurveSample(buffer, i, sample);
    }
}

void ResizeCurveSamples(ObjHandle* buffer, int32_t count) {
    // Records up to the smaller of both counts stay as they are, and so does the state byte. Added
    // records are zero, with neither a spread parameter nor the NO_COORDINATE mark, until they are
    // set or the buffer is reset.
    count = std::max(count, 0);
    const int32_t old = CurveSampleCount(buffer);
    (void)ResizeObjHandle(buffer, SamplesSize(count), 0);
    if (count > old) {
        // The first added record starts where the spare bytes of the former size lay, so clearing
        // begins at the old count and not at the old end of the block.
        std::memset(SampleAt(buffer, old), 0, static_cast<size_t>(SAMPLE_BYTES * (count - old)));
    }
    // Written last, so a resize that throws leaves the old count in force.
    Store<int32_t>(Bytes(buffer) + COUNT_OFFSET, count);
}

// The index must lie between 0 and the count less one; nothing here checks it.
CurveSample GetCurveSample(const ObjHandle* buffer, int32_t index) {
    const uint8_t* at = Bytes(buffer) + SAMPLES_HEADER + SAMPLE_BYTES * index;
    return CurveSample{Load<uint16_t>(at), LoadPoint(at + 2)};
}

void SetCurveSample(ObjHandle* buffer, int32_t index, const CurveSample& sample) {
    uint8_t* at = SampleAt(buffer, index);
    Store<uint16_t>(at, sample.parameter);
    StorePoint(at + 2, sample.point);
}

// --- Grids ----------------------------------------------------------------------------------

ObjHandle* NewPlotGrid(int32_t rows, int32_t columns) {
    rows = std::max(rows, 0);
    columns = std::max(columns, 0);
    // Multiplied as size_t so that large sides do not overflow int32_t. A 3 by 3 grid takes 24 +
    // 144 + 16 = 184 bytes.
    const auto cells = static_cast<size_t>(rows) * static_cast<size_t>(columns);
    const size_t size = GRID_HEADER + POINT_BYTES * cells + GRID_SPARE;
    ObjHandle* grid = AllocObjHandle(size);
    std::memset(Bytes(grid), 0, size);
    Store<int32_t>(Bytes(grid), rows);
    Store<int32_t>(Bytes(grid) + 4, columns);
    // Clearing the block serves the header and the spare bytes; the points need the NO_COORDINATE
    // mark as well to count as empty.
    const PlotPoint empty = EmptyPoint(PlotPoint{});
    for (size_t i = 0; i < cells; ++i) {
        StorePoint(CellAt(grid, static_cast<int32_t>(i)), empty);
    }
    return grid;
}

// A null grid has no rows and no columns, so a loop over its cells does nothing. The functions for
// levels and points need a real grid.
int32_t PlotGridRows(const ObjHandle* grid) {
    return grid != nullptr ? Load<int32_t>(Bytes(grid)) : 0;
}
int32_t PlotGridColumns(const ObjHandle* grid) {
    return grid != nullptr ? Load<int32_t>(Bytes(grid) + 4) : 0;
}
double PlotGridBase(const ObjHandle* grid) {
    return Load<double>(Bytes(grid) + 8);
}
double PlotGridStep(const ObjHandle* grid) {
    return Load<double>(Bytes(grid) + 16);
}
void SetPlotGridLevels(ObjHandle* grid, double base, double step) {
    Store<double>(Bytes(grid) + 8, base);
    Store<double>(Bytes(grid) + 16, step);
}
// The index runs over all cells in one sequence; the caller turns row and column into it and keeps
// it in range.
PlotPoint GetGridPoint(const ObjHandle* grid, int32_t index) {
    return LoadPoint(Bytes(grid) + GRID_HEADER + POINT_BYTES * index);
}
void SetGridPoint(ObjHandle* grid, int32_t index, const PlotPoint& point) {
    StorePoint(CellAt(grid, index), point);
}

// --- Line tables ----------------------------------------------------------------------------

int32_t LineTableCapacity(MathObj family) {
    // The table stores no count of its own: its capacity follows from the size of its block. This
    // is not the number of lines in use, as entries may be null.
    ObjHandle* table = RawSlot(family, 0);
    return table != nullptr ? GetObjHandleSize(table) / static_cast<int32_t>(sizeof(ObjHandle*))
                            : 0;
}

ObjHandle* LineBuffer(MathObj family, int32_t index) {
    // Also covers a missing table, whose capacity is 0.
    if (index < 0 || index >= LineTableCapacity(family)) {
        return nullptr;
    }
    return reinterpret_cast<ObjHandle**>(*RawSlot(family, 0))[index];
}

// Takes the buffer over in every case, so a caller must not free it after an exception. It must
// not be the buffer already in that entry, because the old one is freed before the new one is
// stored.
void SetLineBuffer(MathObj family, int32_t index, ObjHandle* buffer) {
    if (index < 0 || index >= MAX_GRID_LINES) {
        FreeObjHandle(buffer);
        xThrowError(TooManyGridLinesError);
    }
    const int32_t capacity = LineTableCapacity(family);
    if (index >= capacity) {
        // At least doubles, so that adding lines one by one seldom resizes. With capacity 8, index
        // 9 grows the table to 16 and index 20 to 21, as far as MAX_GRID_LINES allows.
        const int32_t grown = std::min(MAX_GRID_LINES, std::max(index + 1, capacity * 2));
        ObjHandle* table = RawSlot(family, 0);
        try {
            (void)ResizeObjHandle(table, static_cast<size_t>(grown) * sizeof(ObjHandle*), 0);
        } catch (...) {
            FreeObjHandle(buffer);
            throw;
        }
        auto** lines = reinterpret_cast<ObjHandle**>(*table);
        // The new entries must be null before the old entry is freed below and before LineBuffer
        // can read them.
        std::fill(lines + capacity, lines + grown, nullptr);
    }
    // The address is taken again because the resize may have moved the table.
    auto** lines = reinterpret_cast<ObjHandle**>(*RawSlot(family, 0));
    FreeObjHandle(lines[index]);
    lines[index] = buffer;
}

// Meaningful only for plot elements, whose slot 0 holds a handle. What it points to depends on the
// type: samples, a grid, or for grid lines a table of handles.
ObjHandle* ElemBuffer(MathObj elem) {
    return SubObjCount(elem) > 0 ? RawSlot(elem, 0) : nullptr;
}

void ReplaceElemBuffer(MathObj elem, ObjHandle* buffer) {
    ObjHandle* old = RawSlot(elem, 0);
    // The new buffer goes in before the old one is freed, so the row at no time refers to a freed
    // block. The two must be different buffers.
    SetRawSlot(elem, 0, buffer);
    FreeObjHandle(old);
}

void ResetGraphSamples(MathObj graph) {
    // A sub-theory has no graph settings, so the recursive call passes over this step and the
    // request stays with the graph.
    if (GraphFields* f = GraphFieldsOf(graph)) {
        f->flags |= GRAPH_DRAW_REQUESTED;
    }
    if (!IsGraphObj(graph) && ObjType(graph) != OBJ_SUB_THEORY) {
        return;
    }
    // Starts at the first row, past the raw settings slot and the expressions of the graph.
    for (int32_t i = FirstProp(graph); i < SubObjCount(graph); ++i) {
        MathObj row = GetSubObj(graph, i);
        if (row == nullptr) {
            continue;
        }
        switch (ObjType(row)) {
        case OBJ_SUB_THEORY:
            // Elements may be nested in sub-theories, to any depth.
            ResetGraphSamples(row);
            break;
        case OBJ_SURFACE:
        case OBJ_CONTOUR: {
            // These two hold a grid. They need their own case because a sample reset would take
            // the column count at byte 4 for a sample count.
            ObjHandle* grid = ElemBuffer(row);
            const int32_t cells = PlotGridRows(grid) * PlotGridColumns(grid);
            for (int32_t c = 0; c < cells; ++c) {
                SetGridPoint(grid, c, EmptyPoint(GetGridPoint(grid, c)));
            }
            break;
        }
        case OBJ_GRID_LINES:
            for (int32_t l = 0; l < LineTableCapacity(row); ++l) {
                // Entries without a line are null, which the reset ignores.
                ResetCurveSamples(LineBuffer(row, l));
            }
            break;
        default:
            // The remaining plot elements hold samples in slot 0. Other rows are left alone, as
            // their slot 0 is not a buffer.
            if (IsPlotElem(row)) {
                ResetCurveSamples(ElemBuffer(row));
            }
            break;
        }
    }
}

// --- Elements -------------------------------------------------------------------------------

bool IsPlotElem(MathObj obj) {
    if (obj == nullptr) {
        return false;
    }
    // Each type made through NewElem has to be listed here: ElemOptionsOf relies on this answer to
    // find the options, and the constructors use its result without a null test.
    switch (ObjType(obj)) {
    case OBJ_CURVE:
    case OBJ_AXES:
    case OBJ_GRID_LINES:
    case OBJ_TITLE_TAG:
    case OBJ_CONTOUR:
    case OBJ_VECTOR_FIELD:
    case OBJ_POINT_SET:
    case OBJ_SURFACE:
        return true;
    default:
        return false;
    }
}

ElemOptions* ElemOptionsOf(MathObj elem) {
    return IsPlotElem(elem) ? ObjPayload<ElemOptions>(elem) : nullptr;
}

void SetColourOption(ColourOption& option, int32_t rgb) {
    // Drops anything above 24 bits, so that the comparison with the menu values uses the bare
    // colour.
    rgb &= 0xFFFFFF;
    option.rgba = {static_cast<uint8_t>((rgb >> (2 * OBJ_BYTE_SHIFT)) & BYTE_MASK),
                   static_cast<uint8_t>((rgb >> OBJ_BYTE_SHIFT) & BYTE_MASK),
                   static_cast<uint8_t>(rgb & BYTE_MASK), OPAQUE};
    SetOptionValue(option.popup, rid_ColorMenu, rgb);
    // A colour that is not in the menu selects the entry for other colours; the exact colour
    // remains in rgba.
    if (option.popup.item == 0) {
        SetOptionValue(option.popup, rid_ColorMenu, COLOUR_OTHER);
    }
}

// The fourth byte, the opacity, is left out, so the result can be passed back to SetColourOption.
int32_t ColourOptionRGB(const ColourOption& option) {
    return (option.rgba[0] << (2 * OBJ_BYTE_SHIFT)) | (option.rgba[1] << OBJ_BYTE_SHIFT) |
           option.rgba[2];
}

MathObj NewLineElem(MathObj point, MathObj range, int32_t exponent) {
    // NewElem takes the samples over, even when it fails. Exponent 2 gives 12 of them.
    MathObj row = NewElem(OBJ_CURVE, {point, range}, NewCurveSamples(CurveCount(exponent)));
    ElemOptions& o = *ElemOptionsOf(row);
    SetOptionValue(o.popups[OPT_STYLE], rid_LinestyleMenu, STYLE_NORMAL);
    SetColourOption(o.colour, COLOUR_BLACK);
    return row;
}

MathObj NewXElem(MathObj point, MathObj range, MathObj label, int32_t exponent) {
    MathObj row = NewElem(OBJ_AXES, {point, range, label}, NewCurveSamples(CurveCount(exponent)));
    ElemOptions& o = *ElemOptionsOf(row);
    SetOptionValue(o.popups[OPT_SIDE], rid_SidesMenu, SIDE_THIS);
    SetColourOption(o.colour, AxisColour());
    return row;
}

MathObj NewRElem(MathObj line, MathObj lineRange, MathObj familyRange, MathObj spacing) {
    ObjHandle* table = AllocObjHandle(NEW_LINE_TABLE_CAPACITY * sizeof(ObjHandle*));
    // The table starts with null entries and no samples, which is why there is no exponent here;
    // lines are added through SetLineBuffer.
    std::fill_n(reinterpret_cast<ObjHandle**>(*table), NEW_LINE_TABLE_CAPACITY, nullptr);
    MathObj row = NewElem(OBJ_GRID_LINES, {line, lineRange, familyRange, spacing}, table);
    ElemOptions& o = *ElemOptionsOf(row);
    SetColourOption(o.colour, AxisColour());
    SetOptionValue(o.popups[OPT_STYLE], rid_LinestyleMenu, STYLE_NORMAL);
    return row;
}

MathObj NewYElem(MathObj anchor, MathObj stemEnd, int32_t exponent) {
    MathObj row = NewElem(OBJ_TITLE_TAG, {anchor, stemEnd}, NewCurveSamples(CurveCount(exponent)));
    ElemOptions& o = *ElemOptionsOf(row);
    SetOptionValue(o.popups[OPT_ALIGNMENT], rid_TagAlignmentMenu, ALIGN_CENTRE);
    SetOptionValue(o.popups[OPT_STEM], rid_TagStemMenu, STEM_NONE);
    SetColourOption(o.colour, AxisColour());
    return row;
}

MathObj NewContourElem(MathObj point, MathObj first, MathObj second, MathObj function,
                       int32_t exponent) {
    // The grid is square, so its size grows fast: exponent 4 gives 17 points a side and 289 in
    // all.
    const int32_t side = SideGrid(exponent);
    MathObj row = NewElem(OBJ_CONTOUR, {point, first, second, function}, NewPlotGrid(side, side));
    ElemOptions& o = *ElemOptionsOf(row);
    SetOptionValue(o.popups[OPT_SPACING], rid_ContourSpacingMenu, SPACING_NORMAL);
    SetColourOption(o.colour, COLOUR_RED);
    SetOptionValue(o.popups[OPT_CONTOUR_STYLE], rid_LinestyleMenu, STYLE_NORMAL);
    SetOptionValue(o.popups[OPT_RESOLUTION], rid_PlotResMenu, OBJ_RES_MATCH);
    SetOptionValue(o.popups[OPT_LABELS], rid_ContourLabelsMenu, LABELS_SHOWN);
    return row;
}

MathObj NewFieldElem(MathObj position, MathObj vector, MathObj ranges, int32_t exponent) {
    MathObj row = NewElem(OBJ_VECTOR_FIELD, {position, vector, ranges},
                          NewCurveSamples(CurveCount(exponent)));
    ElemOptions& o = *ElemOptionsOf(row);
    SetOptionValue(o.popups[OPT_ARMS], rid_FieldArmsMenu, ARMS_ONE);
    SetOptionValue(o.popups[OPT_HEAD], rid_FieldHeadMenu, FIELD_HEAD_SHOWN);
    SetOptionValue(o.popups[OPT_DENSITY], rid_FieldDensityMenu, DENSITY_NORMAL);
    SetOptionValue(o.popups[OPT_SIZE], rid_FieldSizeMenu, SIZE_NORMAL);
    SetColourOption(o.colour, COLOUR_BLACK);
    return row;
}

MathObj NewPointSetObj(MathObj point, MathObj ranges, MathObj size, int32_t exponent) {
    MathObj row =
        NewElem(OBJ_POINT_SET, {point, ranges, size}, NewCurveSamples(CurveCount(exponent)));
    // The reference points into the row's own block, so it is good only while the row exists and
    // is not resized.
    ElemOptions& o = *ElemOptionsOf(row);
    SetOptionValue(o.popups[OPT_MARKER], rid_MarkerTypeMenu, MARKER_TRIANGLES);
    SetColourOption(o.colour, COLOUR_BLUE);
    return row;
}

MathObj NewDataObj(MathObj point, MathObj first, MathObj second, MathObj value, int32_t exponent) {
    const int32_t side = SideGrid(exponent);
    MathObj row = NewElem(OBJ_SURFACE, {point, first, second, value}, NewPlotGrid(side, side));
    ElemOptions& o = *ElemOptionsOf(row);
    SetOptionValue(o.popups[OPT_MESH], rid_MeshMenu, MESH_ON);
    SetOptionValue(o.popups[OPT_OPTICAL], rid_OpticalMenu, OPTICAL_APRIL);
    // Solid colouring is selected, yet the custom and direct popups also receive a first value, so
    // each of the three holds a definite choice.
    SetOptionValue(o.popups[OPT_MAPPING], rid_ColorMappingMenu, MAPPING_SOLID);
    SetOptionValue(o.popups[OPT_CUSTOM_MAPPING], rid_CustomMappingMenu, FIRST_CUSTOM_MAPPING);
    SetOptionValue(o.popups[OPT_DIRECT_MAPPING], rid_DirectMappingsMenu, FIRST_DIRECT_MAPPING);
    SetColourOption(o.colour, COLOUR_WHITE);
    SetColourOption(o.colour2, COLOUR_BLACK);
    return row;
}

} // namespace qv
