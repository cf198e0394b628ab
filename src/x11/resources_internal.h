#pragma once

// Shared by the parts of the resource manager; not for other modules.

namespace qv {

// The named literal from the open interface file, as the toolkit returns it (free it with
// xFreeLiteral); null when no file is open (nothing logged) or the fetch fails (logged).
[[nodiscard]] char* xFetchStringLiteral(const char* name);
void xFreeLiteral(char* literal);
// The clipboard key translations (XtTranslations) for edit texts; null before the file opens.
[[nodiscard]] void* xClipboardTranslations();
// The display the interface file was opened on (Display*); null before.
[[nodiscard]] void* xResDisplay();

} // namespace qv
