#pragma once

// Graphs drawn from a notebook's idle work: the one graph per turn computed off screen into
// a picture that every view shows and the picture cache keeps; and the changes that drop a
// graph's picture, queue it again or show its placeholder.

#include <cstdint>

#include "math/forward.h"

namespace qv {

class Notebook;

// The notebook whose rows hold obj; null when none does.
[[nodiscard]] Notebook* NotebookOfObj(MathObj obj);
// Queues the graph on its notebook's draw queue unless it waits there already.
void QueueGraph(Notebook& notebook, MathObj graph);

// The selection highlight is inverted out while a graph's picture is copied over the front
// view, and in again after, so that it never lands under a highlight it does not know of.
class HiliteHidden {
public:
    explicit HiliteHidden(bool hide);
    ~HiliteHidden();
    HiliteHidden(const HiliteHidden&) = delete;
    HiliteHidden& operator=(const HiliteHidden&) = delete;
    HiliteHidden(HiliteHidden&&) = delete;
    HiliteHidden& operator=(HiliteHidden&&) = delete;

private:
    bool hidden_;
};

// Computes and draws the graph into every view of its notebook and caches the picture.
void ImageOneGraph(MathObj graph);
// The picture is no longer valid: the frame is invalidated (or shows the placeholder while
// automatic redraw is off); mode 1 asks for drawing even then.
void DeDrawGraph(MathObj graph, int32_t mode);
// Over the children of parent, recursing into declaration holders.
void RedrawGraphTree(MathObj parent);
void StopGraphTree(MathObj parent);
// RedrawGraphTree over the current notebook: every graph without a valid picture is drawn.
void RedrawAllGraphs();
// Every graph of the notebook loses its picture and the views are redrawn.
void StopGraphs(Notebook& notebook);
// One idle turn of graph drawing; true when it did some work.
bool IdleDrawGraphs(Notebook& notebook);

} // namespace qv
