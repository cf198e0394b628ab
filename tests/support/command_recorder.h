#pragma once

// Records the commands sent to the dispatcher instead of running them, for the scope of the
// object: what a menu item, key or script sends, without a notebook to run it on.

#include <vector>

#include "base/seam.h"
#include "display/command_provider.h"

namespace qv::test {

class CommandRecorder final : public CommandProvider {
public:
    // One command sent: a code, or an engine command (code 0).
    struct Entry {
        CommandCode code = 0;
        void (*engine)() = nullptr;
    };

    CommandRecorder()
        : installed(*this) {}
    ~CommandRecorder() override = default;
    CommandRecorder(const CommandRecorder&) = delete;
    CommandRecorder& operator=(const CommandRecorder&) = delete;
    CommandRecorder(CommandRecorder&&) = delete;
    CommandRecorder& operator=(CommandRecorder&&) = delete;

    void command(CommandCode code) override { log.push_back({code, nullptr}); }
    void engineCommand(void (*engine)()) override { log.push_back({0, engine}); }

    [[nodiscard]] const std::vector<Entry>& entries() const { return log; }
    void clear() { log.clear(); }

private:
    std::vector<Entry> log;
    ScopedSeam<CommandProvider> installed;
};

} // namespace qv::test
