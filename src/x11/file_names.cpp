#include "x11/file_names.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/app_resources.h"
#include "base/assert_log.h"
#include "base/error_stack.h"
#include "base/program_folder.h"

namespace qv {
namespace {

// Files the program creates get the usual permissions, less the umask.
constexpr mode_t NEW_FILE_MODE = 0666;

} // namespace
namespace {

struct KindRow {
    char kind = file_kind::OTHER;
    const char* extension = "";
    bool offeredAsPattern = false;
};

// The first matching row wins.
constexpr std::array<KindRow, 10> KIND_TABLE{{
    {file_kind::TEXT, ".txt", false},
    {file_kind::POSTSCRIPT, ".eps", true},
    {file_kind::POSTSCRIPT, ".ps", true},
    {file_kind::CATALOG, ".cat", true},
    {file_kind::NOTEBOOK, ".pld", true},
    {file_kind::NOTEBOOK, ".plp", true},
    {file_kind::EXPRESSION, ".exp", true},
    {file_kind::EXPRESSION, ".zrx", true},
    {file_kind::PICTURE, ".png", true},
    {file_kind::STARTER, ".tsa", true},
}};

std::string withSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        return home;
    }
    if (home != nullptr) {
        xAssertFailed(__FILE__, __LINE__, "home_dir_len");
        return "";
    }
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool hasKnownExtension(std::string_view name) {
    for (const KindRow& row : KIND_TABLE) {
        if (endsWith(name, row.extension)) {
            return true;
        }
    }
    return false;
}

bool isFolder(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        xAssertFailed(__FILE__, __LINE__, "!stat(fn.name, &s)");
        return false;
    }
    return S_ISDIR(info.st_mode);
}

struct DirCloser {
    void operator()(DIR* dir) const noexcept { closedir(dir); }
};

// Which entries a listing of `kind` keeps: a test on the entry's name and full path.
bool keepEntry(char kind, std::string_view extension, std::string_view name,
               const std::string& full) {
    if (name.empty() || name.front() == '.') {
        return false;
    }
    if (kind == file_kind::FOLDER) {
        return isFolder(full);
    }
    if (kind == file_kind::ALL_KNOWN) {
        return isFolder(full) || hasKnownExtension(name);
    }
    return endsWith(name, extension);
}

std::string_view listingExtension(char kind) {
    if (kind == file_kind::FOLDER || kind == file_kind::ALL_KNOWN) {
        return {};
    }
    for (const KindRow& row : KIND_TABLE) {
        if (row.kind == kind) {
            return row.extension;
        }
    }
    xAssertFailed(__FILE__, __LINE__, "i < NFILETYPES");
    return {};
}

} // namespace

std::string xProgramFilePath(std::string_view name) {
    return withSlash(xProgramFolder()) + std::string(name);
}

std::string xPrefsFilePath(std::string_view name) {
    const std::string& prefs = xAppResources().preferencesDirectory;
    std::string path = withSlash(prefs.empty() ? xProgramFolder() : prefs) + std::string(name);
    xExpandHome(path);
    return path;
}

void xExpandHome(std::string& path) {
    // Only a leading "~" means the home folder; one inside a name is a plain character.
    if (path.empty() || path.front() != '~') {
        return;
    }
    path.replace(0, 1, homeFolder());
}

