#pragma once

// The seam in front of the command dispatcher. Menu items, keys and scripts send their
// commands through it; the default provider runs them, and tests install a recorder that
// notes what an item sends without a notebook to run it on.

#include "base/command_codes.h"
#include "base/seam.h"

namespace qv {

class CommandProvider {
public:
    CommandProvider() = default;
    virtual ~CommandProvider() = default;
    CommandProvider(const CommandProvider&) = delete;
    CommandProvider& operator=(const CommandProvider&) = delete;
    CommandProvider(CommandProvider&&) = delete;
    CommandProvider& operator=(CommandProvider&&) = delete;

    // DoCommand(code).
    virtual void command(CommandCode code) = 0;
    // DoEngineCommand(engine).
    virtual void engineCommand(void (*engine)()) = 0;
};

template <>
struct SeamDefault<CommandProvider> {
    static CommandProvider& instance();
};

} // namespace qv
