#include "graph/graph_export.h"

#include <array>
#include <memory>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "base/string_resources.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/notebook_fonts.h"
#include "framework/file_stream.h"
#include "framework/measure_port.h"
#include "framework/postscript_port.h"
#include "framework/scoped_value.h"
#include "gen/rids.h"
#include "graph/graph_draw.h"
#include "graph/graph_geometry.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "x11/file_dialog.h"

namespace qv {

namespace {

// The display state an export changes, put back however it ends.
class ExportStateSaver {
public:
    ExportStateSaver()
        : metrics(_dispMetrics)
        , level(_sizeLevel)
        , pane(_drawPane)
        , port(_curPort)
        , update(_updateBox) {}
    ~ExportStateSaver() {
        _dispMetrics = metrics;
        _sizeLevel = level;
        _drawPane = pane;
        _curPort = port;
        _updateBox = update;
    }
    ExportStateSaver(const ExportStateSaver&) = delete;
    ExportStateSaver& operator=(const ExportStateSaver&) = delete;
    ExportStateSaver(ExportStateSaver&&) = delete;
    ExportStateSaver& operator=(ExportStateSaver&&) = delete;

private:
    std::array<int32_t, DISP_METRICS_SIZE> metrics;
    int32_t level = 0;
    oMeasurePort* pane = nullptr;
    oGraphPort* port = nullptr;
    oZone update{};
};

// The graph's frame at the origin of the metrics now current, in device units.
oZone FrameAtOrigin(MathObj graph) {
    auto& m = _dispMetrics;
    m[M_ABS_LEFT] = 0;
    m[M_ABS_TOP] = 0;
    SetGraphGeometry(graph);
    const oZone frame = _graphGeom.frame;
    m[M_ABS_LEFT] = -frame.left;
    m[M_ABS_TOP] = -frame.top;
    m[M_ABS_RIGHT] = frame.width() - frame.left;
    m[M_ABS_BOTTOM] = frame.height() - frame.top;
    return oZone{0, 0, frame.width(), frame.height(), 0, 0};
}

// Draws the graph's elements into the current port; the frame and what lies under it are
// not part of the picture.
void DrawGraphForExport(MathObj graph) {
    const ScopedValue drawing(_graphDrawing, true);
    const ScopedValue exporting(_graphExporting, true);
    const ErrorFrame frame;
    DrawGraphElements(graph);
}

} // namespace

void ExportGraphTo(MathObj graph, const std::string& path, bool fine) {
    if (graph == nullptr || !IsGraphObj(graph)) {
        xThrowError(BadGenEPSPICTError);
    }
    _epsFineVariant = fine;
    const int32_t resolution = fine ? EPS_FINE_RESOLUTION : EPS_PLAIN_RESOLUTION;
    const ExportStateSaver saved;
    oZone page;
    {
        const std::unique_ptr<oMeasurePort> measure = oNewMeasurePort(resolution, true);
        SetDispMetrics(*measure);
        page = FrameAtOrigin(graph);
        SetGraphScales(graph);
        _drawPane = nullptr;
    }
    oPSFreeFontList();
    for (const int32_t font : _textFonts) {
        oPSDownloadFonts(font);
    }
    // Any failure on the way (a drawing error, Escape, a full disk) leaves no file: the
    // stream's temporary goes with it and the target stays as it was.
    oOFileStream out(path.c_str(), false);
    {
        const std::unique_ptr<oPostScriptPort> port =
            oNewPostScriptPort(out, page, nullptr, nullptr, resolution, 0, true, 0, true);
        SetCurPort(port.get());
        try {
            // The port's metrics are those of the measure port: the frame stays where it was.
            (void)FrameAtOrigin(graph);
            SetGraphScales(graph);
            _updateBox = page;
            DrawGraphForExport(graph);
            port->clipToZone(&page);
            port->finish();
        } catch (...) {
            // No trailer: the stream is discarded, and the target with it kept as it was.
            port->abandon();
            oPSFreeFontList();
            throw;
        }
        SetCurPort(nullptr);
    }
    oPSFreeFontList();
    out.close();
}

char EPSExportKind(char kind, bool control, bool alt) noexcept {
    return kind == 'A' || (control && alt) ? 'A' : 'E';
}

void ExportGraph(char kind) {
    const bool fine = kind == 'A';
    const MathObj graph = CurrentGraph();
    if (graph == nullptr) {
        xThrowError(BadGenEPSPICTError);
    }
    std::string path = xGetResString(rid_EPSFilenameString);
    if (!xAskSaveFile(xGetResString(rid_EPSFileToGenerate2String), path)) {
        return;
    }
    ExportGraphTo(graph, path, fine);
}

void ExportVRML() {
    const MathObj graph = CurrentGraph();
    if (graph == nullptr) {
        xThrowError(BadGenEPSPICTError);
    }
    std::string path = xGetResString(rid_VRMLFilenameString);
    if (!xAskSaveFile(xGetResString(rid_VRMLFileToGenerate2String), path)) {
        return;
    }
    ExportVRMLTo(graph, path);
}

} // namespace qv
