#pragma once
// How many frame files (and ProRes frames) the program encodes at once by default.

namespace zarnet {

// The cores this process may run on (its affinity mask: fewer under taskset), at least 1.
int usableCores();

// Two cores go to the effect's device; each core beyond them takes a frame
// file (and a ProRes frame), up to 4 at once (a held frame each), at least 1.
int defaultEncodeThreads(int cores);

}  // namespace zarnet
