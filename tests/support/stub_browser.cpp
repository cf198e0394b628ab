/*
 * Puts shell scripts under browser names into a temporary folder and points PATH at it until
 * destruction. A script that runs leaves a record file beside itself, named after it with a fixed
 * suffix; startOf() parses one such record and started() finds them by that suffix. PATH belongs
 * to the whole process, so objects with overlapping lifetimes must be destroyed in reverse order.
 */
#include "support/stub_browser.h"

#include <cstdlib>
#include <filesystem>

namespace qv::test {
namespace {

constexpr const char* RECORD_SUFFIX = ".started";

// Writes the argument count and the first argument, then renames the record into place, so
// a reader never sees half of it.
std::string stubScript(const std::string& record) {
    return "#!/bin/sh\nPATH=/usr/bin:/bin\nprintf '%s\\n%s' \"$#\" \"$1\" > '" + record +
           ".tmp' && mv '" + record + ".tmp' '" + record + "'\n";
}

} // namespace

StubBrowsers::StubBrowsers(const std::vector<std::string>& browserNames, SearchPath searchPath)
    : names(browserNames) {
    for (const std::string& name : names) {
        folder.writeFile(name, stubScript(folder.path() + "/" + name + RECORD_SUFFIX));
        std::filesystem::permissions(folder.path() + "/" + name, std::filesystem::perms::owner_all);
    }
    // Copied, since setenv may invalidate the pointer; the flag tells an unset PATH from an empty
    // one, so the destructor can restore either.
    if (const char* path = std::getenv("PATH")) {
        savedPath = path;
        hadPath = true;
    }
    std::string path = folder.path();
    if (searchPath == SearchPath::STAND_INS_FIRST && hadPath) {
        path += ":" + savedPath;
    }
    setenv("PATH", path.c_str(), 1);
}

StubBrowsers::~StubBrowsers() {
    if (hadPath) {
        setenv("PATH", savedPath.c_str(), 1);
    } else {
        unsetenv("PATH");
    }
}

void StubBrowsers::addBroken(const std::string& name) const {
    folder.writeFile(name, stubScript(folder.path() + "/" + name + RECORD_SUFFIX));
    // Without the execute bit the file is found under its name but cannot be started.
    std::filesystem::permissions(folder.path() + "/" + name,
                                 std::filesystem::perms::owner_read |
                                     std::filesystem::perms::owner_write);
}

std::optional<StubBrowsers::Start> StubBrowsers::startOf(const std::string& name) const {
    const FileText record = readWholeFile(folder.path() + "/" + name + RECORD_SUFFIX);
    if (!record.ok) {
        return std::nullopt;
    }
    // Only the first newline separates the fields, so an argument holding newlines comes back
    // whole.
    const size_t newline = record.text.find('\n');
    if (newline == std::string::npos) {
        return std::nullopt;
    }
    return Start{std::stoi(record.text.substr(0, newline)), record.text.substr(newline + 1)};
}

std::vector<std::string> StubBrowsers::started() const {
    std::vector<std::string> ran;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        const std::string file = entry.path().filename().string();
        const std::string suffix = RECORD_SUFFIX;
        // A record still being written ends in ".tmp" and is passed over; names come in directory
        // order, which is unspecified.
        if (file.size() > suffix.size() && file.ends_with(suffix)) {
            ran.push_back(file.substr(0, file.size() - suffix.size()));
        }
    }
    return ran;
}

} // namespace qv::test
