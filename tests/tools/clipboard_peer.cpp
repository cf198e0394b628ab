// Another client of the CLIPBOARD selection, for the clipboard's X tests. Test-only, never
// installed.
//
//   clipboard_peer targets                 prints the TARGETS reply, "NAME VALUE" a line
//   clipboard_peer get TARGET [file.png]   prints the STRING or QV_EXPRESSION data, or saves
//                                          the PIXMAP picture as PNG and prints "W H"
//   clipboard_peer multiple T1 T2 ...      asks MULTIPLE; prints the reply property and each
//                                          pair's property ("None" when refused)
//   clipboard_peer serve TEXT              owns CLIPBOARD serving STRING until it loses it
//   clipboard_peer silent                  owns CLIPBOARD and never answers
//   clipboard_peer silent-leave MS         the same, ending MS milliseconds after the first
//                                          request (however late the requestor asks)
//   clipboard_peer take-later MS TEXT      after MS milliseconds owns CLIPBOARD serving STRING
//   clipboard_peer serve-late TEXT MS      owns CLIPBOARD serving STRING, each answer MS
//                                          milliseconds after its request
//   clipboard_peer serve-pieces SIZE       owns CLIPBOARD serving SIZE bytes of STRING in
//                                          pieces (the INCR protocol of large selections)
//   clipboard_peer serve-stalled SIZE      the same, but stops sending after the first piece
//   clipboard_peer serve-drip SIZE [K]     the same in 1-byte pieces, one every 0.4 s; with K,
//                                          presses Escape on the requestor's window after the
//                                          K-th piece. Prints "piece N" as each piece goes, and
//                                          "sent N" once the requestor stops taking pieces or
//                                          the last one went.
//
// The owners print "owned" once they hold the selection, "asked TARGET" as each request comes
// and "answered TARGET" once it is answered, and stop after SECONDS_TO_SERVE.
// Exit status 0 on success, 1 when the owner refused or did not answer, 2 on bad use.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "framework/png_codec.h"

