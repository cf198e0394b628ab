#include "framework/file_stream.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "framework/file_access.h"
#include "framework/file_lock.h"
#include "framework/write_faults.h"
#include "support/other_process_lock.h"

namespace {

// What fsync was called on while a test watches: a folder (its device and inode) or a file,
// and what the saved target held at that moment, which tells a sync before the rename from
// one after it.
struct SyncSeen {
    bool folder = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string targetHeld;
};

struct SyncWatch {
    bool on = false;
    std::string target;
    std::vector<SyncSeen> seen;
};

SyncWatch syncWatch;

} // namespace

// Every fsync of this test program, the saves' included, passes here on its way to the
// system.
extern "C" int fsync(int fd) {
    if (syncWatch.on) {
        SyncSeen seen;
        struct stat info {};
        if (::fstat(fd, &info) == 0) {
            seen.folder = S_ISDIR(info.st_mode);
            seen.device = info.st_dev;
            seen.inode = info.st_ino;
        }
        std::ifstream in(syncWatch.target, std::ios::binary);
        seen.targetHeld.assign(std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>());
        syncWatch.seen.push_back(seen);
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace qv {
namespace {

namespace fs = std::filesystem;

class FileStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "qv-file-stream-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    [[nodiscard]] std::string pathOf(const char* name) const { return (folder / name).string(); }

    static void writeBytes(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string readBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Names in the folder, so that a temporary file left behind shows.
    [[nodiscard]] std::vector<std::string> folderNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder;
};

std::vector<int32_t> readFileToEnd(oIStream& in) {
    std::vector<int32_t> chars;
    for (int32_t ch = in.getChar(); ch != END_OF_STREAM; ch = in.getChar()) {
        chars.push_back(ch);
    }
    return chars;
}

TEST_F(FileStreamTest, InputFoldsLineEndsButKeepsNulAndHighBytes) {
    const std::string path = pathOf("in.txt");
    writeBytes(path, std::string("A\r\nB\rC\0D\xE9\r", 10));
    oIFileStream in(path.c_str());
    EXPECT_EQ(readFileToEnd(in),
              (std::vector<int32_t>{'A', '\n', 'B', '\n', 'C', 0, 'D', 0xE9, '\n'}));
    EXPECT_EQ(in.getChar(), END_OF_STREAM);
    in.close();
}

TEST_F(FileStreamTest, MissingFileNamesThePath) {
    const std::string path = pathOf("missing.txt");
    xSetErrorParam(nullptr);
    int32_t code = 0;
    try {
        oIFileStream in(path.c_str());
    } catch (const QvError& e) {
        code = e.code;
    }
    EXPECT_EQ(code, oFileNotFoundError);
    ASSERT_NE(xGetErrorParam(), nullptr);
    EXPECT_EQ(std::string(xGetErrorParam()), path);
}

TEST_F(FileStreamTest, PutBacksStackAndTellCountsThem) {
    const std::string path = pathOf("in.txt");
    writeBytes(path, "abcdef");
    oIFileStream in(path.c_str());
    EXPECT_EQ(in.getChar(), 'a');
    EXPECT_EQ(in.getChar(), 'b');
    in.unGetChar('y');
    in.unGetChar('x');
    EXPECT_EQ(in.tell(), 0);
    EXPECT_EQ(readFileToEnd(in), (std::vector<int32_t>{'x', 'y', 'c', 'd', 'e', 'f'}));
    in.seek(4);
    EXPECT_EQ(in.getChar(), 'e');
}

TEST_F(FileStreamTest, ReadAllAndGetBinaryAreRaw) {
    const std::string path = pathOf("in.bin");
    std::string bytes(3000, '\r');
    bytes[0] = 'h';
    writeBytes(path, bytes);
    oIFileStream in(path.c_str());
    std::array<char, 2> head{};
    EXPECT_EQ(in.getBinary(head.data(), head.size()), 2U);
    EXPECT_EQ(std::string(head.data(), 2), "h\r");
    EXPECT_EQ(in.readAll(), bytes.substr(2));
}

struct FoldCase {
    const char* name;
    std::vector<std::string> writes;
    std::string file;
};

TEST_F(FileStreamTest, OutputWritesEveryLineEndAsOneLf) {
    const std::vector<FoldCase> cases = {
        {"cr_lf", {"a\r\nb"}, "a\nb"},
        {"lone_cr", {"a\rb"}, "a\nb"},
        {"lf", {"a\nb"}, "a\nb"},
        {"cr_cr_lf", {"a\r\r\nb"}, "a\n\nb"},
        {"lf_cr", {"a\n\rb"}, "a\n\nb"},
        {"cr_lf_split_between_writes", {"a\r", "\nb"}, "a\nb"},
        {"trailing_cr", {"a\r"}, "a\n"},
        {"nul_kept", {std::string("a\0b", 3)}, std::string("a\0b", 3)},
    };
    for (const FoldCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = pathOf("out.txt");
        oOFileStream out(path.c_str(), /*binary=*/false);
        size_t asked = 0;
        for (const std::string& piece : c.writes) {
            out.write(piece.data(), piece.size());
            asked += piece.size();
        }
        out.close();
        EXPECT_EQ(readBytes(path), c.file);
        EXPECT_EQ(out.getCount(), static_cast<int64_t>(asked));
    }
}

TEST_F(FileStreamTest, SavedFileReadsBackAsWritten) {
    const std::string path = pathOf("round.txt");
    {
        oOFileStream out(path.c_str(), /*binary=*/false);
        out.write("first\n", 6);
        out.putCompactInt(-100);
        out.putHex16(0xABCD);
        out.printfLine(" %s", "\xE9t\xE9");
        out.close();
    }
    oIFileStream in(path.c_str());
    std::array<char, 32> line{};
    EXPECT_EQ(in.getLine(line.data(), line.size(), '\n'), 5);
    EXPECT_STREQ(line.data(), "first");
    EXPECT_EQ(in.getCompactInt(), -100);
    EXPECT_EQ(in.getHex16(), 0xABCD);
    EXPECT_EQ(in.getLine(line.data(), line.size(), '\n'), 4);
    EXPECT_STREQ(line.data(), " \xE9t\xE9");
}

TEST_F(FileStreamTest, SaveReplacesTheFileAndKeepsItsPermissions) {
    const std::string path = pathOf("notes.txt");
    writeBytes(path, "old contents");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    oOFileStream out(path.c_str(), /*binary=*/false);
    out.puts("new");
    EXPECT_EQ(readBytes(path), "old contents");
    out.close();
    EXPECT_EQ(readBytes(path), "new");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640U);
    EXPECT_EQ(folderNames(), std::vector<std::string>{"notes.txt"});
}

TEST_F(FileStreamTest, NewFileGetsTheUsualPermissions) {
    const mode_t previous = ::umask(022);
    const std::string path = pathOf("fresh.txt");
    oOFileStream out(path.c_str(), /*binary=*/true);
    out.puts("x");
    out.close();
    ::umask(previous);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644U);
}

TEST_F(FileStreamTest, UnclosedStreamLeavesTheOldFileAndNoTemporary) {
    const std::string path = pathOf("notes.txt");
    writeBytes(path, "old contents");
    {
        oOFileStream out(path.c_str(), /*binary=*/false);
        out.puts("half of a new");
    }
    EXPECT_EQ(readBytes(path), "old contents");
    EXPECT_EQ(folderNames(), std::vector<std::string>{"notes.txt"});
}

TEST_F(FileStreamTest, SavingThroughALinkReplacesTheFileItLeadsTo) {
    fs::create_directory(folder / "real");
    const std::string real = pathOf("real/notes.txt");
    writeBytes(real, "old");
    fs::create_symlink("real/notes.txt", folder / "link.txt");
    const std::string link = pathOf("link.txt");
    oOFileStream out(link.c_str(), /*binary=*/false);
    out.puts("new");
    out.close();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readBytes(real), "new");
}

TEST_F(FileStreamTest, PipeIsWrittenInPlaceAndNeverReplaced) {
    const std::string path = pathOf("pipe");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    oOFileStream out(path.c_str(), /*binary=*/false);
    out.puts("through\r\n");
    out.close();
    std::array<char, 16> got{};
    EXPECT_EQ(::read(reader, got.data(), got.size()), 8);
    ::close(reader);
    EXPECT_STREQ(got.data(), "through\n");
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(folderNames(), std::vector<std::string>{"pipe"});
}

TEST_F(FileStreamTest, UnusablePathsNameThePath) {
    fs::create_directory(folder / "a-folder");
    const std::vector<std::pair<std::string, int32_t>> paths = {
        {pathOf("no-such-folder/out.txt"), oFileNotFoundError},
        {pathOf("a-folder"), oFileNotFoundError},
        {folder.string() + "/" + std::string(260, 'n'), ENAMETOOLONG},
        {folder.string() + "/" + std::string(PATH_MAX, 'n'), ENAMETOOLONG},
    };
    for (const auto& [path, expected] : paths) {
        SCOPED_TRACE(path);
        xSetErrorParam(nullptr);
        int32_t code = 0;
        try {
            oOFileStream out(path.c_str(), /*binary=*/false);
        } catch (const QvError& e) {
            code = e.code;
        }
        EXPECT_EQ(code, expected);
        ASSERT_NE(xGetErrorParam(), nullptr);
        EXPECT_EQ(std::string(xGetErrorParam()), path.substr(0, ERROR_PARAM_MAX));
    }
    EXPECT_EQ(folderNames(), std::vector<std::string>{"a-folder"});
}

// How long a child running one open may take before it is taken to be blocked: a guard
// against a hang, not a measure. The open is refused in milliseconds, so this is hundreds
// of times what it needs even on a loaded machine.
constexpr std::chrono::seconds HANG_GUARD{30};

// The code `attempt` throws (0 for none), run in a child process so that a call that blocks
// fails the test instead of hanging it; nothing when it did not end within HANG_GUARD.
std::optional<int32_t> codeUnlessHung(const std::function<void()>& attempt) {
    const pid_t child = ::fork();
    if (child == 0) {
        int32_t code = 0;
        try {
            const ErrorFrame frame;
            attempt();
        } catch (const QvError& e) {
            code = e.code;
        }
        // Exit statuses carry a byte: the common codes are told apart by their low bits.
        ::_exit(code == 0 ? 0 : (code == oFileNotFoundError ? 1 : (code == ELOOP ? 2 : 3)));
    }
    const auto deadline = std::chrono::steady_clock::now() + HANG_GUARD;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!WIFEXITED(status)) {
        return -1;
    }
    constexpr std::array<int32_t, 4> CODES = {0, oFileNotFoundError, ELOOP, -1};
    return CODES[static_cast<size_t>(std::min(WEXITSTATUS(status), 3))];
}

