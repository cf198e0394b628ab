#pragma once

// How the document has its views laid out and drawn: a view laid out and an object brought into
// sight, a view redrawn whole, the page breaks noted stale, a row's indent slide. The views sit
// in a higher layer, which provides them (SeamDefault<DocumentViews>); what they keep of a
// notebook, the edited comment and the settings' effect are seams of their own.

#include <array>
#include <cstdint>

#include "base/seam.h"
#include "math/forward.h"

namespace qv {

class NotebookView;

class DocumentViews {
public:
    DocumentViews() = default;
    virtual ~DocumentViews() = default;
    DocumentViews(const DocumentViews&) = delete;
    DocumentViews& operator=(const DocumentViews&) = delete;
    DocumentViews(DocumentViews&&) = delete;
    DocumentViews& operator=(DocumentViews&&) = delete;

    // Lays the notebook out for the view; with an object the view scrolls to show it at the
    // position (or `rect`, relative to the object's box) when it is not in sight.
    virtual void layoutAndReveal(NotebookView& view, Notebook& notebook, MathObj obj,
                                 int32_t position, const std::array<int32_t, 4>* rect) = 0;
    // Marks the whole view for redrawing.
    virtual void invalidate(NotebookView& view) = 0;
    // The notebook changed: the page breaks computed for it are out of date.
    virtual void markPageBreaksStale() = 0;
    // Slides obj's shown box in the current port by a quarter of its width, four times, in
    // the direction given.
    virtual void indentSlide(MathObj obj, int32_t direction) = 0;
};

template <>
struct SeamDefault<DocumentViews> {
    static DocumentViews& instance();
};

} // namespace qv
