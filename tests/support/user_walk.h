#pragma once

// A seeded random walk over what a user does in notebook windows: menu commands of the
// interface file, keys, clicks on rows, cells and graph parts, drags, the wheel and the front
// window, from a starter notebook, a graph and a value table. Each step is a line of text made
// from the seed alone, so any part of a walk's steps replays on its own. After every step
// every open notebook's tree is checked, and the current selection against it; a step whose
// work runs past its budget of abort polls is a hang, and is stopped as Escape stops it. X
// tests only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "display/file_view.h"
#include "framework/zone.h"

namespace qv::test {

// The steps of the walk of `seed`: the starting windows, then `count` actions.
[[nodiscard]] std::vector<std::string> WalkSteps(uint32_t seed, int32_t count);

struct WalkFault {
    // Index into the steps.
    size_t step = 0;
    // The kind first ("broken tree", "bad selection", "assertion", "hang"), then the details.
    std::string what;
};

struct WalkCounts {
    int32_t steps = 0;
    // Of the steps, those that did something a user can do right then (an insensitive menu
    // item or a click with nothing under it does nothing).
    int32_t acted = 0;
    // The most abort polls one step took.
    int64_t mostPolls = 0;
};

// What the walk showed the user: the alerts' texts and the dialogs asked, by their runners'
// names, in order.
struct WalkSeen {
    std::vector<std::string> alerts;
    std::vector<std::string> dialogs;
};

// `clicks` clicks of `button` close together at the notebook point `at` of the view, long after
// the last one, handed to its drawing area as the server hands them.
void SendClicks(FileView* view, oPoint at, unsigned state, unsigned button, int32_t clicks);
// A press and release of the key of X key name `name` (a character on the shifted level of
// its key typed with Shift), handed to the view's drawing area.
void SendKeyPress(FileView* view, const std::string& name, unsigned state);

// X events and idle work until nothing waits, no timer run in between, as the walk settles
// after each step.
void SettleWalkStep();

// Abort polls a step may take before it counts as a hang (each poll is a hundred checks).
inline constexpr int64_t STEP_POLL_BUDGET = 200000;

// Runs `steps` from no open window. Before each step, its index is written to the file named
// by `trace` (when not empty), so a crash leaves the step it died in. Answers the first fault;
// every window is closed after, once `atEnd` (when given) has looked at them and at what the
// walk showed.
[[nodiscard]] std::optional<WalkFault>
RunWalk(const std::vector<std::string>& steps, WalkCounts& counts, const std::string& trace = {},
        const std::function<void(const WalkSeen&)>& atEnd = {});

} // namespace qv::test
