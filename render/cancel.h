#pragma once
// Ctrl-C while frames render: the host's abort tells the effect, which stops
// the frame in progress within a simulation step; no further frame starts,
// no partial frame is written, and the program exits 130.

#include <atomic>

namespace zarnet {

// Read by the host's abort callback; set by SIGINT once cancelOnInterrupt ran.
const std::atomic<bool>& cancelFlag();
bool cancelRequested();

// From now on SIGINT asks for the cancel; a second one ends the program at
// once, the default way.
void cancelOnInterrupt();

}  // namespace zarnet
