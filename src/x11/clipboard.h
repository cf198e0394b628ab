#pragma once

// The X CLIPBOARD selection. Copying fills the program's own store and takes the selection;
// pasting reads the store while the program owns the selection and otherwise asks the owner,
// waiting for its answers while it holds the selection, as long as a transfer may take
// (CLIPBOARD_TRANSFER_TICKS) for the whole paste. The windows keep drawing meanwhile, and
// nothing else runs (x11/paste_wait.h); Escape stops the wait and a stop signal is served
// during it. An owner that does not answer, one that goes away or is replaced before it
// answers, a transfer that stops and one too large throw their errors, so that every paste
// that fails says why. Every call goes through the clipboard provider, so headless tests can
// install an in-memory clipboard.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/seam.h"
#include "x11/forward.h"

namespace qv {
class eExpr;
} // namespace qv

namespace qv {

// How long a paste in pieces waits for each next piece.
constexpr int32_t CLIPBOARD_WAIT_MS = 500;

// One paste command: the requests it makes while this is open share the paste's bound and ask
// for the owner's list of targets once. Opened around each paste; a nested one joins the
// outermost, and a reading made outside any is a paste of its own.
class ClipboardPaste {
public:
    ClipboardPaste();
    ~ClipboardPaste();
    ClipboardPaste(const ClipboardPaste&) = delete;
    ClipboardPaste& operator=(const ClipboardPaste&) = delete;
    ClipboardPaste(ClipboardPaste&&) = delete;
    ClipboardPaste& operator=(ClipboardPaste&&) = delete;
};

class ClipboardProvider {
public:
    ClipboardProvider() = default;
    virtual ~ClipboardProvider() = default;
    ClipboardProvider(const ClipboardProvider&) = delete;
    ClipboardProvider& operator=(const ClipboardProvider&) = delete;
    ClipboardProvider(ClipboardProvider&&) = delete;
    ClipboardProvider& operator=(ClipboardProvider&&) = delete;

    virtual bool open() = 0;
    virtual void putData(std::string bytes, int32_t kind) = 0;
    virtual void putPixMap(oPixMap* picture) = 0;
    virtual bool close() = 0;
    virtual void clear() = 0;
    virtual void getTypes(int32_t& flags) = 0;
    virtual std::optional<std::string> getText() = 0;
    virtual std::optional<std::string> getExprCode() = 0;
    // Copied notebook rows as file records (QV_ROWS); none from a clipboard without rows.
    virtual std::optional<std::string> getRows() { return std::nullopt; }
    virtual std::unique_ptr<oPixMap> getPixMap() = 0;
};

template <>
struct SeamDefault<ClipboardProvider> {
    static ClipboardProvider& instance();
};

// Starts a clipboard write; the outermost open empties the store. False when there is no
// clipboard (no display).
[[nodiscard]] bool xClipboardOpen();
// Kind 2 (CLIP_KIND_EXPR_CODE) stores expression code, any other kind text.
void xClipboardPutData(std::string bytes, int32_t kind);
// Stores a copy of the picture; null stores nothing.
void xClipboardPutPixMap(oPixMap* picture);
// Ends a write; the outermost close takes the selection and answers whether it is owned.
bool xClipboardClose();
void xClipboardClear();
// Sets `flags` (CLIP_HAS_...) from what the clipboard offers; unchanged when nobody holds it
// or its owner refuses. An owner that does not answer throws ClipboardNoAnswerError, one that
// goes away or is replaced first ClipboardOwnerGoneError or ClipboardOwnerChangedError.
void xClipboardGetTypes(int32_t& flags);
// The STRING data (not terminated); none when there is no text.
[[nodiscard]] std::optional<std::string> xClipboardGetText();
// The QV_EXPRESSION data; none when there is no expression code.
[[nodiscard]] std::optional<std::string> xClipboardGetExprCode();
// The QV_ROWS data (copied rows as file records), or none.
[[nodiscard]] std::optional<std::string> xClipboardGetRows();
// A new picture at the screen resolution from the PIXMAP data; null when there is none.
[[nodiscard]] std::unique_ptr<oPixMap> xClipboardGetPixMap();
// No expression travels with a picture taken from the clipboard: always null.
[[nodiscard]] eExpr* xClipboardGetPictureExpr();

// Empties the store and gives the selection up; the program's shut-down calls it.
void xClipboardShutdown();

} // namespace qv
