/*
 * Records key presses and changes of one property over two connections to the X server: one
 * creates, stops and frees the recording context, the other carries the recorded data. The
 * constructor waits until the server reports the start, and finish() stops the context and reads
 * on until the end marker. Events reach the public lists only while replies are being processed on
 * the caller's thread, so the lists are complete only after finish() returns true.
 */
#include "support/server_record.h"

#include <chrono>
#include <cstring>
#include <thread>

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>

#include "support/wait_bound.h"

namespace qv::test {
namespace {

// Reads what the server has sent on the recording connection until `done` holds or the bound
// of every wait has passed; whether it holds.
template <typename Done>
bool ProcessUntil(Display* data, Done done) {
    const auto until = std::chrono::steady_clock::now() + WAIT_BOUND;
    for (;;) {
        // Handles what has already arrived without blocking, hence the sleep between rounds.
        XRecordProcessReplies(data);
        if (done()) {
            return true;
        }
        // The clock is looked at after the condition, so data that arrived during the last sleep
        // still counts.
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void Intercepted(XPointer closure, XRecordInterceptData* recorded) noexcept {
    ServerRecord::Intercept(closure, recorded);
}

} // namespace

ServerRecord::ServerRecord(const std::string& property)
    : control(XOpenDisplay(nullptr))
    , data(XOpenDisplay(nullptr)) {
    int major = 0;
    int minor = 0;
    if (control == nullptr || data == nullptr ||
        XRecordQueryVersion(control, &major, &minor) == 0) {
        // From here on every early return leaves `started` false, and the destructor releases
        // whatever was opened.
        return;
    }
    // False creates the atom if nobody has yet, so a program that interns the same name later gets
    // this same atom.
    atom = XInternAtom(control, property.c_str(), False);
    XRecordRange* range = XRecordAllocRange();
    if (range == nullptr) {
        return;
    }
    // Key presses are taken as the device produces them, whichever window gets them; property
    // changes exist only as delivered events.
    range->device_events.first = KeyPress;
    range->device_events.last = KeyPress;
    range->delivered_events.first = PropertyNotify;
    range->delivered_events.last = PropertyNotify;
    XRecordClientSpec clients = XRecordAllClients;
    context = XRecordCreateContext(control, 0, &clients, 1, &range, 1);
    XFree(range);
    // Requests on two connections have no order between them, so the context must exist at the
    // server before the other connection enables it.
    XSync(control, False);
    if (context == 0 || XRecordEnableContextAsync(data, context, &Intercepted,
                                                  reinterpret_cast<XPointer>(this)) == 0) {
        return;
    }
    // What is typed from here on is recorded once the server says it has started.
    (void)ProcessUntil(data, [this] { return started; });
}

ServerRecord::~ServerRecord() {
    if (started && !ended) {
        (void)finish();
    }
    if (context != 0) {
        XRecordFreeContext(control, context);
    }
    if (data != nullptr) {
        XCloseDisplay(data);
    }
    if (control != nullptr) {
        XCloseDisplay(control);
    }
}

bool ServerRecord::finish() {
    if (!started) {
        return false;
    }
    // Sent on the control connection, as the data connection is taken up by the enabled context;
    // the end marker then arrives there.
    XRecordDisableContext(control, context);
    XSync(control, False);
    return ProcessUntil(data, [this] { return ended; });
}

unsigned ServerRecord::keyCode(unsigned long keysym) const {
    return control != nullptr ? XKeysymToKeycode(control, keysym) : 0;
}

void ServerRecord::take(const unsigned char* event) {
    // Copied out because the recorded bytes need not be aligned for an xEvent.
    xEvent wire{};
    std::memcpy(&wire, event, sizeof wire);
    // The high bit marks an event another client sent.
    const int type = wire.u.u.type & 0x7f;
    if (type == KeyPress) {
        presses.push_back(Press{wire.u.u.detail, wire.u.keyButtonPointer.time});
    } else if (type == PropertyNotify && wire.u.property.atom == atom &&
               wire.u.property.state == PropertyNewValue) {
        propertyChanges.push_back(wire.u.property.time);
    }
}

void ServerRecord::Intercept(char* closure, void* recorded) noexcept {
    auto* self = reinterpret_cast<ServerRecord*>(closure);
    auto* intercepted = static_cast<XRecordInterceptData*>(recorded);
    switch (intercepted->category) {
    case XRecordStartOfData:
        self->started = true;
        break;
    case XRecordEndOfData:
        self->ended = true;
        break;
    case XRecordFromServer:
        // The length counts 4-byte units: an event of 32 bytes needs at least 8.
        if (intercepted->data_len * 4 >= sizeof(xEvent)) {
            self->take(intercepted->data);
        }
        break;
    default:
        break;
    }
    // The library leaves each record to the callback, so it is freed whatever its category.
    XRecordFreeData(intercepted);
}

} // namespace qv::test
