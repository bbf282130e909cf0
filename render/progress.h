#pragma once
// Progress of a render on stderr: after each frame, the frame, the time
// elapsed and an estimate of the rest. A terminal gets one line updated in
// place; a pipe or file gets one plain line per frame.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "render/render_settings.h"

namespace zarnet {

struct Progress {
    std::FILE* stream = nullptr;  // null: silent
    bool terminal = false;
    FrameRange frames{};
    int64_t framesDone = 0;
    double stepsDone = 0;
    double stepsTotal = 0;
    std::chrono::steady_clock::time_point start{};
    bool lineOpen = false;        // a terminal line waits for its newline
};

Progress startProgress(FrameRange frames, bool quiet, std::FILE* stream);
void reportFrameDone(Progress& progress, int64_t frame);
// Ends an open terminal line and prints the total time.
void finishProgress(Progress& progress);

// Frame k simulates k + 1 steps, so the rest is estimated from the steps
// still to run, not the frames.
double estimatedRestSeconds(double elapsedSeconds, double stepsDone, double stepsTotal);
std::string formatDuration(double seconds);  // "4.2 s", "3 min 05 s", "1 h 02 min"

}  // namespace zarnet
