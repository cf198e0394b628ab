#pragma once

// The X traffic counts the preloaded counter (x_traffic_counter.cpp) keeps in a shared file,
// and the benchmark reads.

namespace qv::bench {

struct XTraffic {
    // Requests that waited for their reply: a round trip each.
    long replies = 0;
    // Writes to a stream socket: each flush of the request buffer is one.
    long writes = 0;
    // Reads from a stream socket, and those of them that found nothing to read.
    long reads = 0;
    long emptyReads = 0;
    // Waits for input or for time (poll).
    long polls = 0;
    // Key releases the process took from its event queue: keys it has handled.
    long keyReleases = 0;
};

} // namespace qv::bench
