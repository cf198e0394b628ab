#pragma once

// The interface file is read by the toolkit, which trusts it: a file damaged on disk can
// crash start-up or start the program with some of its texts or dialogs silently wrong. The
// build writes a checksum line beside each compiled file ("<file>.sum": its size and CRC-32),
// and the program checks the file against it before the toolkit sees it.

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

enum class InterfaceFileState {
    SOUND,      // its size, header and checksum agree with the line beside it
    MISSING,    // no interface file
    DAMAGED,    // the file or its checksum line is wrong, cut short or missing
    UNREADABLE, // it exists but cannot be read (a read error, not a regular file)
};

// The CRC-32 of `bytes` (the polynomial of zlib and PNG).
[[nodiscard]] uint32_t xInterfaceFileCrc(std::string_view bytes) noexcept;

// Judges the bytes of an interface file against the checksum line written beside it.
[[nodiscard]] InterfaceFileState xJudgeInterfaceFile(std::string_view bytes,
                                                     std::string_view checksumLine) noexcept;

// Reads the interface file at `path` (following the language link to its file) and the
// checksum line beside that file, and judges them.
[[nodiscard]] InterfaceFileState xCheckInterfaceFile(const std::string& path);

// The resource manager's status that selects the message for a state (the messages are
// those of a file the resource manager could not open).
[[nodiscard]] int32_t xInterfaceFileStatus(InterfaceFileState state) noexcept;

} // namespace qv
