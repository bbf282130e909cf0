/*
 * Times the frames of a render and prints a line after each one and a summary at the end.
 * startProgress comes first, then reportFrameDone once per finished frame, then finishProgress;
 * the Progress value carries the clock readings and counts between them. The current time is a
 * parameter throughout, so the results depend only on what is passed in.
 */
#include "render/progress.h"

#include <unistd.h>

#include <cmath>

namespace zarnet {
namespace {

double secondsBetween(ProgressClock::time_point from, ProgressClock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

}  // namespace

Progress startProgress(FrameRange frames, bool quiet, std::FILE* stream, ProgressClock::time_point now) {
    Progress p;
    p.stream = quiet ? nullptr : stream;
    // isatty runs only when there is a stream; a quiet render has none to ask about.
    p.terminal = p.stream && ::isatty(::fileno(p.stream)) != 0;
    // Both ends are included: frames 0 to 59 make 60.
    p.total = frames.last - frames.first + 1;
    // The first frame is timed from here, so set-up done after this call counts towards it.
    p.start = p.lastFrameEnd = now;
    return p;
}

void addFrameTime(FrameTimes& times, double seconds) {
    if (times.frames == 0)
        times.firstSeconds = seconds;
    else
        times.laterSeconds += seconds;
    ++times.frames;
}

std::optional<double> estimatedRestSeconds(const FrameTimes& times, int64_t framesLeft) {
    if (framesLeft <= 0) return 0.0;
    if (times.frames < 2) return std::nullopt;
    // The first frame is left out of the average: three frames timed with 4 s for the later two
    // give 2 s each, so 5 frames left take about 10 s.
    return times.laterSeconds / static_cast<double>(times.frames - 1) * static_cast<double>(framesLeft);
}

std::string formatDuration(double seconds) {
    char text[48];
    if (seconds < 60) {
        std::snprintf(text, sizeof text, "%.1f s", seconds);
    } else if (seconds < 3600) {
        // Rounding to whole seconds before splitting keeps the seconds part below 60: 119.7
        // becomes 120 and prints "2 min 00 s".
        const auto s = static_cast<long>(std::lround(seconds));
        std::snprintf(text, sizeof text, "%ld min %02ld s", s / 60, s % 60);
    } else {
        const auto m = static_cast<long>(std::lround(seconds / 60));
        std::snprintf(text, sizeof text, "%ld h %02ld min", m / 60, m % 60);
    }
    return text;
}

void reportFrameDone(Progress& p, int64_t frame, ProgressClock::time_point now) {
    // Counts and times are kept up even when silent; only the printing is skipped.
    ++p.framesDone;
    addFrameTime(p.times, secondsBetween(p.lastFrameEnd, now));
    p.lastFrameEnd = now;
    if (!p.stream) return;
    const auto rest = estimatedRestSeconds(p.times, p.total - p.framesDone);
    std::string line = "frame " + std::to_string(frame) + " done (" + std::to_string(p.framesDone) + " of " +
                       std::to_string(p.total) + "), elapsed " + formatDuration(secondsBetween(p.start, now));
    if (p.framesDone < p.total)
        line += rest ? ", about " + formatDuration(*rest) + " left" : ", time left known after the next frame";
    if (p.terminal) {
        // Returns to the line's start and erases it, so a shorter text leaves no tail of the
        // longer one before.
        std::fprintf(p.stream, "\r\033[K%s", line.c_str());
        p.lineOpen = true;
    } else {
        std::fprintf(p.stream, "%s\n", line.c_str());
    }
    // The terminal line has no newline, so a buffered stream might otherwise hold it back.
    std::fflush(p.stream);
}

void finishProgress(Progress& p, ProgressClock::time_point now) {
    if (!p.stream) return;
    if (p.lineOpen) std::fputc('\n', p.stream);
    p.lineOpen = false;
    const double total = secondsBetween(p.start, now);
    std::string line = "rendered " + std::to_string(p.framesDone) + (p.framesDone == 1 ? " frame" : " frames") +
                       " in " + formatDuration(total);
    // With no frame done there is no time per frame, and the division is skipped.
    if (p.framesDone > 0) line += ", " + formatDuration(total / static_cast<double>(p.framesDone)) + " per frame";
    std::fprintf(p.stream, "%s\n", line.c_str());
    std::fflush(p.stream);
}

}  // namespace zarnet
