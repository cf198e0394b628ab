#include "x11/interface_file_check.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <zlib.h>

#include <Mrm/MrmPublic.h>

#include "base/error_stack.h"
#include "base/fatal_messages.h"
#include "framework/file_access.h"

namespace qv {

namespace {

// The compiled file is a sequence of fixed-size records; the first is its header, which
// opens with the record format's validation word and the header record's type, then the
// format's name.
constexpr size_t RECORD_SIZE = 4096;
constexpr std::string_view HEADER_START{"ro|\x12\x01\x00", 6};
constexpr size_t FORMAT_NAME_OFFSET = 8;
constexpr std::string_view FORMAT_NAME = "URM ";

// The file is read and its checksum carried on this much at a time.
constexpr size_t CHECK_PIECE = size_t{64} << 10;
// "<size> <8 hex digits>" and a line break.
constexpr size_t CHECKSUM_LINE_MAX = 64;

struct ChecksumLine {
    uint64_t size = 0;
    uint32_t crc = 0;
};

// Reads "<decimal size> <eight hex digits>" with an optional line break; nothing else.
bool parseChecksumLine(std::string_view line, ChecksumLine& out) {
    if (!line.empty() && line.back() == '\n') {
        line.remove_suffix(1);
    }
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos || blank == 0 || blank > 19) {
        return false;
    }
    uint64_t size = 0;
    for (const char c : line.substr(0, blank)) {
        if (c < '0' || c > '9' || __builtin_mul_overflow(size, 10U, &size) ||
            __builtin_add_overflow(size, static_cast<uint64_t>(c - '0'), &size)) {
            return false;
        }
    }
    const std::string_view hex = line.substr(blank + 1);
    if (hex.size() != 8) {
        return false;
    }
    uint32_t crc = 0;
    for (const char c : hex) {
        uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<uint32_t>(c - 'a' + 10);
        } else {
            return false;
        }
        crc = (crc << 4) | digit;
    }
    out = {size, crc};
    return true;
}

bool headerLooksRight(std::string_view bytes) {
    return bytes.size() >= RECORD_SIZE && bytes.size() % RECORD_SIZE == 0 &&
           bytes.substr(0, HEADER_START.size()) == HEADER_START &&
           bytes.substr(FORMAT_NAME_OFFSET, FORMAT_NAME.size()) == FORMAT_NAME;
}

// The file the language link points at, so the checksum is read beside the file itself.
std::string linkedFile(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    return resolved != nullptr ? std::string(resolved.get()) : path;
}

// Carries a CRC-32 on over `bytes`, in pieces zlib's length type can hold.
uint32_t crcOf(uLong crc, std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        const auto n = static_cast<uInt>(std::min<size_t>(bytes.size(), CHECK_PIECE));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), n);
        bytes.remove_prefix(n);
    }
    return static_cast<uint32_t>(crc);
}

// Judges a file against its checksum line as its bytes come, a piece at a time: the file is
// read at every start, and holding all of it cost more than the check.
class FileJudge {
public:
    explicit FileJudge(std::string_view checksumLine)
        : damaged(!parseChecksumLine(checksumLine, expected)) {}

    // Takes the next piece of the file; false once it is known to be damaged.
    bool take(std::string_view bytes) noexcept {
        if (damaged || bytes.empty()) {
            return !damaged;
        }
        // The header is the first record, which the first piece holds whole.
        if (total == 0 && !headerLooksRight(bytes.substr(0, std::min(bytes.size(), RECORD_SIZE)))) {
            damaged = true;
        }
        total += bytes.size();
        damaged = damaged || total > expected.size;
        crc = crcOf(crc, bytes);
        return !damaged;
    }

    // The verdict once the whole file has been taken.
    [[nodiscard]] InterfaceFileState verdict() const noexcept {
        return !damaged && total == expected.size && total % RECORD_SIZE == 0 &&
                       total >= RECORD_SIZE && crc == expected.crc
                   ? InterfaceFileState::SOUND
                   : InterfaceFileState::DAMAGED;
    }

private:
    ChecksumLine expected;
    bool damaged;
    uint64_t total = 0;
    uint32_t crc = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
};

} // namespace

uint32_t xInterfaceFileCrc(std::string_view bytes) noexcept {
    return crcOf(crc32(0L, Z_NULL, 0), bytes);
}

InterfaceFileState xJudgeInterfaceFile(std::string_view bytes,
                                       std::string_view checksumLine) noexcept {
    FileJudge judge(checksumLine);
    (void)judge.take(bytes);
    return judge.verdict();
}

InterfaceFileState xCheckInterfaceFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // A dangling language link is a missing file too.
        return errno == ENOENT || errno == ENOTDIR ? InterfaceFileState::MISSING
                                                   : InterfaceFileState::UNREADABLE;
    }
    const std::string file = linkedFile(path);
    std::unique_ptr<FILE, int (*)(FILE*)> in(nullptr, &std::fclose);
    try {
        in.reset(oOpenInputFile(file));
    } catch (const QvError&) {
        return InterfaceFileState::UNREADABLE;
    }
    std::string checksum;
    try {
        checksum = oReadWholeFile(file + ".sum", CHECKSUM_LINE_MAX);
    } catch (const QvError&) {
        // Without its line the file cannot be told from a damaged one.
        return InterfaceFileState::DAMAGED;
    }
    FileJudge judge(checksum);
    std::string piece(CHECK_PIECE, '\0');
    for (;;) {
        const size_t got = std::fread(piece.data(), 1, piece.size(), in.get());
        if (got == 0) {
            return std::ferror(in.get()) != 0 ? InterfaceFileState::UNREADABLE : judge.verdict();
        }
        if (!judge.take({piece.data(), got})) {
            return InterfaceFileState::DAMAGED;
        }
    }
}

static_assert(INTERFACE_FILE_NOT_FOUND == MrmNOT_FOUND && INTERFACE_FILE_NOT_VALID == MrmNOT_VALID,
              "the messages of the interface file's failures follow the resource manager");

int32_t xInterfaceFileStatus(InterfaceFileState state) noexcept {
    switch (state) {
    case InterfaceFileState::SOUND:
        return MrmSUCCESS;
    case InterfaceFileState::MISSING:
        return MrmNOT_FOUND;
    case InterfaceFileState::DAMAGED:
        return MrmNOT_VALID;
    case InterfaceFileState::UNREADABLE:
        break;
    }
    return MrmFAILURE;
}

} // namespace qv
