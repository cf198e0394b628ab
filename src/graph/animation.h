#pragma once

// Graph animation: one graph at a time runs through the values of one variable, each frame
// drawn once into a picture and later only copied, advanced from the notebook's idle work
// against the clock; and the spin of 3-D graphs, as far as other subsystems stop it.

#include <cstdint>

#include "framework/zone.h"
#include "math/forward.h"

namespace qv {

class Notebook;

// Graph > Start: animates the graph of the selection (or the one animated last) over the
// selected variable or its own animation range. Throws 66304 with no graph to animate.
void AnimateSelection();
// Graph > Stop: takes the animated (else the current) graph out of animation mode; the bell
// when there is none.
void AnimateCommand();
// Starts or resumes the graph's animation; on an error the animation is cleared and the
// error goes on to the caller.
void RunAnimation(MathObj graph);
// Ends the running graph animation and any 3-D spin; does nothing when neither runs.
void StopAnimation();
// Ends a running animation and takes the graph out of animation mode.
void StopGraphAnimation(MathObj graph);
// Drops the graph's recorded frames when it holds them.
void ReleaseAnimation(MathObj graph);
// A graph is being disposed of: its spin and animation end and its frames are freed.
void ForgetGraphMotion(MathObj graph);
// The notebook's idle turn: shows the next frame when it is due; true when it drew one.
bool AnimationTick(Notebook& notebook);
// The note in the frame of the current port while an animation frame is computed: the
// calculator at the frame's bottom left and the two lines saying so right of it (not for a
// quick graph past its sixth frame).
void DrawComputingNote(MathObj graph);
// A press first stops a running animation (and any spin); true when it fell in the animated
// graph's frame, so that nothing else is done with it.
bool AnimationClick(oPoint point);
// A press inside the graph's frame went to its controls and selected nothing: Start
// Animation then animates this graph.
void NoteGraphPressed(MathObj graph);
// After an edit of one of the graph's animation children (null: the range): the other
// children follow the end option (through: the end or the step move; up to: the step or the
// number of frames), and the recorded frames are dropped.
void GraphAnimParamEdit(MathObj graph, MathObj child);
// Save Animation as GIF or MNG: the frames are made, then 66307 says that no file can be
// written. Throws 66304 with no animated graph and 66306 when no frame was made.
void SaveAnimation();

// The frame delay of a graph in sixtieths of a second: its speed option, never below 1.
[[nodiscard]] int32_t AnimationDelay(MathObj graph);
[[nodiscard]] int32_t ClampAnimationDelay(int32_t delay);
// The frame a clock reading shows: frames run from `start` at `delay` sixtieths each; right
// after a frame was shown the next one follows it whatever the clock says.
struct AnimFrameTime {
    int32_t index = 0;
    // Whole frame periods since the start.
    int64_t periods = 0;
};
[[nodiscard]] AnimFrameTime AnimationFrameAt(int32_t now, int32_t start, int32_t delay,
                                             int32_t frames, bool advanceOne, int32_t previous);

// For tests and the notebook: the graph now animating (null when none), the graph whose
// frames are kept, how many frames it has recorded, the frame count and the frame index.
[[nodiscard]] MathObj AnimatedGraph();
[[nodiscard]] MathObj AnimationFramesGraph();
[[nodiscard]] int32_t RecordedFrameCount();
[[nodiscard]] int32_t AnimationFrameCount();
[[nodiscard]] int32_t AnimationFrameIndex();
[[nodiscard]] double AnimationValue();

} // namespace qv
