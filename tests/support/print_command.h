#pragma once

// The print command's stand-in: a script named qv-print on PATH that records each run's
// arguments and keeps a copy of the file it was given. The print settings name it while the
// object lives.

#include <string>

#include "support/temp_folder.h"

namespace qv::test {

class PrintCommand {
public:
    // The script ends with `exitStatus`.
    explicit PrintCommand(int exitStatus = 0);
    ~PrintCommand();
    PrintCommand(const PrintCommand&) = delete;
    PrintCommand& operator=(const PrintCommand&) = delete;
    PrintCommand(PrintCommand&&) = delete;
    PrintCommand& operator=(PrintCommand&&) = delete;

    // One line per run: the argument count and the first argument.
    [[nodiscard]] std::string runs() const;
    // The file of run n (from 0) as the command got it.
    [[nodiscard]] std::string kept(int n) const;
    [[nodiscard]] std::string keptPath(int n) const;

    TempFolder folder{"qv-print"};

private:
    std::string savedPath;
};

// How often `part` occurs in `text`.
[[nodiscard]] size_t CountOf(const std::string& text, const std::string& part);
// Renders every page of a PostScript file to `folder`/`stem`-N.png with ghostscript at
// `dpi`; answers the number of pages, -1 when ghostscript failed.
int RenderPages(const std::string& path, const std::string& folder, const std::string& stem,
                int dpi);

} // namespace qv::test
