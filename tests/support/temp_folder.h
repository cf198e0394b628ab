#pragma once

// A fresh folder under /tmp, removed with everything in it when the object goes.

#include <string>

namespace qv::test {

class TempFolder {
public:
    // `stem` starts the folder's name; it may hold any character but '/'.
    explicit TempFolder(const std::string& stem = "qv-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    TempFolder(TempFolder&&) = delete;
    TempFolder& operator=(TempFolder&&) = delete;

    // Without a final "/".
    [[nodiscard]] const std::string& path() const { return folder; }
    // Writes `text` to path()/relative, making the folders between.
    void writeFile(const std::string& relative, const std::string& text) const;

private:
    std::string folder;
};

// Removes the file or folder at `path` with everything in it, however deep; what cannot be
// removed stays.
void RemoveTree(const std::string& path);

// The whole file; ok is false when it cannot be read.
struct FileText {
    bool ok = false;
    std::string text;
};
[[nodiscard]] FileText readWholeFile(const std::string& path);
// Whether the file at `path` comes to hold `text` (another process writes it), waited for up to
// the bound of every wait.
[[nodiscard]] bool fileComesToHold(const std::string& path, const std::string& text);

} // namespace qv::test
