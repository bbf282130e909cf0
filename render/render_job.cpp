#include "render/render_job.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include "render/atomic_file.h"
#include "render/contact_sheet.h"
#include "render/frame_encode.h"
#include "render/progress.h"

namespace zarnet {

std::string frameFileName(int64_t frame, OutputFormat format) {
    char name[64];
    std::snprintf(name, sizeof name, "frame_%04lld.%s", static_cast<long long>(frame),
                  std::string(formatExtension(format)).c_str());
    return name;
}

void renderFrames(EffectSession& session, const RenderJob& job) {
    const RenderSettings& s = job.settings;
    Progress progress = startProgress(s.frames, job.quiet, stderr);
    std::vector<int64_t> frames;
    for (int64_t k = s.frames.first; k <= s.frames.last; ++k) frames.push_back(k);
    // One shrunk frame per slot, so the sheet keeps the frames' order whatever order they finish in.
    std::vector<ContactSheet> thumbs(job.contactSheet ? frames.size() : 0);
    std::mutex progressMutex;

    renderFrames(session, frames, s.depth, s.downsample, job.threads, [&](std::size_t i, FrameImage&& frame) {
        writeFileAtomically(job.outDir / frameFileName(frames[i], job.format), encodeFrame(frame, job.format));
        if (job.contactSheet) addToContactSheet(thumbs[i], frame);
        const std::lock_guard<std::mutex> lock(progressMutex);
        reportFrameDone(progress, frames[i]);
    });
    if (job.contactSheet) {
        ContactSheet sheet = thumbs.front();
        for (std::size_t i = 1; i < thumbs.size(); ++i) sheet.thumbs.push_back(std::move(thumbs[i].thumbs.front()));
        writeFileAtomically(job.outDir / "contact_sheet.png", encodePng(composeContactSheet(sheet)));
    }
    finishProgress(progress);
}

}  // namespace zarnet
