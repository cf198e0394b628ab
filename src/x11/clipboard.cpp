#include "x11/clipboard.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "base/abort_poll.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "base/tick_clock.h"
#include "base/trampoline.h"
#include "x11/clip_incr.h"
#include "x11/clip_paste.h"
#include "x11/clip_replies.h"
#include "x11/clip_store.h"
#include "x11/graphics.h"
#include "x11/paste_wait.h"
#include "x11/pixmap.h"
#include "x11/window_port.h"
#include "x11/x_errors.h"
#include "x11/x_helpers.h"

namespace qv {

namespace {

// Bytes of a request around the property data of XChangeProperty.
constexpr size_t CHANGE_PROPERTY_HEADER = 64;
constexpr size_t BYTES_PER_REQUEST_UNIT = 4;
// A pasted picture larger than this many pixels is refused rather than copied.
constexpr int64_t MAX_PASTED_PIXELS = int64_t{1} << 24;

void xClipboardEventCB(Widget widget, XtPointer client, XEvent* event, Boolean* go) noexcept;

// What another client answered: the reply's type, item size, count and data.
struct ClipReply {
    unsigned long type = 0;
    int32_t itemSize = 0;
    int32_t itemCount = 0;
    std::vector<uint8_t> data;
};

enum class ClipAnswer {
    DATA,          // the reply is read
    NONE,          // nobody holds the selection, or the owner refused
    NO_ANSWER,     // the owner did not answer, or send all its pieces, within the paste's bound
    OWNER_GONE,    // the owner ended, or gave the selection up, before it answered
    OWNER_CHANGED, // another window took the selection before the owner answered
    BROKEN,        // a transfer in pieces stopped part-way or sent a wrong piece
    TOO_LARGE,     // a transfer in pieces passed CLIPBOARD_READ_MAX
    STOPPED,       // the user pressed Escape while the pieces came
};

// A paste that began to arrive and did not end is said, not dropped: the user would otherwise
// see nothing happen with something on the clipboard.
void throwIfFailed(ClipAnswer answer) {
    if (answer == ClipAnswer::NO_ANSWER) {
        xThrowError(ClipboardNoAnswerError);
    }
    if (answer == ClipAnswer::OWNER_GONE) {
        xThrowError(ClipboardOwnerGoneError);
    }
    if (answer == ClipAnswer::OWNER_CHANGED) {
        xThrowError(ClipboardOwnerChangedError);
    }
    if (answer == ClipAnswer::BROKEN) {
        xThrowError(ClipboardTransferError);
    }
    if (answer == ClipAnswer::TOO_LARGE) {
        xThrowError(ClipboardTooLargeError);
    }
    if (answer == ClipAnswer::STOPPED) {
        xThrowError(oUserInterruptError);
    }
}

// The paste under way: what it has waited so far, and the owner's list of targets, which one
// paste asks for once (a slow owner takes as long for it as for the data).
struct PasteUnderWay {
    int32_t depth = 0;
    ClipPasteBudget budget;
    std::optional<ClipReply> listed;
    Window listedBy = 0;
};

// A request's wait counts against its paste's bound, however the request ends.
class ChargedWait {
public:
    explicit ChargedWait(ClipPasteBudget& paste)
        : budget(paste) {
        budget.begin(static_cast<uint32_t>(xTickCount()));
    }
    ~ChargedWait() { budget.end(static_cast<uint32_t>(xTickCount())); }
    ChargedWait(const ChargedWait&) = delete;
    ChargedWait& operator=(const ChargedWait&) = delete;
    ChargedWait(ChargedWait&&) = delete;
    ChargedWait& operator=(ChargedWait&&) = delete;

private:
    ClipPasteBudget& budget;
};

// Whether the paste's bound has passed.
bool PasteOverdue(const ClipPasteBudget& budget) {
    return budget.overdue(static_cast<uint32_t>(xTickCount()));
}

class XClipboard final : public ClipboardProvider {
public:
    bool open() override;
    void putData(std::string bytes, int32_t kind) override;
    void putPixMap(oPixMap* picture) override;
    bool close() override;
    void clear() override;
    void getTypes(int32_t& flags) override;
    std::optional<std::string> getText() override;
    std::optional<std::string> getExprCode() override;
    std::optional<std::string> getRows() override;
    std::unique_ptr<oPixMap> getPixMap() override;

