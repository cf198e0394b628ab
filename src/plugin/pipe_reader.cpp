#include "plugin/pipe_reader.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "base/assert_log.h"
#include "x11/dialog.h"

namespace qv {

// A list node; malloc'd by the reader like the payload it carries.
struct xnEventNode {
    xnEventHeader header;
    unsigned char* data = nullptr;
    xnEventNode* next = nullptr;
};

struct xnEventQueue {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_t thread{};
    bool threadStarted = false;
    int fd = -1;
    xnEventNode* first = nullptr;
    xnEventNode* last = nullptr;
    // What the queued messages hold (nodes and payloads) and how many they are, guarded by the
    // mutex.
    size_t queuedBytes = 0;
    size_t queuedCount = 0;
    // A drop was logged and the queue has not been empty since; guarded by the mutex.
    bool dropping = false;
    std::atomic<bool> ended{false};
    std::atomic<bool> quitRead{false};
};

namespace {

xnEventQueue* programQueue = nullptr;

void logFromReader(const char* text) noexcept {
    xAssertFailed(__FILE__, __LINE__, text);
}

// What one queued message costs against XN_MAX_QUEUED_BYTES.
size_t costOf(const xnEventHeader& header, const unsigned char* data) noexcept {
    return sizeof(xnEventNode) + (data != nullptr ? static_cast<size_t>(header.szData) : 0);
}

// Whether a message of `code` may take `cost` more bytes of the queue now. 'q' always may:
// it must not wait behind (or be refused for) a backlog.
bool roomFor(const xnEventQueue& queue, int16_t code, size_t cost) noexcept {
    return code == XN_QUIT || queue.queuedBytes + cost <= XN_MAX_QUEUED_BYTES;
}

// Marks a refused message, the mutex held; true when it is the first since the queue was
// last empty. A flood is logged once, not once a message.
bool markDropped(xnEventQueue& queue) noexcept {
    const bool first = !queue.dropping;
    queue.dropping = true;
    return first;
}

void logDropped() noexcept {
    logFromReader("queued bytes within XN_MAX_QUEUED_BYTES");
}

void noteDropped(xnEventQueue& queue) noexcept {
    if (pthread_mutex_lock(&queue.mutex) != 0) {
        return;
    }
    const bool first = markDropped(queue);
    pthread_mutex_unlock(&queue.mutex);
    if (first) {
        logDropped();
    }
}

// Queues the message. A 'q' behind a backlog goes to the head: served in order it would wait
// a turn per message, and it ends what waits anyway. A message the queue has no room for is
// dropped and logged.
void append(xnEventQueue& queue, const xnEventHeader& header, unsigned char* data) noexcept {
    const size_t cost = costOf(header, data);
    auto* node = static_cast<xnEventNode*>(std::malloc(sizeof(xnEventNode)));
    if (node == nullptr) {
        logFromReader("ev.data");
        std::free(data);
        return;
    }
    node->header = header;
    node->data = data;
    node->next = nullptr;
    if (pthread_mutex_lock(&queue.mutex) != 0) {
        logFromReader("0");
        std::free(data);
        std::free(node);
        return;
    }
    if (!roomFor(queue, header.code, cost)) {
        const bool first = markDropped(queue);
        pthread_mutex_unlock(&queue.mutex);
        if (first) {
            logDropped();
        }
        std::free(data);
        std::free(node);
        return;
    }
    queue.queuedBytes += cost;
    ++queue.queuedCount;
    if (header.code == XN_QUIT && (queue.queuedCount > XN_QUIT_OVERTAKES || queue.dropping)) {
        node->next = queue.first;
        queue.first = node;
        if (queue.last == nullptr) {
            queue.last = node;
        }
    } else if (queue.last == nullptr) {
        queue.first = node;
        queue.last = node;
    } else {
        queue.last->next = node;
        queue.last = node;
    }
    pthread_mutex_unlock(&queue.mutex);
}

// Whether a message of `code` with a payload of `size` bytes could be queued now; the lock
// is only peeked at: a busy one answers yes, and append decides.
bool mayQueue(xnEventQueue& queue, int16_t code, size_t size) noexcept {
    if (pthread_mutex_trylock(&queue.mutex) != 0) {
        return true;
    }
    const bool room = roomFor(queue, code, sizeof(xnEventNode) + size);
    pthread_mutex_unlock(&queue.mutex);
    return room;
}

// Only these messages carry a payload that a handler reads; the payload of any other is read
// past and never kept.
bool payloadUsed(int16_t code) noexcept {
    return code == XN_NEW_INSTANCE || code == XN_SET_WINDOW || code == XN_NEW_STREAM;
}

// Reads `size` bytes and throws them away, keeping the framing; false when the pipe ends or
// fails first.
bool skipPayload(int fd, size_t size) noexcept {
    constexpr size_t CHUNK = 4096;
    std::array<unsigned char, CHUNK> scratch{};
    while (size > 0) {
        const auto part = static_cast<unsigned>(std::min(size, CHUNK));
        if (xnReadAll(fd, scratch.data(), part) != static_cast<int>(part)) {
            return false;
        }
        size -= part;
    }
    return true;
}

// Reads one message and queues it; false when the reader must end.
bool readOneMessage(xnEventQueue& queue) noexcept {
    std::array<unsigned char, XN_HEADER_SIZE> raw{};
    const int got = xnReadAll(queue.fd, raw.data(), XN_HEADER_SIZE);
    if (got <= 0) {
        return false;
    }
    if (got != static_cast<int>(XN_HEADER_SIZE)) {
        logFromReader("szRead == sizeof ev.header");
        return false;
    }
    const xnEventHeader header = xnDecodeHeader(raw.data());
    if (header.szData < 0 || header.szData > XN_MAX_PAYLOAD) {
        // The bytes after this header cannot be framed any more.
        logFromReader("0 <= ev.header.szData && ev.header.szData <= XN_MAX_PAYLOAD");
        return false;
    }
    unsigned char* data = nullptr;
    const auto size = static_cast<size_t>(header.szData);
    const bool keep = payloadUsed(header.code) && mayQueue(queue, header.code, size);
    if (size != 0 && !keep) {
        // Nothing reads it, or the queue is full: the bytes are passed over, never held.
        if (!skipPayload(queue.fd, size)) {
            logFromReader("szRead == ev.header.szData");
            return false;
        }
        if (payloadUsed(header.code)) {
            noteDropped(queue);
            return true;
        }
    } else if (size != 0) {
        data = static_cast<unsigned char*>(std::malloc(size));
        if (data == nullptr) {
            logFromReader("ev.data");
            return false;
        }
        if (xnReadAll(queue.fd, data, static_cast<unsigned>(size)) != static_cast<int>(size)) {
            logFromReader("szRead == ev.header.szData");
            std::free(data);
            return false;
        }
    }
    append(queue, header, data);
    if (header.code == XN_QUIT) {
        queue.quitRead.store(true);
        return false;
    }
    return true;
}

void* readerThread(void* queue) noexcept {
    xnRunReader(*static_cast<xnEventQueue*>(queue));
    return nullptr;
}

// Takes the first message when one is there and may be taken now.
xnEventNode* takeFirst(xnEventQueue& queue) noexcept {
    if (pthread_mutex_trylock(&queue.mutex) != 0) {
        return nullptr;
    }
    xnEventNode* node = queue.first;
    if (node != nullptr && xInModalDialog() &&
        (node->header.code == XN_DESTROY || node->header.code == XN_QUIT)) {
        node = nullptr;
    }
    if (node != nullptr) {
        queue.first = node->next;
        if (queue.first == nullptr) {
            queue.last = nullptr;
            queue.dropping = false;
        }
        queue.queuedBytes -= costOf(node->header, node->data);
        --queue.queuedCount;
    }
    pthread_mutex_unlock(&queue.mutex);
    return node;
}

} // namespace

int xnReadAll(int fd, void* buffer, unsigned n) noexcept {
    unsigned done = 0;
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (done < n) {
        const ssize_t got = read(fd, bytes + done, n - done);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<unsigned>(got);
    }
    return static_cast<int>(done);
}

xnEventQueue* xnNewQueue(int fd) {
    auto queue = std::make_unique<xnEventQueue>();
    queue->fd = fd;
    return queue.release();
}

void xnDeleteQueue(xnEventQueue* queue) noexcept {
    if (queue == nullptr) {
        return;
    }
    if (queue->threadStarted) {
        pthread_join(queue->thread, nullptr);
    }
    for (xnEventNode* node = queue->first; node != nullptr;) {
        xnEventNode* next = node->next;
        std::free(node->data);
        std::free(node);
        node = next;
    }
    pthread_mutex_destroy(&queue->mutex);
    std::unique_ptr<xnEventQueue> owned(queue);
}

void xnRunReader(xnEventQueue& queue) noexcept {
    try {
        while (readOneMessage(queue)) {
        }
    } catch (...) {
        // Nothing in the body throws; should it ever, the reader ends quietly.
        logFromReader("0");
    }
    close(queue.fd);
    queue.ended.store(true);
}

xnEventQueue* xnStartReader(int fd) {
    // A descriptor the host passed on must not leak into programs this one starts.
    (void)fcntl(fd, F_SETFD, FD_CLOEXEC);
    xnQueueHandle queue(xnNewQueue(fd));
    // The thread inherits the mask: no signal handler ever runs on it.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    const int started = pthread_create(&queue->thread, nullptr, readerThread, queue.get());
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (started != 0) {
        queue->fd = -1;
        return nullptr;
    }
    queue->threadStarted = true;
    return queue.release();
}

bool xnReaderEnded(const xnEventQueue& queue) noexcept {
    return queue.ended.load();
}

bool xnHostLost(xnEventQueue& queue) noexcept {
    if (!queue.ended.load() || queue.quitRead.load()) {
        return false;
    }
    // Every message that came before the end is served first.
    if (pthread_mutex_trylock(&queue.mutex) != 0) {
        return false;
    }
    const bool empty = queue.first == nullptr;
    pthread_mutex_unlock(&queue.mutex);
    return empty;
}

size_t xnQueuedBytes(xnEventQueue& queue) noexcept {
    pthread_mutex_lock(&queue.mutex);
    const size_t bytes = queue.queuedBytes;
    pthread_mutex_unlock(&queue.mutex);
    return bytes;
}

bool xnTimerStep(xnEventQueue& queue, xnDispatcher dispatch) {
    xnEventNode* node = takeFirst(queue);
    if (node == nullptr) {
        return false;
    }
    const xnEventHeader header = node->header;
    xnPayload data(node->data);
    std::free(node);
    dispatch(header, std::move(data));
    bool wait = false;
    if (pthread_mutex_trylock(&queue.mutex) == 0) {
        wait = queue.first != nullptr;
        pthread_mutex_unlock(&queue.mutex);
    }
    return wait;
}

xnEventQueue* xnProgramQueue() noexcept {
    return programQueue;
}

void xnSetProgramQueue(xnEventQueue* queue) noexcept {
    programQueue = queue;
}

} // namespace qv
