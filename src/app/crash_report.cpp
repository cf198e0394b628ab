/*
 * Builds the crash page and collects the platform texts shown on it. xWriteCrashReport derives the
 * template's path from programFolder, reads the template whole, creates the output file, then lets
 * fillTemplate merge the context's texts into it and writes the result through the descriptor
 * still open. The texts must therefore be in the context before that call, while templatePath and
 * reportPath are set by it. Shell output reaches the context's texts separately, through
 * xGatherPlatformInfo and xReadCommandOutput. Both page and plain temporary files get their names
 * from createTempFile.
 */
#include "app/crash_report.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <unistd.h>

#include "framework/file_access.h"

namespace qv {
namespace {

constexpr const char* UNAME_COMMAND = "uname -srom";
// The release files differ between distributions; a pattern that matches nothing would
// only complain on the program's standard error.
constexpr const char* RELEASE_COMMAND = "cat /etc/*_ver* /etc/*-rel* 2>/dev/null";
constexpr const char* KERNEL_COMMAND = "cat /proc/version";

constexpr std::string_view BASE_MARK = "<!-- BASE -->";

// A stream from popen must be closed with pclose, which also waits for the command to end.
// unique_ptr skips the closer for null, so a failed popen needs no special case.
struct PipeCloser {
    void operator()(FILE* pipe) const noexcept { pclose(pipe); }
};
struct FileCloser {
    void operator()(FILE* file) const noexcept { std::fclose(file); }
};
using PipeHandle = std::unique_ptr<FILE, PipeCloser>;
using FileHandle = std::unique_ptr<FILE, FileCloser>;

// Ties a marker in the template to a context string. The member pointer lets one constant table
// serve whichever context is being filled.
struct Placeholder {
    std::string_view name;
    std::string CrashReportContext::*field;
    bool escaped;
};

// No name here is the beginning of another, so fillTemplate may stop at the first match whatever
// the order.
constexpr std::array<Placeholder, 5> PLACEHOLDERS{{
    {"$productVersion$", &CrashReportContext::productVersion, true},
    {"$platformInfo$", &CrashReportContext::platformInfo, true},
    {"$crashReport$", &CrashReportContext::crashReport, true},
    {"$loggedInfo$", &CrashReportContext::loggedInfo, true},
    {"$dumpfileInfo$", &CrashReportContext::dumpfileInfo, false},
}};

// The double quote is escaped too because baseElement puts the result inside a quoted attribute.
void appendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
            break;
        }
    }
}

// <base href="file://<template folder>//"/>, backslashes written as '/'.
std::string baseElement(const std::string& templatePath) {
    const size_t slash = templatePath.rfind('/');
    std::string folder = templatePath.substr(0, slash == std::string::npos ? 0 : slash);
    for (char& c : folder) {
        if (c == '\\') {
            c = '/';
        }
    }
    std::string element = "<base href=\"";
    appendEscaped(element, "file://" + folder + "//");
    element += "\"/>";
    return element;
}

// One pass over the template: text put in is never searched again, so a field that happens
// to contain a placeholder stays as it is.
std::string fillTemplate(std::string_view page, const CrashReportContext& context) {
    std::string out;
    // Only a first estimate: escaping can make the texts longer, and the string then grows by
    // itself.
    out.reserve(page.size() + context.crashReport.size() + context.loggedInfo.size() +
                context.platformInfo.size());
    // Everything before this index has already been copied or replaced. Each branch moves it
    // forward by at least one character, so the loop ends.
    size_t at = 0;
    while (at < page.size()) {
        const std::string_view rest = page.substr(at);
        if (rest.starts_with(BASE_MARK)) {
            out += baseElement(context.templatePath);
            at += BASE_MARK.size();
            continue;
        }
        const Placeholder* found = nullptr;
        for (const Placeholder& p : PLACEHOLDERS) {
            if (rest.starts_with(p.name)) {
                found = &p;
                break;
            }
        }
        // A '$' that starts no known name lands here as well and is copied like ordinary text.
        if (found == nullptr) {
            out += page[at];
            ++at;
            continue;
        }
        const std::string& value = context.*(found->field);
        if (found->escaped) {
            appendEscaped(out, value);
        } else {
            out += value;
        }
        at += found->name.size();
    }
    return out;
}

