/*
 * Writes a render's progress to a stream, as text or as JSON lines, and estimates the time left.
 * startProgress plans how many simulation steps each listed frame costs; reportFrameDone takes
 * those off frame by frame and feeds the measured times into a line fit, from which the estimate
 * comes. reportSteps fills long waits within a frame, and finishProgress writes the summary. The
 * state lives in the caller's Progress and is changed without a lock, so calls must not overlap.
 * Times are passed in, not read from the clock here.
 */
#include "render/cli/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "render/cli/json_line.h"
#include "render/cli/quote.h"
#include "render/cli/render_error.h"

namespace zarnet {
namespace {

// Steps from a kept state to a frame before the furthest one simulated: the
// solver keeps copies every few steps, this many apart on average.
constexpr double SCRUB_STEPS = 2;

double secondsBetween(ProgressClock::time_point from, ProgressClock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// A terminal line replaces the one before; elsewhere each is a line of its own.
void writeLine(Progress& p, const std::string& line, ProgressClock::time_point now) {
    // Going back to the line's start and erasing it keeps the tail of a longer line from showing
    // behind a shorter one. No line break follows, so lineOpen tells later output to end the line
    // first.
    if (p.terminal) {
        std::fprintf(p.stream, "\r\033[K%s", line.c_str());
        p.lineOpen = true;
    } else {
        std::fprintf(p.stream, "%s\n", line.c_str());
    }
    // An unfinished terminal line could otherwise sit in the stream's buffer. The time noted next
    // is what reportSteps uses to space its lines.
    std::fflush(p.stream);
    p.lastLine = now;
}

}  // namespace

// Estimates the cost of each frame in simulation steps, given that states already reached can be
// reused. The list 0,10,5,6,6 gives 1, 10, 2, 1 and 0: a new furthest frame costs the distance
// from the old one, an earlier frame SCRUB_STEPS, and moving on from the previous frame at most
// that.
std::vector<double> plannedSteps(const FrameList& frames, const std::vector<bool>& restarts) {
    std::vector<double> steps;
    steps.reserve(frames.size());
    // Frames count from 0, so starting at -1 makes a first frame k cost k + 1 steps.
    int64_t previous = -1, furthest = -1;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const int64_t k = frames[i];
        // restarts may be shorter than frames; frames beyond its end continue the history before
        // them.
        if (i < restarts.size() && restarts[i]) {
            // A history of its own: nothing kept before it is of use.
            steps.push_back(static_cast<double>(k + 1));
            // May lower the mark: after a restart at frame 3, frame 4 costs 1 step even if frame
            // 10 was simulated earlier.
            furthest = k;
        } else if (k > furthest) {
            steps.push_back(static_cast<double>(k - furthest));
            furthest = k;
        } else {
            steps.push_back(k >= previous ? std::min<double>(double(k - previous), SCRUB_STEPS) : SCRUB_STEPS);
        }
        previous = k;
    }
    return steps;
}

ProgressForm parseProgressForm(std::string_view text, std::string_view where) {
    if (text == "text") return ProgressForm::text;
    if (text == "json") return ProgressForm::json;
    throw RenderError(std::string(where) + ": " + quoteText(text) + " is not valid; expected text or json");
}

// Quiet is stored as a null stream, which the reporting functions test. Lines are overwritten in
// place only for text on a real terminal; JSON and redirected output keep whole lines.
Progress startProgress(const FrameList& frames, bool quiet, std::FILE* stream, ProgressClock::time_point now,
                       ProgressForm form, const std::vector<bool>& restarts) {
    Progress p;
    p.stream = quiet ? nullptr : stream;
    p.form = form;
    p.terminal = form == ProgressForm::text && p.stream && ::isatty(::fileno(p.stream)) != 0;
    p.steps = plannedSteps(frames, restarts);
    p.stepsLeft = std::accumulate(p.steps.begin(), p.steps.end(), 0.0);
    p.start = p.lastFrameEnd = p.lastLine = now;
    return p;
}

// Running sums are enough to fit seconds = fixed + perStep * steps by least squares, so single
// frame times need not be kept.
void addFrameTime(FrameTimeFit& fit, double steps, double seconds) {
    fit.n += 1;
    fit.sumSteps += steps;
    fit.sumSeconds += seconds;
    fit.sumSteps2 += steps * steps;
    fit.sumStepsSeconds += steps * seconds;
}

// Splits the measured time into a fixed part per frame and a part per step. Frames of 1 step in 3
// s and 3 steps in 5 s give spread 4, perStep 1 and fixed 2, so 2 more frames with 4 steps take 2
// * 2 + 1 * 4 = 8 s.
std::optional<double> estimatedRestSeconds(const FrameTimeFit& fit, double frames, double steps) {
    if (fit.n <= 0) return std::nullopt;
    if (frames <= 0) return 0.0;
    const double spread = fit.n * fit.sumSteps2 - fit.sumSteps * fit.sumSteps;
    // With the same step count for each frame, as in a plain run of consecutive frames, the spread
    // is 0 and the slope would be a division by zero.
    if (spread > 1e-9) {
        const double perStep = (fit.n * fit.sumStepsSeconds - fit.sumSteps * fit.sumSeconds) / spread;
        const double fixed = (fit.sumSeconds - perStep * fit.sumSteps) / fit.n;
        // A negative cost per step or per frame comes from noise and could predict a negative
        // rest, so such a fit is not used.
        if (perStep > 0 && fixed >= 0) return fixed * frames + perStep * steps;
    }
    // Too few or too noisy frames for the fit: one unit per step and one per frame.
    const double unit = fit.sumSeconds / (fit.sumSteps + fit.n);
    // Three frames of 1 step at 2 s each give a unit of 6 / 6 = 1 s, so 5 frames with 5 steps left
    // take 10 s.
    return unit * (frames + steps);
}

std::string formatDuration(double seconds) {
    char text[48];
    if (seconds < 60) {
        std::snprintf(text, sizeof text, "%.1f s", seconds);
    } else if (seconds < 3600) {
        // Rounded before it is split, so the seconds never show as 60: 119.6 becomes 2 min 00 s.
        const auto s = static_cast<long>(std::lround(seconds));
        std::snprintf(text, sizeof text, "%ld min %02ld s", s / 60, s % 60);
    } else {
        const auto m = static_cast<long>(std::lround(seconds / 60));
        std::snprintf(text, sizeof text, "%ld h %02ld min", m / 60, m % 60);
    }
    return text;
}

// The planned steps are looked up by the number of frames done, not by the frame's number, so
// calls must come in list order.
void reportFrameDone(Progress& p, int64_t frame, ProgressClock::time_point now, const std::vector<std::string>& files) {
    const double steps = std::size_t(p.framesDone) < p.steps.size() ? p.steps[std::size_t(p.framesDone)] : 0;
    // The first frame carries the set-up: it says nothing about the frames after it.
    if (p.framesDone > 0) addFrameTime(p.fit, steps, secondsBetween(p.lastFrameEnd, now));
    ++p.framesDone;
    p.stepsLeft -= steps;
    p.lastFrameEnd = now;
    // The counters above are kept up even when nothing is written.
    if (!p.stream) return;
    const auto total = static_cast<int64_t>(p.steps.size());
    if (p.form == ProgressForm::json) {
        p.filesWritten.insert(p.filesWritten.end(), files.begin(), files.end());
        // The plan's total minus what is left gives the steps done: with 1, 1 and 8 planned, 2 of
        // 10 after the second frame.
        const double stepsNeeded = std::accumulate(p.steps.begin(), p.steps.end(), 0.0);
        const auto rest = estimatedRestSeconds(p.fit, static_cast<double>(total - p.framesDone), p.stepsLeft);
        writeLine(p,
                  JsonLine()
                      .text("event", "frame")
                      .integer("frame", frame)
                      .integer("frames_done", p.framesDone)
                      .integer("frames_total", total)
                      .integer("steps_done", std::llround(stepsNeeded - p.stepsLeft))
                      .integer("steps_needed", std::llround(stepsNeeded))
                      .number("elapsed_s", secondsBetween(p.start, now))
                      .number("left_s", rest)
                      .texts("files", files)
                      .str(),
                  now);
        return;
    }
    std::string line = "frame " + std::to_string(frame) + " done (" + std::to_string(p.framesDone) + " of " +
                       std::to_string(total) + "), elapsed " + formatDuration(secondsBetween(p.start, now));
    if (p.framesDone < total) {
        const auto rest = estimatedRestSeconds(p.fit, static_cast<double>(total - p.framesDone), p.stepsLeft);
        line += rest ? ", about " + formatDuration(*rest) + " left" : ", time left known after the next frame";
    }
    writeLine(p, line, now);
}

// A call with done at 0 starts the frame's waiting time and writes nothing. The last step is not
// reported either, since reportFrameDone follows with its own line.
void reportSteps(Progress& p, int64_t frame, int64_t done, int64_t total, ProgressClock::time_point now) {
    if (done == 0) p.stepsStart = now;
    if (!p.stream || done == 0 || done >= total) return;
    // The shorter of the two waits counts. If the last line is 30 s old but this frame's steps
    // began 0.1 s ago, nothing is written, so quick frames stay silent.
    const double quiet = std::min(secondsBetween(p.lastLine, now), secondsBetween(p.stepsStart, now));
    if (quiet < (p.terminal ? TERMINAL_STEP_SECONDS : PLAIN_STEP_SECONDS)) return;
    if (p.form == ProgressForm::json) {
        writeLine(p,
                  JsonLine()
                      .text("event", "steps")
                      .integer("frame", frame)
                      .integer("steps_done", done)
                      .integer("steps_needed", total)
                      .number("elapsed_s", secondsBetween(p.start, now))
                      .str(),
                  now);
        return;
    }
    writeLine(p, "frame " + std::to_string(frame) + ": step " + std::to_string(done) + "/" + std::to_string(total),
              now);
}

// out may be another stream on the same terminal. The open progress line is therefore ended and
// flushed first, or the message would land behind it.
void reportLine(Progress& p, std::FILE* out, const std::string& line) {
    if (p.stream && p.lineOpen) {
        std::fputc('\n', p.stream);
        std::fflush(p.stream);
    }
    p.lineOpen = false;
    std::fprintf(out, "%s\n", line.c_str());
    std::fflush(out);
}

void finishProgress(Progress& p, ProgressClock::time_point now, const std::vector<std::string>& moreFiles,
                    const std::vector<std::string>& movies) {
    if (!p.stream) return;
    if (p.lineOpen) std::fputc('\n', p.stream);
    p.lineOpen = false;
    const double total = secondsBetween(p.start, now);
    if (p.form == ProgressForm::json) {
        std::vector<std::string> files = p.filesWritten;
        files.insert(files.end(), moreFiles.begin(), moreFiles.end());
        // Null in the JSON when no frame was finished, which also avoids dividing by zero.
        const std::optional<double> perFrame =
            p.framesDone > 0 ? std::optional(total / static_cast<double>(p.framesDone)) : std::nullopt;
        writeLine(p,
                  JsonLine()
                      .text("event", "summary")
                      .integer("frames", p.framesDone)
                      .texts("files", files)
                      .texts("movies", movies)
                      .number("elapsed_s", total)
                      .number("per_frame_s", perFrame)
                      .str(),
                  now);
        return;
    }
    std::string line = "rendered " + std::to_string(p.framesDone) + (p.framesDone == 1 ? " frame" : " frames") +
                       " in " + formatDuration(total);
    if (p.framesDone > 0) line += ", " + formatDuration(total / static_cast<double>(p.framesDone)) + " per frame";
    // Written directly and not through writeLine, which would leave the summary without a line
    // break on a terminal.
    std::fprintf(p.stream, "%s\n", line.c_str());
    std::fflush(p.stream);
}

// Text form uses only the ready-made line in text; JSON uses event and message. The result has no
// line break.
std::string noticeLine(ProgressForm form, std::string_view event, std::string_view message, std::string_view text) {
    if (form == ProgressForm::json) return JsonLine().text("event", event).text("message", message).str();
    return std::string(text);
}

}  // namespace zarnet
