#pragma once

// Forward declarations of the X layer's types.

namespace qv {

class InternalPortBase;
class oNativePort;
class oListBox;
class oPixMap;
class xRegion;

} // namespace qv
