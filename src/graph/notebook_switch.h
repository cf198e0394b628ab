#pragma once

// Drawing a graph of another notebook (from the idle work or an animation's clock) needs that
// notebook current, with its fonts; this scope makes it so and gives back the current
// notebook, port, update box and metrics at its end.

#include <array>
#include <cstdint>

#include "display/disp_metrics.h"
#include "framework/zone.h"

namespace qv {

class Notebook;
class oGraphPort;

class NotebookSwitch {
public:
    explicit NotebookSwitch(Notebook& notebook);
    ~NotebookSwitch();
    NotebookSwitch(const NotebookSwitch&) = delete;
    NotebookSwitch& operator=(const NotebookSwitch&) = delete;
    NotebookSwitch(NotebookSwitch&&) = delete;
    NotebookSwitch& operator=(NotebookSwitch&&) = delete;

private:
    Notebook* previous_;
    oGraphPort* port_;
    oZone update_;
    decltype(_dispMetrics) metrics_;
};

} // namespace qv
