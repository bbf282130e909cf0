#include "render/session/render_job.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "render/output/atomic_file.h"
#include "render/output/contact_sheet.h"
#include "render/output/frame_encode.h"
#include "render/scene/frame_read.h"
#include "render/cli/render_error.h"
#include "render/output/gif_timing.h"
#include "render/session/encode_pipeline.h"
#include "render/session/in_order.h"
#include "render/cli/interrupt.h"
#include "render/output/movie_writer.h"
#include "render/output/output_plan.h"
#include "render/cli/progress.h"
#include "render/cli/quote.h"
#include "standin/layer.h"

namespace zarnet {

std::string frameFileName(int64_t frame, OutputFormat format) {
    char name[64];
    std::snprintf(name, sizeof name, "frame_%04lld.%s", static_cast<long long>(frame),
                  std::string(formatExtension(format)).c_str());
    return name;
}

namespace {

// Finished frames held for their turn are at most this many per thread.
constexpr std::size_t HELD_FRAMES_PER_THREAD = 2;
// Rendered frames waiting for the slowest output: the render runs at most
// this far ahead of the encoding.
constexpr std::size_t ENCODE_DEPTH = 2;

// Step lines come from the threads on the solver, frame lines from the
// output stream that took the frame last: one at a time.
struct SharedProgress {
    Progress progress;
    std::mutex mutex;
};

// The session's step and warning listeners, set for the render and cleared on every path.
class StepListening {
public:
    StepListening(EffectSession& session, SharedProgress& shown) : session_(session) {
        session_.onSteps = [&shown](int64_t frame, int64_t done, int64_t total) {
            const std::lock_guard<std::mutex> lock(shown.mutex);
            reportSteps(shown.progress, frame, done, total);
        };
        session_.onWarning = [&shown](int64_t frame, const std::string& text) {
            const std::lock_guard<std::mutex> lock(shown.mutex);
            const std::string said = "frame " + std::to_string(frame) + ": " + printableLine(text);
            reportLine(shown.progress, stderr,
                       noticeLine(shown.progress.form, "warning", said, "zarnet-render: warning: " + said));
        };
        session_.onNotice = [&shown](const std::string& text) {
            const std::lock_guard<std::mutex> lock(shown.mutex);
            const std::string said = printableLine(text);
            reportLine(shown.progress, stderr,
                       noticeLine(shown.progress.form, "warning", said, "zarnet-render: warning: " + said));
        };
    }
    ~StepListening() {
        session_.onSteps = nullptr;
        session_.onWarning = nullptr;
        session_.onNotice = nullptr;
    }
    StepListening(const StepListening&) = delete;
    StepListening& operator=(const StepListening&) = delete;

private:
    EffectSession& session_;
};

// The size of each rendered frame: the composition's, downsampled as the host does.
std::pair<int32_t, int32_t> frameSize(const RenderSettings& s) {
    const PF_RationalScale factor{static_cast<A_long>(s.downsample.num), static_cast<A_u_long>(s.downsample.den)};
    return {standin::scaledExtent(s.width, factor), standin::scaledExtent(s.height, factor)};
}

const char* const CONTACT_SHEET_NAME = "contact_sheet.png";

// A frame's files, one per frame format of the plan, in its order.
std::vector<std::filesystem::path> frameFiles(const OutputPlan& plan, int64_t frame) {
    std::vector<std::filesystem::path> paths;
    for (const OutputFormat format : plan.frameFormats) paths.push_back(plan.folder / frameFileName(frame, format));
    return paths;
}

}  // namespace

void checkOutputs(const RenderJob& job) {
    const OutputPlan plan = planOutputs(job.outDir, job.formats);
    const auto [width, height] = frameSize(job.settings);
    for (const auto& [format, path] : plan.movies) {
        checkTargetName(path);
        checkMovieFrameSize(MovieSpec{format, path, job.settings.fps, job.background}, width, height);
    }
    if (job.contactSheet) checkTargetName(plan.folder / CONTACT_SHEET_NAME);
}

std::string longestOutputName(const RenderJob& job) {
    const OutputPlan plan = planOutputs(job.outDir, job.formats);
    std::vector<std::string> names;
    if (!job.settings.frames.empty()) {
        const int64_t last = *std::max_element(job.settings.frames.begin(), job.settings.frames.end());
        for (const OutputFormat format : plan.frameFormats) names.push_back(frameFileName(last, format));
    }
    for (const auto& movie : plan.movies) names.push_back(movie.second.filename().string());
    if (job.contactSheet) names.emplace_back(CONTACT_SHEET_NAME);
    std::string longest;
    for (const std::string& name : names)
        if (name.size() > longest.size()) longest = name;
    return longest;
}

namespace {

// Makes one frame of the list; called on the thread that produces it.
using FrameMaker = std::function<FrameImage()>;
// Hands frame `index` of the list, made by the maker, to the outputs.
using Deliver = std::function<void(std::size_t index, const FrameMaker& make)>;

// The outputs of the plan for frames of width x height: each frame that
// `produce` delivers goes to every output in list order, whichever thread
// made it; `held` frames wait for their turn at most. cancel: the frames
// being made can stop, an output failed.
void writeOutputs(const RenderJob& job, int32_t width, int32_t height, std::size_t held,
                  const std::function<void()>& cancel,
                  const std::function<void(SharedProgress&, const Deliver&)>& produce) {
    const RenderSettings& s = job.settings;
    const OutputPlan plan = planOutputs(job.outDir, job.formats);
    std::vector<std::unique_ptr<MovieWriter>> movies;
    for (const auto& [format, path] : plan.movies) {
        movies.push_back(
            std::make_unique<MovieWriter>(MovieSpec{format, path, s.fps, job.background, std::max(job.encodeThreads, 1)}));
        movies.back()->start(width, height);
        if (format == OutputFormat::gif && s.fps.num > GIF_MAX_FPS * s.fps.den) {
            const std::string said = "GIF players show at most " + std::to_string(GIF_MAX_FPS) +
                                     " frames a second: the GIF keeps " + std::to_string(GIF_MAX_FPS) + " of every " +
                                     rateText(s.fps) +
                                     " frames, evenly spread, and the scene's length; the other outputs keep every frame";
            std::cerr << noticeLine(job.progress, "warning", said, "zarnet-render: warning: " + said) << "\n";
        }
    }
    SharedProgress shown{startProgress(s.frames, job.quiet, stderr, ProgressClock::now(), job.progress, job.restarts), {}};
    ContactSheet sheet{s.frames.size()};

    // Each output takes the frames in list order on a thread of its own,
    // and stops at its next frame on a signal.
    // The frame files are encoded on several threads at once, and written in list order.
    std::vector<SpreadStream> streams;
    if (!plan.frameFormats.empty())
        streams.push_back({[&](std::size_t i, const FrameImage& image) -> FrameCommit {
                               stopIfInterrupted();
                               auto encoded = std::make_shared<std::vector<std::vector<uint8_t>>>();
                               for (const OutputFormat format : plan.frameFormats)
                                   encoded->push_back(encodeFrame(image, format, job.pngCompression, job.exrValues));
                               return [&, i, encoded] {
                                   const auto paths = frameFiles(plan, s.frames[i]);
                                   for (std::size_t f = 0; f < paths.size(); ++f)
                                       writeFileAtomically(paths[f], (*encoded)[f]);
                               };
                           },
                           std::size_t(std::max(job.encodeThreads, 1))});
    for (auto& movie : movies)
        streams.push_back(onOneThread([&movie = *movie](std::size_t, const FrameImage& image) {
            stopIfInterrupted();
            movie.addFrame(image);
        }));
    if (job.contactSheet)
        streams.push_back(onOneThread([&](std::size_t i, const FrameImage& image) {
            stopIfInterrupted();
            addToContactSheet(sheet, image, s.frames[i]);
        }));
    PipelineHooks hooks;
    hooks.frameDone = [&](std::size_t i) {
        std::vector<std::string> written;
        for (const auto& path : frameFiles(plan, s.frames[i])) written.push_back(path.string());
        const std::lock_guard<std::mutex> lock(shown.mutex);
        reportFrameDone(shown.progress, s.frames[i], ProgressClock::now(), written);
    };
    // Frames in hand would go nowhere.
    hooks.failed = cancel;
    // Each extra file thread holds a frame of its own.
    EncodePipeline pipeline(std::move(streams), ENCODE_DEPTH + std::size_t(std::max(job.encodeThreads, 1)) - 1,
                            std::move(hooks));

    // In the order of the list, whichever thread finished first.
    InOrder<FrameImage> inOrder(held, [&](std::size_t, FrameImage&& image) { pipeline.push(std::move(image)); });
    const Deliver deliver = [&](std::size_t i, const FrameMaker& make) {
        try {
            inOrder.deliver(i, make());
            // A frame that needed no step never asked the host's abort.
            stopIfInterrupted();
        } catch (...) {
            // The first failure is the render's: a frame cancelled because an
            // output failed says that output's error. Threads waiting for this
            // frame's turn stop too.
            pipeline.fail(std::current_exception());
            const std::exception_ptr first = pipeline.failure();
            inOrder.fail(first);
            std::rethrow_exception(first);
        }
    };
    stopIfInterrupted();
    produce(shown, deliver);
    pipeline.finish();
    stopIfInterrupted();
    for (auto& movie : movies) movie->finish();
    std::optional<PendingFile> sheetFile;
    if (job.contactSheet) {
        sheetFile.emplace(plan.folder / CONTACT_SHEET_NAME);
        sheetFile->write(encodePng(composeContactSheet(sheet)));
    }
    // Only with every output written do any go in place: one that failed
    // (a full disk) leaves none of them.
    for (auto& movie : movies) movie->commit();
    std::vector<std::string> sheetPaths, moviePaths;
    if (sheetFile) {
        sheetFile->commit();
        sheetPaths.push_back(sheetFile->target().string());
    }
    for (const auto& movie : movies) moviePaths.push_back(movie->spec().path.string());
    finishProgress(shown.progress, ProgressClock::now(), sheetPaths, moviePaths);
    if (job.quiet || job.progress == ProgressForm::json) return;
    if (!plan.frameFormats.empty() || job.contactSheet) std::cerr << "frames are in " << printableLine(plan.folder.string()) << "/\n";
    for (const auto& movie : movies) std::cerr << "movie: " << printableLine(movie->spec().path.string()) << "\n";
}

}  // namespace

void renderFrames(EffectSession& session, const RenderJob& job) {
    const RenderSettings& s = job.settings;
    const auto [width, height] = frameSize(s);
    writeOutputs(job, width, height, HELD_FRAMES_PER_THREAD * std::size_t(job.threads), [&] { cancelFrames(session); },
                 [&](SharedProgress& shown, const Deliver& deliver) {
                     const StepListening listening(session, shown);
                     // The module keeps the solver's state: frames in list order go on
                     // from the frame before, whichever thread renders them.
                     renderEffectFrames(session, s.frames, s.depth, s.downsample, job.threads, deliver);
                 });
}

namespace {

// The PNG files of the job's frames in framesDir; throws RenderError naming
// the missing ones before anything is encoded.
std::vector<std::filesystem::path> frameFilesToEncode(const RenderJob& job, const std::filesystem::path& framesDir) {
    std::vector<std::filesystem::path> paths;
    std::vector<std::string> missing;
    for (const int64_t frame : job.settings.frames) {
        paths.push_back(framesDir / frameFileName(frame, OutputFormat::png));
        std::error_code ec;
        if (!std::filesystem::is_regular_file(paths.back(), ec)) missing.push_back(paths.back().filename().string());
    }
    if (!missing.empty()) {
        std::string list = missing.front();
        if (missing.size() > 1) list += " (and " + std::to_string(missing.size() - 1) + " more: last " + missing.back() + ")";
        throw RenderError("--from-frames " + quoteText(framesDir.string()) + ": " + std::to_string(missing.size()) +
                          " of the " + std::to_string(paths.size()) + " frame files are missing: " + list);
    }
    return paths;
}

}  // namespace

void encodeFromFrameFiles(const RenderJob& job, const std::filesystem::path& framesDir) {
    const auto paths = frameFilesToEncode(job, framesDir);
    const FrameImage first = readFramePng(paths.front());
    const OutputPlan plan = planOutputs(job.outDir, job.formats);
    for (const auto& [format, path] : plan.movies) {
        checkTargetName(path);
        checkMovieFrameSize(MovieSpec{format, path, job.settings.fps, job.background}, first.width, first.height);
    }
    if (job.contactSheet) checkTargetName(plan.folder / CONTACT_SHEET_NAME);
    writeOutputs(job, first.width, first.height, 1, [] {}, [&](SharedProgress&, const Deliver& deliver) {
        for (std::size_t i = 0; i < paths.size(); ++i)
            deliver(i, [&] {
                FrameImage frame = i == 0 ? first : readFramePng(paths[i]);
                if (frame.width != first.width || frame.height != first.height || frame.depth != first.depth)
                    throw RenderError("frame file " + quoteText(paths[i].string()) + " is " +
                                      std::to_string(frame.width) + " x " + std::to_string(frame.height) + ", " +
                                      std::to_string(frame.depth) + "-bit; " + paths.front().filename().string() +
                                      " is " + std::to_string(first.width) + " x " + std::to_string(first.height) +
                                      ", " + std::to_string(first.depth) + "-bit");
                return frame;
            });
    });
}

}  // namespace zarnet
