#pragma once

// The catalogue of AFM files: the folders to search (the afmDirectory resource, then the
// font folders fontconfig names, or a fixed list of Type 1 folders), read lazily one folder
// at a time, and the lookup of a PostScript font by name with a substitute from the same
// family kind when the font itself is missing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/seam.h"
#include "framework/afm_reader.h"

namespace qv {

// Where the font folders of the system come from: fontconfig, loaded at run time, in the
// program; tests answer without it.
class FontFolderSource {
public:
    FontFolderSource() = default;
    virtual ~FontFolderSource() = default;
    FontFolderSource(const FontFolderSource&) = delete;
    FontFolderSource& operator=(const FontFolderSource&) = delete;
    FontFolderSource(FontFolderSource&&) = delete;
    FontFolderSource& operator=(FontFolderSource&&) = delete;

    // The font folders, or nullopt when fontconfig cannot be loaded.
    virtual std::optional<std::vector<std::string>> fontFolders() = 0;
};

template <>
struct SeamDefault<FontFolderSource> {
    static FontFolderSource& instance();
};

// Searched when fontconfig is missing; it begins with ":" and repeats its first two folders.
constexpr const char* AFM_FIXED_FOLDERS =
    ":/usr/X11R6/lib/X11/fonts/Type1:/usr/X11/lib/X11/fonts/Type1:/usr/share/fonts/afms/adobe:"
    "/usr/share/fonts/default/Type1:/usr/share/fonts/X11/Type1:/usr/share/fonts/type1/gsfonts/:"
    "/usr/share/fonts/default/ghostscript:/usr/X11R6/lib/X11/fonts/Type1:"
    "/usr/X11/lib/X11/fonts/Type1";
// At most this many folders are searched, and the path keeps at most this many characters.
constexpr size_t AFM_FOLDERS_MAX = 32;
constexpr size_t AFM_PATH_MAX = 8191;

// The folder path: `afmDirectory` when not empty, the fontconfig folders (or the fixed list)
// each after a ":", and a final ":".
[[nodiscard]] std::string xBuildAFMPath(std::string_view afmDirectory);
// Builds the path from the afmDirectory resource and starts an empty catalogue. Records
// read before stay valid (callers keep pointers to them) but are no longer searched.
void xInitAFMPath();
// The path xInitAFMPath built.
[[nodiscard]] const std::string& xAFMFolderPath();
// The folders split from the path: colons and blanks skipped, trailing "/" dropped, a last
// folder without a ":" after it left out.
[[nodiscard]] std::vector<std::string> xSplitAFMPath(std::string_view path);

// The fonts of one folder: every file named *.afm (any case) that reads cleanly, in
// descending name order (each newly read file goes to the head of the list).
[[nodiscard]] std::vector<AFMFontInfo*> xScanAFMFolder(const std::string& folder);

// The font with this FontName, reading folders until it is found; then the font the name
// stands for among the free fonts of the system; then a substitute. Null when there is none.
[[nodiscard]] AFMFontInfo* xFindAFM(std::string_view name);
// The standard PostScript font a free font stands in for under another name
// ("Times-Roman" -> "NimbusRoman-Regular"); empty for other names.
[[nodiscard]] std::string_view xAFMAlias(std::string_view standardName);
// The substitute for a missing font among the fonts read so far, chosen by the family
// words of the name ("times", "helv", "cour", "sym") and its style words.
[[nodiscard]] AFMFontInfo* xAFMFallback(std::string_view name);

} // namespace qv
