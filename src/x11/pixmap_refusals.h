#pragma once

// Server pixmaps are made without waiting for the server's answer: over a network link a wait
// costs every new picture a round trip, and a row being typed into gets a new picture on
// every key. A creation the server refuses (out of memory) comes back later, as an error read
// with the connection's other input; the error handler installed here notes the refused
// pixmap by its request's serial, the picture holding it finds it gone the next time it is
// used (its content is lost, so caches draw it again), and the windows are exposed again so
// that what was drawn through it is drawn anew. From a refusal until a creation succeeds
// again, pixmaps are made waiting for the answer, so that a server short of memory is not
// asked again and again for pictures it cannot give.

#include <cstdint>

namespace qv {

// Installs the handler in front of the one in place (again after a display is opened; a
// second call keeps the first's successor).
void xInstallPixmapRefusalHandler();
// Notes a pixmap whose creation request has the given serial, before the request is sent.
void xNotePixmapRequest(unsigned long serial, unsigned long pixmap);
// Called for every X error: notes a refused creation; true when the error concerns a refused
// or unanswered pixmap and is thereby handled.
bool xNotePixmapError(unsigned long serial, int32_t requestCode, unsigned long resource);
// The server refused to make this pixmap (as far as its answers have been read).
[[nodiscard]] bool xPixmapRefused(unsigned long pixmap);
// The holder of a refused pixmap let it go.
void xForgetRefusedPixmap(unsigned long pixmap);
// A refusal came and no creation has succeeded since: make pixmaps waiting for the answer.
[[nodiscard]] bool xPixmapsScarce();
void xSetPixmapsScarce(bool scarce);
// Refusals noted since the program started (for the tests).
[[nodiscard]] uint64_t xPixmapRefusals();

} // namespace qv
