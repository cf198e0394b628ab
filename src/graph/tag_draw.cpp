/*
 * Draws a graph's tag: an optional straight stem from the anchor point, then the text held by the
 * comment row after the tag. DrawTag first recomputes the samples into the tag's element buffer
 * and draws the stem from there. The text step takes sample 0 of the same buffer as its anchor, so
 * the computing has to come first. Samples are kept in integer plot coordinates and become pixels
 * only while drawing.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "base/assert_log.h"
#include "base/error_codes.h"
#include "display/comment_rows.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/layout.h"
#include "framework/graph_port.h"
#include "graph/curve_draw.h"
#include "graph/element_draw.h"
#include "graph/graph_geometry.h"
#include "graph/plot_coords.h"
#include "graph/tag_layout.h"
#include "math/error_obj.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/graph_objects.h"

namespace qv {
namespace {

constexpr int32_t STEM_WITH = 1;

// A point with no running variable, evaluated once by the interpreter.
PlotPoint EvalFixedPoint(MathObj expr) {
    PlotPoint p;
    p.at = {NO_COORDINATE, NO_COORDINATE, NO_COORDINATE};
    EvalPlotPoint(expr, p);
    return p;
}

// Refills the tag's buffer: sample 0 is the anchor, and samples 1 to n - 1 follow only with a
// stem. The count doubles with each step of the draw mode; the lower clamp gives a stem at least 1
// << 1 = 2 samples, its two ends.
void ComputeTag(MathObj tag) {
    const ElemOptions& o = *ElemOptionsOf(tag);
    const bool stem = o.popups[OPT_STEM].value == STEM_WITH;
    const int32_t n =
        stem ? 1 << std::clamp(GraphDrawMode(GraphOf(tag)), 1, MAX_GRAPH_EXPONENT) : 1;
    ObjHandle* buffer = ElemBuffer(tag);
    ResizeCurveSamples(buffer, n);
    const PlotPoint anchor = EvalFixedPoint(Child(tag, 1));
    SetCurveSample(buffer, 0, CurveSample{0, anchor});
    if (!stem) {
        return;
    }
    const PlotPoint end = EvalFixedPoint(Child(tag, 2));
    const std::vector<StemCoordinates> stemSamples = StemSamples(anchor.at, end.at, n);
    for (int32_t i = 1; i < n; ++i) {
        CurveSample s;
        s.point.at = stemSamples[static_cast<size_t>(i)];
        // StemSamples marks either all three coordinates of a sample or none, so the first one
        // answers for the whole point.
        const bool none = s.point.at[0] == STEM_NO_VALUE;
        s.point.flags = static_cast<uint8_t>(POINT_COMPUTED | (none ? POINT_NO_VALUE : 0));
        SetCurveSample(buffer, i, s);
    }
}

// The comment that holds the tag's text: the next row, one indent deeper.
MathObj TagComment(MathObj tag) {
    MathObj parent = ParentOf(tag);
    if (parent == nullptr) {
        QV_CHECK(false, "GetTextComment1");
        return nullptr;
    }
    // The bound i + 1 leaves out the last row, which has no row after it; a tag there ends in the
    // error below.
    for (int32_t i = FirstProp(parent); i + 1 < SubObjCount(parent); ++i) {
        if (GetSubObj(parent, i) != tag) {
            continue;
        }
        MathObj next = GetSubObj(parent, i + 1);
        if (next != nullptr && ObjType(next) == OBJ_COMMENT &&
            Blk(next).indent == Blk(tag).indent + 1) {
            return next;
        }
        break;
    }
    ThrowErrorObj(NoTagTextError, tag);
}

void DrawTagText(MathObj tag) {
    MathObj comment = TagComment(tag);
    int32_t x = 0;
    int32_t y = 0;
    if (!PlotPointToPixel(GetCurveSample(ElemBuffer(tag), 0).point, x, y, -1)) {
        return;
    }
    ObjBlock& b = Blk(comment);
    const std::array<int32_t, 4> saved{b.box[BOX_LEFT], b.box[BOX_TOP], b.box[BOX_RIGHT],
                                       b.box[BOX_BOTTOM]};
    // A box without width has to be laid out before it can be measured. Since b refers to the
    // block itself, width and height below are read after that.
    if (saved[2] <= saved[0]) {
        ResizeObj(comment, 0);
    }
    const int32_t width = b.box[BOX_RIGHT] - b.box[BOX_LEFT];
    const int32_t height = b.box[BOX_BOTTOM] - b.box[BOX_TOP];
    const int32_t alignment = ElemOptionsOf(tag)->popups[OPT_ALIGNMENT].value;
    const std::array<int32_t, 2> at = TagBoxOrigin(alignment, x, y, width, height);
    DrawCommentContent(comment, oZone{at[0], at[1], at[0] + width, at[1] + height, 0, 0});
}

} // namespace

void DrawTag(MathObj tag) {
    const ElemOptions* options = ElemOptionsOf(tag);
    // ComputeTag and DrawTagText use the options without testing them, so this test must stay
    // ahead of both.
    if (options == nullptr || SubObjCount(tag) < 3) {
        return;
    }
    ComputeTag(tag);
    ObjHandle* buffer = ElemBuffer(tag);
    const int32_t n = CurveSampleCount(buffer);
    const oColor colour = ColourOf(options->colour);
    // A tag without a stem has one sample and so no segment. A segment with an end that has no
    // pixel is skipped before the pen is started, which keeps startDeluxeLine and endLine paired.
    for (int32_t i = n - 1; i > 0; --i) {
        int32_t x0 = 0;
        int32_t y0 = 0;
        int32_t x1 = 0;
        int32_t y1 = 0;
        if (!PlotPointToPixel(GetCurveSample(buffer, i - 1).point, x0, y0, -1) ||
            !PlotPointToPixel(GetCurveSample(buffer, i).point, x1, y1, -1)) {
            continue;
        }
        _curPort->startDeluxeLine(_dispMetrics[M_MARK_PEN], &colour, LineStyle::DASH_SOLID,
                                  TransferMode::TM_COPY);
        _curPort->moveTo(x0, y0);
        _curPort->lineTo(x1, y1);
        _curPort->endLine();
    }
    DrawTagText(tag);
}

} // namespace qv
