#include "framework/postscript_port.h"

namespace qv {

oPostScriptPort::~oPostScriptPort() = default;

} // namespace qv
