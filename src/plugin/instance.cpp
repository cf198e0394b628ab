/*
 * Builds an instance's view once a window and something to show have both arrived, in either
 * order. setWindow and setStream each store their part and call createView if the other part is
 * there; init comes before them, as it clears what they store. A non-null owin means the view
 * exists, and neither call then builds another. createView and destroy keep the window map in step
 * with owin.
 */
#include "plugin/instance.h"

#include <utility>

#include "base/assert_log.h"
#include "framework/owned.h"
#include "plugin/embedded_expression.h"
#include "plugin/embedded_notebook.h"
#include "x11/window.h"

namespace qv {
namespace {

xnViewProvider& realViews() {
    static xnViewProvider views;
    return views;
}

// Borrowed, not owned: a provider set here has to outlive its use.
xnViewProvider* viewProvider = nullptr;

xnViewProvider& views() {
    return viewProvider != nullptr ? *viewProvider : realViews();
}

} // namespace

oWindow* xnViewProvider::newExprView(const xnWindowInfo& window,
                                     std::unique_ptr<xnEmbedOptions>& options) {
    return NewEqView(window, options);
}

oWindow* xnViewProvider::newNotebookView(const xnWindowInfo& window, const std::string& path,
                                         std::unique_ptr<xnEmbedOptions>& options) {
    // Without options both the header bar and the scrollbars show; a zero field hides its part.
    return NewEmbeddedView(window, path, options == nullptr || options->showHeaderBar != 0,
                           options == nullptr || options->showScrollbars != 0);
}

void xnSetViewProvider(xnViewProvider* provider) {
    viewProvider = provider;
}

std::map<int16_t, std::unique_ptr<xnInstance>>& xnInstanceMap() {
    static std::map<int16_t, std::unique_ptr<xnInstance>> instances;
    return instances;
}

std::map<oWindow*, xnInstance*>& xnWinInstanceMap() {
    static std::map<oWindow*, xnInstance*> instances;
    return instances;
}

void xnInstance::init(std::span<const xnAttribute> attributes) {
    nsWindow.reset();
    owin = nullptr;
    hasExprcode = 0;
    streamData.reset();
    ParseEmbedAttributes(attributes, options, hasExprcode);
}

void xnInstance::setWindow(const xnWindowInfo& info) {
    if (nsWindow != nullptr) {
        QV_CHECK(info.hndWindow == nsWindow->hndWindow,
                 "wi->hndWindow == This->nsWindow->hndWindow");
        *nsWindow = info;
        if (owin != nullptr) {
            // A later window message changes nothing on screen.
            return;
        }
    } else {
        QV_CHECK(owin == nullptr, "!This->owin");
        nsWindow = std::make_unique<xnWindowInfo>(info);
    }
    // With neither a stream nor an expression the window is only remembered, and setStream builds
    // the view later.
    if (owin == nullptr && (streamData.has_value() || hasExprcode == 1)) {
        createView();
    }
}

void xnInstance::setStream(std::string path) {
    QV_CHECK(!streamData.has_value(), "!This->streamData");
    streamData = std::move(path);
    // One view per instance: a later stream only replaces the path.
    if (nsWindow != nullptr && owin == nullptr) {
        createView();
    }
}

void xnInstance::createView() {
    if (hasExprcode == 1) {
        owin = views().newExprView(*nsWindow, options);
        // Cleared even when no view came out, so a later setWindow doesn't try the same expression
        // again.
        hasExprcode = 0;
    } else {
        owin = views().newNotebookView(*nsWindow, streamData.value_or(std::string()), options);
    }
    if (owin == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "This->owin");
        return;
    }
    // Registered before activate, so that code run by the activation can already find the instance
    // by its window.
    xnWinInstanceMap()[owin] = this;
    owin->activate();
}

void xnInstance::destroy() {
    if (owin == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "This->owin");
        return;
    }
    // The map entry and owin go before close, so nothing that runs during closing reaches the
    // instance through a dying window.
    xnWinInstanceMap().erase(owin);
    oWindow* window = std::exchange(owin, nullptr);
    if (window->close() == 0) {
        window->deactivate();
        oDestroy(window);
    }
}

} // namespace qv
