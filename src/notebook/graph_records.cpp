/*
 * Reads and writes the numeric part of a notebook file's graph records: a graph's settings, the
 * options of its elements and the cached plot samples. The writers print the record tags
 * themselves, while the readers start just behind the tag letter, on an object that already exists
 * because its type selects the layout. Reader and writer of a record share one field order, with
 * "?" printed where the reader discards a number, so the two must be changed together. Samples are
 * a cache: a buffer that is too long is left out, and points without a stored value come back
 * marked as not computed.
 */
#include "notebook/graph_records.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "base/assert_log.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "framework/stream.h"
#include "gen/rids.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "notebook/file_fields.h"
#include "notebook/file_tokens.h"
#include "notebook/graph_objects.h"
#include "x11/process_services.h"

namespace qv {
namespace {

// Files up to this version hold 'Z' frames that are smaller on each side by OLD_3D_FRAME_GROWTH
// units; ReadGraphFields widens them.
constexpr int32_t OLD_FRAME_VERSION = 150;
constexpr int32_t OLD_3D_FRAME_GROWTH = 20;
// Two spins that both hold this number mean a graph at rest, kept in memory as 0, 0; a single one
// is taken as a real rate.
constexpr int32_t STILL_SPIN = -9999;
// Bits of the flags number in the file. They are not the GRAPH_ flags of memory: 0x02 means
// animatable here but GRAPH_KNIFE_ARMED there, so the bits are translated one by one in both
// directions.
constexpr int32_t FLAG_DETAILS = 0x01;
constexpr int32_t FLAG_ANIMATABLE = 0x02;
constexpr int32_t FLAG_THROUGH = 0x04;
constexpr int32_t FLAG_ANIMATING = 0x08;
constexpr int32_t SPEED_UNSET = -1;
constexpr int32_t CROPPING_UNSET = 0;
constexpr int32_t OPTICAL_LOWEST = 3;
constexpr int32_t STYLE_UNSET = 0;
constexpr int32_t COLOUR_BITS = 0xFFFFFF;
constexpr int32_t WHITE = 0xFFFFFF;
constexpr int32_t MAPPING_GRADIENT = 2;
constexpr int32_t MAPPING_CUSTOM = 3;
constexpr int32_t MAPPING_DIRECT = 6;
// As the first coordinate of a curve sample, this number says that the sample has no usable value.
constexpr int32_t NO_POSITION = -32768;
constexpr int32_t ROTATION_ROWS = 3;
constexpr int32_t FLAG_WORD_SHIFT = 28;
constexpr uint32_t FLAG_NIBBLE = 0xF;
// Bounds the digits collected for one number of the contour's colon group, so that a long run of
// digits in a damaged file ends the scan.
constexpr int32_t LOOK_AHEAD_LIMIT = 16;
constexpr int32_t COLON_NUMBERS = 4;
// The highest resolution number a contour may carry; with the lower bound 1 it also decides
// whether a colon group is present at all.
constexpr int32_t LOWEST_RESOLUTION = 10;

int32_t Read(oIStream& in, const FieldSpec& spec) {
    return ReadNumberField(in, spec);
}

// Writers pass option values through the spec that the reader uses for the same field, which keeps
// a stray value in memory from producing a number outside the field's range.
int32_t Clamp(int32_t value, const FieldSpec& spec) {
    return std::clamp(value, spec.min, spec.max);
}

double ReadReal(oIStream& in) {
    return ParseNumText(ReadToken(in, REAL_TOKEN_LIMIT));
}

// Reals the reader's "%g" tokens take back: a value that is not finite is written "?".
void WriteReal(oOStream& out, double value, const char* format) {
    if (std::isfinite(value)) {
        out.printf(format, value);
    } else {
        out.puts("?");
    }
}

// A colour field: only the low 24 bits count.
void SetColour(ColourOption& option, int32_t value) {
    SetColourOption(option, value & COLOUR_BITS);
}

// Gives callers a reference instead of a pointer that may be null: an object without element
// options ends in Malformed, which must not return because the pointer is dereferenced right after
// it.
ElemOptions& Options(MathObj elem) {
    ElemOptions* options = ElemOptionsOf(elem);
    if (options == nullptr) {
        Malformed();
    }
    return *options;
}

int32_t Value(const ElemOptions& o, int32_t index) {
    return o.popups[static_cast<size_t>(index)].value;
}

// --- Graphs ---------------------------------------------------------------------------------

void ReadRotation(oIStream& in, GraphFields& f) {
    for (float& entry : f.rotation) {
        entry = static_cast<float>(ReadReal(in));
    }
}

} // namespace

// Fills the settings block, which the graph must already have. The numbers are taken strictly in
// file order; corrections that depend on several of them, such as the frame growth, wait until
// those have been read. Whether the graph was animating or spinning is only reported to the
// caller; nothing is started here.
GraphRecordNews ReadGraphFields(oIStream& in, MathObj graph, int32_t fileVersion) {
    GraphFields& f = *GraphFieldsOf(graph);
    const bool solid = ObjType(graph) == OBJ_GRAPH_3D;
    oZone frame{};
    frame.top = Read(in, GRAPH_FRAME_FIELD);
    frame.left = Read(in, GRAPH_FRAME_FIELD);
    frame.bottom = Read(in, GRAPH_FRAME_FIELD);
    frame.right = Read(in, GRAPH_FRAME_FIELD);
    const int32_t flags = Read(in, GRAPH_FLAGS_FIELD);
    int32_t mode = 0;
    int32_t cropping = CROPPING_NORMAL;
    int32_t aspect = ASPECT_STRETCH;
    GraphRecordNews news;
    if (solid) {
        ReadRotation(in, f);
        // A view that is not a rotation would draw nothing sensible (or divide by zero):
        // the graph is shown from the default side instead.
        if (!RotationUsable(f.rotation)) {
            SetDefaultRotation(graph);
        }
        // Both kinds store the same choices in a different order: 'Z' has aspect, perspective,
        // cropping, exponent, whereas 'G' has aspect, exponent, cropping. WriteGraphFields keeps
        // to the same two orders.
        aspect = Read(in, GRAPH_ASPECT_FIELD);
        SetOptionValue(f.perspective, rid_PerspectiveMenu, Read(in, GRAPH_3D_CHOICE_FIELD));
        cropping = Read(in, GRAPH_3D_CHOICE_FIELD);
        mode = Read(in, GRAPH_MODE_FIELD);
    } else {
        aspect = Read(in, GRAPH_ASPECT_FIELD);
        mode = Read(in, GRAPH_MODE_FIELD);
        cropping = Read(in, GRAPH_CROPPING_FIELD);
    }
    int32_t speed = Read(in, GRAPH_SPEED_FIELD);
    if (solid) {
        const int32_t spinA = Read(in, GRAPH_SPIN_FIELD);
        const int32_t spinB = Read(in, GRAPH_SPIN_FIELD);
        (void)Read(in, GRAPH_3D_IGNORED_FIELD);
        (void)Read(in, GRAPH_3D_IGNORED_FIELD);
        const bool still = spinA == STILL_SPIN && spinB == STILL_SPIN;
        f.spin = still ? std::array<int32_t, 2>{0, 0} : std::array<int32_t, 2>{spinA, spinB};
        news.spinning = f.spin[0] != 0 || f.spin[1] != 0;
        // Growing each edge by 20 adds 40 to width and height, so an old frame of 208 by 208 units
        // becomes 248 by 248.
        if (fileVersion <= OLD_FRAME_VERSION) {
            frame.left -= OLD_3D_FRAME_GROWTH;
            frame.top -= OLD_3D_FRAME_GROWTH;
            frame.right += OLD_3D_FRAME_GROWTH;
            frame.bottom += OLD_3D_FRAME_GROWTH;
        }
    }
    f.frame = frame;
    // A larger exponent would size grids of hundreds of megabytes; the resolution button
    // stops at the same limit.
    f.exponent = static_cast<uint8_t>(std::min(mode, MAX_GRAPH_EXPONENT));
    // Assigning the whole byte clears the knife and quick flags and always asks for a first
    // drawing. File flags of 0x07, for instance, give 0x15 here (details, draw requested,
    // animatable), while the bit 0x04 goes to the animation option below.
    f.flags = GRAPH_DRAW_REQUESTED | ((flags & FLAG_DETAILS) != 0 ? GRAPH_DETAILS_SHOWN : 0) |
              ((flags & FLAG_ANIMATABLE) != 0 ? GRAPH_ANIMATABLE : 0);
    // The file bit and the menu value run in opposite senses: a set bit selects ANIMATION_THROUGH,
    // which is 0, and a clear bit selects ANIMATION_UP_TO, which is 1.
    SetOptionValue(f.upTo, rid_AnimationUpToMenu,
                   (flags & FLAG_THROUGH) != 0 ? ANIMATION_THROUGH : ANIMATION_UP_TO);
    news.animating = (flags & FLAG_ANIMATING) != 0;
    SetOptionValue(f.aspect, rid_AspectRatioMenu, aspect);
    SetOptionValue(f.cropping, rid_CroppingMenu,
                   cropping == CROPPING_UNSET ? CROPPING_NORMAL : cropping);
    // The unset mark must be replaced before the lower bound is applied, or it would turn into
    // speed 1: -1 becomes 10, whereas 0 or -5 becomes 1.
    if (speed == SPEED_UNSET) {
        speed = DEFAULT_ANIMATION_SPEED;
    }
    // The speed is the frame delay: 0 or less would divide by a zero period.
    speed = std::max(speed, 1);
    SetOptionValue(f.speed, rid_AnimationSpeedMenu, speed);
    return news;
}

// Writes the tag and all settings in the order ReadGraphFields takes them. A graph without a
// settings block is written with the defaults of GraphFields, so the record stays complete. The
// running animation is passed in because the settings block has no field for it.
void WriteGraphFields(oOStream& out, MathObj graph, bool animating) {
    const GraphFields* fields = GraphFieldsOf(graph);
    const GraphFields f = fields != nullptr ? *fields : GraphFields{};
    const bool solid = ObjType(graph) == OBJ_GRAPH_3D;
    const auto edge = [](int32_t v) {
        return Clamp(v, GRAPH_FRAME_FIELD);
    };
    const int32_t flags = ((f.flags & GRAPH_DETAILS_SHOWN) != 0 ? FLAG_DETAILS : 0) |
                          ((f.flags & GRAPH_ANIMATABLE) != 0 ? FLAG_ANIMATABLE : 0) |
                          (f.upTo.value == ANIMATION_THROUGH ? FLAG_THROUGH : 0) |
                          (animating ? FLAG_ANIMATING : 0);
    out.printf("~%c%d %d %d %d", solid ? 'Z' : 'G', edge(f.frame.top), edge(f.frame.left),
               edge(f.frame.bottom), edge(f.frame.right));
    const int32_t aspect = Clamp(f.aspect.value, GRAPH_ASPECT_FIELD);
    const int32_t mode = Clamp(f.exponent, GRAPH_MODE_FIELD);
    const int32_t speed = Clamp(f.speed.value, GRAPH_SPEED_FIELD);
    if (!solid) {
        out.printf("\n%d %d %d %d %d\n", flags, aspect, mode,
                   Clamp(f.cropping.value, GRAPH_CROPPING_FIELD), speed);
        return;
    }
    out.printf(" %d\n", flags);
    // The matrix goes out row by row, as ReadRotation refills it. Rounding to five decimals moves
    // an entry by at most 0.000005, far inside the 1e-3 tolerance of RotationUsable, so a usable
    // view is still accepted when it is read back.
    for (int32_t row = 0; row < ROTATION_ROWS; ++row) {
        for (int32_t column = 0; column < ROTATION_ROWS; ++column) {
            if (column > 0) {
                out.putc(' ');
            }
            WriteReal(out, f.rotation[static_cast<size_t>(row * ROTATION_ROWS + column)], "%1.5f");
        }
        out.putc('\n');
    }
    // Spin values at the lower bound on both sides would read back as a still graph.
    const auto spin = [](int32_t v) {
        return std::clamp(v, GRAPH_SPIN_WRITE_MIN, GRAPH_SPIN_FIELD.max);
    };
    const bool spinning = f.spin[0] != 0 || f.spin[1] != 0;
    out.printf("%d %d %d %d %d %d %d ? ?\n", aspect,
               Clamp(f.perspective.value, GRAPH_3D_CHOICE_FIELD),
               Clamp(f.cropping.value, GRAPH_3D_CHOICE_FIELD), mode, speed,
               spinning ? spin(f.spin[0]) : 0, spinning ? spin(f.spin[1]) : 0);
}

// --- Elements -------------------------------------------------------------------------------

namespace {

// The colon group of a contour: resolution, line style, colour and labels, each ended by
// ":". It is looked at ahead, passing over blanks, line ends and continuation marks; when
// its first number is no resolution (an older file) every character stays in the input.
void ReadContourColonGroup(oIStream& in, ElemOptions& o) {
    std::string seen;
    std::string number;
    int32_t c = in.getChar();
    // What is skipped is remembered too, because the "~" may belong to the next record's tag and
    // has to be put back with the rest.
    while (c == ' ' || c == '\n' || c == '~') {
        seen.push_back(static_cast<char>(c));
        c = in.getChar();
    }
    while (c != ':' && c != END_OF_STREAM &&
           static_cast<int32_t>(number.size()) < LOOK_AHEAD_LIMIT &&
           (c == '-' || (c >= '0' && c <= '9'))) {
        number.push_back(static_cast<char>(c));
        c = in.getChar();
    }
    // A missing number or a lone minus sign counts as 0, which the range test below refuses.
    const int32_t first = number.empty() || number == "-" ? 0 : std::atoi(number.c_str());
    // The group is recognised only by a number from 1 to 10 directly followed by ":". With " ~gs"
    // in the input, the scan stops at "g" with no digits, and all four characters end up back in
    // the stream for the next reader.
    if (c != ':' || first < 1 || first > LOWEST_RESOLUTION) {
        // The stream hands back the last character returned first, so the order is the stopping
        // character, then the digits and the skipped characters from back to front. The end mark
        // is not a character and is not returned.
        if (c != END_OF_STREAM) {
            in.unGetChar(c);
        }
        const std::string back = seen + number;
        for (auto it = back.rbegin(); it != back.rend(); ++it) {
            in.unGetChar(static_cast<unsigned char>(*it));
        }
        return;
    }
    std::array<int32_t, COLON_NUMBERS> values{first, 0, 0, 0};
    // With the first number accepted the group is certain, so nothing is put back from here on: a
    // blank, an empty number or a missing ":" is an error in the file.
    for (int32_t i = 1; i < COLON_NUMBERS; ++i) {
        std::string text;
        c = in.getChar();
        while (c != ':' && static_cast<int32_t>(text.size()) < LOOK_AHEAD_LIMIT &&
               (c == '-' || (c >= '0' && c <= '9'))) {
            text.push_back(static_cast<char>(c));
            c = in.getChar();
        }
        if (c != ':' || text.empty() || text == "-") {
            Malformed();
        }
        values[static_cast<size_t>(i)] =
            static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
    }
    // The options are set only after all four numbers have been read, so a damaged group leaves
    // them untouched.
    SetOptionValue(o.popups[OPT_RESOLUTION], rid_PlotResMenu, values[0]);
    SetOptionValue(o.popups[OPT_CONTOUR_STYLE], rid_LinestyleMenu, values[1]);
    SetColour(o.colour, values[2]);
    SetOptionValue(o.popups[OPT_LABELS], rid_ContourLabelsMenu, values[3]);
}

} // namespace

// Reads the option fields behind the element's tag letter. Discarded fields still have to be read,
// since each call consumes one token and the following fields would otherwise shift.
void ReadElemFields(oIStream& in, MathObj elem) {
    ElemOptions& o = Options(elem);
    switch (ObjType(elem)) {
    case OBJ_CURVE:
        SetOptionValue(o.popups[OPT_STYLE], rid_LinestyleMenu, Read(in, CURVE_STYLE_FIELD));
        SetColour(o.colour, Read(in, CURVE_COLOUR_FIELD));
        (void)Read(in, CURVE_IGNORED_FIELD);
        break;
    case OBJ_AXES: {
        SetOptionValue(o.popups[OPT_SIDE], rid_SidesMenu, Read(in, AXIS_SIDE_FIELD));
        const int32_t colour = Read(in, AXIS_COLOUR_FIELD);
        // The test for -1 has to come before SetColour, whose 24-bit mask would turn -1 into
        // 0xFFFFFF, which is white.
        SetColour(o.colour, colour == -1 ? AXIS_DEFAULT_COLOUR : colour);
        break;
    }
    case OBJ_TITLE_TAG: {
        SetOptionValue(o.popups[OPT_ALIGNMENT], rid_TagAlignmentMenu,
                       Read(in, TAG_ALIGNMENT_FIELD));
        SetOptionValue(o.popups[OPT_STEM], rid_TagStemMenu, Read(in, TAG_STEM_FIELD));
        (void)Read(in, TAG_IGNORED_FIELD);
        (void)Read(in, TAG_IGNORED_FIELD);
        const int32_t colour = Read(in, AXIS_COLOUR_FIELD);
        SetColour(o.colour, colour == -1 ? AXIS_DEFAULT_COLOUR : colour);
        break;
    }
    case OBJ_GRID_LINES: {
        const int32_t colour = Read(in, AXIS_COLOUR_FIELD);
        SetColour(o.colour, colour == -1 ? AXIS_DEFAULT_COLOUR : colour);
        const int32_t style = Read(in, SCALE_STYLE_FIELD);
        SetOptionValue(o.popups[OPT_STYLE], rid_LinestyleMenu,
                       style == STYLE_UNSET ? STYLE_NORMAL : style);
        break;
    }
    case OBJ_POINT_SET:
        SetOptionValue(o.popups[OPT_MARKER], rid_MarkerTypeMenu, Read(in, MARKER_FIELD));
        (void)Read(in, ELEM_IGNORED_FIELD);
        SetColour(o.colour, Read(in, POINT_SET_COLOUR_FIELD));
        (void)Read(in, ELEM_IGNORED_FIELD);
        (void)Read(in, ELEM_IGNORED_FIELD);
        break;
    case OBJ_VECTOR_FIELD: {
        SetOptionValue(o.popups[OPT_ARMS], rid_FieldArmsMenu, Read(in, FIELD_ARMS_FIELD));
        SetOptionValue(o.popups[OPT_HEAD], rid_FieldHeadMenu, Read(in, FIELD_HEAD_FIELD));
        SetOptionValue(o.popups[OPT_DENSITY], rid_FieldDensityMenu, Read(in, FIELD_DENSITY_FIELD));
        SetOptionValue(o.popups[OPT_SIZE], rid_FieldSizeMenu, Read(in, FIELD_SIZE_FIELD));
        (void)Read(in, ELEM_IGNORED_FIELD);
        (void)Read(in, ELEM_IGNORED_FIELD);
        const int32_t colour = Read(in, FIELD_COLOUR_FIELD);
        SetColour(o.colour, colour == -1 ? WHITE : colour);
        (void)Read(in, ELEM_IGNORED_FIELD);
        (void)Read(in, ELEM_IGNORED_FIELD);
        break;
    }
    case OBJ_SURFACE: {
        SetOptionValue(o.popups[OPT_MESH], rid_MeshMenu, Read(in, MESH_FIELD));
        // Lower values are raised to the lowest one supported here, so a stored 1 is taken as 3.
        SetOptionValue(o.popups[OPT_OPTICAL], rid_OpticalMenu,
                       std::max(Read(in, OPTICAL_FIELD), OPTICAL_LOWEST));
        const int32_t mapping = Read(in, MAPPING_FIELD);
        SetOptionValue(o.popups[OPT_MAPPING], rid_ColorMappingMenu, mapping);
        // What these two fields mean depends on the mapping: a colour for solid, both gradient
        // ends for gradient, a menu choice for custom and direct, nothing otherwise. Both are read
        // in every case to keep the position in the record. In "~D1 3 3 5 ? ? " the mapping is 3,
        // so 5 is the custom mapping choice.
        const int32_t first = Read(in, SURFACE_COLOUR_FIELD);
        const int32_t second = Read(in, SURFACE_COLOUR_FIELD);
        (void)Read(in, SURFACE_IGNORED_FIELD);
        if (mapping == MAPPING_SOLID || mapping == MAPPING_GRADIENT) {
            SetColour(o.colour, first);
        }
        if (mapping == MAPPING_GRADIENT) {
            SetColour(o.colour2, second);
        }
        if (mapping == MAPPING_CUSTOM) {
            SetOptionValue(o.popups[OPT_CUSTOM_MAPPING], rid_CustomMappingMenu, first);
        }
        if (mapping == MAPPING_DIRECT) {
            SetOptionValue(o.popups[OPT_DIRECT_MAPPING], rid_DirectMappingsMenu, first);
        }
        break;
    }
    case OBJ_CONTOUR:
        // The file numbers the spacings one lower than the menu, so a stored 0 is menu value 1;
        // WriteElemFields subtracts the 1 again.
        SetOptionValue(o.popups[OPT_SPACING], rid_ContourSpacingMenu,
                       Read(in, CONTOUR_SPACING_FIELD) + 1);
        (void)Read(in, CONTOUR_IGNORED_FIELD);
        (void)Read(in, CONTOUR_IGNORED_FIELD);
        ReadContourColonGroup(in, o);
        break;
    default:
        Malformed();
    }
}

// Prints the tag letter and the fields in the order of ReadElemFields. Each "?" holds the place of
// a field, and the closing blank (":" for a contour) separates the last number from whatever
// follows.
void WriteElemFields(oOStream& out, MathObj elem) {
    const ElemOptions& o = Options(elem);
    const int32_t colour = ColourOptionRGB(o.colour);
    switch (ObjType(elem)) {
    case OBJ_CURVE:
        out.printf("~L%d %d ? ", Clamp(Value(o, OPT_STYLE), CURVE_STYLE_FIELD), colour);
        break;
    case OBJ_AXES:
        out.printf("~X%d %d ", Clamp(Value(o, OPT_SIDE), AXIS_SIDE_FIELD), colour);
        break;
    case OBJ_TITLE_TAG:
        out.printf("~Y%d %d ? ? %d ", Clamp(Value(o, OPT_ALIGNMENT), TAG_ALIGNMENT_FIELD),
                   Clamp(Value(o, OPT_STEM), TAG_STEM_FIELD), colour);
        break;
    case OBJ_GRID_LINES:
        // Grid lines put the colour before the style, the reverse of a curve.
        out.printf("~R%d %d ", colour, Clamp(Value(o, OPT_STYLE), SCALE_STYLE_FIELD));
        break;
    case OBJ_POINT_SET:
        out.printf("~S%d ? %d ? ? ", Clamp(Value(o, OPT_MARKER), MARKER_FIELD), colour);
        break;
    case OBJ_VECTOR_FIELD:
        out.printf("~F%d %d %d %d ? ? %d ? ? ", Clamp(Value(o, OPT_ARMS), FIELD_ARMS_FIELD),
                   Clamp(Value(o, OPT_HEAD), FIELD_HEAD_FIELD),
                   Clamp(Value(o, OPT_DENSITY), FIELD_DENSITY_FIELD),
                   Clamp(Value(o, OPT_SIZE), FIELD_SIZE_FIELD), colour);
        break;
    case OBJ_SURFACE: {
        // The clamped mapping is used both for the printed number and for choosing the fields
        // after it, so the two cannot disagree.
        const int32_t mapping = Clamp(Value(o, OPT_MAPPING), MAPPING_FIELD);
        out.printf("~D%d %d %d ", Clamp(Value(o, OPT_MESH), MESH_FIELD),
                   Clamp(Value(o, OPT_OPTICAL), OPTICAL_FIELD), mapping);
        if (mapping == MAPPING_SOLID) {
            out.printf("%d ? ? ", colour);
        } else if (mapping == MAPPING_GRADIENT) {
            out.printf("%d %d ? ", colour, ColourOptionRGB(o.colour2));
        } else if (mapping == MAPPING_CUSTOM || mapping == MAPPING_DIRECT) {
            const int32_t choice =
                Value(o, mapping == MAPPING_CUSTOM ? OPT_CUSTOM_MAPPING : OPT_DIRECT_MAPPING);
            out.printf("%d ? ? ", Clamp(choice, SURFACE_COLOUR_FIELD));
        } else {
            out.puts("? ? ? ");
        }
        break;
    }
    case OBJ_CONTOUR:
        // The resolution is held to 1 to 10 because the reader takes any other first number as the
        // absence of the colon group and would leave the whole group in the input.
        out.printf("~O%d ? ? %d:%d:%d:%d:", Clamp(Value(o, OPT_SPACING) - 1, CONTOUR_SPACING_FIELD),
                   std::clamp(Value(o, OPT_RESOLUTION), 1, LOWEST_RESOLUTION),
                   Value(o, OPT_CONTOUR_STYLE), colour, Value(o, OPT_LABELS));
        break;
    default:
        QV_CHECK(false, "WriteElemFields");
        break;
    }
}

// --- Samples --------------------------------------------------------------------------------

namespace {

// The sum is formed in 32 bits: 65535 and 65533 add up to 131068, which 16 bits cannot hold, and
// give 65534.
uint16_t Mean(uint16_t a, uint16_t b) {
    return static_cast<uint16_t>((static_cast<uint32_t>(a) + b) / 2);
}

// Reads the body of a "gc" record and returns a new buffer that the caller owns. With oldSamples
// the positions and coordinates are kept but every sample is marked as not computed.
ObjHandle* ReadCurveSamples(oIStream& in, bool oldSamples) {
    const int32_t marker = Read(in, SAMPLE_MARKER_FIELD);
    const int32_t count = Read(in, SAMPLE_COUNT_FIELD);
    (void)Read(in, SAMPLE_IGNORED_FIELD);
    // Frees the buffer if an exception leaves the function while samples are being read; on
    // success the pointer is exchanged for null at the end, so ownership passes to the caller.
    struct Owner {
        ObjHandle* handle;
        ~Owner() { FreeObjHandle(handle); }
    } buffer{NewCurveSamples(count)};
    SetCurveSamplesState(buffer.handle,
                         marker == -1 ? SAMPLES_NOT_SET_UP : static_cast<uint8_t>(marker));
    for (int32_t i = 0; i < count; ++i) {
        CurveSample sample;
        sample.parameter = static_cast<uint16_t>(Read(in, SAMPLE_POSITION_FIELD));
        for (int16_t& coordinate : sample.point.at) {
            coordinate = static_cast<int16_t>(Read(in, SAMPLE_COORD_FIELD));
        }
        // Only the first coordinate is tested, since WriteCurveSamples puts the mark there and
        // writes the other two as they are.
        const bool computed = sample.point.at[0] != NO_POSITION && !oldSamples;
        sample.point.flags = computed ? POINT_COMPUTED : 0;
        SetCurveSample(buffer.handle, i, sample);
        xCheckAbort();
    }
    // Positions must not decrease: a sample below both before it takes the mean of its
    // neighbours, otherwise the one before takes the mean around it; either is not computed.
    const auto lose = [&](int32_t i, uint16_t parameter) {
        CurveSample s = GetCurveSample(buffer.handle, i);
        s.parameter = parameter;
        s.point.flags &= static_cast<uint8_t>(~POINT_COMPUTED);
        SetCurveSample(buffer.handle, i, s);
    };
    const auto at = [&](int32_t i) {
        return GetCurveSample(buffer.handle, i).parameter;
    };
    // The loop stops before the last sample because a repair may need the neighbour at i + 1, so
    // fewer than four samples are left as read. Positions 100, 200, 50, 300 become 100, 200, 250,
    // 300, as 50 lies below both before it; 0, 100, 50, 300 become 0, 25, 50, 300, as only 100 is
    // out of line.
    for (int32_t i = 2; i <= count - 2; ++i) {
        if (at(i) < at(i - 1)) {
            if (at(i) < at(i - 2)) {
                lose(i, Mean(at(i - 1), at(i + 1)));
            } else {
                lose(i - 1, Mean(at(i), at(i - 2)));
            }
        }
    }
    // The first sample keeps its position but loses its computed flag, so a loaded buffer that
    // holds samples never counts as fully computed.
    if (count > 0) {
        lose(0, at(0));
    }
    return std::exchange(buffer.handle, nullptr);
}

// Reads the body of a "gs" record: the size, the contour levels, one discarded real, then one flag
// and data word with three coordinates for each cell. The caller owns the returned grid; the guard
// frees it if reading fails.
ObjHandle* ReadGridSamples(oIStream& in) {
    const int32_t rows = Read(in, GRID_SIDE_FIELD);
    const int32_t columns = Read(in, GRID_SIDE_FIELD);
    const double base = ReadReal(in);
    const double step = ReadReal(in);
    (void)ReadReal(in);
    struct Owner {
        ObjHandle* handle;
        ~Owner() { FreeObjHandle(handle); }
    } grid{NewPlotGrid(rows, columns)};
    SetPlotGridLevels(grid.handle, base, step);
    for (int32_t i = 0; i < rows * columns; ++i) {
        const auto word = static_cast<uint32_t>(Read(in, GRID_WORD_FIELD));
        PlotPoint point;
        uint8_t flags = 0;
        // The four flags sit at the top of the word in reverse order, flag bit 0 in bit 31 down to
        // flag bit 3 in bit 28. The word 0x90112233 has bits 31 and 28 set, so the flags are 0x09
        // (computed, no value) and the data bytes 0x11, 0x22, 0x33.
        for (int32_t bit = 0; bit < 4; ++bit) {
            if ((word & (1U << (31 - bit))) != 0) {
                flags |= static_cast<uint8_t>(1U << bit);
            }
        }
        point.flags = flags;
        point.data = {static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 8),
                      static_cast<uint8_t>(word)};
        for (int16_t& coordinate : point.at) {
            coordinate = static_cast<int16_t>(Read(in, SAMPLE_COORD_FIELD));
        }
        // As with curves, the first cell is marked as not computed, here for its colour as well.
        if (i == 0) {
            point.flags &= static_cast<uint8_t>(~(POINT_COMPUTED | POINT_COLOUR_COMPUTED));
        }
        SetGridPoint(grid.handle, i, point);
        xCheckAbort();
    }
    return std::exchange(grid.handle, nullptr);
}

// The first empty place of a grid-line family's table.
int32_t NextLine(MathObj family) {
    // When every place is taken the result equals the capacity, and SetLineBuffer then grows the
    // table.
    int32_t i = 0;
    while (i < LineTableCapacity(family) && LineBuffer(family, i) != nullptr) {
        ++i;
    }
    return i;
}

// Writes one "gc" record, or nothing for a null buffer or one longer than a file may hold.
void WriteCurveSamples(oOStream& out, const ObjHandle* buffer) {
    const int32_t count = CurveSampleCount(buffer);
    if (buffer == nullptr || count > MAX_FILE_SAMPLES) {
        return;
    }
    const uint8_t state = CurveSamplesState(buffer);
    // Any state other than the two sampled ones is written as -1, which the reader turns back into
    // SAMPLES_NOT_SET_UP.
    const int32_t marker = state <= SAMPLES_CONSTANT ? state : -1;
    out.printf("~gc%d %d ? ", marker, count);
    for (int32_t i = 0; i < count; ++i) {
        const CurveSample s = GetCurveSample(buffer, i);
        // A sample known to have no value is written like one never computed, as the record has no
        // flags to tell them apart; after loading, both are marked as not computed.
        const bool value =
            (s.point.flags & POINT_COMPUTED) != 0 && (s.point.flags & POINT_NO_VALUE) == 0;
        out.printf("%d %d %d %d\n", s.parameter, value ? s.point.at[0] : NO_POSITION, s.point.at[1],
                   s.point.at[2]);
        xCheckAbort();
    }
}

// Writes one "gs" record. Unlike a curve record it carries the flags of each point, so the
// coordinates go out unchanged even where there is no value.
void WriteGridSamples(oOStream& out, const ObjHandle* grid) {
    const int32_t rows = PlotGridRows(grid);
    const int32_t columns = PlotGridColumns(grid);
    if (grid == nullptr || rows < 1 || columns < 1 || rows > MAX_FILE_GRID_SIDE ||
        columns > MAX_FILE_GRID_SIDE) {
        return;
    }
    out.printf("~gs%d %d ", rows, columns);
    WriteReal(out, PlotGridBase(grid), "%g");
    out.putc(' ');
    WriteReal(out, PlotGridStep(grid), "%g");
    out.puts(" ? ");
    for (int32_t i = 0; i < rows * columns; ++i) {
        const PlotPoint p = GetGridPoint(grid, i);
        uint32_t word = (static_cast<uint32_t>(p.data[0]) << 16) |
                        (static_cast<uint32_t>(p.data[1]) << 8) | p.data[2];
        for (int32_t bit = 0; bit < 4; ++bit) {
            if ((p.flags & (1U << bit)) != 0) {
                word |= 1U << (31 - bit);
            }
        }
        // The word is printed as a signed number, so a point with its computed flag set appears
        // negative; the reader casts it back to the same 32 bits.
        out.printf("%d %d %d %d\n", static_cast<int32_t>(word), p.at[0], p.at[1], p.at[2]);
        xCheckAbort();
    }
}

} // namespace

