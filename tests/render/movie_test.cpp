// Movies round trip through FFmpeg's decoders: frame count, size, rate,
// codec, the alpha plane and the pixels against the PNG frames rendered in
// the same run, within each codec's loss. Also where movies go.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "render/cli/text_parse.h"
#include "render/output/output_plan.h"
#include "render/cli/render_error.h"
#include "tests/render/movie_read.h"
#include "tests/render/output_files.h"
#include "tests/render/program_run.h"

namespace zarnet::test {
namespace {

constexpr int32_t W = 64;
constexpr int32_t H = 36;
constexpr int FPS = 25;  // GIF delays are in hundredths of a second: 25 fps is exact

std::vector<std::string> smallRender(std::vector<std::string> more, const char* width = "64",
                                     const char* height = "36") {
    std::vector<std::string> args = {ZARNET_DEFAULT_EFFECT_SCENE, "--width", width, "--height", height, "--fps", "25",
                                     "--frames", "1-3", "--quiet", "--set", "77=Standard",
                                     "--set", "Emit Radius=100", "--set", "Intensity=200"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

struct Difference {
    double mean = 0;
    double max = 0;
};

// Channel differences in 8-bit steps between decoded frame and an expected
// RGBA frame (same layout), over the channels picked.
template <typename Expected>
Difference compare(const std::vector<uint16_t>& decoded, Expected expected, std::initializer_list<int> channels) {
    Difference d;
    std::size_t n = 0;
    for (std::size_t p = 0; p < decoded.size() / 4; ++p)
        for (const int c : channels) {
            const double diff = std::abs(decoded[4 * p + c] / 257.0 - expected(p, c));
            d.mean += diff;
            d.max = std::max(d.max, diff);
            ++n;
        }
    d.mean /= static_cast<double>(n);
    return d;
}

// A PNG sample at 8-bit scale.
double pngSample(const PngPixels& png, std::size_t p, int c) {
    const double v = png.rgba[4 * p + c];
    return png.bitDepth == 16 ? v / 257.0 : v;
}

// The straight PNG over an opaque background, in 8-bit steps.
double overBackground(const PngPixels& png, std::size_t p, int c, const uint8_t bg[3]) {
    const double a = pngSample(png, p, 3) / 255.0;
    return pngSample(png, p, c) * a + bg[c] * (1 - a);
}

double coveredShare(const PngPixels& png) {
    std::size_t covered = 0;
    for (std::size_t p = 0; p < png.rgba.size() / 4; ++p) covered += pngSample(png, p, 3) > 8;
    return static_cast<double>(covered) / static_cast<double>(png.rgba.size() / 4);
}

void expectShape(const DecodedMovie& m, const std::string& codec) {
    EXPECT_EQ(m.codec, codec);
    EXPECT_EQ(m.width, W);
    EXPECT_EQ(m.height, H);
    ASSERT_EQ(m.rgba.size(), 3u) << codec;
    for (std::size_t i = 0; i < m.seconds.size(); ++i)
        EXPECT_NEAR(m.seconds[i] - m.seconds[0], static_cast<double>(i) / FPS, 1e-6) << codec << " frame " << i;
}

TEST(Movie, EachFormatRoundTripsAgainstThePngFrames) {
    const auto dir = freshFolder("movies");
    const ProgramResult r = runRender(smallRender({"--format", "png,mov,mp4,gif", "--background", "#204060"}), dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "") << "--quiet: not even the encoders' statistics";
    std::vector<PngPixels> pngs;
    for (int k = 1; k <= 3; ++k) pngs.push_back(readPng(dir / "out" / ("frame_000" + std::to_string(k) + ".png")));
    ASSERT_GT(coveredShare(pngs[2]), 0.01) << "too little smoke to compare";

    const DecodedMovie mov = decodeMovie(dir / "out" / "zarnet.mov");
    expectShape(mov, "prores");
    EXPECT_EQ(mov.codecTag, "ap4h");  // ProRes 4444
    EXPECT_EQ(mov.rateNum, FPS * mov.rateDen);
    EXPECT_TRUE(mov.hasAlpha) << mov.pixelFormat;
    EXPECT_GE(mov.bitsPerChannel, 10) << mov.pixelFormat;
    const uint8_t black[3] = {0, 0, 0};
    const uint8_t blue[3] = {0x20, 0x40, 0x60};
    for (std::size_t i = 0; i < mov.rgba.size(); ++i) {
        const PngPixels& png = pngs[i];
        const auto alpha = compare(mov.rgba[i], [&](std::size_t p, int c) { return pngSample(png, p, c); }, {3});
        EXPECT_LE(alpha.max, 1.0) << "mov alpha, frame " << i;
        // Colour where it shows: premultiplied, as it would be composited.
        std::vector<uint16_t> premultiplied = mov.rgba[i];
        for (std::size_t p = 0; p < premultiplied.size() / 4; ++p)
            for (int c = 0; c < 3; ++c)
                premultiplied[4 * p + c] = static_cast<uint16_t>(
                    std::lround(mov.rgba[i][4 * p + c] * (mov.rgba[i][4 * p + 3] / 65535.0)));
        const auto colour = compare(premultiplied, [&](std::size_t p, int c) { return overBackground(png, p, c, black); },
                                    {0, 1, 2});
        EXPECT_LE(colour.max, 16.0) << "mov colour, frame " << i;  // lossy: a few sharp edges move most
        EXPECT_LE(colour.mean, 0.5) << "mov colour, frame " << i;
    }

    const DecodedMovie mp4 = decodeMovie(dir / "out" / "zarnet.mp4");
    expectShape(mp4, "h264");
    EXPECT_EQ(mp4.rateNum, FPS * mp4.rateDen);
    for (std::size_t i = 0; i < mp4.rgba.size(); ++i) {
        const auto d = compare(mp4.rgba[i], [&](std::size_t p, int c) { return overBackground(pngs[i], p, c, blue); },
                               {0, 1, 2});
        EXPECT_LE(d.mean, 3.0) << "mp4 frame " << i;
        EXPECT_LE(d.max, 48.0) << "mp4 frame " << i;
    }

    const DecodedMovie gif = decodeMovie(dir / "out" / "zarnet.gif");
    expectShape(gif, "gif");
    for (std::size_t i = 0; i < gif.rgba.size(); ++i) {
        const auto d = compare(gif.rgba[i], [&](std::size_t p, int c) { return overBackground(pngs[i], p, c, blue); },
                               {0, 1, 2});
        EXPECT_LE(d.mean, 1.0) << "gif frame " << i;
        EXPECT_LE(d.max, 8.0) << "gif frame " << i;
    }
}

TEST(Movie, SixteenBitWorldsKeepTheirPrecisionAndANamedFileIsWrittenExactly) {
    const auto dir = freshFolder("movie_16");
    const ProgramResult r = runRender(smallRender({"--depth", "16", "--format", "mov,png", "--out", "clips/smoke.mov"}), dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir / "clips")) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"frame_0001.png", "frame_0002.png", "frame_0003.png", "smoke.mov"}));

