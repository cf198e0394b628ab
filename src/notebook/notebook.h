#pragma once

// The notebook document: it owns the theory root whose children are the rows, the selection
// list, the settings, the header texts, the lock state and the idle queues, and it knows the
// views that show it. One notebook at a time is current; the current-notebook globals point
// into it so that the engine, the display and the commands need no notebook parameter.

#include <array>
#include <cstdint>
#include <deque>

#include "framework/zone.h"
#include "math/current_notebook.h"
#include "math/document_state.h"
#include "math/forward.h"
#include "notebook/selection.h"
#include "notebook/settings.h"

namespace qv {

class NotebookView;

constexpr int32_t MAX_NOTEBOOK_VIEWS = 4;
// Header texts keep at most 31 characters.
constexpr size_t NOTEBOOK_HEADER_TEXT_SIZE = 32;

class Notebook {
public:
    // Inherits the current notebook's settings, or the defaults when none is current, and
    // links itself at the head of the notebook list.
    Notebook();
    virtual ~Notebook();
    Notebook(const Notebook&) = delete;
    Notebook& operator=(const Notebook&) = delete;
    Notebook(Notebook&&) = delete;
    Notebook& operator=(Notebook&&) = delete;

    // Makes this notebook the one the current-notebook globals point into.
    void makeCurrent();
    // Registers a view; a fifth throws 66335 and changes nothing.
    void addView(NotebookView* view);
    // Unregisters a view; the notebook deletes itself when its last view is gone.
    void removeView(NotebookView* view);

    // A key pressed in a view of the notebook (key code 0..2047).
    virtual void keyDown(int32_t keyCode);
    // A 16-bit character from the input method: it goes into the comment being edited, or
    // into a new comment after the first selected row.
    virtual void textInput(uint16_t character);
    // A press in a view: selects what lies under it, following the mouse until release.
    virtual void click(oPoint point);
    // True when an object under the point took the click.
    virtual bool rightClick(oPoint point);
    // The view gains or loses the focus: the notebook becomes current with the view as its
    // port and its selection shows, or both end.
    virtual void activate(NotebookView* port);
    virtual void deactivate(NotebookView* port);
    // Draws the part `zone` of the notebook into the view.
    virtual void drawView(const oZone& zone, NotebookView* view);
    // The pointer shape and hint for a point of a view `width` by `height`.
    virtual void cursorAt(oPoint point, int32_t* shape, int32_t* hint, oZone* rect, int32_t width,
                          int32_t height);
    virtual void blinkCaret();

    // One kind of idle step per call; answers whether more idle time is wanted.
    virtual bool idle();
    virtual bool idleReManip();
    virtual bool idleDrawGraphs();
    virtual bool idleDone();
    // Every graph of the notebook loses its picture and animation; the views are redrawn.
    void stopGraphs();
    // Marks the whole area of every view of the notebook for redrawing.
    void invalViews();
    // invalViews, and drops the cached picture of every row.
    void invalAll();
    // Every comment row is laid out again from scratch, and every view redrawn.
    void refreshComments();

    Notebook* next = nullptr;
    std::array<NotebookView*, MAX_NOTEBOOK_VIEWS> views{};
    int32_t viewCount = 0;
    MathObj root = nullptr;
    SelList selection{};
    NotebookSettings settings{};
    std::array<char, NOTEBOOK_HEADER_TEXT_SIZE> userName{};
    std::array<char, NOTEBOOK_HEADER_TEXT_SIZE> userDetail{};
    bool changed = false;
    bool locked = false;
    int32_t lockKey = 0;
    // Conclusions waiting to be computed again, oldest first.
    std::deque<MathObj> reComputeQueue;
    // Graphs waiting to be drawn at idle time, oldest first: the last queued is drawn first.
    std::deque<MathObj> graphDrawQueue;
    MathObj pendingGraphScales = nullptr;
    MathObj pendingAnimation = nullptr;

private:
    void init();
    void unlink() noexcept;
};

// Program-wide state of the open notebooks.
extern Notebook* _notebookList;
// Whether the notebook is still among the open ones: a command that outlived a question may
// hold one that has since closed.
[[nodiscard]] bool IsOpenNotebook(const Notebook* notebook);
// The object of the current selection's first entry, or null.
[[nodiscard]] MathObj FirstSelected() noexcept;
extern NotebookSettings* _curSettings;
extern bool _autoCasing;
extern NotebookView* _notebookPort;
extern bool _commandChanged;
// True while queued conclusions are being derived again at idle time.
extern bool _reComputeRunning;

// Clears the current-notebook globals.
void ClearCurrentNotebook();
// Throws 66348 when the current notebook is locked.
void CheckNotebookUnlocked();
// The document's own work on the current notebook, which it provides to the engine and every
// layer through the calls of math/document_state.h.
void DocSetNotebookChanged();
void DocRelayoutViews(MathObj obj, int32_t position, const std::array<int32_t, 4>* rect);
void DocRevealInViews(MathObj obj, int32_t position);
void DocRevealSelection();
void DocRefreshNotebook();

} // namespace qv
