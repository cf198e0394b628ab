/*
 * Loads the list of interface languages, shows it in a dialog and switches language by replacing a
 * symbolic link. xChangeLanguage drives this: it re-reads the listing, runs the dialog, then
 * checks the chosen file and moves the link. The refresh, the list box and the row drawing share
 * one list and refer to languages by row number, so the list must not be re-read between showing
 * the dialog and using the chosen row.
 */
#include "x11/language.h"

#include <array>
#include <cctype>
#include <climits>
#include <unistd.h>
#include <utility>

#include "base/assert_log.h"
#include "base/error_stack.h"
#include "base/program_folder.h"
#include "framework/file_access.h"
#include "framework/measure_port.h"
#include "x11/alert.h"
#include "x11/font_table.h"
#include "x11/graphics.h"
#include "x11/language_dialog.h"
#include "x11/list_box.h"

namespace qv {
namespace {

constexpr const char* LINK_NAME = "curlang.uid";
constexpr const char* LINK_PREFIX = "langs/";
constexpr const char* LINK_SUFFIX = ".uid";
// Made beside the link and renamed over it.
constexpr const char* LINK_TEMP_NAME = "curlang.uid.new";

// Reads the listing as a sequence of entries " code = file = name ", each field a single word
// and each "=" standing alone or against the next word, wherever the lines break: blank lines
// and entries spread over lines are read as entries.
class ListingScanner {
public:
    explicit ListingScanner(std::string text)
        : text(std::move(text)) {}

    // The line "de = german.uid = Deutsch" gives the code "de" and the text "Deutsch (de)". The
    // entry is written only after all five parts have been read. The first malformed entry gives
    // false, just as the end of the text does, so nothing after it is listed.
    bool next(LanguageEntry& entry) {
        std::string code;
        std::string file;
        std::string name;
        if (!word(code) || !equals() || !word(file) || !equals() || !word(name)) {
            return false;
        }
        if (code.size() > MAX_LANGUAGE_CODE) {
            xAssertFailed("xlanguage", 0, "language code too long");
            code.resize(MAX_LANGUAGE_CODE);
        }
        entry.code = code;
        entry.file = file;
        entry.text = name + " (" + code + ")";
        if (entry.text.size() > MAX_LANGUAGE_TEXT) {
            xAssertFailed("xlanguage", 0, "language name too long");
            entry.text.resize(MAX_LANGUAGE_TEXT);
        }
        return true;
    }

private:
    void skipSpace() {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) {
            ++at;
        }
    }
    // A word ends only at white space, so "de=german.uid" is one word and the "=" expected after
    // it is not found.
    bool word(std::string& out) {
        skipSpace();
        const size_t start = at;
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) == 0) {
            ++at;
        }
        out = text.substr(start, at - start);
        return !out.empty();
    }
    bool equals() {
        skipSpace();
        if (at >= text.size() || text[at] != '=') {
            return false;
        }
        ++at;
        return true;
    }

    std::string text;
    size_t at = 0;
};

} // namespace

// Created empty on the first call, with no row selected.
LanguageList& xLanguageList() {
    static LanguageList list;
    return list;
}

std::string xCurrentLanguageCode() {
    const std::string link = xProgramFolder() + LINK_NAME;
    std::array<char, PATH_MAX> target{};
    const ssize_t length = readlink(link.c_str(), target.data(), target.size() - 1);
    if (length <= 0) {
        return "";
    }
    // readlink writes no terminating zero, so the text is built from the returned length.
    const std::string text(target.data(), static_cast<size_t>(length));
    const std::string prefix = LINK_PREFIX;
    const std::string suffix = LINK_SUFFIX;
    // "langs/de.uid" has 12 characters; taking off 6 in front and 4 behind leaves "de". The size
    // test refuses "langs/.uid", whose code would be empty, and keeps the subtraction below from
    // wrapping around.
    if (text.size() <= prefix.size() + suffix.size() || text.rfind(prefix, 0) != 0 ||
        text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return "";
    }
    return text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
}

