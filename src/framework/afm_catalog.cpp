/*
 * Finds the AFM metrics for a font name among the folders of a search path. xInitAFMPath joins the
 * configured directory and the system's font folders into one colon-separated path and resets the
 * search; it has to run before xFindAFM, which otherwise has no folders to look in. xFindAFM reads
 * folders one at a time until the name turns up, then tries the alias table and finally a font of
 * a similar family. These steps share the single Catalog, whose records outlive a reset.
 */
#include "framework/afm_catalog.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <dirent.h>
#include <dlfcn.h>
#include <memory>
#include <utility>

#include "base/app_resources.h"
#include "base/assert_log.h"
#include "base/error_stack.h"
#include "framework/file_access.h"
#include "framework/file_stream.h"

namespace qv {
namespace {

// fontconfig's own types, opaque here: only five calls and a list of folder names are used.
using FcInitLoadConfigAndFontsFn = void* (*)();
using FcConfigDestroyFn = void (*)(void*);
using FcConfigGetFontDirsFn = void* (*)(void*);
using FcStrListNextFn = unsigned char* (*)(void*);
using FcStrListDoneFn = void (*)(void*);

// The versioned name is the one every system has; the bare name needs the -dev package.
constexpr std::array<const char*, 2> FONTCONFIG_NAMES = {"libfontconfig.so.1", "libfontconfig.so"};

// Asks fontconfig for its folders through a library opened at run time, so the program also works
// without it. A missing library, function or configuration gives nullopt, which makes
// xBuildAFMPath use the fixed folders; an empty list is a valid answer and does not.
class Fontconfig final : public FontFolderSource {
public:
    std::optional<std::vector<std::string>> fontFolders() override {
        void* library = nullptr;
        // The library stays loaded after the handle is closed: unloaded, the blocks it keeps
        // for the process lifetime (its own and its dependencies') would be referenced by
        // nothing, which the leak checker reports; the program has it loaded already.
        for (const char* name : FONTCONFIG_NAMES) {
            library = ::dlopen(name, RTLD_NOW | RTLD_NODELETE);
            if (library != nullptr) {
                break;
            }
        }
        if (library == nullptr) {
            return std::nullopt;
        }
        // NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast)
        auto load = reinterpret_cast<FcInitLoadConfigAndFontsFn>(
            ::dlsym(library, "FcInitLoadConfigAndFonts"));
        auto destroy = reinterpret_cast<FcConfigDestroyFn>(::dlsym(library, "FcConfigDestroy"));
        auto getFontDirs =
            reinterpret_cast<FcConfigGetFontDirsFn>(::dlsym(library, "FcConfigGetFontDirs"));
        auto next = reinterpret_cast<FcStrListNextFn>(::dlsym(library, "FcStrListNext"));
        auto done = reinterpret_cast<FcStrListDoneFn>(::dlsym(library, "FcStrListDone"));
        // NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)
        if (load == nullptr || destroy == nullptr || getFontDirs == nullptr || next == nullptr ||
            done == nullptr) {
            ::dlclose(library);
            return std::nullopt;
        }
        // A configuration of our own, destroyed once read: the library's current one stays
        // alive to the end of the process and holds blocks that the leak checker cannot see
        // referenced. Loading the fonts lists the folders found below the configured ones too.
        void* config = load();
        if (config == nullptr) {
            ::dlclose(library);
            return std::nullopt;
        }
        std::vector<std::string> folders;
        void* list = getFontDirs(config);
        if (list != nullptr) {
            // The names are copied into strings because the list and the configuration that hold
            // them are released below.
            for (const unsigned char* folder = next(list); folder != nullptr; folder = next(list)) {
                // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
                folders.emplace_back(reinterpret_cast<const char*>(folder));
            }
            done(list);
        }
        destroy(config);
        ::dlclose(library);
        return folders;
    }
};

// The search state behind the functions below. records owns the fonts, while fonts only points at
// them, so clearing fonts invalidates no pointer handed out earlier.
struct Catalog {
    // Every record ever read; never freed, because font table entries keep pointers.
    std::vector<std::unique_ptr<AFMFontInfo>> records;
    // The fonts searched, head first.
    std::vector<AFMFontInfo*> fonts;
    std::string folderPath;
    std::vector<std::string> folders;
    // Set once folders has been filled from folderPath, which happens at the first lookup that
    // needs it.
    bool split = false;
    // Bit j is set once folders[j] has yielded fonts; the limit on folders in xSplitAFMPath keeps
    // j within the 32 bits.
    uint32_t scannedMask = 0;
};

Catalog& catalog() {
    static Catalog instance;
    return instance;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // tolower is undefined for negative values other than EOF, which a plain char above 127
        // can be, hence the cast to unsigned char.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

bool contains(std::string_view text, std::string_view word) {
    return text.find(word) != std::string_view::npos;
}

// Accepts the suffix in either case, so "X.AFM" counts. The length test comes first because the
// subtraction would wrap around for a shorter name.
bool endsWithAFM(std::string_view name) {
    constexpr std::string_view SUFFIX = ".afm";
    return name.size() >= SUFFIX.size() &&
           lower(name.substr(name.size() - SUFFIX.size())) == SUFFIX;
}

// The match is exact, case included. When two fonts share a name, the one nearer the head wins.
AFMFontInfo* findIn(const std::vector<AFMFontInfo*>& fonts, std::string_view name) {
    for (AFMFontInfo* font : fonts) {
        if (font->global.fontName == name) {
            return font;
        }
    }
    return nullptr;
}

// The first font whose lower-case family holds `word` and not `excluded`.
AFMFontInfo* familyMatch(std::string_view word, std::string_view excluded = {}) {
    for (AFMFontInfo* font : catalog().fonts) {
        const std::string family = lower(font->global.familyName);
        if (contains(family, word) && (excluded.empty() || !contains(family, excluded))) {
            return font;
        }
    }
    return nullptr;
}

// Expects text already in lower case, as isItalic does.
bool isBold(std::string_view lowerName) {
    return contains(lowerName, "bold");
}

bool isItalic(std::string_view lowerName) {
    return contains(lowerName, "italic") || contains(lowerName, "oblique");
}

struct Alias {
    std::string_view standard;
    std::string_view free;
};

// The free fonts of the system carry their own names; these are the standard fonts they
// are made to stand for.
constexpr std::array<Alias, 13> ALIASES = {{
    {"Times-Roman", "NimbusRoman-Regular"},
    {"Times-Bold", "NimbusRoman-Bold"},
    {"Times-Italic", "NimbusRoman-Italic"},
    {"Times-BoldItalic", "NimbusRoman-BoldItalic"},
    {"Helvetica", "NimbusSans-Regular"},
    {"Helvetica-Bold", "NimbusSans-Bold"},
    {"Helvetica-Oblique", "NimbusSans-Italic"},
    {"Helvetica-BoldOblique", "NimbusSans-BoldItalic"},
    {"Courier", "NimbusMonoPS-Regular"},
    {"Courier-Bold", "NimbusMonoPS-Bold"},
    {"Courier-Oblique", "NimbusMonoPS-Italic"},
    {"Courier-BoldOblique", "NimbusMonoPS-BoldItalic"},
    {"Symbol", "StandardSymbolsPS"},
}};

} // namespace

FontFolderSource& SeamDefault<FontFolderSource>::instance() {
    static Fontconfig source;
    return source;
}

// With directory "/a" and folders "/b" and "/c" the result is "/a:/b:/c:". The closing colon
// matters, because xSplitAFMPath takes only folders that a colon follows.
std::string xBuildAFMPath(std::string_view afmDirectory) {
    std::string path(afmDirectory);
    const std::optional<std::vector<std::string>> folders = seam<FontFolderSource>().fontFolders();
    if (folders) {
        for (const std::string& folder : *folders) {
            if (!path.empty()) {
                path += ':';
            }
            path += folder;
        }
    } else {
        path += AFM_FIXED_FOLDERS;
    }
    path += ':';
    if (path.size() > AFM_PATH_MAX) {
        xAssertFailed(__FILE__, __LINE__, "AFM folder path cut at 8191 characters");
        // The cut may fall inside a folder name; xSplitAFMPath then drops the piece after the last
        // colon.
        path.resize(AFM_PATH_MAX);
    }
    return path;
}

// Starts the search afresh with a new path. The records stay, since pointers to them may be in
// use, and later lookups read the folders again into new records.
void xInitAFMPath() {
    Catalog& c = catalog();
    c.folderPath = xBuildAFMPath(xAppResources().afmDirectory);
    c.fonts.clear();
    c.folders.clear();
    c.split = false;
    c.scannedMask = 0;
}

const std::string& xAFMFolderPath() {
    return catalog().folderPath;
}

// Skips colons and spaces before a folder and slashes after it: " /usr/a/::/b:" gives "/usr/a" and
// "/b". Text after the last colon is left out.
std::vector<std::string> xSplitAFMPath(std::string_view path) {
    std::vector<std::string> folders;
    size_t at = 0;
    while (at < path.size()) {
        while (at < path.size() && (path[at] == ':' || path[at] == ' ')) {
            ++at;
        }
        const size_t colon = path.find(':', at);
        if (at >= path.size() || colon == std::string_view::npos) {
            break;
        }
        size_t end = colon;
        while (end > at && path[end - 1] == '/') {
            --end;
        }
        // A folder made of slashes alone has nothing left by now and is skipped.
        if (end > at) {
            if (folders.size() == AFM_FOLDERS_MAX) {
                xAssertFailed(__FILE__, __LINE__, "more than 32 AFM folders");
                break;
            }
            folders.emplace_back(path.substr(at, end - at));
        }
        at = colon + 1;
    }
    return folders;
}

// Reads the AFM files of one folder and hands their ownership to the catalog. A folder that cannot
// be opened gives an empty list, and a file that fails to open or parse is passed over without
// stopping the scan.
std::vector<AFMFontInfo*> xScanAFMFolder(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str()); dir != nullptr) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name(entry->d_name);
            if (endsWithAFM(name)) {
                names.emplace_back(name);
            }
        }
        ::closedir(dir);
    }
    // Directory order differs between file systems; sorted names make the choice stable.
    std::sort(names.begin(), names.end());
    std::vector<AFMFontInfo*> fonts;
    for (const std::string& name : names) {
        std::string path = folder;
        path.append("/").append(name);
        if (path.size() > MAX_PATH_LENGTH) {
            continue;
        }
        std::unique_ptr<AFMFontInfo> font;
        try {
            ErrorFrame frame;
            oIFileStream in(path.c_str());
            if (afmParseFile(in, font) != AFM_OK || !font) {
                continue;
            }
        } catch (const QvError&) {
            continue;
        }
        // Inserting at the front reverses the sorted order: a.afm and b.afm come back as b, a. The
        // pointer stays good after the move below, which transfers ownership without moving the
        // font itself.
        fonts.insert(fonts.begin(), font.get());
        catalog().records.push_back(std::move(font));
    }
    return fonts;
}

