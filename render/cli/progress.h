#pragma once
// Progress of a render on stderr: after each frame, the frame, the time
// elapsed and an estimate of the rest; inside a long frame, the simulation
// steps done of the steps it needs; at the end the frames, the total time
// and the time per frame. A terminal gets one line updated in place; a pipe
// or file gets one plain line per frame, and a line of steps now and then.
// In JSON form (--progress json) each of these is one JSON object per line,
// for scripts: the frame, the render's steps done and needed, the time
// elapsed and left, the files written; at the end a summary.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "render/cli/render_settings.h"

namespace zarnet {

using ProgressClock = std::chrono::steady_clock;

enum class ProgressForm { text, json };
ProgressForm parseProgressForm(std::string_view text, std::string_view where);

// A frame takes about fixed + perStep * steps seconds, where steps is what the
// solver runs to reach it from the frame before (plannedSteps). The first
// frame also carries the set-up (loading the effect, building the program),
// so the fit is over the frames after it.
struct FrameTimeFit {
    double n = 0, sumSteps = 0, sumSeconds = 0, sumSteps2 = 0, sumStepsSeconds = 0;
};

// Steps per frame of the list: the solver goes on from the frame before, so
// frames in order cost one step each (the first k + 1); a frame at or before
// one already simulated starts from a kept state near it, a few steps. A
// frame marked in `restarts` (keyed controls that reshape the whole history)
// is simulated again from frame 0: k + 1 steps.
std::vector<double> plannedSteps(const FrameList& frames, const std::vector<bool>& restarts = {});

struct Progress {
    std::FILE* stream = nullptr;  // null: silent
    ProgressForm form = ProgressForm::text;
    bool terminal = false;        // text on a terminal: one line redrawn
    std::vector<std::string> filesWritten;  // the frames' files, for the summary
    std::vector<double> steps;    // plannedSteps of the list
    double stepsLeft = 0;         // of the frames not yet done
    int64_t framesDone = 0;
    FrameTimeFit fit;             // the frames after the first
    ProgressClock::time_point start{};
    ProgressClock::time_point lastFrameEnd{};
    ProgressClock::time_point lastLine{};  // when a line was last written
    ProgressClock::time_point stepsStart{};  // when the frame on the solver told its first step
    bool lineOpen = false;        // a terminal line waits for its newline
};

// Steps between a terminal's redraws, and between plain lines: a line of
// steps comes only when this long has passed without a line and since the
// frame's simulation began, so a short frame shows none.
inline constexpr double TERMINAL_STEP_SECONDS = 0.1;
inline constexpr double PLAIN_STEP_SECONDS = 2.0;

Progress startProgress(const FrameList& frames, bool quiet, std::FILE* stream,
                       ProgressClock::time_point now = ProgressClock::now(), ProgressForm form = ProgressForm::text,
                       const std::vector<bool>& restarts = {});
// files: the frame's files just written (JSON form lists them).
void reportFrameDone(Progress& progress, int64_t frame, ProgressClock::time_point now = ProgressClock::now(),
                     const std::vector<std::string>& files = {});
// Inside a frame: "frame 39: step 120/400", at most every TERMINAL_STEP_SECONDS
// on a terminal and PLAIN_STEP_SECONDS otherwise; nothing at step 0 (it marks
// the start) or once all are done (the frame's own line follows).
void reportSteps(Progress& progress, int64_t frame, int64_t done, int64_t total,
                 ProgressClock::time_point now = ProgressClock::now());
// A line of its own among the progress lines (a warning), on out even when
// the progress is silent: an open terminal line is ended first.
void reportLine(Progress& progress, std::FILE* out, const std::string& line);
// Ends an open terminal line and prints the frames, the total time and the
// time per frame; in JSON form a summary that also lists the files (the
// frames' and moreFiles) and the movies.
void finishProgress(Progress& progress, ProgressClock::time_point now = ProgressClock::now(),
                    const std::vector<std::string>& moreFiles = {}, const std::vector<std::string>& movies = {});

// A line that is not about a frame (the device, a warning, an error): in
// text form `text` as it is, in JSON form {"event": event, "message": message}.
std::string noticeLine(ProgressForm form, std::string_view event, std::string_view message, std::string_view text);

void addFrameTime(FrameTimeFit& fit, double steps, double seconds);
// Seconds for `frames` more frames that simulate `steps` steps in all; none
// until a frame after the first was timed. Until the frames so far give a fit
// with positive costs, time is taken as proportional to steps plus one per
// frame.
std::optional<double> estimatedRestSeconds(const FrameTimeFit& fit, double frames, double steps);
std::string formatDuration(double seconds);  // "4.2 s", "3 min 05 s", "1 h 02 min"

}  // namespace zarnet
