#pragma once

// What the document asks of the views that show it: lay a view out and bring an object into
// sight, forget what they keep of a notebook that goes, note that page breaks are stale, the
// comment being edited, the caret and cached pictures, a row's indent slide, the settings put
// into effect. The views sit in a higher layer, which provides them
// (SeamDefault<DocumentViews>).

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
    // The notebook is going: its fonts, page records and edited comment are forgotten.
    virtual void forgetNotebook(Notebook& notebook) = 0;
    // The notebook changed: the page breaks computed for it are out of date.
    virtual void markPageBreaksStale() = 0;
    // The comment row being edited, or null.
    [[nodiscard]] virtual MathObj editedComment() = 0;
    // Ends the editing of a comment, when one is edited.
    virtual void endCommentEdit() = 0;
    // Restores and forgets the pixels saved under the caret.
    virtual void clearCaretSave() = 0;
    // Drops every cached row picture.
    virtual void flushPictures() = 0;
    // Marks the whole view for redrawing.
    virtual void invalidate(NotebookView& view) = 0;
    // Drops the cached picture of a row.
    virtual void forgetPicture(MathObj row) = 0;
    // Every comment row of the theory is laid out again from scratch.
    virtual void refreshComments(MathObj theory) = 0;
    // Slides obj's shown box in the current port by a quarter of its width, four times, in
    // the direction given.
    virtual void indentSlide(MathObj obj, int32_t direction) = 0;
    // Puts the current notebook's settings into effect after they changed.
    virtual void applySettings() = 0;
};

template <>
struct SeamDefault<DocumentViews> {
    static DocumentViews& instance();
};

} // namespace qv
