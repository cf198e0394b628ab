#pragma once

// Forward declarations of the plug-in back end.

namespace qv {

struct xnEmbedOptions;
struct xnEvent;
struct xnEventHeader;
struct xnEventQueue;
struct xnInstance;
struct xnWindowInfo;

} // namespace qv
