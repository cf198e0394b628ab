// System errors that file operations meet, each produced for real where this machine allows
// it, and the message each shows: what happened and what to do, never "Internal Error.". The
// code thrown stays the system's and the path stays the parameter.

#include "base/system_errors.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "base/string_resources.h"
#include "framework/file_access.h"
#include "framework/file_stream.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// What a file operation threw in a child process: its code and parameter.
struct Outcome {
    // Stays 0 when the attempt threw no QvError.
    int32_t code = 0;
    // A fixed array, because the whole struct crosses the pipe as raw bytes; a pointer or
    // std::string would refer to the child's memory.
    std::array<char, 512> param{};
};

// Runs `prepare` then `attempt` in a child, so that limits, identities and mounts stay there.
Outcome inChild(const std::function<void()>& prepare, const std::function<void()>& attempt) {
    // The child works on a copy of the memory, so its result has to come back through a pipe.
    std::array<int, 2> fds{};
    EXPECT_EQ(::pipe(fds.data()), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        Outcome outcome;
        prepare();
        try {
            const ErrorFrame frame;
            attempt();
        } catch (const QvError& e) {
            outcome.code = e.code;
            // An error may carry no parameter; the array then stays empty.
            if (const char* param = xGetErrorParam()) {
                // At most 511 characters are copied into the zeroed array, so the terminating NUL
                // remains even for a longer path.
                std::strncpy(outcome.param.data(), param, outcome.param.size() - 1);
            }
        }
        // The struct is smaller than the size up to which Linux writes to a pipe in one piece. The
        // child then leaves by _exit, so it neither runs the exit handlers nor flushes the stdio
        // buffers it inherited from the test program.
        const bool sent = ::write(fds[1], &outcome, sizeof outcome) == sizeof outcome;
        ::_exit(sent ? 0 : 1);
    }
    ::close(fds[1]);
    Outcome outcome;
    // The parent has closed its own write end before this read. If the child dies without sending,
    // the read therefore returns 0 and the size check below fails, instead of waiting for ever.
    const ssize_t got = ::read(fds[0], &outcome, sizeof outcome);
    ::close(fds[0]);
    // Waiting after the read collects the ended child, so no zombie is left behind for each case.
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(got, static_cast<ssize_t>(sizeof outcome));
    return outcome;
}

// Writes through the stream under test in whole blocks, so the size is rounded up: 10 bytes become
// 4096, while 8192 are exactly two blocks. An error leaves as an exception from whichever call
// meets it.
void save(const std::string& path, size_t bytes) {
    oOFileStream out(path.c_str(), /*binary=*/true);
    const std::string block(4096, 'q');
    for (size_t written = 0; written < bytes; written += block.size()) {
        out.write(block.data(), block.size());
    }
    out.close();
}

class SystemErrors : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so it needs a writable string, and the
        // folder's name is known only after the call.
        std::string pattern = (fs::temp_directory_path() / "qv-system-errors-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        // mkdtemp lets only the owner in. Others need to read and enter the folder, because one
        // test saves as another user; without this the refusal would come from here and not from
        // the folder that test prepares.
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    }
    void TearDown() override {
        // The mounts go first, since a folder that is a mount point cannot be removed. MNT_DETACH
        // takes a mount out of the tree even while something still uses it.
        for (const std::string& mounted : mounts) {
            ::umount2(mounted.c_str(), MNT_DETACH);
        }
        // With an error code remove_all reports a failure there and does not throw out of the
        // teardown.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    [[nodiscard]] std::string pathOf(const std::string& name) const {
        return (folder / name).string();
    }

    // A tmpfs of `options` on a new folder; empty when the system refuses to mount it.
    std::string mountTmpfs(const std::string& name, const char* options, unsigned long flags) {
        const std::string where = pathOf(name);
        fs::create_directory(where);
        if (::mount("tmpfs", where.c_str(), "tmpfs", flags, options) != 0) {
            return {};
        }
        // Noted only after the mount succeeded, so that TearDown unmounts nothing else.
        mounts.push_back(where);
        return where;
    }

    fs::path folder;
    std::vector<std::string> mounts;
};

// The message shown for `code` and the one expected.
void expectMessage(int32_t code, int32_t message) {
    // Checks the way from code to text in two steps, the number of the message and then the text
    // shown for the code. The last comparison also catches a resource that is itself the internal
    // error text.
    EXPECT_EQ(SystemErrorMessage(code), message);
    EXPECT_STREQ(xErrorMessageText(code), xGetResString(message));
    EXPECT_STRNE(xErrorMessageText(code), INTERNAL_ERROR_TEXT);
}

