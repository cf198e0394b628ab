#pragma once

// The reader thread of plug-in mode and the queue between it and the main thread. The reader
// collects whole messages from the pipe; the 50 ms timer takes at most one per turn and hands
// it to a dispatcher outside the lock, so the main thread never waits on the pipe.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "plugin/forward.h"
#include "plugin/pipe_protocol.h"

namespace qv {

// A payload block. The reader allocates it with malloc alone (it must not touch the
// framework's allocator or error stack); whoever takes the message owns it.
struct xnPayloadFree {
    void operator()(unsigned char* block) const noexcept { std::free(block); }
};
using xnPayload = std::unique_ptr<unsigned char, xnPayloadFree>;

// Handles one message on the main thread; it may throw (the run loop shows the error).
using xnDispatcher = void (*)(const xnEventHeader& header, xnPayload data);

// The most the queue holds (each message counted with its payload and list node). A host
// that writes faster than one message a turn fills it; what comes then is read past, dropped
// and logged, so memory stays bounded and the reader keeps up with the pipe. A 'q' is always
// taken.
constexpr size_t XN_MAX_QUEUED_BYTES = size_t{8} << 20;
// A 'q' that finds more messages waiting than this (a second of turns), or finds the queue
// refusing messages, goes to its head instead of waiting its turn; with fewer, the order of
// the messages holds.
constexpr size_t XN_QUIT_OVERTAKES = 20;

// Reads until `n` bytes are in `buffer`: n when all came, the count so far at end of input,
// -1 on a read error. Interrupted reads are retried.
[[nodiscard]] int xnReadAll(int fd, void* buffer, unsigned n) noexcept;

// Makes the queue over `fd` and starts the reader thread on it with every signal blocked;
// the queue owns the descriptor (close-on-exec from now on). Null when the thread cannot
// start. The program keeps the queue for its whole life.
[[nodiscard]] xnEventQueue* xnStartReader(int fd);

// The reader's body, run to its end on the calling thread (the thread runs exactly this).
void xnRunReader(xnEventQueue& queue) noexcept;

// A queue without a thread, for running the reader's body directly, and its release (which
// first waits for a started reader to end).
[[nodiscard]] xnEventQueue* xnNewQueue(int fd);
void xnDeleteQueue(xnEventQueue* queue) noexcept;
struct xnQueueDelete {
    void operator()(xnEventQueue* queue) const noexcept { xnDeleteQueue(queue); }
};
using xnQueueHandle = std::unique_ptr<xnEventQueue, xnQueueDelete>;

// True once the reader has ended (after 'q', end of pipe, a read error or lost framing).
[[nodiscard]] bool xnReaderEnded(const xnEventQueue& queue) noexcept;
// True when the host is gone: the reader ended without a 'q' (end of pipe, a read error or
// lost framing) and every message it queued has been served.
[[nodiscard]] bool xnHostLost(xnEventQueue& queue) noexcept;
// What the queue holds now, in the measure of XN_MAX_QUEUED_BYTES.
[[nodiscard]] size_t xnQueuedBytes(xnEventQueue& queue) noexcept;

// One timer turn: peeks with a try-lock, takes the first message and dispatches it outside
// the lock. While a modal dialog runs, a 'c' or 'q' at the head stays
// queued (with everything behind it), as it could delete what the dialog works on. Returns whether
// messages wait.
bool xnTimerStep(xnEventQueue& queue, xnDispatcher dispatch);

// The queue of the running program, set at start-up in plug-in mode; null otherwise.
[[nodiscard]] xnEventQueue* xnProgramQueue() noexcept;
void xnSetProgramQueue(xnEventQueue* queue) noexcept;

} // namespace qv
