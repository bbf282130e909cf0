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

// Frame k simulates k + 1 steps and then shades and writes the frame, so a
// frame takes about fixed + perStep * (k + 1) seconds; the fit over the
// frames so far predicts the rest.
struct FrameTimeFit {
    double n = 0, sumSteps = 0, sumSeconds = 0, sumSteps2 = 0, sumStepsSeconds = 0;
};

struct Progress {
    std::FILE* stream = nullptr;  // null: silent
    bool terminal = false;
    FrameRange frames{};
    int64_t framesDone = 0;
    FrameTimeFit fit;
    std::chrono::steady_clock::time_point start{};
    std::chrono::steady_clock::time_point lastFrameEnd{};
    bool lineOpen = false;        // a terminal line waits for its newline
};

Progress startProgress(FrameRange frames, bool quiet, std::FILE* stream);
void reportFrameDone(Progress& progress, int64_t frame);
// Ends an open terminal line and prints the total time.
void finishProgress(Progress& progress);

void addFrameTime(FrameTimeFit& fit, double steps, double seconds);
// Seconds for `frames` more frames that simulate `steps` steps in all. Until
// the frames so far give a fit with positive costs, time is taken as
// proportional to steps plus one per frame.
double estimatedRestSeconds(const FrameTimeFit& fit, double frames, double steps);
std::string formatDuration(double seconds);  // "4.2 s", "3 min 05 s", "1 h 02 min"

}  // namespace zarnet
