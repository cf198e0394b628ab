#pragma once

// A chain of folders whose path is longer than the system takes at once (PATH_MAX), made,
// written and read one folder at a time, as a program started in such a folder works in it.

#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace qv::test {

class DeepFolder {
public:
    // Folders of 200 characters each inside `top`, until the path is longer than
    // `longerThan` characters.
    DeepFolder(const std::string& top, size_t longerThan);

    // Without a final "/"; too long to open as it stands.
    [[nodiscard]] const std::string& path() const { return full; }
    // Writes `text` to the file `name` of the deepest folder.
    void writeFile(const std::string& name, const std::string& text) const;
    [[nodiscard]] FileText readFile(const std::string& name) const;

private:
    // A descriptor of the deepest folder; the caller closes it.
    [[nodiscard]] int openDeepest() const;

    std::string top;
    std::vector<std::string> steps;
    std::string full;
};

} // namespace qv::test
