#pragma once

// What the views keep of a notebook and its rows, which the document has them drop: a
// notebook's fonts, page records and edited comment when it goes, the rows' cached pictures,
// the pixels saved under the caret. The views sit in a higher layer, which provides them
// (SeamDefault<ViewCaches>).

#include "base/seam.h"
#include "math/forward.h"

namespace qv {

class ViewCaches {
public:
    ViewCaches() = default;
    virtual ~ViewCaches() = default;
    ViewCaches(const ViewCaches&) = delete;
    ViewCaches& operator=(const ViewCaches&) = delete;
    ViewCaches(ViewCaches&&) = delete;
    ViewCaches& operator=(ViewCaches&&) = delete;

    // The notebook is going: its fonts, page records and edited comment are forgotten.
    virtual void forgetNotebook(Notebook& notebook) = 0;
    // Drops every cached row picture.
    virtual void flushPictures() = 0;
    // Drops the cached picture of a row.
    virtual void forgetPicture(MathObj row) = 0;
    // Restores and forgets the pixels saved under the caret.
    virtual void clearCaretSave() = 0;
};

template <>
struct SeamDefault<ViewCaches> {
    static ViewCaches& instance();
};

} // namespace qv
