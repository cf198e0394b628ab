/*
 * Carries out one pipe message at a time on the table of instances, and ends the program when the
 * host asks for it or disappears. The payload is viewed as bytes, decoded by the handler of its
 * code and passed to the instance with the message's id. A payload that does not decode, or an
 * unknown id, is logged and changes nothing, so an instance must be created before its window,
 * stream or destroy messages arrive. Both ways of ending ask the windows to close and then drop
 * instance pointers to windows that have gone.
 */
#include "plugin/event_dispatch.h"

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/assert_log.h"
#include "display/file_view.h"
#include "plugin/instance.h"
#include "x11/app_context.h"
#include "x11/window.h"

namespace qv {
namespace {

// The span only points into the payload, so it is valid no longer than `data`, which
// xnDispatchEvent holds until its handler returns. A null payload gives an empty span whatever
// size the header states.
std::span<const unsigned char> bytesOf(const xnEventHeader& header, const xnPayload& data) {
    if (data == nullptr) {
        return {};
    }
    return {data.get(), static_cast<size_t>(header.szData)};
}

void newInstance(int16_t id, std::span<const unsigned char> payload) {
    std::optional<std::vector<xnAttribute>> attributes = xnDecodeAttributes(payload);
    if (!attributes) {
        xAssertFailed(__FILE__, __LINE__, "attribute list fits its payload");
        return;
    }
    auto& instances = xnInstanceMap();
    if (instances.contains(id)) {
        // The first instance keeps the id; the second tag would otherwise orphan it.
        xAssertFailed(__FILE__, __LINE__, "_mapInstances.count(id) == 0");
        return;
    }
    // The instance is in the map before init runs, so an exception from init leaves it registered
    // under its id.
    xnInstance& instance = *instances.emplace(id, std::make_unique<xnInstance>()).first->second;
    instance.init(*attributes);
}

xnInstance* findInstance(int16_t id) {
    auto& instances = xnInstanceMap();
    const auto found = instances.find(id);
    if (found == instances.end()) {
        xAssertFailed(__FILE__, __LINE__, "ps != _mapInstances.end()");
        return nullptr;
    }
    return found->second.get();
}

void setWindow(int16_t id, std::span<const unsigned char> payload) {
    // The id is looked up before the payload is decoded, so a message for an unknown id is logged
    // as that even if its payload is malformed too.
    xnInstance* instance = findInstance(id);
    if (instance == nullptr) {
        return;
    }
    const std::optional<xnWindowInfo> info = xnDecodeWindowInfo(payload);
    if (!info) {
        xAssertFailed(__FILE__, __LINE__, "szData == sizeof(xnWindowInfo)");
        return;
    }
    instance->setWindow(*info);
}

void setStream(int16_t id, std::span<const unsigned char> payload) {
    xnInstance* instance = findInstance(id);
    if (instance == nullptr) {
        return;
    }
    std::optional<std::string> path = xnDecodeStreamPath(payload);
    if (!path) {
        xAssertFailed(__FILE__, __LINE__, "stream path ends in a NUL within 257 bytes");
        return;
    }
    instance->setStream(std::move(*path));
}

void destroyInstance(int16_t id) {
    if (findInstance(id) == nullptr) {
        return;
    }
    auto& instances = xnInstanceMap();
    const auto found = instances.find(id);
    // The instance leaves the map before destroy runs, so a lookup made meanwhile no longer finds
    // it. The local pointer frees it on return, also when destroy throws.
    std::unique_ptr<xnInstance> instance = std::move(found->second);
    instances.erase(found);
    instance->destroy();
}

// The instances whose windows have gone forget them.
void forgetClosedWindows() {
    std::set<oWindow*> open;
    for (FileView* view = _fileViewList; view != nullptr; view = view->nextFileView) {
        open.insert(dynamic_cast<oWindow*>(view->parent));
    }
    auto& byWindow = xnWinInstanceMap();
    for (auto it = byWindow.begin(); it != byWindow.end();) {
        if (open.contains(it->first)) {
            ++it;
            continue;
        }
        // The instance's pointer is cleared along with its map entry, as a later use would
        // otherwise reach a closed window. erase returns the next entry, which keeps the walk
        // valid.
        it->second->owin = nullptr;
        it = byWindow.erase(it);
    }
}

// Every window is asked to close; when one stays, the program goes on.
void quit() {
    if (CloseAllWindows()) {
        xRunQuit();
    }
    forgetClosedWindows();
}

bool hostLostNoted = false;

} // namespace

void xnEndForLostHost() {
    if (!hostLostNoted) {
        hostLostNoted = true;
        xAssertFailed(__FILE__, __LINE__, "the host closed the pipe without 'q'");
        std::fputs("quorvane: the plug-in host has gone; closing its notebooks\n", stderr);
        // Set before any window is asked, so the status is in place whether the program ends here
        // or on a later call.
        xSetExitStatus(XN_HOST_LOST_STATUS);
        // Asked once: a window kept open by its user stays until the user closes it.
        if (CloseAllWindows()) {
            xRunQuit();
        }
        forgetClosedWindows();
        return;
    }
    // Later calls ask nothing again; they only wait until the list of file views is empty and then
    // end the program.
    if (_fileViewList == nullptr) {
        xRunQuit();
    }
}

void xnDispatchEvent(const xnEventHeader& header, xnPayload data) {
    const std::span<const unsigned char> payload = bytesOf(header, data);
    switch (header.code) {
    case XN_NEW_INSTANCE:
        newInstance(header.id, payload);
        break;
    case XN_SET_WINDOW:
        setWindow(header.id, payload);
        break;
    case XN_NEW_STREAM:
        setStream(header.id, payload);
        break;
    case XN_DESTROY:
        destroyInstance(header.id);
        break;
    case XN_QUIT:
        quit();
        break;
    default:
        xAssertFailed(__FILE__, __LINE__, "0");
        break;
    }
}

} // namespace qv