int32_t codeOf(const std::function<void()>& attempt) {
    xSetErrorParam(nullptr);
    try {
        const ErrorFrame frame;
        attempt();
    } catch (const QvError& e) {
        return e.code;
    }
    return 0;
}

TEST_F(FileStreamTest, AFifoWithNoWriterIsRefusedAtOnceForReadingAndSaving) {
    const std::string path = pathOf("fifo");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(codeUnlessHung([&] { oIFileStream in(path.c_str()); }), oFileNotFoundError);
    EXPECT_EQ(codeUnlessHung([&] { (void)oReadWholeFile(path); }), oFileNotFoundError);
    EXPECT_EQ(codeUnlessHung([&] { oOFileStream out(path.c_str(), /*binary=*/false); }),
              oFileNotFoundError);
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(FileStreamTest, OnlyRegularFilesAreRead) {
    fs::create_directory(folder / "a-folder");
    const std::vector<std::string> paths = {pathOf("a-folder"), "/dev/zero", "/dev/null"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_EQ(codeOf([&] { oIFileStream in(path.c_str()); }), oFileNotFoundError);
        ASSERT_NE(xGetErrorParam(), nullptr);
        EXPECT_EQ(std::string(xGetErrorParam()), path);
        EXPECT_EQ(codeOf([&] { (void)oReadWholeFile(path); }), oFileNotFoundError);
    }
}

TEST_F(FileStreamTest, WholeFileReadsStopAtTheirLimit) {
    const std::string path = pathOf("big.txt");
    writeBytes(path, std::string(100, 'x'));
    EXPECT_EQ(oReadWholeFile(path, 100), std::string(100, 'x'));
    EXPECT_EQ(codeOf([&] { (void)oReadWholeFile(path, 99); }), FileTooLargeError);
    ASSERT_NE(xGetErrorParam(), nullptr);
    EXPECT_EQ(std::string(xGetErrorParam()), path);
}

// The bytes this process has read through read() and its kin, as the kernel counts them.
int64_t bytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return 0;
}

