// Memory of a long render's contact sheet: the growth of this process's peak
// resident memory while a sheet takes FRAMES frames of WIDTH x HEIGHT (one
// 8-bit frame, drawn again for each) and is composed, beside the bytes the
// sheet holds, the image it becomes and what keeping the thumbnails or the
// frames would take. Also the CPU time per frame. Run by hand: build/bench/contact_sheet_bench [FRAMES [WIDTH HEIGHT]]
// (default 2000 frames of 320 x 180).

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "render/output/contact_sheet.h"

namespace {

using namespace zarnet;

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double mib(double bytes) { return bytes / (1024.0 * 1024.0); }

}  // namespace

int main(int argc, char** argv) {
    try {
        const long frames = argc > 1 ? std::atol(argv[1]) : 2000;
        const int32_t width = argc > 3 ? std::atoi(argv[2]) : 320;
        const int32_t height = argc > 3 ? std::atoi(argv[3]) : 180;
        if (frames < 1 || width < 1 || height < 1) {
            std::cerr << "contact_sheet_bench: expected FRAMES [WIDTH HEIGHT], each at least 1\n";
            return 2;
        }
        // The frame is made and touched first: the growth below is the sheet's own.
        FrameImage frame = blankFrame(width, height, 8);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) setPixel(frame, x, y, {0.5f, 0.25f, 0.5f * x / width, 0.5f * y / height});
        const long before = peakKilobytes();
        const double cpuBefore = cpuSeconds();
        ContactSheet sheet{static_cast<std::size_t>(frames)};
        for (long k = 0; k < frames; ++k) addToContactSheet(sheet, frame, k);
        const FrameImage out = composeContactSheet(sheet);
        const double cpu = cpuSeconds() - cpuBefore;
        const long after = peakKilobytes();

        std::printf("contact_sheet_bench: %ld frames of %dx%d, 8-bit\n", frames, width, height);
        std::printf("sheet image                    %dx%d, cells %dx%d\n", out.width, out.height, sheet.cellWidth,
                    sheet.cellHeight);
        std::printf("bytes the sheet holds          %10.1f MiB\n", mib(double(contactSheetBytes(sheet))));
        std::printf("peak resident growth           %10.1f MiB (%.1f before, %.1f after)\n",
                    (after - before) / 1024.0, before / 1024.0, after / 1024.0);
        // What a sheet composed at the end would hold instead: every frame's 16-bit thumbnail, or every frame.
        const double thumbBytes = double(sheet.thumbWidth) * sheet.thumbHeight * bytesPerPixel(16);
        std::printf("thumbnails, were they kept     %10.1f MiB (%dx%d, 16-bit)\n", mib(double(frames) * thumbBytes),
                    sheet.thumbWidth, sheet.thumbHeight);
        std::printf("the frames, were they kept     %10.1f MiB\n", mib(double(frames) * double(frame.bytes.size())));
        std::printf("CPU per frame                  %10.3f ms\n", 1000.0 * cpu / double(frames));
        return out.bytes.empty() ? 1 : 0;
    } catch (const std::exception& e) {
        std::cerr << "contact_sheet_bench: " << e.what() << "\n";
        return 1;
    }
}
