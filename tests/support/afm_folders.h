#pragma once

// PostScript font metrics from chosen folders only: for the object's lifetime the
// afmDirectory resource names `folder`, fontconfig is replaced by a fixed list of folders
// (none by default) and every font table entry forgets the metrics it found before.

#include <optional>
#include <string>
#include <vector>

#include "framework/afm_catalog.h"

namespace qv::test {

class AFMFolders final : public FontFolderSource {
public:
    explicit AFMFolders(const std::string& folder, std::vector<std::string> systemFolders = {});
    ~AFMFolders() override;
    AFMFolders(const AFMFolders&) = delete;
    AFMFolders& operator=(const AFMFolders&) = delete;
    AFMFolders(AFMFolders&&) = delete;
    AFMFolders& operator=(AFMFolders&&) = delete;

    std::optional<std::vector<std::string>> fontFolders() override { return systemFolders; }

    // Answer as if fontconfig could not be loaded.
    void withoutFontconfig() { systemFolders.reset(); }

private:
    std::optional<std::vector<std::string>> systemFolders;
    std::string savedDirectory;
    std::string savedDeferred;
    std::optional<ScopedSeam<FontFolderSource>> installed;
};

// Where the free standard fonts are installed.
constexpr const char* URW_FONT_FOLDER = "/usr/share/fonts/type1/urw-base35";

// A small AFM text: one family member with the given widths for "A" and "B" and the box
// of "d" and "p" the ascender fallback reads.
std::string afmText(const std::string& fontName, const std::string& familyName,
                    const std::string& fullName, int widthA = 667, int widthB = 667);

} // namespace qv::test