    const DecodedMovie mov = decodeMovie(dir / "clips" / "smoke.mov");
    expectShape(mov, "prores");
    const PngPixels png = readPng(dir / "clips" / "frame_0003.png");
    ASSERT_EQ(png.bitDepth, 16);
    // 10-bit samples: within a few thousandths, finer than 8-bit steps.
    const auto alpha = compare(mov.rgba[2], [&](std::size_t p, int c) { return pngSample(png, p, c); }, {3});
    EXPECT_LE(alpha.max, 0.5);
}

// Frame i shows at i / fps as a decoder reads it, at rates whose frame
// length is no whole number of milliseconds, the NTSC rates of delivery
// (N * 1000/1001, given as a ratio or rounded) included: the stream carries
// the exact ratio. (GIF delays are hundredths, so only 25 fps and its like
// are exact there.)
TEST(Movie, FramesShowAtTheirTimeAtEveryRate) {
    struct Rate {
        const char* option;
        int num, den;  // what the file must say
    };
    for (const Rate rate : {Rate{"30", 30, 1}, Rate{"24", 24, 1}, Rate{"30000/1001", 30000, 1001},
                            Rate{"23.976", 24000, 1001}, Rate{"59.94", 60000, 1001}}) {
        SCOPED_TRACE(rate.option);
        const double fps = double(rate.num) / rate.den;
        const auto dir = freshFolder("movie_rate");
        std::vector<std::string> args = smallRender({"--format", "mov,mp4"});
        for (const auto& [option, value] : {std::pair{"--fps", std::string(rate.option)}, {"--frames", "0-4"}}) {
            const auto at = std::find(args.begin(), args.end(), option);
            ASSERT_NE(at, args.end());
            at[1] = value;
        }
        const ProgramResult r = runRender(args, dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        for (const char* name : {"zarnet.mov", "zarnet.mp4"}) {
            const DecodedMovie m = decodeMovie(dir / "out" / name);
            EXPECT_EQ(int64_t(m.rateNum) * rate.den, int64_t(rate.num) * m.rateDen) << name;
            ASSERT_EQ(m.seconds.size(), 5u) << name;
            for (std::size_t i = 0; i < m.seconds.size(); ++i)
                EXPECT_NEAR(m.seconds[i] - m.seconds[0], static_cast<double>(i) / fps, 1e-6)
                    << name << " frame " << i;
        }
    }
}

TEST(Movie, MovieOnlyRendersWriteNoFramesAndOddSizesStillEncode) {
    const auto dir = freshFolder("movie_only");
    const auto args = smallRender({"--format", "mp4", "--out", "preview.mp4"}, "33", "17");
    const ProgramResult r = runRender(args, dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string()[0] != '.') names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"preview.mp4"});
    const DecodedMovie mp4 = decodeMovie(dir / "preview.mp4");
    EXPECT_EQ(mp4.rgba.size(), 3u);
    EXPECT_EQ(mp4.width, 34);  // 4:2:0 needs even edges: the last column and row repeat
    EXPECT_EQ(mp4.height, 18);
}

