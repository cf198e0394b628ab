/*
 * Finds the folder through Linux's /proc/self/exe link and caches it in one string, which
 * xSetProgramFolder overwrites. Callers hold a reference to that string, so a later set changes
 * what they see.
 */
#include "base/program_folder.h"

#include <array>
#include <climits>
#include <unistd.h>

namespace qv {
namespace {

std::string& folderSlot() {
    static std::string folder;
    return folder;
}

std::string folderOfExecutable() {
    std::array<char, PATH_MAX> path{};
    // readlink writes no terminator; the returned length bounds the text.
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) {
        return "./";
    }
    std::string exe(path.data(), static_cast<size_t>(length));
    const size_t slash = exe.rfind('/');
    // The slash is kept: "/opt/app/prog" gives "/opt/app/".
    return slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
}

} // namespace

const std::string& xProgramFolder() {
    std::string& folder = folderSlot();
    if (folder.empty()) {
        folder = folderOfExecutable();
    }
    return folder;
}

void xSetProgramFolder(const std::string& folder) {
    std::string& slot = folderSlot();
    slot = folder;
    // The slash also keeps the slot from being empty, which would make xProgramFolder search
    // again.
    if (slot.empty() || slot.back() != '/') {
        slot += '/';
    }
}

} // namespace qv
