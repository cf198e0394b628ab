#pragma once

// The application resources, fetched from the X resource database at start-up. Until they
// are fetched every field holds its default.

#include <cstdint>
#include <string>

namespace qv {

struct AppResources {
    std::string preferencesDirectory = "~/.quorvane";
    std::string afmDirectory;
    std::string printerCommand = "lpr";
    std::string printerFile = "session.ps";
    std::string dialogListboxFont = "-*-helvetica-bold-r-normal-*-*-120-*-*-*-*-*-*";
    std::string notebookFont;
    std::string paperFormats;
    bool usePrivateColormap = false;
    int32_t special = 0;
    std::string userKeymap;
    std::string uidFile;
    bool dragScrollbar = true;
};

// The program's one record; start-up fills it, tests may change it.
[[nodiscard]] AppResources& xAppResources() noexcept;

} // namespace qv