TEST(Movie, OutputPlanPlacesEachMovie) {
    using F = OutputFormat;
    struct Case {
        const char* out;
        std::vector<F> formats;
        const char* folder;
        std::vector<std::string> movies;
    };
    const std::vector<Case> cases = {
        {"out", {F::png, F::mov}, "out", {"out/zarnet.mov"}},
        {"renders/a", {F::mp4, F::gif, F::exr}, "renders/a", {"renders/a/zarnet.mp4", "renders/a/zarnet.gif"}},
        {"clip.MOV", {F::mov, F::gif}, ".", {"clip.MOV", "./clip.gif"}},
        {"x/y.gif", {F::gif, F::png}, "x", {"x/y.gif"}},
    };
    for (const auto& c : cases) {
        const OutputPlan plan = planOutputs(c.out, c.formats);
        EXPECT_EQ(plan.folder.string(), c.folder) << c.out;
        std::vector<std::string> movies;
        for (const auto& [format, path] : plan.movies) movies.push_back(path.string());
        EXPECT_EQ(movies, c.movies) << c.out;
    }
    EXPECT_THROW(planOutputs("clip.mov", {F::png, F::mp4}), RenderError);
    EXPECT_THROW(parseBackground("#12345", "--background"), RenderError);
    EXPECT_THROW(parseBackground("#12345g", "--background"), RenderError);
    EXPECT_EQ(parseBackground(" #FF8000 ", "--background"), (std::array<uint8_t, 3>{255, 128, 0}));
}

