// EXR frame files say what they hold: BT.709 primaries with a D65 white in
// the standard chromaticities attribute, and a comment naming the values.
// --exr linear writes the display values decoded from sRGB, as half floats,
// for compositing in linear light. Read back with OpenEXR's own reader;
// the expected linear values are the sRGB curve worked by hand.

#include <gtest/gtest.h>

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfInputFile.h>
#include <OpenEXR/ImfStandardAttributes.h>

#include <array>
#include <cstring>
#include <string>

#include "output_files.h"
#include "program_run.h"
#include "render/output/frame_encode.h"

namespace zarnet::test {
namespace {

// One row of float ARGB pixels, premultiplied.
FrameImage floatRow(const std::vector<std::array<float, 4>>& argb) {
    FrameImage f{static_cast<int32_t>(argb.size()), 1, 32, {}};
    f.bytes.resize(argb.size() * 16);
    std::memcpy(f.bytes.data(), argb.data(), f.bytes.size());
    return f;
}

TEST(ExrValues, TheFileNamesItsPrimariesWhiteAndValues) {
    const auto dir = freshFolder("exr_values");
    const FrameImage frame = floatRow({{1, 1, 0.5f, 0}});
    for (const ExrValues values : {ExrValues::display, ExrValues::linear}) {
        const bool linear = values == ExrValues::linear;
        SCOPED_TRACE(linear ? "linear" : "display");
        const auto path = dir / (linear ? "linear.exr" : "display.exr");
        writeBytes(path, encodeExr(frame, values));
        Imf::InputFile file(path.c_str());
        ASSERT_TRUE(Imf::hasChromaticities(file.header()));
        const Imf::Chromaticities c = Imf::chromaticities(file.header());
        // BT.709 (sRGB) primaries and the D65 white point, in CIE xy.
        EXPECT_FLOAT_EQ(c.red.x, 0.64f);
        EXPECT_FLOAT_EQ(c.red.y, 0.33f);
        EXPECT_FLOAT_EQ(c.green.x, 0.30f);
        EXPECT_FLOAT_EQ(c.green.y, 0.60f);
        EXPECT_FLOAT_EQ(c.blue.x, 0.15f);
        EXPECT_FLOAT_EQ(c.blue.y, 0.06f);
        EXPECT_FLOAT_EQ(c.white.x, 0.3127f);
        EXPECT_FLOAT_EQ(c.white.y, 0.3290f);
        ASSERT_TRUE(Imf::hasComments(file.header()));
        EXPECT_NE(Imf::comments(file.header()).find(linear ? "linear light" : "display values"), std::string::npos)
            << Imf::comments(file.header());
        for (const char* name : {"R", "G", "B", "A"}) {
            const Imf::Channel* channel = file.header().channels().findChannel(name);
            ASSERT_NE(channel, nullptr) << name;
            EXPECT_EQ(channel->type, linear ? Imf::HALF : Imf::FLOAT) << name;
        }
    }
}

TEST(ExrValues, LinearIsTheSrgbCurveDecodedUnpremultiplied) {
    struct Case {
        const char* name;
        std::array<float, 4> argb;      // display, premultiplied
        std::array<float, 4> linearRgba;  // expected, premultiplied
    };
    // ((0.5 + 0.055) / 1.055)^2.4 = 0.214041; 0.04 / 12.92 = 0.0030960;
    // ((0.8 + 0.055) / 1.055)^2.4 = 0.603827.
    const std::vector<Case> cases = {
        {"opaque mid grey", {1, 0.5f, 0.5f, 0.5f}, {0.214041f, 0.214041f, 0.214041f, 1}},
        {"half covered: decoded from the straight colour", {0.5f, 0.25f, 0.4f, 0.02f},
         {0.5f * 0.214041f, 0.5f * 0.603827f, 0.5f * 0.0030960f, 0.5f}},
        {"the linear toe", {1, 0.04f, 0, 1}, {0.0030960f, 0, 1, 1}},
        {"clear", {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    const auto dir = freshFolder("exr_linear");
    std::vector<std::array<float, 4>> row;
    for (const auto& c : cases) row.push_back(c.argb);
    writeBytes(dir / "l.exr", encodeExr(floatRow(row), ExrValues::linear));
    const ExrPixels read = readExr(dir / "l.exr");
    ASSERT_EQ(read.width, static_cast<int32_t>(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        for (std::size_t ch = 0; ch < 4; ++ch) {
            const float want = cases[i].linearRgba[ch];
            // A half keeps 11 significant bits.
            EXPECT_NEAR(read.rgba[i * 4 + ch], want, 1e-3f * std::max(want, 1e-3f) + 1e-7f) << "channel " << ch;
        }
    }
    // Display values are the frame's own floats.
    writeBytes(dir / "d.exr", encodeExr(floatRow(row), ExrValues::display));
    const ExrPixels display = readExr(dir / "d.exr");
    for (std::size_t i = 0; i < cases.size(); ++i)
        for (std::size_t ch = 0; ch < 4; ++ch) EXPECT_EQ(display.rgba[i * 4 + ch], cases[i].argb[(ch + 1) % 4]);
}

TEST(ExrValues, TheProgramWritesTheValuesAsked) {
    const auto dir = freshFolder("exr_option");
    const auto r = runRender({"--width", "32", "--height", "18", "--frame", "3", "--format", "exr", "--exr", "linear",
                              "--out", "lin", "--quiet"},
                             dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Imf::InputFile file((dir / "lin" / "frame_0003.exr").c_str());
    EXPECT_EQ(file.header().channels().findChannel("A")->type, Imf::HALF);
    const auto refused = runRender({"--exr", "log", "--out", "x"}, dir);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("--exr: \"log\" is not valid; expected display or linear"), std::string::npos)
        << refused.err;
}

}  // namespace
}  // namespace zarnet::test
