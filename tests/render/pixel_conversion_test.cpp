// The encoders' pixel conversions (tables for 8-bit frames, row loops for
// deeper ones) against the per-pixel float formulas the files were written
// with before them: every input of an 8-bit frame, every channel value of a
// 16-bit frame for a set of alphas (all of them with ZARNET_EXHAUSTIVE_16=1;
// a long run), and edge values of float frames. Then the PNG and EXR files
// of such frames decoded, since their rows are handed out a strip at a time.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "render/output/frame_encode.h"
#include "render/output/straight_pixels.h"
#include "tests/render/output_files.h"
#include "tests/render/program_run.h"

namespace zarnet::test {
namespace {

// ---- the conversions as they were: per pixel, through floats and lround ----

std::array<float, 4> oldStraight(const FrameImage& frame, int32_t x, int32_t y) {
    const auto argb = pixelAt(frame, x, y);
    const auto clip = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); };
    const float a = clip(argb[0]);
    if (a <= 0.0f) return {0, 0, 0, 0};
    return {a, clip(argb[1] / argb[0]), clip(argb[2] / argb[0]), clip(argb[3] / argb[0])};
}

// PNG: RGBA at 8 or 16 bits, rounded in double.
std::array<uint16_t, 4> oldPng(const FrameImage& frame, int32_t x, int32_t y, int bits) {
    const double scale = bits == 8 ? 255.0 : 65535.0;
    const auto s = oldStraight(frame, x, y);
    std::array<uint16_t, 4> out{};
    for (int c = 0; c < 4; ++c) out[c] = static_cast<uint16_t>(std::lround(s[(c + 1) % 4] * scale));
    return out;
}

// ProRes: RGBA at 16 bits, rounded in float.
std::array<uint16_t, 4> oldMovie(const FrameImage& frame, int32_t x, int32_t y) {
    const auto s = oldStraight(frame, x, y);
    std::array<uint16_t, 4> out{};
    for (int c = 0; c < 4; ++c) out[c] = static_cast<uint16_t>(std::lround(s[(c + 1) % 4] * 65535.0f));
    return out;
}

// H.264 and GIF: premultiplied over the background, 8-bit RGB.
std::array<uint8_t, 3> oldOver(const FrameImage& frame, int32_t x, int32_t y, const std::array<uint8_t, 3>& bg) {
    const auto argb = pixelAt(frame, x, y);
    const float a = std::isnan(argb[0]) ? 0.0f : std::clamp(argb[0], 0.0f, 1.0f);
    std::array<uint8_t, 3> out{};
    for (int c = 0; c < 3; ++c) {
        const float colour = std::isnan(argb[1 + c]) ? 0.0f : argb[1 + c];
        const float v = colour + bg[static_cast<std::size_t>(c)] / 255.0f * (1.0f - a);
        out[static_cast<std::size_t>(c)] = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    }
    return out;
}

const std::array<std::array<uint8_t, 3>, 4> BACKGROUNDS = {{{0, 0, 0}, {0x20, 0x40, 0x60}, {255, 255, 255}, {1, 128, 254}}};

