#pragma once

// The common base of the panes that show a notebook. A view is a scrolled pane: its bounds
// are the visible part of the notebook in the notebook's own coordinates, and invalidating
// a zone there marks it for the next idle update.

#include "framework/scroll_pane.h"

namespace qv {

class NotebookView : public oScrollPane {
public:
    NotebookView() = default;
    ~NotebookView() override = default;
    NotebookView(const NotebookView&) = delete;
    NotebookView& operator=(const NotebookView&) = delete;
    NotebookView(NotebookView&&) = delete;
    NotebookView& operator=(NotebookView&&) = delete;
};

} // namespace qv