// A file far over the limit is refused by its size, before a byte of it is read: a sparse
// file of 300 MB costs no disk, and reading it would take seconds and 256 MB.
TEST_F(FileStreamTest, AFileOverTheLimitIsRefusedByItsSizeAtOnce) {
    const std::string path = pathOf("huge.pld");
    writeBytes(path, "~v356 200");
    ASSERT_EQ(::truncate(path.c_str(), off_t{300} << 20), 0);
    const int64_t before = bytesReadSoFar();
    EXPECT_EQ(codeOf([&] { (void)oReadWholeFile(path); }), FileTooLargeError);
    EXPECT_EQ(std::string(xGetErrorParam()), path);
    EXPECT_LT(bytesReadSoFar() - before, 1 << 20) << "the file was read before it was refused";
    // The message names the limit.
    EXPECT_EQ(WHOLE_FILE_READ_MAX, size_t{256} << 20);
    EXPECT_NE(std::string(xErrorMessageText(FileTooLargeError)).find("256 MB"), std::string::npos);
}

// Paths longer than the old 255-byte bound, built of names each short enough.
TEST_F(FileStreamTest, APathOfThreeHundredBytesSavesAndReads) {
    fs::path deep = folder;
    while (deep.string().size() < 300) {
        deep /= std::string(60, 'd');
    }
    fs::create_directories(deep);
    const std::string path = (deep / "notebook.pld").string();
    ASSERT_GT(path.size(), 300U);
    {
        oOFileStream out(path.c_str(), /*binary=*/false);
        out.write("~v356 200\n", 10);
        out.close();
    }
    EXPECT_EQ(oReadWholeFile(path), "~v356 200\n");
    oIFileStream in(path.c_str());
    EXPECT_EQ(in.readAll(), "~v356 200\n");
}

