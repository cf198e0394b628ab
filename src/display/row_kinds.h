#pragma once

// The rows whose kind lives above the views: graphs with their plot rows, and value tables.
// The views lay them out, draw them and pass them presses and keys like any other row, and
// ask these interfaces for what only the kind knows. Declared here, provided by the graph
// code (SeamDefault<GraphRowKind>, SeamDefault<TableRowKind>).

#include <cstdint>
#include <string>

#include "base/seam.h"
#include "framework/forward.h"
#include "framework/zone.h"
#include "math/forward.h"
#include "notebook/forward.h"

namespace qv {

// The size of a row at the display's scale.
struct RowSize {
    int32_t height = 0;
    int32_t width = 0;
    int32_t baseline = 0;
};

class GraphRowKind {
public:
    GraphRowKind() = default;
    virtual ~GraphRowKind() = default;
    GraphRowKind(const GraphRowKind&) = delete;
    GraphRowKind& operator=(const GraphRowKind&) = delete;
    GraphRowKind(GraphRowKind&&) = delete;
    GraphRowKind& operator=(GraphRowKind&&) = delete;

    // The frame, and under it the animation line and, with details shown, the range lines
    // and element rows.
    [[nodiscard]] virtual RowSize measure(MathObj graph) = 0;
    // In the current port at the current absolute box: the plot's picture, its placeholder or
    // the standby frame (queueing the graph), and the lines under the frame.
    virtual void draw(MathObj graph) = 0;
    // The frame box in frame units.
    [[nodiscard]] virtual oZone frame(MathObj graph) = 0;
    // At the display's scale; the animation height is 0 for a graph that is not animatable.
    [[nodiscard]] virtual int32_t frameHeight(MathObj graph) = 0;
    [[nodiscard]] virtual int32_t animationHeight(MathObj graph) = 0;
    // A press on the graph's own fields under the frame: true when a field took it.
    virtual bool fieldsPress(MathObj graph, oPoint point) = 0;
    // The top-left cell, which selects the graph, and the frame.
    [[nodiscard]] virtual bool inCornerCell(MathObj graph, oPoint point) = 0;
    [[nodiscard]] virtual bool inFrame(MathObj graph, oPoint point) = 0;
    // A press inside the frame for its controls and gestures: true when the frame took it.
    virtual bool controlPress(MathObj graph, oPoint point, oWidget& pane) = 0;
    // Refines the pointer shape, help and zone (coming in as the row's own answer) for the
    // part of the graph under the point, with the graph's absolute box in the display metrics.
    virtual void partAt(MathObj graph, oPoint point, int32_t& part, int32_t& help, oZone& zone) = 0;
    // The graph's picture no longer holds: it is drawn again when the graph is in a notebook.
    virtual void pictureChanged(MathObj graph) = 0;
    // Halves (direction < 0) or doubles the grid of a data surface or contour row.
    virtual void resample(MathObj elem, int32_t direction) = 0;
};

template <>
struct SeamDefault<GraphRowKind> {
    static GraphRowKind& instance();
};

class TableRowKind {
public:
    TableRowKind() = default;
    virtual ~TableRowKind() = default;
    TableRowKind(const TableRowKind&) = delete;
    TableRowKind& operator=(const TableRowKind&) = delete;
    TableRowKind(TableRowKind&&) = delete;
    TableRowKind& operator=(TableRowKind&&) = delete;

    // Measures the table and places its cell editor.
    [[nodiscard]] virtual RowSize measure(MathObj table) = 0;
    // At the current absolute box, only the value lines that meet the area being drawn.
    virtual void draw(MathObj table) = 0;
    // A press or drag with the table's absolute box current: its buttons and cells. True when
    // the table took it; `result` then names the cell editor or nothing.
    virtual bool press(MathObj table, oPoint anchor, oPoint current, SelRec* result) = 0;
    // Delete and BackSpace on the cell editor's whole text.
    virtual void cellKey(const SelRec& entry) = 0;
    // A new table from pasted number text, inserted where the selection puts new rows.
    virtual void pasteText(const std::string& text) = 0;
};

template <>
struct SeamDefault<TableRowKind> {
    static TableRowKind& instance();
};

} // namespace qv