TEST(Movie, AskingForAMovieFileOfAnotherFormatIsABadRequest) {
    const auto dir = freshFolder("movie_bad");
    const ProgramResult r = runRender(smallRender({"--format", "png", "--out", "clip.mov"}), dir);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--format does not include mov"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "clip.mov"));
}

// GIF delays are whole hundredths of a second. Each frame starts at its
// own time rounded, so the total is the scene's length within 1/100 s;
// above 50 fps (the most GIF players show: a shorter delay plays as 1/10 s)
// the GIF keeps the frame showing at each 2/100 s step, and says so once.
// Delays worked out by hand from the frames' times.
struct GifTimingCase {
    const char* name;
    int fps;
    int frames;
    std::vector<int> delays;
};

const GifTimingCase GIF_TIMINGS[] = {
    {"fps25", 25, 6, {4, 4, 4, 4, 4, 4}},
    {"fps30", 30, 6, {3, 4, 3, 3, 4, 3}},         // starts 0, 3.3, 6.7, 10, 13.3, 16.7; ends at 20
    {"fps40", 40, 8, {3, 2, 3, 2, 3, 2, 3, 2}},   // starts 0, 2.5, 5, 7.5, ...: halves round up; ends at 20
    {"fps50", 50, 4, {2, 2, 2, 2}},
    {"fps60", 60, 6, {2, 2, 2, 2, 2}},            // frames 0-4 at 0, 2, 4, 6, 8; frame 5 (8.3) drops; ends at 10
    {"fps90", 90, 7, {2, 2, 2, 2}},               // frames 0, 1, 3, 5 at 0, 2, 4, 6; ends at 7.8
    {"fps100", 100, 6, {2, 2, 2}},                // frames 0, 2, 4
    {"fps999", 999, 30, {3}},                     // frame 19 would show for 1/100 s at the end: frame 0 shows 3
};

void PrintTo(const GifTimingCase& c, std::ostream* out) { *out << c.name; }

class GifTimingTest : public ::testing::TestWithParam<GifTimingCase> {};

TEST_P(GifTimingTest, DelaysFollowTheScenesClock) {
    const GifTimingCase& c = GetParam();
    const auto dir = freshFolder(c.name);
    const ProgramResult r = runRender({"--width", "16", "--height", "16", "--fps", std::to_string(c.fps), "--frames",
                                       "0-" + std::to_string(c.frames - 1), "--format", "gif", "--out", "t.gif",
                                       "--quiet", "--set", "77=Standard"},
                                      dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const GifFrames gif = readGifFrames(dir / "t.gif");
    EXPECT_EQ(gif.delays, c.delays);
    EXPECT_EQ(gif.images, static_cast<int>(c.delays.size()));
    int total = 0;
    for (const int d : gif.delays) total += d;
    EXPECT_NEAR(total, 100.0 * c.frames / c.fps, 1.0);
    const std::string warning = "GIF players show at most 50 frames a second";
    const auto first = r.err.find(warning);
    if (c.fps > 50) {
        ASSERT_NE(first, std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(warning, first + 1), std::string::npos) << r.err;
    } else {
        EXPECT_EQ(r.err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, GifTimingTest, ::testing::ValuesIn(GIF_TIMINGS),
                         [](const auto& info) { return std::string(info.param.name); });

// The temporary file's name is cut to fit, so the longest names a file
// system takes work, and nothing is left beside the movie.
TEST(Movie, TheLongestNamesAFileSystemTakesAreWritten) {
    const auto dir = freshFolder("long_names");
    for (const std::size_t length : {244, 250, 255}) {
        const std::string name = std::string(length - 4, 'n') + ".gif";
        const ProgramResult r = runRender({"--width", "16", "--height", "16", "--frames", "0-1", "--format", "gif",
                                           "--out", name, "--quiet", "--set", "77=Standard"},
                                          dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(readGifFrames(dir / name).images, 2) << length;
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

}  // namespace
}  // namespace zarnet::test
