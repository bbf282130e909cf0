#include "render/progress.h"

#include <unistd.h>

#include <cmath>

namespace zarnet {
namespace {

double stepsOf(int64_t frame) { return static_cast<double>(frame + 1); }

double elapsedSeconds(const Progress& p) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - p.start).count();
}

}  // namespace

Progress startProgress(FrameRange frames, bool quiet, std::FILE* stream) {
    Progress p;
    p.stream = quiet ? nullptr : stream;
    p.terminal = p.stream && ::isatty(::fileno(p.stream)) != 0;
    p.frames = frames;
    // Sum of k + 1 over the range.
    const auto count = static_cast<double>(frames.last - frames.first + 1);
    p.stepsTotal = count * (stepsOf(frames.first) + stepsOf(frames.last)) / 2.0;
    p.start = std::chrono::steady_clock::now();
    return p;
}

double estimatedRestSeconds(double elapsedSeconds, double stepsDone, double stepsTotal) {
    if (stepsDone <= 0) return 0;
    return elapsedSeconds * (stepsTotal - stepsDone) / stepsDone;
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
    p.stepsDone += stepsOf(frame);
    if (!p.stream) return;
    const int64_t total = p.frames.last - p.frames.first + 1;
    const double elapsed = elapsedSeconds(p);
    const std::string line = "frame " + std::to_string(frame) + " done (" + std::to_string(p.framesDone) + " of " +
                             std::to_string(total) + "), elapsed " + formatDuration(elapsed) + ", about " +
                             formatDuration(estimatedRestSeconds(elapsed, p.stepsDone, p.stepsTotal)) + " left";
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
                 p.framesDone == 1 ? "" : "s", formatDuration(elapsedSeconds(p)).c_str());
    std::fflush(p.stream);
}

}  // namespace zarnet
