/*
 * Puts a small shell script in front of PATH and names it in the print settings, so that a print
 * job ends as files in a temporary folder. Each run adds a copy under kept and a line in runs,
 * which the accessors read back. The destructor restores PATH and loads the settings again.
 * Separate helpers count text and turn PostScript into page images.
 */
#include "support/print_command.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

#include "x11/printing.h"

namespace qv::test {

// The script names each copy by how many files kept already holds, so the first run gives 0.ps and
// the second 1.ps.
PrintCommand::PrintCommand(int exitStatus) {
    // The run's line is written after the copy: a test in another process that sees the line
    // finds the whole file kept.
    const std::string script = "#!/bin/sh\n"
                               "n=$(ls '" +
                               folder.path() + "/kept' | wc -l)\n" + "cp \"$1\" '" + folder.path() +
                               "/kept/'$n.ps\n" + "echo \"$# $1\" >> '" + folder.path() +
                               "/runs'\n" + "exit " + std::to_string(exitStatus) + "\n";
    folder.writeFile("bin/qv-print", script);
    folder.writeFile("kept/.keep", "");
    std::filesystem::remove(folder.path() + "/kept/.keep");
    ::chmod((folder.path() + "/bin/qv-print").c_str(), 0755);
    const char* path = std::getenv("PATH");
    savedPath = path != nullptr ? path : "";
    ::setenv("PATH", (folder.path() + "/bin:" + savedPath).c_str(), 1);
    // The command is set after the load, so that the load cannot replace it.
    xLoadPrintSettings();
    _printerSettings.command = "qv-print";
}

PrintCommand::~PrintCommand() {
    ::setenv("PATH", savedPath.c_str(), 1);
    xLoadPrintSettings();
}

std::string PrintCommand::runs() const {
    return readWholeFile(folder.path() + "/runs").text;
}

std::string PrintCommand::kept(int n) const {
    return readWholeFile(keptPath(n)).text;
}

std::string PrintCommand::keptPath(int n) const {
    return folder.path() + "/kept/" + std::to_string(n) + ".ps";
}

size_t CountOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    // Matches may overlap, as the search goes on one character further: "aa" occurs twice in
    // "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

int RenderPages(const std::string& path, const std::string& folder, const std::string& stem,
                int dpi) {
    // Pages left by an earlier run would be counted as this run's.
    for (int n = 1; std::filesystem::remove(folder + "/" + stem + "-" + std::to_string(n) + ".png");
         ++n) {
    }
    const std::string command = "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pnggray -r" +
                                std::to_string(dpi) + " -o '" + folder + "/" + stem + "-%d.png' '" +
                                path + "' > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        return -1;
    }
    int pages = 0;
    // Pages are numbered from 1 without gaps, so the first missing file ends the count.
    while (
        std::filesystem::exists(folder + "/" + stem + "-" + std::to_string(pages + 1) + ".png")) {
        ++pages;
    }
    return pages;
}

} // namespace qv::test