namespace {

bool isSymbolicLink(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The folders and name of a path made absolute, with how many of them lead (folders above
// a ".." that has to stay) and which of them the relative path named.
struct PathSteps {
    std::vector<std::string> steps;
    std::vector<bool> named;
    size_t kept = 0;

    [[nodiscard]] std::string text() const {
        std::string path;
        for (const std::string& step : steps) {
            path += '/';
            path += step;
        }
        return path.empty() ? "/" : path;
    }

    void add(std::string_view step) {
        if (step.empty() || step == ".") {
            return;
        }
        if (step != "..") {
            steps.emplace_back(step);
            named.push_back(true);
            return;
        }
        if (steps.size() == kept && kept == 0) {
            return; // the root's ".." is the root
        }
        // The working folder holds no link (the system tells it as it is), so a ".." there
        // takes one folder off. After a link the relative path named, the system goes up from
        // where the link leads: that ".." stays as it stands. A name that cannot be looked at
        // (its folder gone) is taken as no link: the path can then only work as it is read.
        if (steps.size() == kept || (named.back() && isSymbolicLink(text()))) {
            steps.emplace_back("..");
            named.push_back(false);
            kept = steps.size();
            return;
        }
        steps.pop_back();
        named.pop_back();
    }
};

// `relative` read from the absolute `folder`, its "." and ".." steps taken in the text.
std::string joinSteps(std::string_view folder, std::string_view relative) {
    PathSteps path;
    for (std::string_view rest : {folder, relative}) {
        while (!rest.empty()) {
            const size_t slash = rest.find('/');
            path.add(rest.substr(0, slash));
            rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        }
        std::fill(path.named.begin(), path.named.end(), false);
    }
    return path.text();
}

} // namespace

std::string xAbsolutePath(std::string_view path) {
    if (path.empty() || path.front() == '/') {
        return std::string(path);
    }
    const std::unique_ptr<char, decltype(&std::free)> folder(::getcwd(nullptr, 0), &std::free);
    if (folder == nullptr || folder.get()[0] != '/') {
        return std::string(path);
    }
    std::string absolute = joinSteps(folder.get(), path);
    // Too long for the system to open, the path still works as it was given, from the working
    // folder.
    if (absolute.size() > MAX_PATH_LENGTH) {
        return std::string(path);
    }
    return absolute;
}

std::string xDirName(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

std::string xBaseName(std::string_view path) {
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string xFriendlyFileName(std::string_view path) {
    return xBaseName(path);
}

namespace {

// The path up to and including its last "/" ("/" for a file of the root); empty without one,
// so that a name in the working folder stays there.
std::string folderPrefix(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

} // namespace

std::string xSubfolderPath(std::string_view path, std::string_view name) {
    return folderPrefix(path) + std::string(name) + "/";
}

std::string xMakeFileName(std::string_view path, std::string_view name,
                          std::optional<std::string_view> extension) {
    if (path.empty()) {
        return {};
    }
    std::string result = folderPrefix(path);
    const size_t baseStart = result.size();
    result += name;
    if (extension) {
        // The extension belongs to the file's own name, never to a folder above it.
        const size_t dot = result.rfind('.');
        if (dot != std::string::npos && dot >= baseStart) {
            result.erase(dot);
        }
        result += *extension;
    }
    return result;
}

bool xSameString(const char* a, const char* b) noexcept {
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

FILE* xOpenFile(const std::string& path, const char* mode) {
    oCheckPathLength(path);
    const std::string_view how(mode != nullptr ? mode : "");
    if (how.starts_with('r') && how.find('+') == std::string_view::npos) {
        return oOpenInputFile(path);
    }
    const int access = how.find('+') != std::string_view::npos ? O_RDWR : O_WRONLY;
    const int create = how.starts_with('a')   ? (O_CREAT | O_APPEND)
                       : how.starts_with('w') ? (O_CREAT | O_TRUNC)
                                              : 0;
    const int fd =
        ::open(path.c_str(), access | create | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, NEW_FILE_MODE);
    if (fd < 0) {
        xThrowFileError(path.c_str(), oFileNotFoundError);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    FILE* file = ::fdopen(fd, mode);
    if (file == nullptr) {
        ::close(fd);
        xThrowFileError(path.c_str(), oFileNotFoundError);
    }
    return file;
}

bool xFileExists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

bool xDeleteFile(const std::string& path) {
    if (unlink(path.c_str()) == 0) {
        return true;
    }
    if (errno == ENOENT) {
        xThrowFileError(path.c_str(), xFileNotFoundError);
    }
    if (errno == EACCES || errno == EPERM) {
        xThrowFileError(path.c_str(), xFileNoAccessError);
    }
    return false;
}

char xGetFileType(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return file_kind::MISSING;
    }
    if (S_ISDIR(info.st_mode)) {
        return file_kind::FOLDER;
    }
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) {
        return file_kind::OTHER;
    }
    const std::string_view extension = std::string_view(path).substr(dot);
    for (const KindRow& row : KIND_TABLE) {
        if (extension == row.extension) {
            return row.kind;
        }
    }
    return file_kind::OTHER;
}

std::string xFileTypePattern(const char* kindLetters) {
    if (kindLetters == nullptr) {
        return "*";
    }
    for (const char* letter = kindLetters; *letter != '\0'; ++letter) {
        for (const KindRow& row : KIND_TABLE) {
            if (row.kind == *letter && row.offeredAsPattern) {
                return std::string("*") + row.extension;
            }
        }
    }
    return "*";
}

std::vector<std::string> xListFolder(const std::string& path, char kind) {
    const std::string_view extension = listingExtension(kind);
    // A path without "/" lies in the working folder and its entries are named as plainly; the
    // folder of "/name" is the root, not the working folder.
    const bool relative = path.find('/') == std::string::npos;
    const std::string folder = xDirName(path);
    const std::string opened = relative ? "." : (folder.empty() ? "/" : folder);
    const std::string prefix = relative ? "" : folder + "/";
    std::unique_ptr<DIR, DirCloser> dir(opendir(opened.c_str()));
    if (!dir) {
        xThrowFileError(opened.c_str(), oFileNotFoundError);
    }
    std::vector<std::string> kept;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string full = prefix + entry->d_name;
        if (!keepEntry(kind, extension, entry->d_name, full)) {
            continue;
        }
        if (kept.size() == MAX_FOLDER_ENTRIES) {
            xAssertFailed(__FILE__, __LINE__, "folder listing cut at 100 entries");
            break;
        }
        kept.push_back(full);
    }
    return kept;
}

} // namespace qv
