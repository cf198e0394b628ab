/*
 * Builds a chain of folders and reaches its deepest one by walking down from the top, a descriptor
 * at a time, so no system call gets the full path. The constructor, writeFile and readFile each
 * repeat that walk through openDeepest.
 */
#include "support/deep_folder.h"

#include <array>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/file_access.h"

namespace qv::test {
namespace {

constexpr size_t STEP_LENGTH = 200;
constexpr size_t READ_PIECE = 4096;

} // namespace

DeepFolder::DeepFolder(const std::string& top, size_t longerThan)
    : top(top)
    , full(top) {
    // Each turn adds 201 characters, the slash included. With a top of 10 characters and a limit
    // of 4096, 20 folders give 4030 and the 21st, named with "u", ends the loop at 4231.
    for (char letter = 'a'; full.size() <= longerThan; ++letter) {
        const std::string step(STEP_LENGTH, letter);
        const FileDescriptor at(openDeepest());
        if (at.get() < 0 || mkdirat(at.get(), step.c_str(), 0700) != 0) {
            throw std::runtime_error("cannot make a deep folder in " + top);
        }
        steps.push_back(step);
        full += "/" + step;
    }
}

int DeepFolder::openDeepest() const {
    int at = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const std::string& step : steps) {
        if (at < 0) {
            return at;
        }
        // The inner folder is opened before its parent is closed, since the name is resolved
        // against the parent's descriptor. A failure leaves -1, which the caller gets.
        const int inner = openat(at, step.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(at);
        at = inner;
    }
    return at;
}

void DeepFolder::writeFile(const std::string& name, const std::string& text) const {
    const FileDescriptor folder(openDeepest());
    const FileDescriptor file(
        openat(folder.get(), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    // If the walk failed, openat gets -1 as its folder and fails for a relative name, so this
    // check covers both.
    if (file.get() < 0 || !oWriteAll(file.get(), text)) {
        throw std::runtime_error("cannot write " + name + " in a deep folder");
    }
}

FileText DeepFolder::readFile(const std::string& name) const {
    const FileDescriptor folder(openDeepest());
    const FileDescriptor file(openat(folder.get(), name.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        return {};
    }
    FileText read{true, {}};
    std::array<char, READ_PIECE> piece{};
    for (ssize_t n = 0; (n = ::read(file.get(), piece.data(), piece.size())) > 0;) {
        read.text.append(piece.data(), static_cast<size_t>(n));
    }
    return read;
}

} // namespace qv::test