// Every conversion of every pixel of the frame against the old formulas;
// counts the pixels that differ (and reports the first few).
void expectSameAsBefore(const FrameImage& frame, const std::string& what) {
    const auto w = static_cast<std::size_t>(frame.width);
    std::vector<uint8_t> png(w * 8);
    std::vector<uint16_t> movie(w * 4);
    std::vector<uint8_t> over(w * 3);
    std::vector<OverBackground> overs;
    for (const auto& bg : BACKGROUNDS) overs.emplace_back(bg);
    int reported = 0;
    std::size_t wrong = 0;
    const auto differs = [&](bool bad, const std::string& store, int32_t x, int32_t y) {
        if (!bad) return;
        ++wrong;
        if (reported++ < 5) {
            const auto p = pixelAt(frame, x, y);
            ADD_FAILURE() << what << ", " << store << ": pixel (" << x << ", " << y << ") argb " << p[0] << " "
                          << p[1] << " " << p[2] << " " << p[3];
        }
    };
    for (int32_t y = 0; y < frame.height; ++y) {
        const uint8_t* row = frameRow(frame, y);
        if (frame.depth == 8)
            straightRow8(row, frame.width, png.data());
        else
            straightRowPng16(row, frame.width, frame.depth, png.data());
        straightPlanes16(row, frame.width, frame.depth, {movie.data(), movie.data() + w, movie.data() + 2 * w, movie.data() + 3 * w});
        for (int32_t x = 0; x < frame.width; ++x) {
            const auto ox = static_cast<std::size_t>(x);
            const auto wantPng = oldPng(frame, x, y, frame.depth == 8 ? 8 : 16);
            bool bad = false;
            for (std::size_t c = 0; c < 4; ++c) {
                const uint16_t got = frame.depth == 8 ? png[ox * 4 + c]
                                                      : static_cast<uint16_t>(png[ox * 8 + 2 * c] << 8 | png[ox * 8 + 2 * c + 1]);
                bad = bad || got != wantPng[c];
            }
            differs(bad, "PNG", x, y);
            const auto wantMovie = oldMovie(frame, x, y);
            bool movieBad = false;
            for (std::size_t c = 0; c < 4; ++c) movieBad = movieBad || movie[c * w + ox] != wantMovie[c];
            differs(movieBad, "ProRes", x, y);
        }
        for (std::size_t b = 0; b < overs.size(); ++b) {
            overs[b].row(row, frame.width, frame.depth, over.data());
            for (int32_t x = 0; x < frame.width; ++x) {
                const auto want = oldOver(frame, x, y, BACKGROUNDS[b]);
                differs(!std::equal(want.begin(), want.end(), over.begin() + static_cast<std::ptrdiff_t>(x) * 3),
                        "over background " + std::to_string(b), x, y);
            }
        }
    }
    EXPECT_EQ(wrong, 0u) << what;
}

void put16(FrameImage& frame, std::size_t pixel, std::array<uint16_t, 4> argb) {
    std::memcpy(frame.bytes.data() + pixel * 8, argb.data(), 8);
}

void putFloat(FrameImage& frame, std::size_t pixel, std::array<float, 4> argb) {
    std::memcpy(frame.bytes.data() + pixel * 16, argb.data(), 16);
}

// Row a, column c: alpha a with the channel values c, 255 - c and c ^ 0x5a.
FrameImage every8BitPair() {
    FrameImage frame = blankFrame(256, 256, 8);
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c) {
            uint8_t* p = frame.bytes.data() + (static_cast<std::size_t>(a) * 256 + c) * 4;
            p[0] = static_cast<uint8_t>(a);
            p[1] = static_cast<uint8_t>(c);
            p[2] = static_cast<uint8_t>(255 - c);
            p[3] = static_cast<uint8_t>(c ^ 0x5a);
        }
    return frame;
}

// Row i: alpha alphas[i] with every channel value 0..65535 (red; green and
// blue reversed and scrambled), including those above full scale 32768.
FrameImage every16BitChannel(const std::vector<uint16_t>& alphas) {
    FrameImage frame = blankFrame(65536, static_cast<int32_t>(alphas.size()), 16);
    for (std::size_t i = 0; i < alphas.size(); ++i)
        for (uint32_t c = 0; c < 65536; ++c)
            put16(frame, i * 65536 + c,
                  {alphas[i], static_cast<uint16_t>(c), static_cast<uint16_t>(65535 - c),
                   static_cast<uint16_t>(c * 40503u)});
    return frame;
}

std::vector<uint16_t> sampleAlphas() {
    if (const char* all = std::getenv("ZARNET_EXHAUSTIVE_16"); all && std::string(all) == "1") {
        std::vector<uint16_t> every(65536);
        for (uint32_t a = 0; a < 65536; ++a) every[a] = static_cast<uint16_t>(a);
        return every;
    }
    std::vector<uint16_t> alphas = {0,    1,     2,     3,     127,   128,   255,   256,   257,   1000,  4095,
                                    4096, 12345, 16383, 16384, 16385, 30000, 32767, 32768, 32769, 40000, 65535};
    for (uint32_t a = 5; a < 65536; a += 977) alphas.push_back(static_cast<uint16_t>(a));
    return alphas;
}

// Float values where rounding and clipping turn: the edges of 0..1, the
// halves between 8- and 16-bit steps, and what is not a number.
std::vector<float> edgeFloats() {
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> v = {0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), 1e-30f, 1e-7f, 1.0f / 65535,
                            0.5f / 255, 0.5f / 65535, 0.25f, 0.5f, 0.75f, std::nextafter(1.0f, 0.0f), 1.0f,
                            std::nextafter(1.0f, 2.0f), 1.5f, 2.0f, 1e30f, inf, -inf, -1e-7f, -0.5f, -1.0f,
                            std::numeric_limits<float>::quiet_NaN()};
    for (int k = 0; k < 256; k += 17) {
        const float half = (k + 0.5f) / 255.0f;
        v.insert(v.end(), {half, std::nextafter(half, 0.0f), std::nextafter(half, 1.0f)});
    }
    return v;
}