// Continues behind the "g" of the tag: "s" announces a grid and "c" a curve buffer. The letter
// must suit the element, grids for surfaces and contours and curve buffers for the other kinds,
// since the buffer is stored without any later check of its layout.
void ReadSampleRecord(oIStream& in, MathObj elem, bool oldSamples) {
    const int32_t kind = in.getChar();
    const char type = elem != nullptr ? ObjType(elem) : '\0';
    const bool grid = type == OBJ_SURFACE || type == OBJ_CONTOUR;
    if (!IsPlotElem(elem) || (kind == 's') != grid || (kind != 's' && kind != 'c')) {
        Malformed();
    }
    if (grid) {
        // The grid is read completely before the old buffer is replaced, so a failed read leaves
        // the element with the buffer it had.
        ReplaceElemBuffer(elem, ReadGridSamples(in));
        return;
    }
    ObjHandle* buffer = ReadCurveSamples(in, oldSamples);
    // A grid-line family has one record for each line, and each record goes to the next empty
    // place, so the lines return in the order in which they were written.
    if (type == OBJ_GRID_LINES) {
        SetLineBuffer(elem, NextLine(elem), buffer);
    } else {
        ReplaceElemBuffer(elem, buffer);
    }
}

void WriteSampleRecords(oOStream& out, MathObj elem) {
    switch (ObjType(elem)) {
    case OBJ_SURFACE:
    case OBJ_CONTOUR:
        WriteGridSamples(out, ElemBuffer(elem));
        break;
    case OBJ_GRID_LINES:
        // Stops at the first empty place, matching NextLine, which fills the table from the front
        // without gaps.
        for (int32_t i = 0; i < LineTableCapacity(elem) && LineBuffer(elem, i) != nullptr; ++i) {
            WriteCurveSamples(out, LineBuffer(elem, i));
        }
        break;
    default:
        WriteCurveSamples(out, ElemBuffer(elem));
        break;
    }
}

} // namespace qv