// The descriptor a stream opened on `path`, found through /proc.
int descriptorOf(const std::string& path) {
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (fs::read_symlink(entry.path(), error) == fs::path(path)) {
            return std::stoi(entry.path().filename().string());
        }
    }
    return -1;
}

TEST_F(FileStreamTest, AReadErrorIsAnErrorNotTheEnd) {
    const std::string path = pathOf("in.txt");
    writeBytes(path, "abc");
    fs::create_directory(folder / "a-folder");
    oIFileStream in(path.c_str());
    const int fd = descriptorOf(path);
    ASSERT_GE(fd, 0);
    // Reading a folder's descriptor fails: the stream now meets a read error.
    const int folderFd = ::open(pathOf("a-folder").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folderFd, 0);
    ASSERT_EQ(::dup2(folderFd, fd), fd);
    ::close(folderFd);
    EXPECT_EQ(codeOf([&] { (void)in.getChar(); }), EISDIR);
    ASSERT_NE(xGetErrorParam(), nullptr);
    EXPECT_EQ(std::string(xGetErrorParam()), path);
}

TEST_F(FileStreamTest, ALinkLoopIsNeverReplacedByAFile) {
    fs::create_symlink("b", folder / "a");
    fs::create_symlink("a", folder / "b");
    const std::string path = pathOf("a");
    EXPECT_EQ(codeUnlessHung([&] { oOFileStream out(path.c_str(), /*binary=*/false); }), ELOOP);
    EXPECT_EQ(codeOf([&] {
                  oOFileStream out(path.c_str(), /*binary=*/false);
                  out.puts("x");
                  out.close();
              }),
              ELOOP);
    EXPECT_TRUE(fs::is_symlink(folder / "a"));
    EXPECT_TRUE(fs::is_symlink(folder / "b"));
    EXPECT_EQ(codeOf([&] { oIFileStream in(path.c_str()); }), ELOOP);
}

