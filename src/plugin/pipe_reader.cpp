#include "plugin/pipe_reader.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "app/assert_log.h"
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
    std::atomic<bool> ended{false};
};

namespace {

xnEventQueue* programQueue = nullptr;

void logFromReader(const char* text) noexcept {
    xAssertFailed(__FILE__, __LINE__, text);
}

void append(xnEventQueue& queue, const xnEventHeader& header, unsigned char* data) noexcept {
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
    if (queue.last == nullptr) {
        queue.first = node;
    } else {
        queue.last->next = node;
    }
    queue.last = node;
    pthread_mutex_unlock(&queue.mutex);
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
    if (header.szData != 0) {
        data = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(header.szData)));
        if (data == nullptr) {
            logFromReader("ev.data");
            return false;
        }
        const auto size = static_cast<unsigned>(header.szData);
        if (xnReadAll(queue.fd, data, size) != static_cast<int>(size)) {
            logFromReader("szRead == ev.header.szData");
            std::free(data);
            return false;
        }
    }
    append(queue, header, data);
    return header.code != XN_QUIT;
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
        }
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