namespace {

constexpr int ANSWER_WAIT_MS = 5000;
constexpr int POLL_MS = 10;
constexpr int SECONDS_TO_SERVE = 30;
constexpr int EXIT_REFUSED = 1;
constexpr int EXIT_USAGE = 2;

struct Peer {
    Display* display = nullptr;
    Window window = 0;
    Atom clipboard = 0;
    Atom targets = 0;
    Atom multiple = 0;
    Atom property = 0;
};

bool waitForEvent(Peer& peer, int type, XEvent& event, int timeoutMs) {
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(timeoutMs)) {
        if (XCheckTypedWindowEvent(peer.display, peer.window, type, &event) != 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
    }
    return false;
}

// Converts the selection into `property`; the property atom of the answer, None when refused.
Atom convert(Peer& peer, Atom target) {
    XConvertSelection(peer.display, peer.clipboard, target, peer.property, peer.window,
                      CurrentTime);
    XFlush(peer.display);
    XEvent event{};
    if (!waitForEvent(peer, SelectionNotify, event, ANSWER_WAIT_MS)) {
        return None;
    }
    return event.xselection.property;
}

struct Property {
    Atom type = None;
    int format = 0;
    std::vector<unsigned long> items; // format 32
    std::string bytes;                // format 8
};

Property readProperty(Peer& peer, Window window, Atom property) {
    Property result;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    constexpr long WHOLE = 1L << 24;
    if (XGetWindowProperty(peer.display, window, property, 0, WHOLE, False, AnyPropertyType,
                           &result.type, &result.format, &count, &remaining, &data) != Success) {
        return result;
    }
    if (result.format == 32) {
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        result.items.assign(longs, longs + count);
    } else if (result.format == 8) {
        result.bytes.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return result;
}

std::string atomName(Peer& peer, Atom atom) {
    if (atom == None) {
        return "None";
    }
    char* name = XGetAtomName(peer.display, atom);
    std::string text = name != nullptr ? name : "?";
    if (name != nullptr) {
        XFree(name);
    }
    return text;
}

int listTargets(Peer& peer) {
    const Atom answered = convert(peer, peer.targets);
    if (answered == None) {
        return EXIT_REFUSED;
    }
    const Property p = readProperty(peer, peer.window, answered);
    for (const unsigned long atom : p.items) {
        std::printf("%s %lu\n", atomName(peer, atom).c_str(), atom);
    }
    return 0;
}

int savePicture(Peer& peer, const Property& p, const char* path) {
    if (p.items.empty()) {
        return EXIT_REFUSED;
    }
    Window root = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    const Pixmap pixmap = p.items[0];
    if (XGetGeometry(peer.display, pixmap, &root, &x, &y, &width, &height, &border, &depth) == 0) {
        return EXIT_REFUSED;
    }
    XImage* image = XGetImage(peer.display, pixmap, 0, 0, width, height, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return EXIT_REFUSED;
    }
    // An image of a pixmap carries no colour masks: they are the screen's visual's.
    const Visual* visual = DefaultVisual(peer.display, DefaultScreen(peer.display));
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (unsigned row = 0; row < height; ++row) {
        for (unsigned col = 0; col < width; ++col) {
            const unsigned long pixel =
                XGetPixel(image, static_cast<int>(col), static_cast<int>(row));
            uint8_t* out = &rgb[(static_cast<size_t>(row) * width + col) * 3];
            out[0] = static_cast<uint8_t>((pixel & visual->red_mask) >> 16);
            out[1] = static_cast<uint8_t>((pixel & visual->green_mask) >> 8);
            out[2] = static_cast<uint8_t>(pixel & visual->blue_mask);
        }
    }
    XDestroyImage(image);
    const std::vector<uint8_t> png =
        qv::oPNGEncode(rgb.data(), static_cast<int32_t>(width), static_cast<int32_t>(height),
                       static_cast<size_t>(width) * 3, "", qv::PngAlpha::RGB);
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return EXIT_REFUSED;
    }
    (void)std::fwrite(png.data(), 1, png.size(), file);
    (void)std::fclose(file);
    std::printf("%u %u\n", width, height);
    return 0;
}

int getTarget(Peer& peer, const char* targetName, const char* path) {
    const Atom target = XInternAtom(peer.display, targetName, False);
    const Atom answered = convert(peer, target);
    if (answered == None) {
        return EXIT_REFUSED;
    }
    const Property p = readProperty(peer, peer.window, answered);
    if (p.type != target) {
        return EXIT_REFUSED;
    }
    if (target == XA_PIXMAP) {
        return path != nullptr ? savePicture(peer, p, path) : EXIT_USAGE;
    }
    (void)std::fwrite(p.bytes.data(), 1, p.bytes.size(), stdout);
    return 0;
}

int askMultiple(Peer& peer, int count, char** names) {
    std::vector<unsigned long> pairs;
    for (int i = 0; i < count; ++i) {
        pairs.push_back(XInternAtom(peer.display, names[i], False));
        pairs.push_back(XInternAtom(peer.display, ("PEER_" + std::to_string(i)).c_str(), False));
    }
    XChangeProperty(peer.display, peer.window, peer.property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(pairs.data()),
                    static_cast<int>(pairs.size()));
    const Atom answered = convert(peer, peer.multiple);
    std::printf("reply %s\n", atomName(peer, answered).c_str());
    const Property p = readProperty(peer, peer.window, peer.property);
    for (size_t i = 0; i + 1 < p.items.size(); i += 2) {
        std::printf("%s %s\n", atomName(peer, p.items[i]).c_str(),
                    atomName(peer, p.items[i + 1]).c_str());
    }
    return 0;
}

// The bytes a large offer holds: a repeating pattern the reader can check.
std::string patternText(size_t size) {
    std::string text(size, ' ');
    for (size_t i = 0; i < size; ++i) {
        text[i] = static_cast<char>('a' + i % 26);
    }
    return text;
}

constexpr size_t PIECE_SIZE = 256 * 1024;
constexpr int DRIP_PAUSE_MS = 400;
// A requestor that took no piece in this long has given the transfer up.
constexpr int DRIP_GIVEN_UP_MS = 1500;

// Waits until the requestor deletes `property` from its window (it has read the last piece).
bool waitForDeletion(Peer& peer, Window requestor, Atom property, int waitMs = ANSWER_WAIT_MS) {
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(waitMs)) {
        XEvent event{};
        if (XCheckTypedWindowEvent(peer.display, requestor, PropertyNotify, &event) != 0) {
            if (event.xproperty.atom == property && event.xproperty.state == PropertyDelete) {
                return true;
            }
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// An Escape key press, as the server would deliver it to the requestor's window.
void pressEscape(Peer& peer, Window requestor) {
    XEvent key{};
    key.xkey.type = KeyPress;
    key.xkey.display = peer.display;
    key.xkey.window = requestor;
    key.xkey.root = DefaultRootWindow(peer.display);
    key.xkey.time = CurrentTime;
    key.xkey.same_screen = True;
    key.xkey.keycode = XKeysymToKeycode(peer.display, XK_Escape);
    XSendEvent(peer.display, requestor, False, NoEventMask, &key);
    XFlush(peer.display);
}

struct PieceRule {
    size_t size = PIECE_SIZE;
    bool stall = false; // one piece, then nothing
    int pauseMs = 0;    // between pieces
    int waitMs = ANSWER_WAIT_MS;
    size_t escapeAfter = 0; // pieces before Escape is pressed (0: never)
};

// Answers a STRING request with INCR and then sends the text piece by piece, each after the
// requestor deleted the one before; a stalled owner sends one piece and nothing after it.
// Answers how many pieces with data went.
size_t answerInPieces(Peer& peer, const XSelectionRequestEvent& request, const std::string& text,
                      const PieceRule& rule) {
    const Atom incr = XInternAtom(peer.display, "INCR", False);
    XSelectInput(peer.display, request.requestor, PropertyChangeMask);
    const long announced = static_cast<long>(text.size());
    XChangeProperty(peer.display, request.requestor, request.property, incr, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&announced), 1);
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = request.property;
    reply.xselection.time = request.time;
    XSendEvent(peer.display, request.requestor, False, NoEventMask, &reply);
    XFlush(peer.display);
    size_t sent = 0;
    size_t pieces = 0;
    for (;;) {
        if (!waitForDeletion(peer, request.requestor, request.property, rule.waitMs)) {
            return pieces;
        }
        if (pieces > 0 && rule.pauseMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(rule.pauseMs));
        }
        const size_t size = std::min(rule.size, text.size() - sent);
        XChangeProperty(peer.display, request.requestor, request.property, XA_STRING, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(text.data() + sent),
                        static_cast<int>(size));
        XFlush(peer.display);
        if (size == 0 || rule.stall) {
            break;
        }
        sent += size;
        ++pieces;
        if (rule.pauseMs > 0) {
            std::printf("piece %zu\n", pieces);
            (void)std::fflush(stdout);
        }
        if (pieces == rule.escapeAfter) {
            pressEscape(peer, request.requestor);
        }
    }
    XSelectInput(peer.display, request.requestor, NoEventMask);
    return pieces;
}

void answer(Peer& peer, const XSelectionRequestEvent& request, const std::string& text) {
    Atom property = request.property == None ? request.target : request.property;
    if (request.target == peer.targets) {
        const unsigned long offered[] = {peer.targets, XA_STRING};
        XChangeProperty(peer.display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), 2);
    } else if (request.target == XA_STRING) {
        XChangeProperty(peer.display, request.requestor, property, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
    } else {
        property = None;
    }
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = property;
    reply.xselection.time = request.time;
    XSendEvent(peer.display, request.requestor, False, NoEventMask, &reply);
    XFlush(peer.display);
}

enum class Serving { ALL_AT_ONCE, SILENT, IN_PIECES, STALLED, DRIP };

// How an owner serves: `escapeAfter` for a dripping owner, `delayMs` before each answer,
// `lifeMs` before it ends, counted from the first request when `lifeFromRequest`.
struct ServeRule {
    size_t escapeAfter = 0;
    int delayMs = 0;
    int lifeMs = SECONDS_TO_SERVE * 1000;
    bool lifeFromRequest = false;
};

int own(Peer& peer, const std::string& text, Serving serving, const ServeRule& serve = {}) {
    XSetSelectionOwner(peer.display, peer.clipboard, peer.window, CurrentTime);
    if (XGetSelectionOwner(peer.display, peer.clipboard) != peer.window) {
        return EXIT_REFUSED;
    }
    std::printf("owned\n");
    (void)std::fflush(stdout);
    auto start = std::chrono::steady_clock::now();
    bool asked = false;
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(serve.lifeMs)) {
        XEvent event{};
        if (XCheckTypedWindowEvent(peer.display, peer.window, SelectionClear, &event) != 0) {
            return 0;
        }
        if (XCheckTypedWindowEvent(peer.display, peer.window, SelectionRequest, &event) != 0) {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            if (!asked && serve.lifeFromRequest) {
                start = std::chrono::steady_clock::now();
            }
            asked = true;
            std::printf("asked %s\n", atomName(peer, request.target).c_str());
            (void)std::fflush(stdout);
            const bool inPieces = serving == Serving::IN_PIECES || serving == Serving::STALLED ||
                                  serving == Serving::DRIP;
            if (inPieces && request.target == XA_STRING && request.property != None) {
                PieceRule rule;
                rule.stall = serving == Serving::STALLED;
                if (serving == Serving::DRIP) {
                    rule.size = 1;
                    rule.pauseMs = DRIP_PAUSE_MS;
                    rule.waitMs = DRIP_GIVEN_UP_MS;
                    rule.escapeAfter = serve.escapeAfter;
                }
                const size_t pieces = answerInPieces(peer, request, text, rule);
                if (serving == Serving::DRIP) {
                    std::printf("sent %zu\n", pieces);
                    (void)std::fflush(stdout);
                    return 0;
                }
            } else if (serving != Serving::SILENT) {
                std::this_thread::sleep_for(std::chrono::milliseconds(serve.delayMs));
                answer(peer, request, text);
                std::printf("answered %s\n", atomName(peer, request.target).c_str());
                (void)std::fflush(stdout);
            }
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
    }
    return 0;
}

// A requestor that went away meanwhile (a program ended while its paste came) makes the
// requests about its window fail: the peer then only stops serving it, as its waits tell.
int ignoreError(Display* /*display*/, XErrorEvent* /*event*/) {
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return EXIT_USAGE;
    }
    Peer peer;
    peer.display = XOpenDisplay(nullptr);
    if (peer.display == nullptr) {
        return EXIT_USAGE;
    }
    XSetErrorHandler(ignoreError);
    peer.window =
        XCreateSimpleWindow(peer.display, DefaultRootWindow(peer.display), 0, 0, 1, 1, 0, 0, 0);
    peer.clipboard = XInternAtom(peer.display, "CLIPBOARD", False);
    peer.targets = XInternAtom(peer.display, "TARGETS", False);
    peer.multiple = XInternAtom(peer.display, "MULTIPLE", False);
    peer.property = XInternAtom(peer.display, "PEER_DATA", False);
    const std::string command = argv[1];
    int status = EXIT_USAGE;
    if (command == "targets") {
        status = listTargets(peer);
    } else if (command == "get" && argc >= 3) {
        status = getTarget(peer, argv[2], argc >= 4 ? argv[3] : nullptr);
    } else if (command == "multiple" && argc >= 3) {
        status = askMultiple(peer, argc - 2, argv + 2);
    } else if (command == "serve" && argc >= 3) {
        status = own(peer, argv[2], Serving::ALL_AT_ONCE);
    } else if (command == "silent") {
        status = own(peer, "", Serving::SILENT);
    } else if (command == "silent-leave" && argc >= 3) {
        status = own(peer, "", Serving::SILENT,
                     {0, 0, static_cast<int>(std::strtol(argv[2], nullptr, 10)), true});
    } else if (command == "take-later" && argc >= 4) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::strtol(argv[2], nullptr, 10)));
        status = own(peer, argv[3], Serving::ALL_AT_ONCE);
    } else if ((command == "serve-pieces" || command == "serve-stalled") && argc >= 3) {
        const std::string text = patternText(std::strtoul(argv[2], nullptr, 10));
        status = own(peer, text, command == "serve-pieces" ? Serving::IN_PIECES : Serving::STALLED);
    } else if (command == "serve-drip" && argc >= 3) {
        const std::string text = patternText(std::strtoul(argv[2], nullptr, 10));
        status = own(peer, text, Serving::DRIP,
                     {argc >= 4 ? std::strtoul(argv[3], nullptr, 10) : size_t{0}, 0});
    } else if (command == "serve-late" && argc >= 4) {
        status = own(peer, argv[2], Serving::ALL_AT_ONCE,
                     {0, static_cast<int>(std::strtol(argv[3], nullptr, 10))});
    }
    (void)std::fflush(stdout);
    XCloseDisplay(peer.display);
    return status;
}
