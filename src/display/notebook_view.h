#pragma once

// The common base of the panes that show a notebook. A view is a scrolled pane: its bounds
// are the visible part of the notebook in the notebook's own coordinates, and invalidating
// a zone there marks it for the next idle update.

#include <array>
#include <cstdint>

#include "math/forward.h"
#include "x11/scroll_pane.h"

namespace qv {

class Notebook;

class NotebookView : public oScrollPane {
public:
    NotebookView() = default;
    ~NotebookView() override = default;
    NotebookView(const NotebookView&) = delete;
    NotebookView& operator=(const NotebookView&) = delete;
    NotebookView(NotebookView&&) = delete;
    NotebookView& operator=(NotebookView&&) = delete;

    // Lays the notebook out for this view and sets the scroll extent; with an object the view
    // scrolls to show it at the position (or `rect`, relative to the object's box) when it is
    // not in sight.
    void layoutAndReveal(Notebook& notebook, MathObj obj, int32_t position,
                         const std::array<int32_t, 4>* rect);

    // Shows (on) or takes away the page-break marks of `notebook` in this view: ticks where
    // each printed page ends across, and with Control and Alt held the lines where pages
    // end down. Computing them never changes the notebook.
    void drawPageBreaks(Notebook& notebook, bool on);
    // Whether the marks are shown.
    uint8_t pageBreakState = 0;
    // The least scroll extent, whatever the notebook's size: a view embedded in a page keeps
    // the extent its author saved, scaled to the page's window.
    int32_t minPanoramaWidth = 0;
    int32_t minPanoramaHeight = 0;
};

} // namespace qv
