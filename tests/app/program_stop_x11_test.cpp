// A request to end (a session ending, a closed terminal) that comes while the program waits
// outside its event loop for a paste from another program, or that comes twice, or that the
// program was started to ignore: the program itself, started with a notebook, and another
// client of the clipboard that feeds it slowly or not at all.

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/stop_signals.h"
#include "support/child_processes.h"
#include "support/clipboard_peer.h"
#include "support/command_output.h"
#include "support/running_program.h"
#include "support/stalled_output.h"
#include "support/temp_folder.h"

namespace qv {
// Named, so that the unity build keeps these helpers apart from other files' own.
namespace program_stop {
namespace {

using namespace std::chrono_literals;
using test::Peer;
using test::RunningProgram;

const std::string ORIGINAL = "~v356 200\n~w40 40 400 300 0 0 0 0 ~A(x=2)~p0\n0 ~e\n";

// Far above the time a recovery copy of a small notebook takes on a loaded machine, and well
// below the 20 s a paste may wait for its owner: a stop held by the paste's wait is seen.
constexpr int PROMPT_END_SECONDS = 10;

std::string writtenNotebook(const test::TempFolder& folder) {
    folder.writeFile("work.pld", ORIGINAL);
    return folder.path() + "/work.pld";
}

// The program with a notebook of its own and its standard error kept (or lost in a closed
// pipe, with `start`), started as `start` says otherwise; the notebook has a row typed into
// it once the window shows.
class StoppedProgram {
public:
    explicit StoppedProgram(test::ProgramStart start = {})
        : program({"-nosplash", writtenNotebook(folder)}, withErrors(std::move(start))) {}

    // Types a row and waits until it is made, then types `more` keys; false when the window
    // never showed or did not take the row.
    bool typeARow(const std::string& more = "") const {
        window = test::WaitForWindow("--name", "^work.pld$");
        if (window.empty() || !test::TypeHandled(window, "y plus 1 Return")) {
            return false;
        }
        if (!more.empty()) {
            test::TypeInto(window, more);
        }
        return true;
    }

    // The program ended with the signal's number as its status and kept the typed row in its
    // recovery copy beside the notebook, which is as it was.
    void expectEndedKeepingTheRowQuietly(int status, int sig) const {
        const std::string said = errors();
        ASSERT_NE(status, -1) << "the program did not end in time; standard error: " << said;
        ASSERT_TRUE(WIFEXITED(status)) << status << "; standard error: " << said;
        EXPECT_EQ(WEXITSTATUS(status), sig) << said;
        const test::FileText saved = test::readWholeFile(copy());
        ASSERT_TRUE(saved.ok) << "no recovery copy; standard error: " << said;
        EXPECT_NE(saved.text.find("~A(x=2)"), std::string::npos) << saved.text;
        EXPECT_NE(saved.text.find("y+1"), std::string::npos) << saved.text;
        EXPECT_EQ(test::readWholeFile(folder.path() + "/work.pld").text, ORIGINAL);
    }

    // The same, and saying so on standard error.
    void expectEndedKeepingTheRow(int status, int sig) const {
        expectEndedKeepingTheRowQuietly(status, sig);
        const std::string said = errors();
        EXPECT_NE(said.find(", signal " + std::to_string(sig) + ").\n"), std::string::npos) << said;
        EXPECT_NE(said.find("\"work.pld\" with its unsaved changes was saved as \"" + copy()),
                  std::string::npos)
            << said;
    }

    [[nodiscard]] std::string copy() const { return folder.path() + "/work (recovered).pld"; }

    [[nodiscard]] std::string errors() const {
        return test::readWholeFile(output.path() + "/errors.txt").text;
    }

