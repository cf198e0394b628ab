/*
 * Asks the X server, over a short-lived connection of its own, for the process ids of its clients
 * and looks for one pid among them. The request is put together by hand from two structs, sent
 * through xcb, and its raw reply is walked by replyNames. The waiting function repeats that query
 * until the pid is gone or the time is up.
 */
#include "support/x_clients.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/uio.h>
#include <thread>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace qv::test {

namespace {

// The resource extension's request for the ids of clients, asking for every client's process.
constexpr uint8_t QUERY_CLIENT_IDS = 4;
constexpr uint32_t ALL_CLIENTS = 0;
constexpr uint32_t PROCESS_ID_MASK = 2;
constexpr size_t REPLY_HEADER_BYTES = 32;
constexpr size_t ID_COUNT_OFFSET = 8;
constexpr size_t ID_HEADER_BYTES = 12;

// Sent as raw bytes, so field order and sizes are the wire format: 8 bytes here and 8 in
// ClientSpec. The library fills in major and length.
struct QueryHeader {
    uint8_t major = 0;
    uint8_t minor = QUERY_CLIENT_IDS;
    uint16_t length = 0;
    uint32_t specs = 1;
};

struct ClientSpec {
    uint32_t client = ALL_CLIENTS;
    uint32_t mask = PROCESS_ID_MASK;
};

uint32_t wordAt(const uint8_t* bytes, size_t offset) {
    uint32_t word = 0;
    std::memcpy(&word, bytes + offset, sizeof word);
    return word;
}

// Whether one of the reply's client ids is the process `pid`.
bool replyNames(const uint8_t* reply, pid_t pid) {
    // The length word counts 4-byte units past the header. A reply with one process id has 4 of
    // them, so total is 48: the entry's header runs from 32 to 44 and the pid from 44 to 48, just
    // within the bound.
    const size_t total = REPLY_HEADER_BYTES + size_t{wordAt(reply, 4)} * 4;
    const uint32_t ids = wordAt(reply, ID_COUNT_OFFSET);
    size_t at = REPLY_HEADER_BYTES;
    for (uint32_t i = 0; i < ids && at + ID_HEADER_BYTES <= total; ++i) {
        const uint32_t mask = wordAt(reply, at + 4);
        const uint32_t valueBytes = wordAt(reply, at + 8);
        at += ID_HEADER_BYTES;
        if (mask == PROCESS_ID_MASK && valueBytes == 4 && at + 4 <= total &&
            static_cast<pid_t>(wordAt(reply, at)) == pid) {
            return true;
        }
        at += valueBytes;
    }
    return false;
}

} // namespace

bool ServerServesProcess(pid_t pid) {
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(nullptr, nullptr), &xcb_disconnect);
    // xcb_connect gives an object even when it fails, so the error state is tested, not the
    // pointer.
    if (xcb_connection_has_error(connection.get()) != 0) {
        return false;
    }
    static xcb_extension_t resources{"X-Resource", 0};
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(connection.get(), &resources);
    if (extension == nullptr || extension->present == 0) {
        return false;
    }
    QueryHeader header;
    ClientSpec spec;
    // Two entries before the request's own are the library's to fill.
    std::array<iovec, 4> parts{};
    parts[2] = {&header, sizeof header};
    parts[3] = {&spec, sizeof spec};
    const xcb_protocol_request_t request{2, &resources, QUERY_CLIENT_IDS, 0};
    const unsigned int sequence = xcb_send_request(connection.get(), 0, &parts[2], &request);
    xcb_generic_error_t* error = nullptr;
    const std::unique_ptr<void, decltype(&std::free)> reply(
        xcb_wait_for_reply(connection.get(), sequence, &error), &std::free);
    std::free(error);
    return reply != nullptr && replyNames(static_cast<const uint8_t*>(reply.get()), pid);
}

bool WaitUntilServerDropsProcess(pid_t pid, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // The query comes before the clock, so a pid already gone gives true even for 0 seconds. A
    // server that cannot be asked also ends the wait with true.
    while (ServerServesProcess(pid)) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace qv::test
