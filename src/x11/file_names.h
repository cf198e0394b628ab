#pragma once

// Paths, file kinds and folder listings. Paths are plain texts of at most 256 characters.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/file_access.h"

namespace qv {

// At most this many entries are kept by a folder listing.
constexpr size_t MAX_FOLDER_ENTRIES = 100;

// File kinds are one character. 0 means "does not exist".
namespace file_kind {
constexpr char MISSING = 0;
constexpr char TEXT = 't';
constexpr char POSTSCRIPT = 'p';
constexpr char CATALOG = 'c';
constexpr char NOTEBOOK = 'n';
constexpr char EXPRESSION = 'e';
constexpr char PICTURE = 'g';
constexpr char STARTER = 'N';
constexpr char FOLDER = 'd';
constexpr char OTHER = '?';
// Listing only: folders and every file of a known kind.
constexpr char ALL_KNOWN = '*';
} // namespace file_kind

// The program folder followed by `name`.
[[nodiscard]] std::string xProgramFilePath(std::string_view name);
// The preferences folder (or the program folder) followed by `name`, with "~" expanded.
[[nodiscard]] std::string xPrefsFilePath(std::string_view name);
// Replaces a leading "~" by HOME (the password entry's home when HOME is unset).
void xExpandHome(std::string& path);
// `path` joined to the working folder when it is relative, its "." and ".." steps taken in the
// text, so that it keeps naming its file when the working folder goes (a ".." after a
// symbolic link the path names stays: the system follows the link first). An absolute path,
// an empty one, one whose absolute form is too long to open, or any when the working folder
// cannot be told, as it stands: it still opens from the working folder.
[[nodiscard]] std::string xAbsolutePath(std::string_view path);
// The path up to its last "/"; empty without one.
[[nodiscard]] std::string xDirName(std::string_view path);
// The part after the last "/".
[[nodiscard]] std::string xBaseName(std::string_view path);
[[nodiscard]] std::string xFriendlyFileName(std::string_view path);
// The folder of `path` with "/" (none for a name without "/"), then name and "/".
[[nodiscard]] std::string xSubfolderPath(std::string_view path, std::string_view name);
// A file beside `path` named `name`; the extension, when given, replaces the one of the
// name (from its last ".") or is appended.
[[nodiscard]] std::string xMakeFileName(std::string_view path, std::string_view name,
                                        std::optional<std::string_view> extension);
[[nodiscard]] bool xSameString(const char* a, const char* b) noexcept;

// fopen that throws oFileNotFoundError with the path as parameter. The caller owns the FILE.
// A file opened for reading must be a regular file (oOpenInputFile); one opened for writing
// is never waited for (a FIFO nobody reads is refused).
[[nodiscard]] FILE* xOpenFile(const std::string& path, const char* mode);
[[nodiscard]] bool xFileExists(const std::string& path);
// true when deleted; throws xFileNotFoundError / xFileNoAccessError; false otherwise.
bool xDeleteFile(const std::string& path);
[[nodiscard]] char xGetFileType(const std::string& path);
// "*" + the first offered extension of the first letter that has one, or "*".
[[nodiscard]] std::string xFileTypePattern(const char* kindLetters);
// Full paths of the entries of the folder of `path` that match `kind`, in directory order.
[[nodiscard]] std::vector<std::string> xListFolder(const std::string& path, char kind);

} // namespace qv
