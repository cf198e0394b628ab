/*
 * Turns an expression string into two pieces of text: a PostScript drawing and a line of embedding
 * attributes. Both functions guard the drawing state with a saver and work on a copy laid out in
 * points, measured with PostScript metrics only for the drawing.
 */
#include "editor/text_document_parts.h"

#include <cstdio>
#include <memory>

#include "editor/expr.h"
#include "editor/layout.h"
#include "editor/text_style.h"
#include "framework/colour.h"
#include "framework/measure_port.h"
#include "framework/memory_stream.h"
#include "framework/postscript_port.h"
#include "framework/scoped_value.h"
#include "framework/zone.h"

namespace qv {

namespace {

constexpr size_t PS_STREAM_ROOM = 4096;
constexpr int32_t DEFAULT_POINT_SIZE = 12;
constexpr const char* MADE_WITH = "\nMadeWith=\"Quorvane https://quorvane.org/\"";

// A copy of the string laid out at one unit per point, so the caller's tree keeps its own
// layout.
OwnedItem LaidOutCopy(const eString& string, bool psMetrics) {
    OwnedItem copy = string.copy();
    const std::unique_ptr<oMeasurePort> port = oNewMeasurePort(RESOLUTION_POINTS, psMetrics);
    eInvalidateTree(*copy);
    eLayoutIn(*copy, *port, 0, 0, 0, 0);
    return copy;
}

} // namespace

std::string etPostScriptPart(const eString& string, const ExprBackground& background) {
    const DrawStateSaver saved;
    OwnedItem copy = LaidOutCopy(string, /*psMetrics=*/true);
    const oZone box{0, 0, copy->boxWidth(), copy->boxHeight(), 0, 0};
    oOMemoryStream out(PS_STREAM_ROOM);
    // The font list outlasts a call. Emptying it first also removes what a call that threw left
    // behind.
    oPSFreeFontList();
    eCollectPostScriptFonts(*copy);
    {
        // Picture mode draws paragraphs directly, never from their screen pictures. Printing
        // mode stays off: a font without metrics must not fail the copy.
        const ScopedValue picture(_drawingIntoPicture, true);
        const std::unique_ptr<oPostScriptPort> port =
            oNewPostScriptPort(out, box, nullptr, nullptr, RESOLUTION_POINTS, 0, true, 0, true);
        const oColor colour{background.rgb[0], background.rgb[1], background.rgb[2], 255};
        port->setColors(nullptr, &colour);
        if (!background.none) {
            // Painted before the expression, which would otherwise be covered.
            port->paintZone(box, &colour);
        }
        drawAt(*copy, *port, 0, 0, 0, 0, 0, 0);
        // The port writes into out, so it has to finish before takeData below.
        port->finish();
    }
    oPSFreeFontList();
    return out.takeData();
}

std::string etEmbeddingPart(const eString& string, const ExprBackground& background) {
    const DrawStateSaver saved;
    OwnedItem copy = LaidOutCopy(string, /*psMetrics=*/false);
    int32_t points = _storedStyles[STYLE_PLAIN].size;
    // A size of zero or less would spoil the height below, so 12 is used.
    if (points <= 0) {
        points = DEFAULT_POINT_SIZE;
    }
    char text[160];
    // The height is twice the baseline plus a quarter of the point size, in whole numbers: 12
    // points and a baseline of 20 give (3 + 20) * 2 = 46.
    std::snprintf(text, sizeof text, "\nwidth=%d height=%ld align=center ", copy->boxWidth(),
                  static_cast<long>(points / 4 + copy->textBaseline) * 2);
    std::string out = MADE_WITH;
    out += text;
    if (background.none) {
        out += "bgcolor=#FFFFFF ";
    } else {
        // Two hex digits per component: 255, 128, 0 gives #ff8000.
        std::snprintf(text, sizeof text, "bgcolor=#%02x%02x%02x ", background.rgb[0],
                      background.rgb[1], background.rgb[2]);
        out += text;
    }
    return out;
}

} // namespace qv
