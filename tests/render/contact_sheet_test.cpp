// Contact sheets: each cell carries its frame number in its top-left
// corner, drawn from the digits below (declared here by hand, light on a
// dark box with a one-pixel margin), a label never leaves its cell, a long
// render's sheet shrinks its cells to stay within a screen's width, and the
// sheet holds its own image, never the frames. (Its memory in a long render
// is a benchmark's figure: bench/contact_sheet_bench.)

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/output/contact_sheet.h"

namespace zarnet::test {
namespace {

constexpr int32_t GAP = 4;

ContactSheet sheetOf(int32_t width, int32_t height, const std::vector<int64_t>& frames) {
    ContactSheet sheet{frames.size()};
    for (const int64_t k : frames) addToContactSheet(sheet, blankFrame(width, height, 8), k);
    return sheet;
}

// The label box at the top-left of the cell at (left, top), '#' for light pixels, '.' for dark ones.
void expectLabel(const FrameImage& out, int32_t left, int32_t top, const std::vector<std::string>& rows) {
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            const float expected = rows[y][x] == '#' ? 1.0f : 0.0f;
            const auto p = pixelAt(out, left + static_cast<int32_t>(x), top + static_cast<int32_t>(y));
            EXPECT_EQ(p[1], expected) << "at " << x << "," << y;
        }
    // Right of and below the box the checkerboard shows again.
    const auto right = pixelAt(out, left + static_cast<int32_t>(rows[0].size()), top);
    const auto below = pixelAt(out, left, top + static_cast<int32_t>(rows.size()));
    EXPECT_GT(right[1], 0.2f);
    EXPECT_LT(right[1], 0.6f);
    EXPECT_GT(below[1], 0.2f);
    EXPECT_LT(below[1], 0.6f);
}

TEST(ContactSheet, EachCellShowsItsFrameNumber) {
    // Two 64 x 36 cells side by side, digits at one pixel per glyph pixel.
    const FrameImage out = composeContactSheet(sheetOf(64, 36, {7, 120}));
    ASSERT_EQ(out.width, GAP + 2 * (64 + GAP));
    expectLabel(out, GAP, GAP,
                {".....",  //
                 ".###.",  //
                 "...#.",  //
                 "...#.",  //
                 "...#.",  //
                 "...#.",  //
                 "....."});
    expectLabel(out, GAP + 64 + GAP, GAP,
                {".............",  //
                 "..#..###.###.",  //
                 ".##....#.#.#.",  //
                 "..#..###.#.#.",  //
                 "..#..#...#.#.",  //
                 ".###.###.###.",  //
                 "............."});
}

TEST(ContactSheet, LabelsGrowWithTheCellAndStayInsideIt) {
    // A 320 x 180 cell draws each glyph pixel 3 x 3: "1" has eight lit pixels in a 15 x 21 box.
    const FrameImage big = composeContactSheet(sheetOf(320, 180, {1}));
    int lit = 0;
    for (int32_t y = 0; y < 180; ++y)
        for (int32_t x = 0; x < 320; ++x) {
            const float v = pixelAt(big, GAP + x, GAP + y)[1];
            if (x < 15 && y < 21)
                lit += v == 1.0f;
            else
                ASSERT_LT(v, 0.6f) << "outside the box at " << x << "," << y;
        }
    EXPECT_EQ(lit, 8 * 9);

    // A cell smaller than its label clips it: the gaps round the cells stay gap grey.
    const FrameImage tiny = composeContactSheet(sheetOf(6, 3, {12345, 67890}));
    ASSERT_EQ(tiny.width, GAP + 2 * (6 + GAP));
    ASSERT_EQ(tiny.height, GAP + 3 + GAP);
    for (const int32_t x : {GAP + 6, GAP + 6 + GAP - 1, tiny.width - 1})
        for (int32_t y = 0; y < tiny.height; ++y) EXPECT_LT(pixelAt(tiny, x, y)[1], 0.2f) << x << "," << y;
    for (int32_t x = 0; x < tiny.width; ++x) EXPECT_LT(pixelAt(tiny, x, GAP + 3)[1], 0.2f) << x;
}

TEST(ContactSheet, ALongRenderFitsAScreensWidth) {
    // 120 frames of 320 x 180: 11 columns of 320-pixel cells would be 3568 pixels wide; the cells
    // shrink to (1920 - 4) / 11 - 4 = 170 x 96 instead, the label to two pixels per glyph pixel.
    std::vector<int64_t> frames(120);
    for (std::size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<int64_t>(i);
    const FrameImage out = composeContactSheet(sheetOf(320, 180, frames));
    EXPECT_EQ(out.width, GAP + 11 * (170 + GAP));
    EXPECT_EQ(out.height, GAP + 11 * (96 + GAP));
    const int32_t left = GAP + 10 * (170 + GAP), top = GAP + 9 * (96 + GAP);  // frame 109
    std::vector<std::string> label = {".............",  //
                                      "..#..###.###.",  //
                                      ".##..#.#.#.#.",  //
                                      "..#..#.#.###.",  //
                                      "..#..#.#...#.",  //
                                      ".###.###.###.",  //
                                      "............."};
    std::vector<std::string> doubled;
    for (const std::string& row : label) {
        std::string wide;
        for (const char c : row) wide += std::string(2, c);
        doubled.push_back(wide);
        doubled.push_back(wide);
    }
    expectLabel(out, left, top, doubled);
}

// The sheet is drawn as frames arrive: from the first frame on it holds its
// own image, the grid of every planned cell, and nothing of the frames it
// was given, however many come. Sheet sizes by hand:
// - 2000 frames of 320 x 180: 45 x 45 cells, too wide at 320, shrink to
//   (1920 - 4) / 45 - 4 = 38 x 21, so 1894 x 1129 pixels; one frame kept as
//   it came would add 320 x 180 x 4 bytes, 2000 of them 461 MB;
// - 4 float frames of 1920 x 1080: 2 x 2 cells of 320 x 180, so 652 x 372
//   pixels, 0.97 MB, where one frame is 33 MB.
TEST(ContactSheet, HoldsItsOwnImageAndNoFrame) {
    struct Case {
        int32_t width, height, depth, frames, sheetWidth, sheetHeight;
    };
    for (const Case& c : {Case{320, 180, 8, 2000, 1894, 1129}, Case{1920, 1080, 32, 4, 652, 372}}) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames of " + std::to_string(c.width));
        const std::size_t sheetBytes = std::size_t{4} * c.sheetWidth * c.sheetHeight;  // opaque 8-bit
        const FrameImage frame = blankFrame(c.width, c.height, c.depth);
        ContactSheet sheet{static_cast<std::size_t>(c.frames)};
        for (int64_t k = 0; k < c.frames; ++k) {
            addToContactSheet(sheet, frame, k);
            ASSERT_EQ(contactSheetBytes(sheet), sheetBytes) << "after frame " << k;
        }
        const FrameImage out = composeContactSheet(sheet);
        EXPECT_EQ(out.width, c.sheetWidth);
        EXPECT_EQ(out.height, c.sheetHeight);
    }
}

}  // namespace
}  // namespace zarnet::test
