#pragma once
// Progress of a render on stderr: after each frame, the frame, the time
// elapsed and an estimate of the rest; at the end the frames, the total
// time and the time per frame. A terminal gets one line updated in place;
// a pipe or file gets one plain line per frame.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "render/render_settings.h"

namespace zarnet {

using ProgressClock = std::chrono::steady_clock;

// The first frame carries the set-up (loading the solver, simulating up to
// the first frame asked for); every later frame continues from the one
// before it, so those cost about the same. The rest is their average times
// the frames left.
struct FrameTimes {
    int64_t frames = 0;         // timed so far
    double firstSeconds = 0;    // the first frame, set-up included
    double laterSeconds = 0;    // all frames after the first
};

struct Progress {
    std::FILE* stream = nullptr;  // null: silent
    bool terminal = false;
    int64_t total = 0;            // frames in the render
    int64_t framesDone = 0;
    FrameTimes times;
    ProgressClock::time_point start{};
    ProgressClock::time_point lastFrameEnd{};
    bool lineOpen = false;        // a terminal line waits for its newline
};

Progress startProgress(FrameRange frames, bool quiet, std::FILE* stream,
                       ProgressClock::time_point now = ProgressClock::now());
void reportFrameDone(Progress& progress, int64_t frame, ProgressClock::time_point now = ProgressClock::now());
// Ends an open terminal line and prints the frames, the total time and the time per frame.
void finishProgress(Progress& progress, ProgressClock::time_point now = ProgressClock::now());

void addFrameTime(FrameTimes& times, double seconds);
// Seconds for `framesLeft` more frames; empty until a frame after the first
// has shown what a frame costs without the set-up.
std::optional<double> estimatedRestSeconds(const FrameTimes& times, int64_t framesLeft);
std::string formatDuration(double seconds);  // "4.2 s", "3 min 05 s", "1 h 02 min"

}  // namespace zarnet