std::string_view xAFMAlias(std::string_view standardName) {
    for (const Alias& alias : ALIASES) {
        if (alias.standard == standardName) {
            return alias.free;
        }
    }
    return {};
}

// Tries the loaded fonts, the folders not yet scanned, the alias and the fallback, in that order.
// Because the alias comes after the folders, a font that really carries the requested name wins
// over its substitute.
AFMFontInfo* xFindAFM(std::string_view name) {
    Catalog& c = catalog();
    if (AFMFontInfo* font = findIn(c.fonts, name)) {
        return font;
    }
    if (!c.split) {
        c.folders = xSplitAFMPath(c.folderPath);
        c.split = true;
    }
    for (size_t j = 0; j < c.folders.size(); ++j) {
        const uint32_t bit = 1U << j;
        if ((c.scannedMask & bit) != 0) {
            continue;
        }
        std::vector<AFMFontInfo*> fonts = xScanAFMFolder(c.folders[j]);
        // A folder without fonts stays unmarked, so the next lookup that gets this far reads it
        // again.
        if (fonts.empty()) {
            continue;
        }
        c.scannedMask |= bit;
        AFMFontInfo* found = findIn(fonts, name);
        // The whole folder joins the catalog before the result is returned, as its bit is already
        // set and its other fonts would otherwise be lost to later lookups. It goes to the head,
        // ahead of folders read earlier.
        c.fonts.insert(c.fonts.begin(), fonts.begin(), fonts.end());
        if (found != nullptr) {
            return found;
        }
    }
    // The unscanned folders have been read by now, so the loaded list is enough: "Helvetica" is
    // looked up here as "NimbusSans-Regular".
    if (const std::string_view alias = xAFMAlias(name); !alias.empty()) {
        if (AFMFontInfo* font = findIn(c.fonts, alias)) {
            return font;
        }
    }
    return xAFMFallback(name);
}

