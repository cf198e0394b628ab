/*
 * Starts a program with its standard output on a pipe, then collects the output and exit status
 * without blocking. waitFor and finish share one loop: read what has come, check whether the child
 * ended, then handle X events for a moment so that the child's requests get answered. A positive
 * pid means a child not yet reaped.
 */
#include "support/clipboard_peer.h"

#include <array>
#include <chrono>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/app_display.h"
#include "support/test_paths.h"
#include "x11/graphics.h"

extern char** environ; // NOLINT(readability-redundant-declaration): POSIX gives no header

namespace qv::test {

namespace {

// A hang guard far above the peer's own five-second wait for an answer.
constexpr int PEER_GUARD_MS = 30000;
constexpr int PUMP_MS = 10;

// Answers the peer's requests when the test has a display of its own (a test of the whole
// program has none); otherwise only waits.
void pumpOrWait() {
    if (xgGraph.xoDisplay != nullptr) {
        pumpEvents(PUMP_MS);
    } else {
        usleep(PUMP_MS * 1000);
    }
}

} // namespace

Peer::Peer(const std::vector<std::string>& args)
    : Peer(ClipboardPeerPath(), [&] {
        std::vector<std::string> all{ClipboardPeerPath()};
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }()) {
}

Peer::Peer(const std::string& program, const std::vector<std::string>& argvIn) {
    std::array<int, 2> fds{};
    if (pipe(fds.data()) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // posix_spawn takes writable char pointers, so the strings are copied; the copy must not
    // change once argv points into it.
    std::vector<std::string> all = argvIn;
    std::vector<char*> argv;
    for (std::string& a : all) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        // With -1, reap reports the child as ended at once and the status stays -1.
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end would otherwise keep the pipe from ever reaching end of
    // file.
    close(fds[1]);
    output = fds[0];
    (void)fcntl(output, F_SETFL, O_NONBLOCK);
}

Peer::~Peer() {
    // The wait after the signal collects the child, so no zombie is left.
    if (pid > 0) {
        (void)kill(pid, SIGTERM);
        (void)waitpid(pid, nullptr, 0);
    }
    if (output >= 0) {
        close(output);
    }
}

bool Peer::waitFor(const std::string& text) {
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(PEER_GUARD_MS)) {
        readOutput();
        // The output is never cleared, so text that came before this call matches too.
        if (result.out.find(text) != std::string::npos) {
            return true;
        }
        if (reap(/*block=*/false)) {
            // The child may have written between the read above and its end, so the pipe is
            // drained once more before the verdict.
            readOutput();
            return result.out.find(text) != std::string::npos;
        }
        pumpOrWait();
    }
    return false;
}

PeerResult Peer::finish() {
    const auto start = std::chrono::steady_clock::now();
    while (pid > 0 &&
           std::chrono::steady_clock::now() - start < std::chrono::milliseconds(PEER_GUARD_MS)) {
        readOutput();
        if (reap(/*block=*/false)) {
            break;
        }
        pumpOrWait();
    }
    // Also reached when the guard time runs out: the status is then still -1 and the child is left
    // to the destructor.
    readOutput();
    return result;
}

void Peer::readOutput() {
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t n = read(output, buffer.data(), buffer.size());
        // Zero is end of file and a negative value usually an empty pipe; either way there is
        // nothing more to take now.
        if (n <= 0) {
            return;
        }
        result.out.append(buffer.data(), static_cast<size_t>(n));
    }
}

bool Peer::reap(bool block) {
    int status = 0;
    // Under WNOHANG waitpid gives 0 while the child runs, so the result is false; with no child
    // left it is true.
    if (pid <= 0 || waitpid(pid, &status, block ? 0 : WNOHANG) != pid) {
        return pid <= 0;
    }
    // Cleared so that the destructor cannot signal a process number the system may have reused.
    pid = -1;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

PeerResult runPeer(const std::vector<std::string>& args) {
    Peer peer(args);
    return peer.finish();
}

} // namespace qv::test