void expectOutcome(const Outcome& outcome, int32_t code, const std::string& path, int32_t message) {
    // The text of strerror is printed only when the codes differ.
    EXPECT_EQ(outcome.code, code) << std::strerror(outcome.code);
    // An error keeps at most ERROR_PARAM_MAX characters of its parameter, so the expected path is
    // cut the same way; the over-long paths below depend on it.
    EXPECT_EQ(std::string(outcome.param.data()), path.substr(0, ERROR_PARAM_MAX));
    expectMessage(outcome.code, message);
}

TEST_F(SystemErrors, EveryFileErrorHasAMessageThatSaysWhatToDo) {
    struct Case {
        int32_t code;
        int32_t message;
        const char* words; // part of the message
    };
    // Codes that ask the same of the user share a message, such as EACCES with EPERM and EMFILE
    // with ENFILE. EXDEV and ESTALE stand for the file errors that get the general message.
    const Case cases[] = {
        {ENOSPC, SysDiskFullError, "disk is full"},
        {EDQUOT, SysQuotaError, "quota"},
        {EACCES, SysNoPermissionError, "not allowed"},
        {EPERM, SysNoPermissionError, "not allowed"},
        {ELOOP, SysLinkLoopError, "loop"},
        {EFBIG, SysFileSizeLimitError, "ulimit"},
        {EROFS, SysReadOnlyError, "only be read"},
        {EIO, SysIOError, "disk reported an error"},
        {ENAMETOOLONG, PathTooLongError, "too long"},
        {EMFILE, SysTooManyFilesError, "Too many files"},
        {ENFILE, SysTooManyFilesError, "Too many files"},
        {ENOTDIR, SysNotAFolderError, "not a folder"},
        {ETXTBSY, SysFileBusyError, "in use"},
        {EXDEV, SysFileError, "system reported an error"},
        {ESTALE, SysFileError, "system reported an error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::strerror(c.code));
        expectMessage(c.code, c.message);
        // Looks for literal words, because comparing with the resource alone would also pass if
        // two resource texts were exchanged.
        EXPECT_NE(std::string(xErrorMessageText(c.code)).find(c.words), std::string::npos)
            << xErrorMessageText(c.code);
    }
    // A code that is neither a string nor a file error stays an internal error.
    EXPECT_STREQ(xErrorMessageText(ENOMSG), INTERNAL_ERROR_TEXT);
    // Zero is no error and has no message.
    EXPECT_EQ(SystemErrorMessage(0), 0);
}

TEST_F(SystemErrors, AFullDeviceIsADiskFullError) {
    // On Linux /dev/full can be opened, but writing to it fails with ENOSPC, so this case needs no
    // special rights.
    const Outcome outcome = inChild([] {}, [] { save("/dev/full", 8192); });
    expectOutcome(outcome, ENOSPC, "/dev/full", SysDiskFullError);
}

TEST_F(SystemErrors, AFullFileSystemIsADiskFullErrorAndKeepsTheOldFile) {
    const std::string small = mountTmpfs("small", "size=64k", 0);
    // Mounting usually needs root, so a refusal skips the test and does not fail it.
    if (small.empty()) {
        GTEST_SKIP() << "this system does not let the test mount a tmpfs: " << std::strerror(errno);
    }
    const std::string path = small + "/notebook.pld";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes it,
    // so the old content is in place before the child starts.
    std::ofstream(path) << "old";
    // 256 KiB is four times what the file system can hold, so the save must fail before it is
    // complete.
    const Outcome outcome = inChild([] {}, [&] { save(path, 256 * 1024); });
    expectOutcome(outcome, ENOSPC, path, SysDiskFullError);
    std::ifstream in(path);
    // The failed save must leave the earlier content readable under the same name.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
}

TEST_F(SystemErrors, AReadOnlyFileSystemIsSaidSo) {
    // The mount is read-only from the start, so no file can be prepared in it; creating the new
    // one is what fails.
    const std::string frozen = mountTmpfs("frozen", "size=64k", MS_RDONLY);
    if (frozen.empty()) {
        GTEST_SKIP() << "this system does not let the test mount a tmpfs: " << std::strerror(errno);
    }
    const std::string path = frozen + "/notebook.pld";
    const Outcome outcome = inChild([] {}, [&] { save(path, 10); });
    expectOutcome(outcome, EROFS, path, SysReadOnlyError);
}

TEST_F(SystemErrors, AFolderOneMayNotWriteIsAPermissionError) {
    // Root may write anywhere: the save runs as nobody, in a folder only root may change.
    const std::string locked = pathOf("locked");
    fs::create_directory(locked);
    // Set explicitly, because the mode create_directory gives depends on the umask of the process.
    fs::permissions(locked, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    const std::string path = locked + "/notebook.pld";
    constexpr uid_t NOBODY = 65534;
    // Asked before the fork; the child only reads the answer.
    const bool root = ::geteuid() == 0;
    const Outcome outcome = inChild(
        [&] {
            // The group has to change first: once the user is nobody, the process no longer has
            // the right to change its group.
            if (root) {
                (void)::setgid(NOBODY);
                (void)::setuid(NOBODY);
            }
        },
        [&] { save(path, 10); });
    // Without root the test's own user made the folder and can normally write there, so nothing
    // would be refused and the outcome says nothing.
    if (!root && ::access(locked.c_str(), W_OK) == 0) {
        GTEST_SKIP() << "the folder stays writable for this user";
    }
    expectOutcome(outcome, EACCES, path, SysNoPermissionError);
}

TEST_F(SystemErrors, AnImmutableFileIsAPermissionErrorAndStays) {
    const std::string path = pathOf("immutable.pld");
    std::ofstream(path) << "old";
    // Opened before the flag is set and kept open, since the same descriptor is needed to clear
    // the flag afterwards.
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    int flags = 0;
    // The present flags are read first and one bit is added, so the file's other flags survive. If
    // reading fails, && keeps the second call from writing an unknown value.
    const bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                     (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    // Kept at once, because close() may change errno before the message is built.
    const int error = errno;
    if (!set) {
        ::close(fd);
        GTEST_SKIP() << "this file system or user cannot make a file immutable: "
                     << std::strerror(error);
    }
    const Outcome outcome = inChild([] {}, [&] { save(path, 10); });
    // Cleared before any result is checked: not even root can delete an immutable file, so
    // TearDown could not remove the folder otherwise.
    flags &= ~FS_IMMUTABLE_FL;
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    ::close(fd);
    expectOutcome(outcome, EPERM, path, SysNoPermissionError);
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
}

TEST_F(SystemErrors, LimitsLoopsAndPathsProducedForReal) {
    const std::string loop = pathOf("loop");
    // The two links point at each other. A link may name a target that does not exist yet, so the
    // first can be made before the second.
    fs::create_symlink(pathOf("loop2"), loop);
    fs::create_symlink(loop, pathOf("loop2"));
    std::ofstream(pathOf("plain")) << "x";
    const std::string underFile = pathOf("plain") + "/notebook.pld";
    // 300 characters are more than the 255 that Linux file systems commonly allow for one name,
    // while the whole path stays short.
    const std::string longName = pathOf(std::string(300, 'n'));
    // Repeated slashes count as one separator, so no single name is too long here; only the length
    // of the whole path is.
    const std::string tooLong = folder.string() + std::string(MAX_PATH_LENGTH, '/') + "x";

    // The path is what the error must carry as its parameter. The functions refer to the local
    // strings above, so the cases must run before this test returns.
    struct Case {
        const char* name;
        std::string path;
        std::function<void()> prepare;
        std::function<void()> attempt;
        int32_t code;
        int32_t message;
    };
    const std::string sizePath = pathOf("big.pld");
    const std::vector<Case> cases = {
        {"file-size limit", sizePath,
         [] {
             // The first block of 4096 bytes just fits and the next one passes the limit. Passing
             // it also raises SIGXFSZ, whose default action ends the process, so EFBIG can be seen
             // only while that signal does not have its default action.
             const rlimit limit{4096, 4096};
             ::setrlimit(RLIMIT_FSIZE, &limit);
         },
         [&] { save(sizePath, 64 * 1024); }, EFBIG, SysFileSizeLimitError},
        {"link loop read", loop, [] {}, [&] { (void)oReadWholeFile(loop); }, ELOOP,
         SysLinkLoopError},
        {"link loop saved", loop, [] {}, [&] { save(loop, 10); }, ELOOP, SysLinkLoopError},
        {"a file as a folder", underFile, [] {}, [&] { save(underFile, 10); }, ENOTDIR,
         SysNotAFolderError},
        {"a name too long read", longName, [] {}, [&] { (void)oReadWholeFile(longName); },
         ENAMETOOLONG, PathTooLongError},
        {"a name too long saved", longName, [] {}, [&] { save(longName, 10); }, ENAMETOOLONG,
         PathTooLongError},
        {"a path too long read", tooLong, [] {}, [&] { (void)oReadWholeFile(tooLong); },
         ENAMETOOLONG, PathTooLongError},
        {"a path too long saved", tooLong, [] {}, [&] { save(tooLong, 10); }, ENAMETOOLONG,
         PathTooLongError},
        {"too many open files", pathOf("plain"),
         [] {
             // New descriptors must be below 3, and 0 to 2 are normally taken, so the next open
             // fails with EMFILE. Descriptors already open keep working, so the child can still
             // send its outcome through the pipe.
             const rlimit limit{3, 3};
             ::setrlimit(RLIMIT_NOFILE, &limit);
         },
         [&] { (void)oReadWholeFile(pathOf("plain")); }, EMFILE, SysTooManyFilesError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own child, since a lowered hard limit cannot be raised again without
        // privileges and would spoil the cases after it.
        expectOutcome(inChild(c.prepare, c.attempt), c.code, c.path, c.message);
    }
}

} // namespace
} // namespace qv
