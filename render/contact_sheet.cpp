/*
 * Shrinks frames to thumbnails by averaging the source pixels under each cell, then lays the
 * thumbnails out in a nearly square grid. The first frame added fixes the thumbnail size that the
 * later ones and the grid use. Thumbnails keep their alpha until the sheet is composed, where they
 * are blended over a checkerboard into an opaque image.
 */
#include "render/contact_sheet.h"

#include <algorithm>
#include <cmath>

namespace zarnet {
namespace {

constexpr int32_t GAP = 4;
constexpr int32_t CHECKER = 8;
constexpr float GAP_GREY = 0.12f;
constexpr float CHECKER_LIGHT = 0.42f;
constexpr float CHECKER_DARK = 0.30f;

// First source column (or row) of thumbnail cell i out of n over an edge of size.
int32_t footprintStart(int32_t i, int32_t n, int32_t size) {
    // Widened to 64 bits so that i * size cannot overflow. For 1920 columns shrunk to 320, cell 1
    // starts at column 6 and ends before cell 2's start, 12.
    return static_cast<int32_t>(int64_t{i} * size / n);
}

}  // namespace

void addToContactSheet(ContactSheet& sheet, const FrameImage& frame) {
    if (sheet.thumbs.empty()) {
        // The 1.0 keeps small frames from being enlarged. A 1920x1080 frame gets min(1, 0.167,
        // 0.222), which gives 320x180.
        const double scale =
            std::min({1.0, double(THUMB_MAX_WIDTH) / frame.width, double(THUMB_MAX_HEIGHT) / frame.height});
        sheet.thumbWidth = std::max(1, static_cast<int32_t>(std::lround(frame.width * scale)));
        sheet.thumbHeight = std::max(1, static_cast<int32_t>(std::lround(frame.height * scale)));
    }
    FrameImage thumb = blankFrame(sheet.thumbWidth, sheet.thumbHeight, 16);
    for (int32_t ty = 0; ty < sheet.thumbHeight; ++ty) {
        const int32_t y0 = footprintStart(ty, sheet.thumbHeight, frame.height);
        // At least one row, and likewise one column below, so the average never divides by zero.
        const int32_t y1 = std::max(y0 + 1, footprintStart(ty + 1, sheet.thumbHeight, frame.height));
        for (int32_t tx = 0; tx < sheet.thumbWidth; ++tx) {
            const int32_t x0 = footprintStart(tx, sheet.thumbWidth, frame.width);
            const int32_t x1 = std::max(x0 + 1, footprintStart(tx + 1, sheet.thumbWidth, frame.width));
            std::array<float, 4> sum{};
            for (int32_t y = y0; y < std::min(y1, frame.height); ++y)
                for (int32_t x = x0; x < std::min(x1, frame.width); ++x) {
                    const auto p = pixelAt(frame, x, y);
                    // Float frames can hold infinities, NaN or values above 1; one such pixel
                    // would otherwise spoil the whole average.
                    for (int c = 0; c < 4; ++c) sum[c] += std::isfinite(p[c]) ? std::clamp(p[c], 0.0f, 1.0f) : 0.0f;
                }
            const float count = static_cast<float>((y1 - y0) * (x1 - x0));
            for (auto& s : sum) s /= count;
            setPixel(thumb, tx, ty, sum);
        }
    }
    sheet.thumbs.push_back(std::move(thumb));
}

FrameImage composeContactSheet(const ContactSheet& sheet) {
    // Counting an empty sheet as one cell keeps columns above zero for the divisions below.
    const auto n = static_cast<int32_t>(std::max<std::size_t>(sheet.thumbs.size(), 1));
    // Five thumbnails give ceil(2.24) = 3 columns and (5 + 2) / 3 = 2 rows.
    const auto columns = static_cast<int32_t>(std::ceil(std::sqrt(double(n))));
    const int32_t rows = (n + columns - 1) / columns;
    const int32_t width = GAP + columns * (sheet.thumbWidth + GAP);
    const int32_t height = GAP + rows * (sheet.thumbHeight + GAP);
    FrameImage out = blankFrame(width, height, 8);
    // Everything starts as opaque grey, which remains in the gaps and in unfilled cells of the
    // last row.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) setPixel(out, x, y, {1, GAP_GREY, GAP_GREY, GAP_GREY});

    for (std::size_t i = 0; i < sheet.thumbs.size(); ++i) {
        const int32_t left = GAP + static_cast<int32_t>(i % columns) * (sheet.thumbWidth + GAP);
        const int32_t top = GAP + static_cast<int32_t>(i / columns) * (sheet.thumbHeight + GAP);
        for (int32_t y = 0; y < sheet.thumbHeight; ++y)
            for (int32_t x = 0; x < sheet.thumbWidth; ++x) {
                // Counted from the thumbnail's own corner, so the pattern starts alike in every
                // cell.
                const float bg = ((x / CHECKER + y / CHECKER) % 2 == 0) ? CHECKER_LIGHT : CHECKER_DARK;
                const auto p = pixelAt(sheet.thumbs[i], x, y);  // premultiplied: over is p + (1 - a) bg
                const float keep = 1.0f - p[0];
                setPixel(out, left + x, top + y, {1, p[1] + keep * bg, p[2] + keep * bg, p[3] + keep * bg});
            }
    }
    return out;
}

}  // namespace zarnet