TEST(PixelConversion, EveryInputOfAnEightBitFrameConvertsAsBefore) { expectSameAsBefore(every8BitPair(), "8-bit"); }

TEST(PixelConversion, EveryChannelValueOfASixteenBitFrameConvertsAsBefore) {
    const std::vector<uint16_t> alphas = sampleAlphas();
    // A band of alphas at a time keeps the frame small for the exhaustive run.
    for (std::size_t i = 0; i < alphas.size(); i += 64) {
        const std::vector<uint16_t> band(alphas.begin() + static_cast<std::ptrdiff_t>(i),
                                         alphas.begin() + static_cast<std::ptrdiff_t>(std::min(i + 64, alphas.size())));
        expectSameAsBefore(every16BitChannel(band), "16-bit, alphas from " + std::to_string(band.front()));
        if (HasFailure()) return;
    }
}

TEST(PixelConversion, FloatFramesConvertAsBeforeAtTheirEdgesAndAtRandom) {
    const std::vector<float> edges = edgeFloats();
    FrameImage pairs = blankFrame(static_cast<int32_t>(edges.size()), static_cast<int32_t>(edges.size()), 32);
    for (std::size_t a = 0; a < edges.size(); ++a)
        for (std::size_t c = 0; c < edges.size(); ++c)
            putFloat(pairs, a * edges.size() + c, {edges[a], edges[c], edges[edges.size() - 1 - c], edges[(c * 7) % edges.size()]});
    expectSameAsBefore(pairs, "float edges");

    // Uniform values a little past 0..1, and raw bit patterns.
    std::mt19937 random(19);
    std::uniform_real_distribution<float> near(-0.1f, 1.2f);
    FrameImage mixed = blankFrame(1024, 512, 32);
    for (std::size_t p = 0; p < 1024 * 512; ++p) {
        std::array<float, 4> argb{};
        for (float& v : argb) v = p % 2 ? near(random) : std::bit_cast<float>(static_cast<uint32_t>(random()));
        putFloat(mixed, p, argb);
    }
    expectSameAsBefore(mixed, "float at random");
}

// The files, decoded by libpng and OpenEXR: a size whose rows end mid-strip.
TEST(PixelConversion, PngAndExrFilesHoldTheFramesPixels) {
    const auto dir = freshFolder("pixel_conversion");
    for (const int32_t depth : {8, 16, 32}) {
        FrameImage frame = blankFrame(37, 70, depth);
        for (int32_t y = 0; y < frame.height; ++y)
            for (int32_t x = 0; x < frame.width; ++x) {
                const float a = static_cast<float>((x * 7 + y * 3) % 64) / 63.0f;
                setPixel(frame, x, y, {a, a * x / 36.0f, a * y / 69.0f, a * 0.5f});
            }
        const std::string name = std::to_string(depth);
        writeBytes(dir / (name + ".png"), encodePng(frame));
        writeBytes(dir / (name + ".exr"), encodeExr(frame));
        const PngPixels png = readPng(dir / (name + ".png"));
        const ExrPixels exr = readExr(dir / (name + ".exr"));
        ASSERT_EQ(png.width, 37);
        ASSERT_EQ(png.height, 70);
        ASSERT_EQ(exr.height, 70);
        EXPECT_EQ(png.bitDepth, depth == 8 ? 8 : 16);
        for (int32_t y = 0; y < frame.height; ++y)
            for (int32_t x = 0; x < frame.width; ++x) {
                const auto p = static_cast<std::size_t>(y * frame.width + x);
                const auto wantPng = oldPng(frame, x, y, png.bitDepth);
                const auto argb = pixelAt(frame, x, y);
                for (std::size_t c = 0; c < 4; ++c) {
                    ASSERT_EQ(png.rgba[p * 4 + c], wantPng[c]) << depth << "-bit PNG at " << x << ", " << y;
                    ASSERT_EQ(exr.rgba[p * 4 + c], argb[(c + 1) % 4]) << depth << "-bit EXR at " << x << ", " << y;
                }
            }
    }
}

}  // namespace
}  // namespace zarnet::test