    void handleEvent(XEvent& event);
    void shutdown();
    void beginPaste();
    void endPaste() noexcept;

private:
    bool ensureWindow();
    void internAtoms();
    std::optional<std::string> getBytes(uint32_t target, uint32_t replyType);
    // Asks the owner to convert the selection and reads its reply, in pieces when it sends it
    // so.
    ClipAnswer request(uint32_t target, ClipReply& reply);
    // The owner's TARGETS, asked once in a paste.
    ClipAnswer requestTargets(ClipReply& reply);
    // Waits for the answer to the conversion of `target` from `owner`.
    ClipAnswer awaitAnswer(uint32_t target, Window owner, XEvent& event);
    // Takes this request's answer off Xlib's queue, reading what the connection holds.
    bool takeAnswer(uint32_t target, XEvent& event);
    // `readSerial` is the request that read the announcement: only a change after it is a piece.
    ClipAnswer readPieces(ClipReply& reply, unsigned long readSerial);
    ClipAnswer waitForPiece(unsigned long afterSerial);
    bool convert(const XSelectionRequestEvent& request);
    bool writeProperty(Window requestor, const ClipPropertyWrite& write) const;
    void answer(const XSelectionRequestEvent& request);

    ClipAtoms atoms;
    Display* atomsDisplay = nullptr;
    ClipStore store;
    int32_t nesting = 0;
    bool owned = false;
    // One hidden window owns the selection and receives pasted data for every window, so
    // copy and paste work whichever window (if any) has the focus.
    Window window = 0;
    Display* windowDisplay = nullptr;
    Widget handlerWidget = nullptr;
    PasteUnderWay paste;
    // The owner the last request was sent to.
    Window askedOwner = 0;
};

XClipboard& theClipboard() {
    static XClipboard clipboard;
    return clipboard;
}

void XClipboard::internAtoms() {
    if (atomsDisplay == xDisplay()) {
        return;
    }
    std::array<const char*, 8> names{"CLIPBOARD",    "TARGETS", "MULTIPLE",      "QV_EXPRESSION",
                                     "QV_CLIPBOARD", "TEXT",    "COMPOUND_TEXT", "INCR"};
    std::array<Atom, names.size()> values{};
    std::array<char*, names.size()> mutableNames{};
    for (size_t i = 0; i < names.size(); ++i) {
        mutableNames[i] = const_cast<char*>(names[i]);
    }
    (void)XInternAtoms(xDisplay(), mutableNames.data(), static_cast<int>(names.size()), False,
                       values.data());
    atoms.clipboard = static_cast<uint32_t>(values[0]);
    atoms.targets = static_cast<uint32_t>(values[1]);
    atoms.multiple = static_cast<uint32_t>(values[2]);
    atoms.qvExpression = static_cast<uint32_t>(values[3]);
    atoms.qvClipboard = static_cast<uint32_t>(values[4]);
    atoms.text = static_cast<uint32_t>(values[5]);
    atoms.compoundText = static_cast<uint32_t>(values[6]);
    atoms.incr = static_cast<uint32_t>(values[7]);
    atoms.utf8String = static_cast<uint32_t>(XInternAtom(xDisplay(), "UTF8_STRING", False));
    atoms.qvRows = static_cast<uint32_t>(XInternAtom(xDisplay(), "QV_ROWS", False));
    atomsDisplay = xDisplay();
}

bool XClipboard::ensureWindow() {
    if (xDisplay() == nullptr || xTopShell == nullptr) {
        return false;
    }
    internAtoms();
    if (window != 0 && windowDisplay == xDisplay()) {
        return true;
    }
    window = XCreateSimpleWindow(xDisplay(), xgGraph.rootWindow, 0, 0, 1, 1, 0, 0, 0);
    windowDisplay = xDisplay();
    // A large paste arrives in pieces, each announced by a change of the window's property.
    XSelectInput(xDisplay(), window, PropertyChangeMask);
    // Events of the window reach the raw handler of a widget of its own through the
    // toolkit's dispatcher. Shells refuse events of another window, so the widget is a plain
    // core widget under a shell of its own, neither managed nor realised. Selection events
    // are never masked, so none need selecting.
    if (handlerWidget == nullptr) {
        Widget shell =
            XtCreatePopupShell("clipboard", overrideShellWidgetClass, xTopShell, nullptr, 0);
        handlerWidget = XtCreateWidget("clipboardEvents", widgetClass, shell, nullptr, 0);
        XtAddRawEventHandler(handlerWidget, NoEventMask, True, xClipboardEventCB, nullptr);
    }
    XtRegisterDrawable(xDisplay(), window, handlerWidget);
    return true;
}

bool XClipboard::open() {
    if (xDisplay() == nullptr) {
        return false;
    }
    internAtoms();
    if (nesting++ == 0) {
        clear();
    }
    return true;
}

void XClipboard::putData(std::string bytes, int32_t kind) {
    store.putBytes(atoms, std::move(bytes), kind);
}

void XClipboard::putPixMap(oPixMap* picture) {
    if (picture == nullptr || store.find(ClipAtoms::PIXMAP) != nullptr) {
        return;
    }
    std::shared_ptr<oPixMap> copy = picture->duplicate();
    if (copy == nullptr || copy->half().holdsRescuePixmap()) {
        return;
    }
    const auto id = static_cast<uint32_t>(copy->half().getDrawable());
    store.putPicture(std::move(copy), id);
}

bool XClipboard::close() {
    if (nesting > 0) {
        --nesting;
    }
    if (nesting > 0) {
        return true;
    }
    if (!ensureWindow()) {
        owned = false;
        return false;
    }
    XSetSelectionOwner(xDisplay(), atoms.clipboard, window, CurrentTime);
    owned = XGetSelectionOwner(xDisplay(), atoms.clipboard) == window;
    return owned;
}

void XClipboard::clear() {
    store.clear();
}

void XClipboard::beginPaste() {
    if (paste.depth++ == 0) {
        paste.budget = {};
        paste.listed.reset();
        paste.listedBy = 0;
    }
}

void XClipboard::endPaste() noexcept {
    if (paste.depth > 0) {
        --paste.depth;
    }
}

bool XClipboard::takeAnswer(uint32_t target, XEvent& event) {
    while (XCheckTypedWindowEvent(xDisplay(), window, SelectionNotify, &event) != 0) {
        // A late answer to an earlier request that was given up is not this one's.
        if (event.xselection.selection == atoms.clipboard && event.xselection.target == target) {
            return true;
        }
    }
    return false;
}

// A busy owner (a large text to prepare, a loaded machine) may take long to answer: it is
// waited for while it holds the selection, as long as the paste's bound allows. The windows
// keep drawing meanwhile; Escape stops the wait, and a stop signal is served during it.
ClipAnswer XClipboard::awaitAnswer(uint32_t target, Window owner, XEvent& event) {
    Display* d = xDisplay();
    for (;;) {
        if (seam<KeyEventSource>().takeEscape().value_or(false) ||
            xServePasteWait() == PasteWaitTurn::ESCAPE) {
            return ClipAnswer::STOPPED;
        }
        // The round trip reads whatever the owner sent before it changed: an answer that came
        // first is taken. The queue is looked at last before the connection is waited on, so an
        // answer already read never waits out a turn.
        const Window now = XGetSelectionOwner(d, atoms.clipboard);
        if (takeAnswer(target, event)) {
            return ClipAnswer::DATA;
        }
        switch (ClipOwnerAfter(owner, now)) {
        case ClipOwnerNow::GONE:
            return ClipAnswer::OWNER_GONE;
        case ClipOwnerNow::CHANGED:
            return ClipAnswer::OWNER_CHANGED;
        case ClipOwnerNow::SAME:
            break;
        }
        if (PasteOverdue(paste.budget)) {
            return ClipAnswer::NO_ANSWER;
        }
        xWaitForConnection(PASTE_TURN_MS);
    }
}

ClipAnswer XClipboard::request(uint32_t target, ClipReply& reply) {
    if (!ensureWindow()) {
        return ClipAnswer::NONE;
    }
    Display* d = xDisplay();
    const Window owner = XGetSelectionOwner(d, atoms.clipboard);
    askedOwner = owner;
    if (owner == None) {
        return ClipAnswer::NONE;
    }
    const ChargedWait charged(paste.budget);
    XDeleteProperty(d, window, atoms.qvClipboard);
    XConvertSelection(d, atoms.clipboard, target, atoms.qvClipboard, window, CurrentTime);
    XEvent event{};
    const ClipAnswer answered = awaitAnswer(target, owner, event);
    if (answered != ClipAnswer::DATA) {
        return answered;
    }
    if (event.xselection.property == None) {
        return ClipAnswer::NONE;
    }
    XErrorTrap trap;
    // Reading deletes the property, which for a reply in pieces asks the owner for the first.
    const unsigned long readSerial = NextRequest(d);
    const bool read = xGetWindowPropertyData(window, event.xselection.property, reply.type,
                                             reply.itemSize, reply.itemCount, reply.data, true);
    if (trap.sync() != 0 || !read) {
        return ClipAnswer::NONE;
    }
    return reply.type == atoms.incr ? readPieces(reply, readSerial) : ClipAnswer::DATA;
}

ClipAnswer XClipboard::requestTargets(ClipReply& reply) {
    if (paste.listed && ensureWindow() &&
        XGetSelectionOwner(xDisplay(), atoms.clipboard) == paste.listedBy) {
        reply = *paste.listed;
        return ClipAnswer::DATA;
    }
    const ClipAnswer answer = request(atoms.targets, reply);
    if (answer == ClipAnswer::DATA) {
        paste.listed = reply;
        paste.listedBy = askedOwner;
    }
    return answer;
}

// Waits for the owner to put the next piece into the property; each piece has a short wait of
// its own, so a slow but steady owner is read to the end and a stalled one is not waited for
// long.
// The wait blocks on the connection instead of sleeping between polls: a large paste comes in
// hundreds of pieces, and a pause after each would make it take minutes. A stop signal wakes
// it and is served; the windows keep drawing, and Escape stops it.
ClipAnswer XClipboard::waitForPiece(unsigned long afterSerial) {
    Display* d = xDisplay();
    const auto start = std::chrono::steady_clock::now();
    XEvent event{};
    for (;;) {
        if (xServePasteWait() == PasteWaitTurn::ESCAPE) {
            return ClipAnswer::STOPPED;
        }
        while (XCheckTypedWindowEvent(d, window, PropertyNotify, &event) != 0) {
            // The deletions the program makes itself announce nothing, and a change from before
            // the last read (the announcement's own arrival, or an earlier paste's) is stale.
            if (event.xproperty.atom == atoms.qvClipboard &&
                event.xproperty.state == PropertyNewValue && event.xany.serial >= afterSerial) {
                return ClipAnswer::DATA;
            }
        }
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count();
        const auto left = static_cast<int32_t>(CLIPBOARD_WAIT_MS - waited);
        if (left <= 0) {
            return ClipAnswer::BROKEN;
        }
        xWaitForConnection(std::min(left, PASTE_TURN_MS));
    }
}

ClipAnswer XClipboard::readPieces(ClipReply& reply, unsigned long readSerial) {
    ClipIncrAssembly pieces;
    for (;;) {
        // Between pieces the user may stop the paste, and a transfer past the paste's time is
        // given up, however steadily its pieces still come: the owner did not hand the whole
        // over in time, which is not an owner that stopped sending.
        if (seam<KeyEventSource>().takeEscape().value_or(false)) {
            return ClipAnswer::STOPPED;
        }
        if (PasteOverdue(paste.budget)) {
            return ClipAnswer::NO_ANSWER;
        }
        const ClipAnswer came = waitForPiece(readSerial);
        if (came != ClipAnswer::DATA) {
            return came;
        }
        ClipReply piece;
        XErrorTrap trap;
        readSerial = NextRequest(xDisplay());
        const bool read = xGetWindowPropertyData(window, atoms.qvClipboard, piece.type,
                                                 piece.itemSize, piece.itemCount, piece.data, true);
        if (trap.sync() != 0 || !read) {
            return ClipAnswer::BROKEN;
        }
        switch (pieces.add(piece.type, piece.itemSize, piece.data)) {
        case ClipIncrState::MORE:
            break;
        case ClipIncrState::DONE:
            reply.type = pieces.type();
            reply.itemSize = pieces.itemSize();
            reply.data = pieces.take();
            reply.itemCount =
                reply.itemSize > 0
                    ? static_cast<int32_t>(reply.data.size() / static_cast<size_t>(reply.itemSize))
                    : 0;
            return ClipAnswer::DATA;
        case ClipIncrState::TOO_LARGE:
            return ClipAnswer::TOO_LARGE;
        case ClipIncrState::WRONG_PIECE:
            return ClipAnswer::BROKEN;
        }
    }
}

void XClipboard::getTypes(int32_t& flags) {
    if (xDisplay() == nullptr) {
        return;
    }
    internAtoms();
    if (owned) {
        const std::vector<uint32_t> targets = store.targets();
        flags = xClipFlagsForTargets(atoms, targets);
        return;
    }
    const ClipboardPaste one;
    ClipReply reply;
    const ClipAnswer answer = requestTargets(reply);
    throwIfFailed(answer);
    if (answer != ClipAnswer::DATA) {
        return;
    }
    const std::optional<std::vector<uint32_t>> targets =
        xParseTargetsReply(reply.itemSize, reply.itemCount, reply.data);
    if (targets) {
        flags = xClipFlagsForTargets(atoms, *targets);
    }
}

std::optional<std::string> XClipboard::getBytes(uint32_t target, uint32_t replyType) {
    if (owned) {
        const ClipEntry* entry = store.find(target);
        if (entry == nullptr || entry->bytes == nullptr) {
            return std::nullopt;
        }
        return *entry->bytes;
    }
    const ClipboardPaste one;
    ClipReply reply;
    const ClipAnswer answer = request(target, reply);
    throwIfFailed(answer);
    if (answer != ClipAnswer::DATA || reply.type != replyType || reply.itemSize != 1) {
        return std::nullopt;
    }
    return std::string(reply.data.begin(), reply.data.end());
}

std::optional<std::string> XClipboard::getText() {
    if (xDisplay() == nullptr) {
        return std::nullopt;
    }
    internAtoms();
    if (owned) {
        return getBytes(ClipAtoms::STRING, ClipAtoms::STRING);
    }
    // Other programs offer text under UTF8_STRING, STRING or TEXT, often only the first: the
    // owner's TARGETS say which to ask for. A TEXT reply comes as STRING or UTF8_STRING.
    const ClipboardPaste one;
    std::optional<std::vector<uint32_t>> offered;
    ClipReply listed;
    const ClipAnswer listAnswer = requestTargets(listed);
    throwIfFailed(listAnswer);
    if (listAnswer == ClipAnswer::DATA) {
        offered = xParseTargetsReply(listed.itemSize, listed.itemCount, listed.data);
    }
    for (const uint32_t target : xTextTargetsToAsk(atoms, offered)) {
        ClipReply reply;
        const ClipAnswer answer = request(target, reply);
        throwIfFailed(answer);
        if (answer != ClipAnswer::DATA || reply.itemSize != 1) {
            continue;
        }
        std::string bytes(reply.data.begin(), reply.data.end());
        if (reply.type == atoms.utf8String) {
            return xLatin1FromUtf8(bytes);
        }
        if (reply.type == ClipAtoms::STRING) {
            return bytes;
        }
    }
    return std::nullopt;
}

std::optional<std::string> XClipboard::getRows() {
    if (xDisplay() == nullptr) {
        return std::nullopt;
    }
    internAtoms();
    return getBytes(atoms.qvRows, atoms.qvRows);
}

std::optional<std::string> XClipboard::getExprCode() {
    if (xDisplay() == nullptr) {
        return std::nullopt;
    }
    internAtoms();
    return getBytes(atoms.qvExpression, atoms.qvExpression);
}

// A copy of another client's pixmap, refused when it is gone, not of the screen's depth or
// unreasonably large.
std::unique_ptr<oPixMap> copyForeignPixmap(Pixmap pixmap) {
    XErrorTrap trap;
    Window root = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    const Status known =
        XGetGeometry(xDisplay(), pixmap, &root, &x, &y, &width, &height, &border, &depth);
    if (trap.sync() != 0 || known == 0 || static_cast<int32_t>(depth) != _rootDepth || width == 0 ||
        height == 0 ||
        static_cast<int64_t>(width) * static_cast<int64_t>(height) > MAX_PASTED_PIXELS) {
        return nullptr;
    }
    InternalPixmapPort copy(pixmap, nullptr);
    if (trap.sync() != 0 || copy.holdsRescuePixmap()) {
        return nullptr;
    }
    return copy.makePixMap(_screenResolution);
}

std::unique_ptr<oPixMap> XClipboard::getPixMap() {
    if (xDisplay() == nullptr) {
        return nullptr;
    }
    internAtoms();
    if (owned) {
        const ClipEntry* entry = store.find(ClipAtoms::PIXMAP);
        if (entry == nullptr || entry->picture == nullptr) {
            return nullptr;
        }
        return entry->picture->half().makePixMap(_screenResolution);
    }
    const ClipboardPaste one;
    ClipReply reply;
    const ClipAnswer answer = request(ClipAtoms::PIXMAP, reply);
    throwIfFailed(answer);
    if (answer != ClipAnswer::DATA || reply.type != ClipAtoms::PIXMAP) {
        return nullptr;
    }
    const std::optional<std::vector<uint32_t>> items =
        xParseTargetsReply(reply.itemSize, reply.itemCount, reply.data);
    if (!items || items->empty() || (*items)[0] == 0) {
        return nullptr;
    }
    return copyForeignPixmap((*items)[0]);
}

bool XClipboard::writeProperty(Window requestor, const ClipPropertyWrite& write) const {
    Display* d = xDisplay();
    long units = XExtendedMaxRequestSize(d);
    if (units == 0) {
        units = XMaxRequestSize(d);
    }
    const size_t limit = static_cast<size_t>(units) * BYTES_PER_REQUEST_UNIT;
    if (write.format == CLIP_FORMAT_32) {
        if (write.items.size() * BYTES_PER_REQUEST_UNIT + CHANGE_PROPERTY_HEADER > limit) {
            return false;
        }
        // Xlib takes format-32 items as longs.
        std::vector<long> longs(write.items.begin(), write.items.end());
        XChangeProperty(d, requestor, write.property, write.type, CLIP_FORMAT_32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(longs.data()),
                        static_cast<int>(longs.size()));
        return true;
    }
    if (write.bytes.size() + CHANGE_PROPERTY_HEADER > limit) {
        return false;
    }
    XChangeProperty(d, requestor, write.property, write.type, CLIP_FORMAT_8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(write.bytes.data()),
                    static_cast<int>(write.bytes.size()));
    return true;
}

bool XClipboard::convert(const XSelectionRequestEvent& request) {
    if (request.selection != atoms.clipboard || request.property == None) {
        return false;
    }
    XErrorTrap trap;
    std::vector<ClipPair> pairs;
    if (request.target == atoms.multiple) {
        unsigned long type = 0;
        int32_t itemSize = 0;
        int32_t itemCount = 0;
        std::vector<uint8_t> data;
        if (!xGetWindowPropertyData(request.requestor, request.property, type, itemSize, itemCount,
                                    data, false) ||
            trap.sync() != 0) {
            return false;
        }
        std::optional<std::vector<ClipPair>> parsed =
            xParseMultiplePairs(itemSize, itemCount, data);
        if (!parsed) {
            return false;
        }
        pairs = std::move(*parsed);
    }
    const ClipConversion conversion = store.convert(atoms, static_cast<uint32_t>(request.target),
                                                    static_cast<uint32_t>(request.property), pairs);
    bool written = true;
    for (const ClipPropertyWrite& write : conversion.writes) {
        written = writeProperty(request.requestor, write) && written;
    }
    return trap.sync() == 0 && written && conversion.converted;
}

void XClipboard::answer(const XSelectionRequestEvent& request) {
    const bool converted = convert(request);
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = request.display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = converted ? request.property : None;
    reply.xselection.time = request.time;
    XErrorTrap trap;
    (void)XSendEvent(xDisplay(), request.requestor, False, NoEventMask, &reply);
    (void)trap.sync();
}

void XClipboard::handleEvent(XEvent& event) {
    if (window == 0 || event.xany.window != window) {
        return;
    }
    if (event.type == SelectionClear && event.xselectionclear.selection == atoms.clipboard) {
        // A clear that arrives after the program took the selection again is stale.
        if (XGetSelectionOwner(xDisplay(), atoms.clipboard) != window) {
            clear();
            owned = false;
        }
        return;
    }
    if (event.type == SelectionRequest) {
        answer(event.xselectionrequest);
    }
}

void XClipboard::shutdown() {
    clear();
    owned = false;
    nesting = 0;
    if (window != 0 && windowDisplay == xDisplay() && xDisplay() != nullptr) {
        if (handlerWidget != nullptr) {
            XtUnregisterDrawable(xDisplay(), window);
        }
        XDestroyWindow(xDisplay(), window);
    }
    window = 0;
    windowDisplay = nullptr;
}

void xClipboardEventCB(Widget /*widget*/, XtPointer /*client*/, XEvent* event,
                       Boolean* /*go*/) noexcept {
    xTrampoline([&] { theClipboard().handleEvent(*event); });
}

} // namespace

ClipboardPaste::ClipboardPaste() {
    theClipboard().beginPaste();
}

ClipboardPaste::~ClipboardPaste() {
    theClipboard().endPaste();
}

ClipboardProvider& SeamDefault<ClipboardProvider>::instance() {
    return theClipboard();
}

bool xClipboardOpen() {
    return seam<ClipboardProvider>().open();
}

void xClipboardPutData(std::string bytes, int32_t kind) {
    seam<ClipboardProvider>().putData(std::move(bytes), kind);
}

void xClipboardPutPixMap(oPixMap* picture) {
    seam<ClipboardProvider>().putPixMap(picture);
}

bool xClipboardClose() {
    return seam<ClipboardProvider>().close();
}

void xClipboardClear() {
    seam<ClipboardProvider>().clear();
}

void xClipboardGetTypes(int32_t& flags) {
    seam<ClipboardProvider>().getTypes(flags);
}

std::optional<std::string> xClipboardGetText() {
    return seam<ClipboardProvider>().getText();
}

std::optional<std::string> xClipboardGetExprCode() {
    return seam<ClipboardProvider>().getExprCode();
}

std::optional<std::string> xClipboardGetRows() {
    return seam<ClipboardProvider>().getRows();
}

std::unique_ptr<oPixMap> xClipboardGetPixMap() {
    return seam<ClipboardProvider>().getPixMap();
}

eExpr* xClipboardGetPictureExpr() {
    return nullptr;
}

void xClipboardShutdown() {
    theClipboard().shutdown();
}

} // namespace qv
