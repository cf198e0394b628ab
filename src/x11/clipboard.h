#pragma once

// The X CLIPBOARD selection. Copying fills the program's own store and takes the selection;
// pasting reads the store while the program owns the selection and otherwise asks the owner,
// waiting for its answer as long as a transfer may take (CLIPBOARD_TRANSFER_TICKS) while it
// holds the selection. Escape stops the wait and a stop signal is served during it. An owner
// that does not answer, a transfer that stops and one too large throw their errors, so that
// every paste that fails says why. Every call goes through the clipboard provider, so headless
// tests can install an in-memory clipboard.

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
// or its owner refuses. An owner that does not answer throws ClipboardNoAnswerError.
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