// Chooses a family by words in the requested name, then the font in it closest in weight and
// slant. It looks only at fonts already loaded and returns null when no family fits.
AFMFontInfo* xAFMFallback(std::string_view name) {
    const std::string n = lower(name);
    AFMFontInfo* r = nullptr;
    if (contains(n, "times")) {
        r = familyMatch("utopia");
        if (r == nullptr) {
            // A family called "sans serif" also holds the word "serif", so "sans" has to be
            // excluded.
            r = familyMatch("serif", "sans");
        }
        if (contains(n, "helv") || r == nullptr) {
            r = familyMatch("sans");
        }
    } else {
        r = familyMatch("sans");
    }
    // Later tests overwrite earlier choices: "Courier-Bold" first gets a sans family above and is
    // switched to a mono one here.
    if (r == nullptr || contains(n, "cour")) {
        r = familyMatch("mono");
    }
    if (contains(n, "sym")) {
        r = familyMatch("sym");
    }
    if (r == nullptr) {
        return nullptr;
    }
    const bool wantBold = isBold(n);
    const bool wantItalic = isItalic(n);
    const std::string family = r->global.familyName;
    AFMFontInfo* lastBold = nullptr;
    AFMFontInfo* last = nullptr;
    for (AFMFontInfo* font : catalog().fonts) {
        if (font->global.familyName != family) {
            continue;
        }
        const std::string full = lower(font->global.fullName);
        const bool bold = isBold(full);
        if (bold == wantBold && isItalic(full) == wantItalic) {
            return font;
        }
        // Despite its name, lastBold is the last font of the wanted weight, which may be regular.
        // Weight counts more than slant: for "Times-BoldItalic" in a family with only regular and
        // bold upright fonts, the bold one is returned.
        if (bold == wantBold) {
            lastBold = font;
        }
        last = font;
    }
    // last is set whenever the loop ends without an exact match, because r is itself in the list
    // and belongs to its own family.
    return lastBold != nullptr ? lastBold : last;
}

} // namespace qv