    test::TempFolder folder{"qv-stop-wait"};
    test::TempFolder output{"qv-stop-wait-errors"};
    RunningProgram program;
    mutable std::string window;

private:
    test::ProgramStart withErrors(test::ProgramStart start) const {
        if (!start.errorsToClosedPipe && start.errorsTo < 0) {
            start.errors = output.path() + "/errors.txt";
        }
        return start;
    }
};

// A paste from an owner that feeds its text one byte at a time, or never answers, holds the
// program outside its event loop for up to 20 s: a stop signal meanwhile is still served at
// once, keeping the row typed before the paste.
TEST(ProgramStop, AStopSignalDuringAPasteIsServedAtOnce) {
    struct Case {
        const char* name;
        std::vector<std::string> peer;
        // What the peer prints once the paste is under way; empty when it prints nothing.
        const char* underWay;
    };
    const Case cases[] = {
        {"pieces", {"serve-drip", "1000"}, "piece 2"},
        {"answer", {"silent"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Peer owner(c.peer);
        ASSERT_TRUE(owner.waitFor("owned"));
        StoppedProgram stopped;
        ASSERT_TRUE(stopped.typeARow("ctrl+v")) << "the program did not start";
        if (*c.underWay != '\0') {
            ASSERT_TRUE(owner.waitFor(c.underWay)) << "the paste did not begin";
        } else {
            std::this_thread::sleep_for(2s);
        }
        ASSERT_EQ(kill(stopped.program.pid, SIGTERM), 0);
        stopped.expectEndedKeepingTheRow(stopped.program.waitExit(PROMPT_END_SECONDS), SIGTERM);
    }
}

// A session manager sends a second request to end a little after the first: the program still
// ends only once the typed row is kept, and says that it was asked again.
TEST(ProgramStop, ASecondStopSignalStillLeavesTheCopy) {
    Peer owner({"serve-drip", "1000"});
    ASSERT_TRUE(owner.waitFor("owned"));
    StoppedProgram stopped;
    ASSERT_TRUE(stopped.typeARow("ctrl+v")) << "the program did not start";
    ASSERT_TRUE(owner.waitFor("piece 2")) << "the paste did not begin";
    ASSERT_EQ(kill(stopped.program.pid, SIGTERM), 0);
    std::this_thread::sleep_for(1s);
    // The program may have ended by now: a signal to what is left of it changes nothing.
    (void)kill(stopped.program.pid, SIGTERM);
    stopped.expectEndedKeepingTheRow(stopped.program.waitExit(60), SIGTERM);
}

// A notebook of 20,000 rows takes a while to copy: a second request to end while the copy is
// written waits for it, where it used to end the program at once and leave the copy empty.
TEST(ProgramStop, ASecondStopSignalWhileTheCopyIsWrittenWaitsForIt) {
    constexpr int ROWS = 20000;
    std::string large = "~v356 200\n~w40 40 600 700 0 0 0 0 ";
    for (int i = 1; i <= ROWS; ++i) {
        large += "~A(x+" + std::to_string(i) + "=" + std::to_string(i) + "*y)~p0\n0 ";
    }
    large += "~e\n";
    const test::TempFolder folder("qv-stop-large");
    folder.writeFile("large.pld", large);
    const test::TempFolder output("qv-stop-large-errors");
    const std::string errors = output.path() + "/errors.txt";
    RunningProgram program({"-nosplash", folder.path() + "/large.pld"}, "", errors);
    const std::string window = test::WaitForWindow("--name", "^large.pld$");
    ASSERT_FALSE(window.empty()) << "the program did not start";
    ASSERT_TRUE(test::TypeHandled(window, "y plus 1 Return")) << "the row was not typed";
    ASSERT_EQ(kill(program.pid, SIGTERM), 0);
    std::this_thread::sleep_for(300ms);
    (void)kill(program.pid, SIGTERM);
    const int status = program.waitExit(60);
    const std::string said = test::readWholeFile(errors).text;
    ASSERT_TRUE(WIFEXITED(status)) << status << "; standard error: " << said;
    EXPECT_EQ(WEXITSTATUS(status), SIGTERM) << said;
    const test::FileText saved = test::readWholeFile(folder.path() + "/large (recovered).pld");
    ASSERT_TRUE(saved.ok) << "no recovery copy; standard error: " << said;
    EXPECT_NE(saved.text.find("y+1"), std::string::npos) << saved.text.size();
    EXPECT_NE(saved.text.find("~A(x+20000=20000*y)"), std::string::npos) << saved.text.size();
    EXPECT_TRUE(saved.text.ends_with("~e\n")) << saved.text.size();
    EXPECT_NE(said.find("was saved as"), std::string::npos) << said;
}

// A start whose recovery copies' writer waits `ms` milliseconds before it writes.
test::ProgramStart withWriterDelay(const char* ms) {
    test::ProgramStart start;
    start.environment = {{"QV_RECOVERY_WRITER_DELAY_MS", ms}};
    return start;
}

// The copy's writer is made to wait as a large notebook on a busy machine makes it wait,
// longer than any one place was once given. The notebook's text is made once and written
// beside it, within the bound of a second request to end; it is not started again from
// nothing at every place until that bound ends the program with nothing kept.
TEST(ProgramStop, ASlowCopyIsMadeOnceWithinTheSecondSignalsBound) {
    StoppedProgram stopped(withWriterDelay("11000"));
    ASSERT_TRUE(stopped.typeARow()) << "the program did not start";
    ASSERT_EQ(kill(stopped.program.pid, SIGTERM), 0);
    std::this_thread::sleep_for(1s);
    ASSERT_EQ(kill(stopped.program.pid, SIGTERM), 0);
    stopped.expectEndedKeepingTheRow(stopped.program.waitExit(60), SIGTERM);
    EXPECT_EQ(stopped.errors().find("without waiting longer"), std::string::npos)
        << stopped.errors();
}

// Standard error is a pipe nobody reads any more: the notice of a second request to end
// cannot be written, and the program still waits for the copy and ends with the first
// request's number, where the failed write's own signal used to end it at once.
TEST(ProgramStop, ASecondStopSignalWithStandardErrorClosedStillLeavesTheCopy) {
    test::ProgramStart start = withWriterDelay("3000");
    start.errorsToClosedPipe = true;
    StoppedProgram stopped(start);
    ASSERT_TRUE(stopped.typeARow()) << "the program did not start";
    ASSERT_EQ(kill(stopped.program.pid, SIGTERM), 0);
    std::this_thread::sleep_for(1s);
    ASSERT_EQ(kill(stopped.program.pid, SIGTERM), 0);
    stopped.expectEndedKeepingTheRowQuietly(stopped.program.waitExit(60), SIGTERM);
}

// How standard error stalls in a test of it, and when.
struct StalledErrorsCase {
    const char* name;
    test::StalledOutput::Kind kind;
    bool stalledBeforeTheStop;
};

// A typed row, then a request to end, and a second one once the copy has begun, with standard
// error stalled as `c` says: the program ends within the second request's bound, keeping the
// row.
void StopWithStalledErrors(const StalledErrorsCase& c) {
    const test::StalledOutput errors(c.kind);
    ASSERT_TRUE(errors.ok());
    // The copy takes long enough for the second request to come while it is made.
    test::ProgramStart start = withWriterDelay("4000");
    start.errorsTo = errors.programEnd();
    StoppedProgram stopped(start);
    ASSERT_TRUE(stopped.typeARow()) << "the program did not start";
    if (c.stalledBeforeTheStop) {
        ASSERT_TRUE(errors.stall());
    }
    ASSERT_EQ(kill(stopped.program.pid, SIGTERM), 0);
    ASSERT_NE(test::WaitForChildOf(stopped.program.pid), 0) << "no copy was begun";
    if (!c.stalledBeforeTheStop) {
        ASSERT_TRUE(errors.stall());
    }
    ASSERT_EQ(kill(stopped.program.pid, SIGTERM), 0);
    stopped.expectEndedKeepingTheRowQuietly(
        stopped.program.waitExit(STOP_SECOND_SIGNAL_WAIT_MS / 1000), SIGTERM);
}

// Standard error stops taking what the program writes (a pager or logger that stalled with
// its pipe full, a terminal stopped with Ctrl+S), before the request to end or while its copy
// is being made. Nothing the program says on a stop waits for it, where the first notice, or
// the second's inside its signal, used to hold the program for ever with nothing kept.
TEST(ProgramStop, AStalledStandardErrorHoldsNothingBack) {
    using Kind = test::StalledOutput::Kind;
    const StalledErrorsCase cases[] = {
        {"pipe full before the stop", Kind::PIPE, true},
        {"terminal stopped before the stop", Kind::TERMINAL, true},
        {"pipe full while the copy is made", Kind::PIPE, false},
        {"terminal stopped while the copy is made", Kind::TERMINAL, false},
    };
    for (const StalledErrorsCase& c : cases) {
        SCOPED_TRACE(c.name);
        StopWithStalledErrors(c);
    }
}

// The child that makes a notebook's text is killed while it works (the system short of
// memory, a user's kill): the notebook's copy is made by a new one, and the other notebook's
// copy after it, where the killed one's notebook used to be said not saved with most of the
// copies' time left.
TEST(ProgramStop, ACopyWhoseWriterIsKilledIsMadeAgain) {
    const test::TempFolder folder("qv-stop-killed");
    const test::TempFolder output("qv-stop-killed-errors");
    const std::vector<std::string> names{"first", "second"};
    std::vector<std::string> arguments{"-nosplash"};
    for (const std::string& name : names) {
        folder.writeFile(name + ".pld", ORIGINAL);
        arguments.push_back(folder.path() + "/" + name + ".pld");
    }
    // Each text is made slowly enough for its child to be found at work.
    test::ProgramStart start = withWriterDelay("2000");
    start.errors = output.path() + "/errors.txt";
    RunningProgram program(arguments, start);
    for (const std::string& name : names) {
        const std::string window = test::WaitForWindow("--name", "^" + name + ".pld$");
        ASSERT_FALSE(window.empty()) << "the program did not start";
        ASSERT_TRUE(test::TypeHandled(window, "y plus 1 Return")) << "the row was not typed";
    }
    ASSERT_EQ(kill(program.pid, SIGTERM), 0);
    const pid_t writer = test::WaitForChildOf(program.pid);
    ASSERT_NE(writer, 0) << "no copy was begun";
    ASSERT_EQ(kill(writer, SIGKILL), 0);
    const int status = program.waitExit(60);
    const std::string said = test::readWholeFile(start.errors).text;
    ASSERT_NE(status, -1) << "the program did not end in time; standard error: " << said;
    ASSERT_TRUE(WIFEXITED(status)) << status << "; standard error: " << said;
    EXPECT_EQ(WEXITSTATUS(status), SIGTERM) << said;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const test::FileText saved =
            test::readWholeFile(folder.path() + "/" + name + " (recovered).pld");
        ASSERT_TRUE(saved.ok) << "no recovery copy; standard error: " << said;
        EXPECT_NE(saved.text.find("~A(x=2)"), std::string::npos) << saved.text;
        EXPECT_NE(saved.text.find("y+1"), std::string::npos) << saved.text;
        EXPECT_TRUE(saved.text.ends_with("~e\n")) << saved.text;
    }
    EXPECT_EQ(said.find("could not be saved"), std::string::npos) << said;
}

// Started with hangups ignored (nohup, a script's background job), the program keeps running
// through a hangup; a later request to end is served as ever.
TEST(ProgramStop, AHangupIgnoredAtStartChangesNothing) {
    test::ProgramStart start;
    start.ignored = {SIGHUP};
    StoppedProgram stopped(start);
    ASSERT_TRUE(stopped.typeARow()) << "the program did not start";
    ASSERT_EQ(kill(stopped.program.pid, SIGHUP), 0);
    // Time for a hangup to be served, were it handled; the request to end then comes alone.
    std::this_thread::sleep_for(1s);
    ASSERT_EQ(kill(stopped.program.pid, SIGTERM), 0);
    stopped.expectEndedKeepingTheRow(stopped.program.waitExit(60), SIGTERM);
    EXPECT_EQ(stopped.errors().find("signal " + std::to_string(SIGHUP) + ")"), std::string::npos)
        << stopped.errors();
}

} // namespace
} // namespace program_stop
} // namespace qv
