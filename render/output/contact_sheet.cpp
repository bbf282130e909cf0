#include "render/output/contact_sheet.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace zarnet {
namespace {

constexpr int32_t GAP = 4;
constexpr int32_t CHECKER = 8;
constexpr float GAP_GREY = 0.12f;
constexpr float CHECKER_LIGHT = 0.42f;
constexpr float CHECKER_DARK = 0.30f;

// Digits and minus sign, 3 x 5 pixels, one string per row: '#' is ink.
constexpr int32_t GLYPH_W = 3;
constexpr int32_t GLYPH_H = 5;
constexpr const char* GLYPHS[11][GLYPH_H] = {
    {"###", "#.#", "#.#", "#.#", "###"}, {".#.", "##.", ".#.", ".#.", "###"}, {"###", "..#", "###", "#..", "###"},
    {"###", "..#", "###", "..#", "###"}, {"#.#", "#.#", "###", "..#", "..#"}, {"###", "#..", "###", "..#", "###"},
    {"###", "#..", "###", "#.#", "###"}, {"###", "..#", "..#", "..#", "..#"}, {"###", "#.#", "###", "#.#", "###"},
    {"###", "#.#", "###", "..#", "###"}, {"...", "...", "###", "...", "..."}};
constexpr float LABEL_BOX = 0.0f;
constexpr float LABEL_INK = 1.0f;

const char* const* glyph(char c) { return GLYPHS[c == '-' ? 10 : c - '0']; }

// Pixels per glyph pixel: large enough to read, small enough to leave the smoke in view.
int32_t labelScale(int32_t cellHeight) { return std::clamp(cellHeight / 45, 1, 3); }

// The frame number in light digits on a dark box at the cell's top-left corner,
// clipped to the cell so a tiny thumb stays a tiny cell.
void drawLabel(FrameImage& out, int32_t left, int32_t top, int32_t cellWidth, int32_t cellHeight, int64_t frame) {
    const std::string text = std::to_string(frame);
    const int32_t scale = labelScale(cellHeight);
    const auto count = static_cast<int32_t>(text.size());
    const int32_t boxWidth = std::min(cellWidth, (count * (GLYPH_W + 1) + 1) * scale);
    const int32_t boxHeight = std::min(cellHeight, (GLYPH_H + 2) * scale);
    for (int32_t y = 0; y < boxHeight; ++y)
        for (int32_t x = 0; x < boxWidth; ++x) {
            const int32_t gx = x / scale - 1, gy = y / scale - 1;  // glyph pixel, after a one-pixel margin
            const int32_t i = gx >= 0 ? gx / (GLYPH_W + 1) : -1;
            const int32_t col = gx >= 0 ? gx % (GLYPH_W + 1) : -1;
            const bool ink = i >= 0 && i < count && col < GLYPH_W && gy >= 0 && gy < GLYPH_H &&
                             glyph(text[static_cast<std::size_t>(i)])[gy][col] == '#';
            const float v = ink ? LABEL_INK : LABEL_BOX;
            setPixel(out, left + x, top + y, {1, v, v, v});
        }
}

// First source column (or row) of thumbnail cell i out of n over an edge of size.
int32_t footprintStart(int32_t i, int32_t n, int32_t size) {
    return static_cast<int32_t>(int64_t{i} * size / n);
}

// Area average of the premultiplied pixels into a width x height image.
FrameImage shrink(const FrameImage& frame, int32_t width, int32_t height) {
    FrameImage thumb = blankFrame(width, height, 16);
    for (int32_t ty = 0; ty < height; ++ty) {
        const int32_t y0 = footprintStart(ty, height, frame.height);
        const int32_t y1 = std::max(y0 + 1, footprintStart(ty + 1, height, frame.height));
        for (int32_t tx = 0; tx < width; ++tx) {
            const int32_t x0 = footprintStart(tx, width, frame.width);
            const int32_t x1 = std::max(x0 + 1, footprintStart(tx + 1, width, frame.width));
            std::array<float, 4> sum{};
            for (int32_t y = y0; y < std::min(y1, frame.height); ++y)
                for (int32_t x = x0; x < std::min(x1, frame.width); ++x) {
                    const auto p = pixelAt(frame, x, y);
                    for (int c = 0; c < 4; ++c) sum[c] += std::isfinite(p[c]) ? std::clamp(p[c], 0.0f, 1.0f) : 0.0f;
                }
            const float count = static_cast<float>((y1 - y0) * (x1 - x0));
            for (auto& s : sum) s /= count;
            setPixel(thumb, tx, ty, sum);
        }
    }
    return thumb;
}

struct Grid {
    int32_t columns;
    int32_t rows;
};

// As square as can be, for every planned frame.
Grid gridOf(const ContactSheet& sheet) {
    const auto n = static_cast<int32_t>(std::max<std::size_t>(sheet.planned, 1));
    const auto columns = static_cast<int32_t>(std::ceil(std::sqrt(double(n))));
    return {columns, (n + columns - 1) / columns};
}

// Sets the cell size from the thumb's and returns the sheet's gaps, its cells still to draw.
FrameImage emptySheet(ContactSheet& sheet) {
    const Grid grid = gridOf(sheet);
    // A long render shrinks its cells again so the sheet fits a screen's width.
    sheet.cellWidth = sheet.thumbWidth;
    sheet.cellHeight = sheet.thumbHeight;
    if (GAP + grid.columns * (sheet.cellWidth + GAP) > SHEET_MAX_WIDTH) {
        sheet.cellWidth = std::max(1, (SHEET_MAX_WIDTH - GAP) / grid.columns - GAP);
        sheet.cellHeight = std::max(
            1, static_cast<int32_t>(std::lround(double(sheet.thumbHeight) * sheet.cellWidth / sheet.thumbWidth)));
    }
    const int32_t width = GAP + grid.columns * (sheet.cellWidth + GAP);
    const int32_t height = GAP + grid.rows * (sheet.cellHeight + GAP);
    FrameImage out = blankFrame(width, height, 8);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) setPixel(out, x, y, {1, GAP_GREY, GAP_GREY, GAP_GREY});
    return out;
}

}  // namespace

