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
//   clipboard_peer serve-pieces SIZE       owns CLIPBOARD serving SIZE bytes of STRING in
//                                          pieces (the INCR protocol of large selections)
//   clipboard_peer serve-stalled SIZE      the same, but stops sending after the first piece
//
// The owners print "owned" once they hold the selection and stop after SECONDS_TO_SERVE.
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

// Waits until the requestor deletes `property` from its window (it has read the last piece).
bool waitForDeletion(Peer& peer, Window requestor, Atom property) {
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(ANSWER_WAIT_MS)) {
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

// Answers a STRING request with INCR and then sends the text piece by piece, each after the
// requestor deleted the one before; a stalled owner sends one piece and nothing after it.
void answerInPieces(Peer& peer, const XSelectionRequestEvent& request, const std::string& text,
                    bool stall) {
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
    for (;;) {
        if (!waitForDeletion(peer, request.requestor, request.property)) {
            return;
        }
        const size_t size = std::min(PIECE_SIZE, text.size() - sent);
        XChangeProperty(peer.display, request.requestor, request.property, XA_STRING, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(text.data() + sent),
                        static_cast<int>(size));
        XFlush(peer.display);
        if (size == 0 || stall) {
            break;
        }
        sent += size;
    }
    XSelectInput(peer.display, request.requestor, NoEventMask);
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

enum class Serving { ALL_AT_ONCE, SILENT, IN_PIECES, STALLED };

int own(Peer& peer, const std::string& text, Serving serving) {
    XSetSelectionOwner(peer.display, peer.clipboard, peer.window, CurrentTime);
    if (XGetSelectionOwner(peer.display, peer.clipboard) != peer.window) {
        return EXIT_REFUSED;
    }
    std::printf("owned\n");
    (void)std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(SECONDS_TO_SERVE)) {
        XEvent event{};
        if (XCheckTypedWindowEvent(peer.display, peer.window, SelectionClear, &event) != 0) {
            return 0;
        }
        if (XCheckTypedWindowEvent(peer.display, peer.window, SelectionRequest, &event) != 0) {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            const bool inPieces = serving == Serving::IN_PIECES || serving == Serving::STALLED;
            if (inPieces && request.target == XA_STRING && request.property != None) {
                answerInPieces(peer, request, text, serving == Serving::STALLED);
            } else if (serving != Serving::SILENT) {
                answer(peer, request, text);
            }
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
    }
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
    } else if ((command == "serve-pieces" || command == "serve-stalled") && argc >= 3) {
        const std::string text = patternText(std::strtoul(argv[2], nullptr, 10));
        status = own(peer, text, command == "serve-pieces" ? Serving::IN_PIECES : Serving::STALLED);
    }
    (void)std::fflush(stdout);
    XCloseDisplay(peer.display);
    return status;
}