TEST_F(FileStreamTest, AKilledSaveLeavesNoTemporary) {
    const std::string path = pathOf("notes.txt");
    writeBytes(path, "old contents");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        oOFileStream out(path.c_str(), /*binary=*/false);
        out.puts("half of a new");
        ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(readBytes(path), "old contents");
    // The data went to an unnamed file, which went with the process.
    EXPECT_EQ(folderNames(), std::vector<std::string>{"notes.txt"});
    // Where the folder cannot hold an unnamed file the next save sweeps the named one.
    oOFileStream out(path.c_str(), /*binary=*/false);
    out.puts("new");
    out.close();
    EXPECT_EQ(readBytes(path), "new");
    EXPECT_EQ(folderNames(), std::vector<std::string>{"notes.txt"});
}

// A rename is only durable once its folder is synced: the data are synced before the rename,
// the folder after it.
TEST_F(FileStreamTest, TheFolderIsSyncedAfterTheRename) {
    const std::string path = pathOf("notes.txt");
    writeBytes(path, "old");
    struct stat folderInfo {};
    ASSERT_EQ(::stat(folder.c_str(), &folderInfo), 0);
    syncWatch = SyncWatch{true, path, {}};
    oOFileStream out(path.c_str(), /*binary=*/false);
    out.puts("new");
    out.close();
    syncWatch.on = false;
    ASSERT_EQ(syncWatch.seen.size(), 2U);
    EXPECT_FALSE(syncWatch.seen[0].folder);
    EXPECT_EQ(syncWatch.seen[0].targetHeld, "old");
    EXPECT_TRUE(syncWatch.seen[1].folder);
    EXPECT_EQ(syncWatch.seen[1].device, folderInfo.st_dev);
    EXPECT_EQ(syncWatch.seen[1].inode, folderInfo.st_ino);
    EXPECT_EQ(syncWatch.seen[1].targetHeld, "new");
}

// This machine's name as the temporaries of its saves carry it.
std::string hostTag() {
    std::array<char, 256> name{};
    EXPECT_EQ(gethostname(name.data(), name.size() - 1), 0);
    return "@" + std::string(name.data()) + "@";
}

TEST_F(FileStreamTest, StaleTemporariesOfTheTargetAreSwept) {
    const std::string path = pathOf("notes.txt");
    writeBytes(path, "old");
    // Left by a save on this machine whose process is gone (no process has this id), and one
    // of another file.
    const std::string mine = ".notes.txt.qvtmp" + hostTag() + "2147483646-1";
    const std::string other = ".other.txt.qvtmp" + hostTag() + "2147483646-1";
    // A folder shared with other machines: their process ids mean nothing here, so their
    // temporaries stay, as do those without a machine's name.
    const std::string elsewhere = ".notes.txt.qvtmp@elsewhere.example@2147483646-1";
    const std::string likeMine =
        ".notes.txt.qvtmp" + hostTag().substr(0, hostTag().size() - 1) + "x@2147483646-1";
    const std::string unnamedHost = ".notes.txt.qvtmp2147483646-1";
    for (const std::string& name : {mine, other, elsewhere, likeMine, unnamedHost}) {
        writeBytes(pathOf(name.c_str()), "partial");
    }
    oOFileStream out(path.c_str(), /*binary=*/false);
    out.puts("new");
    out.close();
    std::vector<std::string> expected{other, elsewhere, likeMine, unnamedHost, "notes.txt"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folderNames(), expected);
}