void addToContactSheet(ContactSheet& sheet, const FrameImage& frame, int64_t frameNumber) {
    if (sheet.added >= sheet.planned) throw std::logic_error("more frames than the contact sheet was planned for");
    if (sheet.added == 0) {
        const double scale =
            std::min({1.0, double(THUMB_MAX_WIDTH) / frame.width, double(THUMB_MAX_HEIGHT) / frame.height});
        sheet.thumbWidth = std::max(1, static_cast<int32_t>(std::lround(frame.width * scale)));
        sheet.thumbHeight = std::max(1, static_cast<int32_t>(std::lround(frame.height * scale)));
        sheet.image = emptySheet(sheet);
    }
    const Grid grid = gridOf(sheet);
    const auto i = static_cast<int32_t>(sheet.added++);
    const int32_t left = GAP + (i % grid.columns) * (sheet.cellWidth + GAP);
    const int32_t top = GAP + (i / grid.columns) * (sheet.cellHeight + GAP);
    // Shrunk to the thumb, then again to a smaller cell, as the grid asks.
    FrameImage cell = shrink(frame, sheet.thumbWidth, sheet.thumbHeight);
    if (sheet.cellWidth != sheet.thumbWidth) cell = shrink(cell, sheet.cellWidth, sheet.cellHeight);
    for (int32_t y = 0; y < sheet.cellHeight; ++y)
        for (int32_t x = 0; x < sheet.cellWidth; ++x) {
            const float bg = ((x / CHECKER + y / CHECKER) % 2 == 0) ? CHECKER_LIGHT : CHECKER_DARK;
            const auto p = pixelAt(cell, x, y);  // premultiplied: over is p + (1 - a) bg
            const float keep = 1.0f - p[0];
            setPixel(sheet.image, left + x, top + y, {1, p[1] + keep * bg, p[2] + keep * bg, p[3] + keep * bg});
        }
    drawLabel(sheet.image, left, top, sheet.cellWidth, sheet.cellHeight, frameNumber);
}

FrameImage composeContactSheet(const ContactSheet& sheet) {
    if (sheet.added > 0) return sheet.image;
    ContactSheet none = sheet;
    return emptySheet(none);
}

std::size_t contactSheetBytes(const ContactSheet& sheet) { return sheet.image.bytes.capacity(); }

}  // namespace zarnet
