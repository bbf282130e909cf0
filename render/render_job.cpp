/*
 * Drives a render from start to finish: it plans the outputs, opens the movies, then renders each
 * frame once and hands that image to every output before going on. Movies are finished and the
 * contact sheet is composed only after the last frame. The paths are printed last, unless the job
 * is quiet.
 */
#include "render/render_job.h"

#include <cstdio>
#include <iostream>
#include <memory>

#include "render/atomic_file.h"
#include "render/contact_sheet.h"
#include "render/frame_encode.h"
#include "render/interrupt.h"
#include "render/movie_writer.h"
#include "render/output_plan.h"
#include "render/progress.h"
#include "render/quote.h"

namespace zarnet {

// Pads to at least four digits, so names sort in frame order up to 9999; a longer number keeps all
// its digits, as in "frame_12345.png".
std::string frameFileName(int64_t frame, OutputFormat format) {
    char name[64];
    std::snprintf(name, sizeof name, "frame_%04lld.%s", static_cast<long long>(frame),
                  std::string(formatExtension(format)).c_str());
    return name;
}

void renderFrames(EffectSession& session, const RenderJob& job) {
    const RenderSettings& s = job.settings;
    const OutputPlan plan = planOutputs(job.outDir, job.formats);
    Progress progress = startProgress(s.frames, job.quiet, stderr);
    ContactSheet sheet;
    std::vector<std::unique_ptr<MovieWriter>> movies;
    for (const auto& [format, path] : plan.movies)
        movies.push_back(std::make_unique<MovieWriter>(MovieSpec{format, path, s.fps, job.background}));

    // In the order given: the solver goes on from the frame before.
    for (const int64_t k : s.frames) {
        // Checked between frames, so a frame already begun is written to all its outputs first.
        stopIfInterrupted();
        const FrameImage frame = renderFrame(session, k, s.depth, s.downsample);
        for (const OutputFormat format : plan.frameFormats)
            writeFileAtomically(plan.folder / frameFileName(k, format), encodeFrame(frame, format));
        for (auto& movie : movies) movie->addFrame(frame);
        if (job.contactSheet) addToContactSheet(sheet, frame, k);
        // Comes after the writing, so a frame's time includes encoding and output as well as
        // rendering.
        reportFrameDone(progress, k);
    }
    // Catches an interrupt that came during the last frame, before the movies are finished and the
    // sheet is written.
    stopIfInterrupted();
    for (auto& movie : movies) movie->finish();
    if (job.contactSheet) writeFileAtomically(plan.folder / "contact_sheet.png", encodePng(composeContactSheet(sheet)));
    // Ends the open terminal line, so the paths below start on a line of their own.
    finishProgress(progress);
    if (job.quiet) return;
    if (!plan.frameFormats.empty() || job.contactSheet) std::cerr << "frames are in " << printableLine(plan.folder.string()) << "/\n";
    for (const auto& movie : movies) std::cerr << "movie: " << printableLine(movie->spec().path.string()) << "\n";
}

}  // namespace zarnet
