#pragma once

// Shared by the parts of the resource manager; not for other modules.

#include <cstdint>
#include <vector>

struct _XDisplay; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv {

// Puts the resources every menu item is made with into the display's resource database, each
// item by its name, before any menu is fetched: set on each item afterwards, they cost it a
// round trip to the server.
void xPutMenuItemResources(_XDisplay* display);

// While set, every rid given a widget is noted here (xFetchWidgetNoting); null otherwise.
extern std::vector<int32_t>* _notedRids;

// The named literal from the open interface file, as the toolkit returns it (free it with
// xFreeLiteral); null when no file is open (nothing logged) or the fetch fails (logged).
[[nodiscard]] char* xFetchStringLiteral(const char* name);
void xFreeLiteral(char* literal);
// The clipboard key translations (XtTranslations) for edit texts; null before the file opens.
[[nodiscard]] void* xClipboardTranslations();
// The display the interface file was opened on (Display*); null before.
[[nodiscard]] void* xResDisplay();

} // namespace qv