// "<folder>/<prefix>-XXXXXX.<extension>" made unique and created, exclusively and readable by
// the user only (mkstemps); its name, and the open file in `fd`.
std::optional<std::string> createTempFile(const char* extension, const char* prefix,
                                          const char* folder, int& fd) {
    std::string name = folder != nullptr ? folder : CRASH_FOLDER;
    name += '/';
    name += prefix;
    name += "-XXXXXX.";
    name += extension;
    // The unique part sits before the extension, so the file created is the one named.
    fd = mkstemps(name.data(), static_cast<int>(std::strlen(extension)) + 1);
    if (fd < 0) {
        return std::nullopt;
    }
    return name;
}

} // namespace

// The labels and braces are added whatever the commands do, so one that cannot be started leaves
// an empty entry such as {uname:} and the others still follow.
void xGatherPlatformInfo(std::string& text) {
    text += "{uname:";
    xReadCommandOutput(text, UNAME_COMMAND, NewlineMode::STRIP);
    text += "}{Release file:";
    xReadCommandOutput(text, RELEASE_COMMAND, NewlineMode::STRIP);
    text += "}{/proc/version :";
    xReadCommandOutput(text, KERNEL_COMMAND, NewlineMode::STRIP);
    text += "}";
}

void xReadCommandOutput(std::string& text, const char* command, NewlineMode mode) {
    const PipeHandle pipe(popen(command, "r"));
    if (pipe == nullptr) {
        return;
    }
    // One extra byte for the terminator fgets adds. A line of 1200 characters, newline included,
    // arrives as pieces of 510, 510 and 180; only the last ends in a newline, so STRIP shortens
    // that one to 179 and joins the rest unbroken.
    std::array<char, COMMAND_PIECE_MAX + 1> piece{};
    while (std::fgets(piece.data(), static_cast<int>(piece.size()), pipe.get()) != nullptr) {
        size_t length = std::strlen(piece.data());
        if (mode == NewlineMode::STRIP && length > 0 && piece[length - 1] == '\n') {
            --length;
        }
        text.append(piece.data(), length);
    }
}

std::optional<std::string> xMakeTempName(const char* extension, const char* prefix,
                                         const char* folder) {
    int fd = -1;
    std::optional<std::string> name = createTempFile(extension, prefix, folder, fd);
    if (name) {
        // Only the name is wanted here; the empty file stays on disk and keeps the name taken.
        close(fd);
    }
    return name;
}

int32_t xReadTextFile(const char* path, std::string& text) {
    const FileHandle file(std::fopen(path, "r"));
    if (file == nullptr) {
        return -1;
    }
    std::array<char, TEXT_PIECE_MAX + 1> piece{};
    while (std::fgets(piece.data(), static_cast<int>(piece.size()), file.get()) != nullptr) {
        text += piece.data();
    }
    // Having opened the file is what counts: an empty one also gives 1, with nothing appended.
    return 1;
}

int32_t xWriteCrashReport(CrashReportContext& context) {
    // Must be complete before fillTemplate runs, since baseElement takes the folder from it.
    context.templatePath = context.programFolder;
    if (!context.templatePath.empty() && context.templatePath.back() != '/') {
        context.templatePath += '/';
    }
    context.templatePath += CRASH_TEMPLATE;
    std::string page;
    if (xReadTextFile(context.templatePath.c_str(), page) != 1) {
        return -1;
    }
    // The page is written to the file just created for it, never reopened by its name: in
    // the shared temporary folder another user could have put a link there meanwhile.
    int fd = -1;
    const std::optional<std::string> name =
        createTempFile(CRASH_PAGE_EXTENSION, CRASH_PAGE_PREFIX, CRASH_FOLDER, fd);
    if (!name) {
        return -1;
    }
    context.reportPath = *name;
    const bool written = oWriteAll(fd, fillTemplate(page, context));
    // close comes first in the condition so that the descriptor is released even after a failed
    // write. Its own failure counts too, as a write error may show only then. The incomplete page
    // is removed, but reportPath keeps its name, so callers must go by the result.
    if (close(fd) != 0 || !written) {
        std::remove(context.reportPath.c_str());
        return -1;
    }
    return 1;
}

} // namespace qv
