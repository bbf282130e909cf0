#pragma once
// Progress of a render on stderr: after each frame, the frame, the time
// elapsed and an estimate of the rest. A terminal gets one line updated in
// place; a pipe or file gets one plain line per frame.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "render/render_settings.h"

namespace zarnet {

// A frame takes about fixed + perStep * steps seconds, where steps is what the
// solver runs to reach it from the frame before (plannedSteps); the fit over
// the frames so far predicts the rest.
struct FrameTimeFit {
    double n = 0, sumSteps = 0, sumSeconds = 0, sumSteps2 = 0, sumStepsSeconds = 0;
};

// Steps per frame of the list: the solver goes on from the frame before, so
// frames in order cost one step each (the first k + 1); a frame at or before
// one already simulated starts from a kept state near it, a few steps.
std::vector<double> plannedSteps(const FrameList& frames);

struct Progress {
    std::FILE* stream = nullptr;  // null: silent
    bool terminal = false;
    std::vector<double> steps;    // plannedSteps of the list
    double stepsLeft = 0;         // of the frames not yet done
    int64_t framesDone = 0;
    FrameTimeFit fit;
    std::chrono::steady_clock::time_point start{};
    std::chrono::steady_clock::time_point lastFrameEnd{};
    bool lineOpen = false;        // a terminal line waits for its newline
};

Progress startProgress(const FrameList& frames, bool quiet, std::FILE* stream);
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
