#include "render/render_job.h"

#include <cstdio>

#include "render/atomic_file.h"
#include "render/contact_sheet.h"
#include "render/frame_encode.h"
#include "render/interrupt.h"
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
    ContactSheet sheet;

    // In the order given: the solver goes on from the frame before.
    for (const int64_t k : s.frames) {
        stopIfInterrupted();
        const FrameImage frame = renderFrame(session, k, s.depth, s.downsample);
        writeFileAtomically(job.outDir / frameFileName(k, job.format), encodeFrame(frame, job.format));
        if (job.contactSheet) addToContactSheet(sheet, frame);
        reportFrameDone(progress, k);
    }
    stopIfInterrupted();
    if (job.contactSheet) writeFileAtomically(job.outDir / "contact_sheet.png", encodePng(composeContactSheet(sheet)));
    finishProgress(progress);
}

}  // namespace zarnet
