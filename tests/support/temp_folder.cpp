/*
 * Creates, fills and removes temporary folders, and reads files back. Removal goes down through
 * open folder descriptors instead of growing paths: RemoveTree opens the top, EmptyFolder
 * recurses, and each folder is removed once its contents have been dealt with.
 */
#include "support/temp_folder.h"

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

#include "support/wait_bound.h"

namespace qv::test {
namespace {

// Removes everything inside the open folder `fd`, each entry by its name in its own folder,
// so that a tree deeper than a path can name is removed too. Closes `fd`.
void EmptyFolder(int fd) {
    // On success the stream owns `fd`, and closedir closes it; only the failure path closes it
    // directly.
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        close(fd);
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        // Files and links go here. A folder is refused without AT_REMOVEDIR and falls through to
        // be opened and emptied.
        if (unlinkat(fd, name.c_str(), 0) == 0) {
            continue;
        }
        const int inner = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner >= 0) {
            EmptyFolder(inner);
            (void)unlinkat(fd, name.c_str(), AT_REMOVEDIR);
        }
    }
    closedir(dir);
}

} // namespace

void RemoveTree(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // A plain file or a link cannot be opened with these flags, so it is unlinked instead.
    if (fd < 0) {
        (void)unlink(path.c_str());
        return;
    }
    EmptyFolder(fd);
    (void)rmdir(path.c_str());
}

TempFolder::TempFolder(const std::string& stem) {
    // mkdtemp replaces the X characters in place, so this string becomes the real name.
    std::string name = "/tmp/" + stem + "-XXXXXX";
    if (mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error("cannot make a folder from " + name);
    }
    folder = name;
}

TempFolder::~TempFolder() {
    RemoveTree(folder);
}

void TempFolder::writeFile(const std::string& relative, const std::string& text) const {
    const std::filesystem::path target = std::filesystem::path(folder) / relative;
    std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary);
    out << text;
    if (!out) {
        throw std::runtime_error("cannot write " + target.string());
    }
}

FileText readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return {true, text.str()};
}

bool fileComesToHold(const std::string& path, const std::string& text) {
    // A missing file reads as empty text, so waiting continues until it appears.
    return WaitUntil([&] { return readWholeFile(path).text.find(text) != std::string::npos; });
}

} // namespace qv::test
