#pragma once

// The clipboard peer program run beside a test: another client of the CLIPBOARD selection.
// While the test waits for the peer's output it keeps dispatching its own events, so that it
// can answer the peer's requests.

#include <string>
#include <sys/types.h>
#include <vector>

namespace qv::test {

struct PeerResult {
    int status = -1;
    std::string out;
};

class Peer {
public:
    // Starts the peer with `args` (see tests/tools/clipboard_peer.cpp).
    explicit Peer(const std::vector<std::string>& args);
    // Starts another program with `args` (argv[0] included) the same way, such as
    // /bin/sh -c "printf x | xclip -selection clipboard".
    Peer(const std::string& program, const std::vector<std::string>& argv);
    // Ends a peer still running.
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    Peer(Peer&&) = delete;
    Peer& operator=(Peer&&) = delete;

    // Dispatches events until the output holds `text` or the peer ended.
    bool waitFor(const std::string& text);
    // Dispatches events until the peer ends.
    PeerResult finish();

private:
    void readOutput();
    bool reap(bool block);

    pid_t pid = -1;
    int output = -1;
    PeerResult result;
};

// Runs the peer to its end.
PeerResult runPeer(const std::vector<std::string>& args);

} // namespace qv::test
