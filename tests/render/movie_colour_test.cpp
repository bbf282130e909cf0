// A movie's colour tags agree between the container and every frame, so a
// decoder that follows the tags (as FFmpeg's tools do) converts with the
// matrix the movie was encoded with: decoded so, with no matrix forced, the
// ProRes frames match the PNG frames of the same render.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

#include "tests/render/movie_read.h"
#include "tests/render/output_files.h"
#include "tests/render/program_run.h"

namespace zarnet::test {

void PrintTo(const ColourTags& t, std::ostream* out) {
    *out << "primaries " << t.primaries << ", transfer " << t.transfer << ", matrix " << t.matrix << ", range "
         << t.range;
}

namespace {

// FFmpeg's numbers: BT.709 primaries, transfer and matrix, limited range.
constexpr ColourTags BT709_LIMITED{1, 1, 1, 1};

TEST(MovieColour, ContainerAndFramesSayBt709AndProResDecodesToThePngColours) {
    const auto dir = freshFolder("movie_colour");
    // Saturated colours: greys come out the same whichever matrix a decoder picks.
    const ProgramResult r = runRender(
        {ZARNET_DEFAULT_EFFECT_SCENE, "--width", "160", "--height", "90", "--frames", "20-22", "--quiet", "--set",
         "77=Standard", "--set", "Emit Radius=100", "--set", "Intensity=200", "--set", "Color/Color Mode=Dual Color",
         "--set", "Color/Dual Color A=#ff4020", "--set", "Color/Dual Color B=#20a0ff", "--set",
         "Color/Saturation=100", "--format", "png,mov,mp4"},
        dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    for (const char* name : {"zarnet.mov", "zarnet.mp4"}) {
        const DecodedMovie movie = decodeMovie(dir / "out" / name);
        EXPECT_EQ(movie.streamColour, BT709_LIMITED) << name << " stream";
        EXPECT_EQ(movie.frameColour, BT709_LIMITED) << name << " frame";
    }

    const DecodedMovie mov = decodeMovie(dir / "out" / "zarnet.mov");
    ASSERT_EQ(mov.rgba.size(), 3u);
    for (std::size_t i = 0; i < mov.rgba.size(); ++i) {
        const PngPixels png = readPng(dir / "out" / ("frame_00" + std::to_string(20 + i) + ".png"));
        ASSERT_EQ(png.bitDepth, 8);
        ASSERT_EQ(png.rgba.size(), mov.rgba[i].size());
        // Straight colour where the smoke is dense enough for it to be more
        // than the encoder's rounding, in 8-bit steps.
        double worst = 0, sum = 0;
        std::size_t samples = 0, saturated = 0;
        for (std::size_t p = 0; p < png.rgba.size() / 4; ++p) {
            if (png.rgba[4 * p + 3] < 128) continue;
            const auto lo = std::min({png.rgba[4 * p], png.rgba[4 * p + 1], png.rgba[4 * p + 2]});
            const auto hi = std::max({png.rgba[4 * p], png.rgba[4 * p + 1], png.rgba[4 * p + 2]});
            saturated += hi - lo > 64;
            for (std::size_t c = 0; c < 3; ++c) {
                const double d = std::abs(mov.rgba[i][4 * p + c] / 257.0 - png.rgba[4 * p + c]);
                worst = std::max(worst, d);
                sum += d;
                ++samples;
            }
        }
        ASSERT_GT(saturated, 100u) << "frame " << i << ": too little coloured smoke to tell the matrices apart";
        EXPECT_LE(worst, 2.0) << "frame " << i;
        EXPECT_LE(sum / static_cast<double>(samples), 0.5) << "frame " << i;
    }
}

}  // namespace
}  // namespace zarnet::test
