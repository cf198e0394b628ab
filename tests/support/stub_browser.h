#pragma once

// Stand-in web browsers. For the object's lifetime PATH names only a folder of small
// scripts under browser names; each records how it was started, so a test sees which
// browser ran and with what.

#include <optional>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace qv::test {

class StubBrowsers {
public:
    enum class SearchPath : bool {
        // Only the stand-ins can be found: no real browser is ever started.
        STAND_INS_ONLY,
        // The stand-ins come first, then the usual commands (for code that runs others).
        STAND_INS_FIRST,
    };
    // Executable stand-ins under `names` (none: no browser can be started).
    explicit StubBrowsers(const std::vector<std::string>& names,
                          SearchPath searchPath = SearchPath::STAND_INS_ONLY);
    ~StubBrowsers();
    StubBrowsers(const StubBrowsers&) = delete;
    StubBrowsers& operator=(const StubBrowsers&) = delete;
    StubBrowsers(StubBrowsers&&) = delete;
    StubBrowsers& operator=(StubBrowsers&&) = delete;

    // A file under `name` that cannot be executed.
    void addBroken(const std::string& name) const;

    struct Start {
        int argumentCount = 0;
        std::string firstArgument;
    };
    // How the stand-in `name` was started; nullopt when it never ran (or has not finished).
    [[nodiscard]] std::optional<Start> startOf(const std::string& name) const;
    // The stand-ins that ran.
    [[nodiscard]] std::vector<std::string> started() const;

private:
    TempFolder folder{"qv-browsers"};
    std::vector<std::string> names;
    std::string savedPath;
    bool hadPath = false;
};

} // namespace qv::test