// A save that keeps its file locks the new file before it takes the target's name; a save
// without a lock asked for leaves none.
TEST_F(FileStreamTest, ASaveCanHandOnTheNewFileLocked) {
    const std::string path = pathOf("notes.txt");
    writeBytes(path, "old");
    oFileLock lock;
    {
        oOFileStream out(path.c_str(), /*binary=*/false);
        out.lockWhenComplete(lock);
        out.puts("new");
        out.close();
    }
    ASSERT_TRUE(lock.held());
    EXPECT_TRUE(lock.holds(path));
    EXPECT_FALSE(test::AnotherProcessCanLock(path));
    lock.release();
    EXPECT_TRUE(test::AnotherProcessCanLock(path));
    {
        oOFileStream out(path.c_str(), /*binary=*/false);
        out.puts("newer");
        out.close();
    }
    EXPECT_TRUE(test::AnotherProcessCanLock(path));
}

// What the child of the failed-save test reports through its pipe.
struct SaveReport {
    int32_t code = 0;
    std::array<char, 256> param{};
};

// Runs in a child whose file size limit is below the data: saves over `path` and reports the
// error it caught. Exit status 0 when the save failed as it should, 1 when it succeeded.
[[noreturn]] void saveBeyondTheLimit(const std::string& path, int reportFd) {
    constexpr rlim_t LIMIT = 4096;
    const rlimit limit{LIMIT, LIMIT};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    SaveReport report;
    try {
        oOFileStream out(path.c_str(), /*binary=*/false);
        const std::string block(1000, 'z');
        for (int i = 0; i < 64; ++i) {
            out.write(block.data(), block.size());
        }
        out.close();
    } catch (const QvError& e) {
        report.code = e.code;
        if (const char* param = xGetErrorParam()) {
            std::strncpy(report.param.data(), param, report.param.size() - 1);
        }
    }
    const bool written = ::write(reportFd, &report, sizeof report) == sizeof report;
    ::_exit(written && report.code != 0 ? 0 : 1);
}

TEST_F(FileStreamTest, SaveBeyondTheFileSizeLimitFailsAndKeepsTheOldFile) {
    const std::string path = pathOf("notebook.txt");
    std::string old;
    for (int i = 0; i < 100; ++i) {
        old += "line " + std::to_string(i) + "\n";
    }
    writeBytes(path, old);

    std::array<int, 2> pipeFds{};
    ASSERT_EQ(::pipe(pipeFds.data()), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        saveBeyondTheLimit(path, pipeFds[1]);
    }
    ::close(pipeFds[1]);
    SaveReport report;
    const ssize_t got = ::read(pipeFds[0], &report, sizeof report);
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    ASSERT_TRUE(WIFEXITED(status)) << "child status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save did not fail";
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof report));
    EXPECT_EQ(report.code, EFBIG);
    EXPECT_EQ(std::string(report.param.data()), path);
    EXPECT_EQ(readBytes(path), old);
    EXPECT_EQ(folderNames(), std::vector<std::string>{"notebook.txt"});
}

// The disk fills at the second write: that write, every later one and the close all throw
// the full disk's error, so that a caller that went on after the first failure (or caught it
// in a destructor) can never take the file for written; the old file stays as it was.
TEST_F(FileStreamTest, AFailedWriteIsReportedAgainByEveryLaterWriteAndTheClose) {
    struct DiskFullAtSecondWrite final : FileWriteFaults {
        int nextWrite(size_t /*length*/) override { return ++writes == 2 ? ENOSPC : 0; }
        int writes = 0;
    } full;
    const ScopedSeam<FileWriteFaults> faults(full);
    const std::string path = pathOf("old.txt");
    writeBytes(path, "the old file\n");
    const auto codeOf = [](const std::function<void()>& step) {
        try {
            step();
        } catch (const QvError& e) {
            return e.code;
        }
        return 0;
    };
    oOFileStream out(path.c_str(), true);
    EXPECT_EQ(codeOf([&] { out.write("first\n", 6); }), 0);
    EXPECT_EQ(codeOf([&] { out.write("second\n", 7); }), ENOSPC);
    EXPECT_EQ(codeOf([&] { out.write("third\n", 6); }), ENOSPC);
    EXPECT_EQ(codeOf([&] { out.close(); }), ENOSPC);
    EXPECT_STREQ(xGetErrorParam(), path.c_str());
    EXPECT_EQ(readBytes(path), "the old file\n");
    EXPECT_EQ(folderNames(), std::vector<std::string>{"old.txt"});
}

} // namespace
} // namespace qv
