#pragma once

// The graph port that writes a PostScript document.

#include "framework/graph_port.h"

namespace qv {

// TODO(fc): the document output (header, drawing operations, text and images) is not
// written yet; until it is, every drawing operation logs its check and the port writes
// nothing. What exists already is the port's identity, which isPrinter answers from.
class oPostScriptPort : public oGraphPort {
public:
    oPostScriptPort() = default;
    ~oPostScriptPort() override;
    oPostScriptPort(const oPostScriptPort&) = delete;
    oPostScriptPort& operator=(const oPostScriptPort&) = delete;
    oPostScriptPort(oPostScriptPort&&) = delete;
    oPostScriptPort& operator=(oPostScriptPort&&) = delete;
};

} // namespace qv
