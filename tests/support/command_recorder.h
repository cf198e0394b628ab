#pragma once

// Stand-ins for the command dispatcher. PassThroughDispatcher hands everything on to the real
// one, so a test overrides only what it watches; CommandRecorder records the commands sent,
// for the scope of the object, instead of running them: what a menu item, key or script sends,
// without a notebook to run it on.

#include <cstdint>
#include <string>
#include <vector>

#include "base/seam.h"
#include "math/command_dispatcher.h"

namespace qv::test {

class PassThroughDispatcher : public CommandDispatcher {
public:
    int32_t command(CommandCode code) override { return real().command(code); }
    void engineCommand(void (*engine)()) override { real().engineCommand(engine); }
    void replayKey(int32_t ch) override { real().replayKey(ch); }
    void replayText(const std::string& text) override { real().replayText(text); }
    bool selectCommand(const SelRec& entry, int32_t key) override {
        return real().selectCommand(entry, key);
    }
    void pasteClipboard() override { real().pasteClipboard(); }

protected:
    static CommandDispatcher& real() { return SeamDefault<CommandDispatcher>::instance(); }
};

class CommandRecorder final : public PassThroughDispatcher {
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

    int32_t command(CommandCode code) override {
        log.push_back({code, nullptr});
        return 0;
    }
    void engineCommand(void (*engine)()) override { log.push_back({0, engine}); }

    [[nodiscard]] const std::vector<Entry>& entries() const { return log; }
    void clear() { log.clear(); }

private:
    std::vector<Entry> log;
    ScopedSeam<CommandDispatcher> installed;
};

} // namespace qv::test
