#pragma once

// Help pages (from a local help folder when one is installed, else from the web help), the
// question before a help page opens, the interface language's script class, the About box
// and a few small text services.

#include <cstddef>
#include <cstdint>
#include <string>

struct _WidgetRec; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv {

// The web help's base address; the version, topic, language and version text follow it.
constexpr const char* WEB_HELP_BASE = "https://quorvane.org/help/";
// The local help folder inside the preferences folder.
constexpr const char* LOCAL_HELP_FOLDER = "dorvelm";

// The address or file the topic opens: the local page when the local help folder exists,
// else the web address built from `version` ("3.5.6 [b12]") and `language` ("en").
[[nodiscard]] std::string xHelpAddress(const std::string& topic, const std::string& version,
                                       const std::string& language, bool* local);
// Opens the topic in the browser.
void xOpenHelp(const char* topic);
// Asks first (the message in the question); opens the topic when the user goes on. Answers
// whether it was opened.
bool xHelpDialogOpen(const char* message, const char* topic);
// The WebSurf question's fill step: the pending message into its label.
void WebSurfFill();

// 'r', 'w', 'j', 'a' or 'x' for the interface language.
[[nodiscard]] char xHelpScriptClass();
// The class of a language code (only its first two characters count).
[[nodiscard]] char xScriptClassOf(const char* languageCode);
// The most language codes that one script class lists by name.
constexpr size_t SCRIPT_CLASS_CODES_MAX = 12;

// Runs About, then the acknowledgements when asked for; answers the last result.
int32_t xShowAboutBox();
// The About menu item's callback.
void xAboutButtonCB(_WidgetRec* widget, void* client, void* call) noexcept;
// About's fill step: the version text into its label.
void AboutFillVersion();

// The X window of the window port that last had the keyboard focus; 0 when none.
[[nodiscard]] unsigned long xFocusWindowXID();
// Lower-cases in place; null is allowed.
void xToLower(char* text);
// The local date and time in asctime form, newline included.
[[nodiscard]] std::string xDateText();

} // namespace qv