void xRefreshLanguageList() {
    // The listing is a small text of at most MAX_LANGUAGES short rows; anything that is not a
    // readable regular file of sensible size leaves the list as it was.
    constexpr size_t LISTING_READ_MAX = 64 * 1024;
    std::string text;
    try {
        const ErrorFrame frame;
        text = oReadWholeFile(xProgramFolder() + LINK_PREFIX + "listing", LISTING_READ_MAX);
    } catch (const QvError&) {
        xSetErrorParam(nullptr);
        return;
    }
    ListingScanner scanner(text);
    LanguageList& list = xLanguageList();
    const std::string current = xCurrentLanguageCode();
    // Cleared only now that the listing has been read, so a failed read cannot empty the list.
    list.entries.clear();
    for (LanguageEntry entry; scanner.next(entry);) {
        // Tested before adding, so a listing of exactly 64 languages passes without a message and
        // the 65th entry stops the reading.
        if (static_cast<int32_t>(list.entries.size()) == MAX_LANGUAGES) {
            xAssertFailed("xlanguage", 0, "too many languages");
            break;
        }
        // The search does not stop at a match: when a code is listed twice, its last row is
        // selected.
        if (!current.empty() && entry.code == current) {
            list.selected = static_cast<int32_t>(list.entries.size());
        }
        list.entries.push_back(entry);
    }
}

bool xSetLanguageLink(const std::string& code) {
    const std::string& folder = xProgramFolder();
    const std::string link = folder + LINK_NAME;
    const std::string temp = folder + LINK_TEMP_NAME;
    // The target is relative, and a symbolic link is resolved from the folder it stands in, so it
    // works whatever the current directory is. It must keep the form xCurrentLanguageCode takes
    // apart. access has no such starting point and needs the folder in front.
    const std::string target = std::string(LINK_PREFIX) + code + LINK_SUFFIX;
    // The interface file is opened through the link at every start: a link to a file that is
    // not there would keep the program from ever starting again.
    if (access((folder + target).c_str(), R_OK) != 0) {
        return false;
    }
    (void)unlink(temp.c_str());
    // symlink fails when the name already exists, which is why a temporary link left from an
    // earlier run is removed first.
    if (symlink(target.c_str(), temp.c_str()) != 0) {
        return false;
    }
    // rename replaces the old link in one step, so there is no moment at which curlang.uid is
    // absent.
    if (rename(temp.c_str(), link.c_str()) != 0) {
        (void)unlink(temp.c_str());
        return false;
    }
    return true;
}

void xChangeLanguage() {
    xRefreshLanguageList();
    LanguageList& list = xLanguageList();
    ChangeLanguageRecord record;
    record.chosenRow = list.selected;
    if (RunChangeLanguageDialog(&record) == 0) {
        return;
    }
    // The row may still be -1 when nothing was selected, so it is checked before it is used as an
    // index.
    if (record.chosenRow < 0 || record.chosenRow >= static_cast<int32_t>(list.entries.size())) {
        return;
    }
    const std::string& code = list.entries[static_cast<size_t>(record.chosenRow)].code;
    const std::string interfaceFile = xProgramFolder() + LINK_PREFIX + code + LINK_SUFFIX;
    // xSetLanguageLink makes the same test but answers only false. Testing here first lets a
    // missing interface file be reported by its own path, while a failure below is reported
    // against the link.
    if (access(interfaceFile.c_str(), R_OK) != 0) {
        xSetErrorParam(interfaceFile.c_str());
        (void)xErrorAlert(xFileNotFoundError);
        return;
    }
    if (!xSetLanguageLink(code)) {
        xSetErrorParam((xProgramFolder() + LINK_NAME).c_str());
        (void)xErrorAlert(xFileNoAccessError);
    }
}

namespace {

int32_t languageRowHeight() {
    const auto measure = oNewMeasurePort(_screenResolution, false);
    // "Xg" has both a tall letter and one reaching below the baseline, so the box covers the usual
    // height of a row's text.
    oZone box;
    (void)measure->measureString("Xg", xStdFontIndex('d'), box);
    return box.bottom - box.top + LIST_ROW_PADDING;
}

} // namespace

oListBox* xLanguageListBox(int32_t listRid) {
    const LanguageList& languages = xLanguageList();
    return xGetListBox(listRid, static_cast<int32_t>(languages.entries.size()), languages.selected,
                       languageRowHeight(), &xDrawLanguageRow);
}

void xDrawLanguageRow(oListBox* list, int32_t row) {
    const LanguageList& languages = xLanguageList();
    if (row < 0 || static_cast<size_t>(row) >= languages.entries.size()) {
        return;
    }
    const int32_t rowHeight = list->bounds.bottom - list->bounds.top;
    // A row 22 high puts the text 5 from the left and its baseline at 16, as the divisions round
    // down.
    list->drawString(languages.entries[static_cast<size_t>(row)].text, xStdFontIndex('d'),
                     rowHeight / 4, rowHeight * 3 / 4);
}

} // namespace qv
