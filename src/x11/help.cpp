/*
 * Turns a help topic into a local page or a web address and opens it, directly or after a question
 * to the user. The question's text travels through a file-level string, which is set before the
 * dialog runs and read by its fill step. The version and language come from the string resources,
 * and the same language code also selects the script class. The About box, the focus window's id
 * and two text helpers stand apart from that path.
 */
#include "x11/help.h"

#include <array>
#include <cctype>
#include <cstring>
#include <ctime>
#include <string_view>
#include <sys/stat.h>

#include <X11/Intrinsic.h>

#include "base/string_resources.h"
#include "base/trampoline.h"
#include "gen/rids.h"
#include "x11/app_dialogs.h"
#include "x11/browser_launcher.h"
#include "x11/dialog.h"
#include "x11/file_names.h"
#include "x11/window_port.h"

namespace qv {
namespace {

constexpr int32_t LANGUAGE_CODE_STRING = 66069;
constexpr int32_t VERSION_STRING = 66105;
// The web address takes this many characters of the version text for its path and at most
// VERSION_QUERY_MAX of it for its query.
constexpr size_t VERSION_PATH_LENGTH = 3;
constexpr size_t VERSION_QUERY_MAX = 99;
constexpr size_t LANGUAGE_CODE_LENGTH = 2;
// The About box's further button.
constexpr int32_t ABOUT_ACKNOWLEDGEMENTS = 2;

std::string pendingHelpMessage;

// Slots a row leaves unused stay null, and the lookup skips them. The longest row fills all 12, so
// one more code there needs a larger SCRIPT_CLASS_CODES_MAX.
struct ScriptRow {
    std::array<const char*, SCRIPT_CLASS_CODES_MAX> codes{};
    char scriptClass = 'w';
};

// Tried in this order; codes not listed are 'w'.
constexpr std::array<ScriptRow, 5> SCRIPT_ROWS{{
    {{"cn", "en", "gb", "id", "ms"}, 'r'},
    {{"pt", "es", "fr", "it", "de", "da", "ga", "gd", "no", "tl", "bz", "qb"}, 'w'},
    {{"ja"}, 'j'},
    {{"ch", "ko", "zh", "th"}, 'a'},
    {{"el", "ru", "hu", "sl"}, 'x'},
}};

// A plain file of that name does not count, so help then still comes from the web.
bool folderExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

// An existing local folder wins without a check that the topic's page is in it. For the web,
// version "3.5.6 [b12]" gives "3.5" in the path and "3.5.6__b12_" in the query. `local` may be
// null.
std::string xHelpAddress(const std::string& topic, const std::string& version,
                         const std::string& language, bool* local) {
    const std::string folder = xPrefsFilePath(LOCAL_HELP_FOLDER);
    if (folderExists(folder)) {
        if (local != nullptr) {
            *local = true;
        }
        return folder + "/" + topic + "/index.html";
    }
    if (local != nullptr) {
        *local = false;
    }
    std::string versionQuery = version.substr(0, VERSION_QUERY_MAX);
    for (char& c : versionQuery) {
        if (c == ' ' || c == '[' || c == ']') {
            c = '_';
        }
    }
    std::string address = WEB_HELP_BASE;
    address += version.substr(0, VERSION_PATH_LENGTH);
    address += "/?type=" + topic + "&lang=" + language.substr(0, LANGUAGE_CODE_LENGTH) +
               "&ver=" + versionQuery;
    // The version query stands last, so an overlong address loses its end first.
    if (address.size() > FILE_URL_MAX) {
        address.resize(FILE_URL_MAX);
    }
    return address;
}

void xOpenHelp(const char* topic) {
    bool local = false;
    const std::string address =
        xHelpAddress(topic != nullptr ? topic : "", xGetResString(VERSION_STRING),
                     xGetResString(LANGUAGE_CODE_STRING), &local);
    if (local) {
        xOpenFileURL(address.c_str());
    } else {
        (void)xLaunchBrowser(address.c_str());
    }
}

// The message must be stored before the dialog runs, because WebSurfFill takes it from there. A
// zero result means the user declined, and nothing is opened.
bool xHelpDialogOpen(const char* message, const char* topic) {
    pendingHelpMessage = message != nullptr ? message : "";
    if (RunWebSurfDialog(nullptr) == 0) {
        return false;
    }
    xOpenHelp(topic);
    return true;
}

void WebSurfFill() {
    (void)xSetItemText(rid_WebSurfMessage, pendingHelpMessage.c_str());
}

// A longer code is cut first, so "en_GB" matches "en" and gives 'r'. The comparison is
// case-sensitive; a null, empty or unlisted code falls through to 'w'.
char xScriptClassOf(const char* languageCode) {
    const std::string_view code =
        std::string_view(languageCode != nullptr ? languageCode : "").substr(0, 2);
    for (const ScriptRow& row : SCRIPT_ROWS) {
        for (const char* listed : row.codes) {
            if (listed != nullptr && code == listed) {
                return row.scriptClass;
            }
        }
    }
    return 'w';
}

char xHelpScriptClass() {
    // Read from the language's own text each time: it is resident, and a test that installs
    // another language's texts sees that language's class.
    return xScriptClassOf(xGetResString(LANGUAGE_CODE_STRING));
}

int32_t xShowAboutBox() {
    AboutRecord about;
    const int32_t result = RunAboutDialog(&about);
    // Only the acknowledgements button leads on to the second dialog, whose result then replaces
    // this one.
    if (result != ABOUT_ACKNOWLEDGEMENTS) {
        return result;
    }
    PicturePageRecord acknowledgements;
    return RunAckDialog(&acknowledgements);
}

void AboutFillVersion() {
    (void)xSetItemText(rid_AboutVersion, xGetResString(VERSION_STRING));
}

void xAboutButtonCB(_WidgetRec* /*widget*/, void* /*client*/, void* /*call*/) noexcept {
    xTrampoline([] { (void)xShowAboutBox(); });
}

// Also 0 while the drawing area is unrealised, since XtWindow has no window to give yet.
unsigned long xFocusWindowXID() {
    if (_focusPort == nullptr || _focusPort->drawArea() == nullptr) {
        return 0;
    }
    return XtWindow(_focusPort->drawArea());
}

void xToLower(char* text) {
    if (text == nullptr) {
        return;
    }
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which
    // bytes above 127 become where char is signed.
    for (; *text != '\0'; ++text) {
        *text = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
    }
}

std::string xDateText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // With English names the text is 25 characters, newline included, so it fits with its
    // terminator. %e pads a one-digit day with a space, as asctime does.
    std::array<char, 32> text{};
    (void)std::strftime(text.data(), text.size(), "%a %b %e %H:%M:%S %Y\n", &local);
    return text.data();
}

} // namespace qv
