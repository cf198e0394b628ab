/*
 * Finds the build folder by climbing from the running executable, then the source checkout from
 * the CMake cache in that folder. Both answers are worked out on first use and kept, and the
 * remaining paths are built from them.
 */
#include "support/test_paths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace qv::test {

namespace {

std::filesystem::path ExecutableFolder() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        throw std::runtime_error("test paths: /proc/self/exe cannot be read");
    }
    return exe.parent_path();
}

std::string FindProgramFolder() {
    // An executable in /b/tests/unit is looked for in /b/tests/unit, then /b/tests, then /b.
    for (std::filesystem::path folder = ExecutableFolder(); !folder.empty();
         folder = folder.parent_path()) {
        if (std::filesystem::exists(folder / "CMakeCache.txt")) {
            return folder.string();
        }
        // The root's parent is the root itself, so without this break the loop would not end.
        if (folder == folder.root_path()) {
            break;
        }
    }
    throw std::runtime_error("test paths: no CMakeCache.txt above the test executable");
}

// The cache records the source folder it was configured from on one line of its own.
std::string FindSourceFolder() {
    // An empty variable counts as unset; a set one is returned unchecked, without reading the
    // cache.
    if (const char* overridden = std::getenv("QV_TEST_SOURCE_DIR");
        overridden != nullptr && *overridden != '\0') {
        return overridden;
    }
    std::ifstream cache(ProgramFolder() + "/CMakeCache.txt");
    const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    for (std::string line; std::getline(cache, line);) {
        if (line.starts_with(key)) {
            return line.substr(key.size());
        }
    }
    throw std::runtime_error("test paths: CMakeCache.txt names no source folder");
}

} // namespace

const std::string& ProgramFolder() {
    static const std::string folder = FindProgramFolder();
    return folder;
}

const std::string& SourceFolder() {
    // Changing the environment variable after the first successful call has no effect.
    static const std::string folder = FindSourceFolder();
    return folder;
}

std::string SharedDataFolder() {
    return SourceFolder() + "/tests/fixtures/reference";
}

std::string ClipboardPeerPath() {
    return ProgramFolder() + "/tests/tools/clipboard_peer";
}

} // namespace qv::test
