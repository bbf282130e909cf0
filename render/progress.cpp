#include "render/progress.h"

#include <unistd.h>

#include <cmath>

namespace zarnet {
namespace {

double stepsOf(int64_t frame) { return static_cast<double>(frame + 1); }

double secondsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Steps of frames first..last: the sum of k + 1.
double stepsOfRange(int64_t first, int64_t last) {
    if (last < first) return 0;
    return static_cast<double>(last - first + 1) * (stepsOf(first) + stepsOf(last)) / 2.0;
}

}  // namespace

Progress startProgress(FrameRange frames, bool quiet, std::FILE* stream) {
    Progress p;
    p.stream = quiet ? nullptr : stream;
    p.terminal = p.stream && ::isatty(::fileno(p.stream)) != 0;
    p.frames = frames;
    p.start = p.lastFrameEnd = std::chrono::steady_clock::now();
    return p;
}

void addFrameTime(FrameTimeFit& fit, double steps, double seconds) {
    fit.n += 1;
    fit.sumSteps += steps;
    fit.sumSeconds += seconds;
    fit.sumSteps2 += steps * steps;
    fit.sumStepsSeconds += steps * seconds;
}

double estimatedRestSeconds(const FrameTimeFit& fit, double frames, double steps) {
    if (fit.n <= 0 || frames <= 0) return 0;
    const double spread = fit.n * fit.sumSteps2 - fit.sumSteps * fit.sumSteps;
    if (spread > 1e-9) {
        const double perStep = (fit.n * fit.sumStepsSeconds - fit.sumSteps * fit.sumSeconds) / spread;
        const double fixed = (fit.sumSeconds - perStep * fit.sumSteps) / fit.n;
        if (perStep > 0 && fixed >= 0) return fixed * frames + perStep * steps;
    }
    // Too few or too noisy frames for the fit: one unit per step and one per frame.
    const double unit = fit.sumSeconds / (fit.sumSteps + fit.n);
    return unit * (frames + steps);
}

std::string formatDuration(double seconds) {
    char text[48];
    if (seconds < 60) {
        std::snprintf(text, sizeof text, "%.1f s", seconds);
    } else if (seconds < 3600) {
        const auto s = static_cast<long>(std::lround(seconds));
        std::snprintf(text, sizeof text, "%ld min %02ld s", s / 60, s % 60);
    } else {
        const auto m = static_cast<long>(std::lround(seconds / 60));
        std::snprintf(text, sizeof text, "%ld h %02ld min", m / 60, m % 60);
    }
    return text;
}

void reportFrameDone(Progress& p, int64_t frame) {
    ++p.framesDone;
    const auto now = std::chrono::steady_clock::now();
    addFrameTime(p.fit, stepsOf(frame), secondsBetween(p.lastFrameEnd, now));
    p.lastFrameEnd = now;
    if (!p.stream) return;
    const int64_t total = p.frames.last - p.frames.first + 1;
    const double elapsed = secondsBetween(p.start, now);
    const double rest = estimatedRestSeconds(p.fit, static_cast<double>(p.frames.last - frame),
                                             stepsOfRange(frame + 1, p.frames.last));
    const std::string line = "frame " + std::to_string(frame) + " done (" + std::to_string(p.framesDone) + " of " +
                             std::to_string(total) + "), elapsed " + formatDuration(elapsed) + ", about " +
                             formatDuration(rest) + " left";
    if (p.terminal) {
        std::fprintf(p.stream, "\r\033[K%s", line.c_str());
        p.lineOpen = true;
    } else {
        std::fprintf(p.stream, "%s\n", line.c_str());
    }
    std::fflush(p.stream);
}

void finishProgress(Progress& p) {
    if (!p.stream) return;
    if (p.lineOpen) std::fputc('\n', p.stream);
    p.lineOpen = false;
    std::fprintf(p.stream, "rendered %lld frame%s in %s\n", static_cast<long long>(p.framesDone),
                 p.framesDone == 1 ? "" : "s", formatDuration(secondsBetween(p.start, std::chrono::steady_clock::now())).c_str());
    std::fflush(p.stream);
}

}  // namespace zarnet
