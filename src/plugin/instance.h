#pragma once

// One plug-in instance per embed tag: what the host has sent for it (attributes, browser
// window, downloaded file) and, once a window and something to show are known, its view.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "framework/forward.h"
#include "plugin/embed_attributes.h"
#include "plugin/pipe_protocol.h"

namespace qv {

struct xnInstance {
    std::unique_ptr<xnWindowInfo> nsWindow;
    oWindow* owin = nullptr;
    // Passes to the view when the view is built.
    std::unique_ptr<xnEmbedOptions> options;
    int hasExprcode = 0;
    std::optional<std::string> streamData;

    xnInstance() = default;
    xnInstance(const xnInstance&) = delete;
    xnInstance& operator=(const xnInstance&) = delete;
    xnInstance(xnInstance&&) = delete;
    xnInstance& operator=(xnInstance&&) = delete;
    ~xnInstance() = default;

    // Parses the attributes; a malformed colour throws 66379 and keeps what came before it.
    void init(std::span<const xnAttribute> attributes);
    void setWindow(const xnWindowInfo& info);
    void setStream(std::string path);
    void createView();
    // Closes the view's window; it goes even when it would rather stay, since the host is
    // taking the browser window away.
    void destroy();
};

// Builds the views of instances: the real one makes the embedded expression and notebook
// views; tests put a stand-in in its place.
class xnViewProvider {
public:
    xnViewProvider() = default;
    virtual ~xnViewProvider() = default;
    xnViewProvider(const xnViewProvider&) = delete;
    xnViewProvider& operator=(const xnViewProvider&) = delete;
    xnViewProvider(xnViewProvider&&) = delete;
    xnViewProvider& operator=(xnViewProvider&&) = delete;

    // The window of a view of the tag's expression, or null when none came out.
    virtual oWindow* newExprView(const xnWindowInfo& window,
                                 std::unique_ptr<xnEmbedOptions>& options);
    // The window of a view of the downloaded notebook at `path`.
    virtual oWindow* newNotebookView(const xnWindowInfo& window, const std::string& path,
                                     std::unique_ptr<xnEmbedOptions>& options);
};

// Null restores the real views.
void xnSetViewProvider(xnViewProvider* provider);

// Instances by the host's id, and by their view's window.
std::map<int16_t, std::unique_ptr<xnInstance>>& xnInstanceMap();
std::map<oWindow*, xnInstance*>& xnWinInstanceMap();

} // namespace qv
