#pragma once

// Crash reports: the crash-report context made at start-up, and the crash page filled from
// the template CrashPage/crash.html in the program folder. The signal side lives in
// crash_handler.h.

#include <cstdint>
#include <optional>
#include <string>

namespace qv {

// One per program, made at start-up; lives until the program ends.
struct CrashReportContext {
    // Product name, edition and version, joined at start-up.
    std::string productVersion;
    // The crash log, read back after it was written.
    std::string crashReport;
    // Gathered at start-up by xGatherPlatformInfo.
    std::string platformInfo;
    // Always empty; its placeholder is filled unescaped.
    std::string dumpfileInfo;
    // The assertion log at the time of the crash.
    std::string loggedInfo;
    // Program folder + CRASH_TEMPLATE, set by xWriteCrashReport.
    std::string templatePath;
    // The crash page written by xWriteCrashReport.
    std::string reportPath;
    // Ends in "/".
    std::string programFolder;
};

// The page template, relative to the program folder.
constexpr const char* CRASH_TEMPLATE = "CrashPage/crash.html";
// Crash files are written here.
constexpr const char* CRASH_FOLDER = "/tmp";
constexpr const char* CRASH_LOG_PREFIX = "QVCrash";
constexpr const char* CRASH_LOG_EXTENSION = "cr";
constexpr const char* CRASH_PAGE_PREFIX = "QVCrashReport";
constexpr const char* CRASH_PAGE_EXTENSION = "html";

// Command output is read in pieces of at most this many characters.
constexpr int32_t COMMAND_PIECE_MAX = 510;
// Text files are read in pieces of at most this many characters.
constexpr int32_t TEXT_PIECE_MAX = 254;

enum class NewlineMode : uint8_t { KEEP, STRIP };

// Appends "{uname:…}{Release file:…}{/proc/version :…}" with the output of the three
// commands, newlines stripped.
void xGatherPlatformInfo(std::string& text);
// Runs `command` through the shell and appends its output piece by piece; with STRIP the
// newline ending a piece is dropped, so lines follow each other without separators. A
// command that cannot be started appends nothing.
void xReadCommandOutput(std::string& text, const char* command, NewlineMode mode);
// Creates "<folder>/<prefix>-XXXXXX.<extension>" (folder "/tmp" when null) with a unique
// name and answers it; nullopt when no file could be created. The file exists and is empty.
[[nodiscard]] std::optional<std::string> xMakeTempName(const char* extension, const char* prefix,
                                                       const char* folder);
// Appends the whole text file; 1, or -1 when it cannot be opened (text unchanged).
[[nodiscard]] int32_t xReadTextFile(const char* path, std::string& text);
// Fills the template with the context's texts, HTML-escaped ('<', '>' and '"'; '&' kept),
// adds a base element pointing at the template's folder, and writes the page to a new file
// in CRASH_FOLDER, named in reportPath. 1, or -1 when the template cannot be read or the
// page cannot be written.
[[nodiscard]] int32_t xWriteCrashReport(CrashReportContext& context);

} // namespace qv
