#include "x11/interface_file_check.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

#include <Mrm/MrmPublic.h>

#include "base/error_stack.h"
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

// Far beyond any interface file (about 2 MB today); a larger one is not ours.
constexpr size_t INTERFACE_FILE_MAX = size_t{64} << 20;
// "<size> <8 hex digits>" and a line break.
constexpr size_t CHECKSUM_LINE_MAX = 64;

constexpr uint32_t CRC_POLYNOMIAL = 0xEDB88320U;

constexpr std::array<uint32_t, 256> crcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < table.size(); ++n) {
        uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) {
            c = (c & 1U) != 0 ? CRC_POLYNOMIAL ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> CRC_TABLE = crcTable();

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

} // namespace

uint32_t xInterfaceFileCrc(std::string_view bytes) noexcept {
    uint32_t crc = 0xFFFFFFFFU;
    for (const char c : bytes) {
        crc = CRC_TABLE[(crc ^ static_cast<uint8_t>(c)) & 0xFFU] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFU;
}

InterfaceFileState xJudgeInterfaceFile(std::string_view bytes,
                                       std::string_view checksumLine) noexcept {
    ChecksumLine expected;
    if (!parseChecksumLine(checksumLine, expected) || expected.size != bytes.size() ||
        !headerLooksRight(bytes) || xInterfaceFileCrc(bytes) != expected.crc) {
        return InterfaceFileState::DAMAGED;
    }
    return InterfaceFileState::SOUND;
}

InterfaceFileState xCheckInterfaceFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // A dangling language link is a missing file too.
        return errno == ENOENT || errno == ENOTDIR ? InterfaceFileState::MISSING
                                                   : InterfaceFileState::UNREADABLE;
    }
    const std::string file = linkedFile(path);
    std::string bytes;
    try {
        bytes = oReadWholeFile(file, INTERFACE_FILE_MAX);
    } catch (const QvError& error) {
        return error.code == FileTooLargeError ? InterfaceFileState::DAMAGED
                                               : InterfaceFileState::UNREADABLE;
    }
    std::string checksum;
    try {
        checksum = oReadWholeFile(file + ".sum", CHECKSUM_LINE_MAX);
    } catch (const QvError&) {
        // Without its line the file cannot be told from a damaged one.
        return InterfaceFileState::DAMAGED;
    }
    return xJudgeInterfaceFile(bytes, checksum);
}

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
