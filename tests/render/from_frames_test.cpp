// Movies from frame files (--from-frames): the PNG frames read back give the
// world pixels they were written from, for every 8-bit pair of alpha and
// colour and every colour of a set of 16-bit alphas; a movie made from a
// render's frames, or from frames rendered in chunks by separate runs, has
// the bytes of the movie the one-process render encoded; and what cannot
// be read stops before any movie is written.

#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "render/cli/render_error.h"
#include "render/output/frame_encode.h"
#include "render/scene/frame_read.h"
#include "render/output/straight_pixels.h"
#include "tests/render/output_files.h"
#include "tests/render/program_run.h"

namespace zarnet::test {
namespace {

// Premultiplied (alpha, colour) pairs laid out as a frame's pixels, the
// colour in red and, mirrored, in green and blue.
FrameImage pairsFrame(const std::vector<std::pair<uint32_t, uint32_t>>& pairs, int32_t depth) {
    // Rows are rounded up so the last pairs are not dropped: 65536 pairs fill exactly 64 rows of
    // 1024, while a single pair still takes one whole row.
    constexpr int32_t WIDTH = 1024;
    FrameImage frame = blankFrame(WIDTH, static_cast<int32_t>((pairs.size() + WIDTH - 1) / WIDTH), depth);
    for (std::size_t p = 0; p < pairs.size(); ++p) {
        const auto [a, c] = pairs[p];
        // Channel order is alpha, red, green, blue. Alpha 200 with colour 50 gives 200, 50, 150,
        // 25. The min keeps the mirrored green from wrapping below zero when the colour exceeds
        // alpha: 10 with 30 gives 10, 30, 0, 15, which leaves red and blue above alpha on purpose.
        const uint32_t v[4] = {a, c, a - std::min(a, c), c / 2};
        for (int k = 0; k < 4; ++k) {
            if (depth == 8) {
                frame.bytes[4 * p + k] = static_cast<uint8_t>(v[k]);
            } else {
                const uint16_t word = static_cast<uint16_t>(v[k]);
                // A 16-bit pixel takes 8 bytes, so channel 2 of pixel 1 starts at byte 12. The
                // word is copied in the machine's own byte order, without treating the byte buffer
                // as an array of words.
                std::memcpy(frame.bytes.data() + 8 * p + 2 * k, &word, 2);
            }
        }
    }
    return frame;
}

// Goes through a real file, so the encoder and the reader are tested together. The name is fixed:
// a second call with the same folder replaces the first frame.
FrameImage throughPngFile(const FrameImage& frame, const std::filesystem::path& dir) {
    writeBytes(dir / "frame.png", encodePng(frame));
    return readFramePng(dir / "frame.png");
}

// The planes ProRes gets from a frame (red, green, blue, alpha, one after
// another): what a mov encoded from it holds.
std::vector<uint16_t> movieRows(const FrameImage& frame) {
    const std::size_t n = std::size_t(frame.width) * frame.height;
    std::vector<uint16_t> planes(n * 4);
    for (int32_t y = 0; y < frame.height; ++y) {
        // The row's first pixel has the same offset within each plane. In a 4 x 2 frame a plane
        // holds 8 words, so row 1 starts at 4, 12, 20 and 28 for red, green, blue and alpha.
        const std::size_t at = std::size_t(y) * frame.width;
        straightPlanes16(frameRow(frame, y), frame.width, frame.depth,
                         {planes.data() + at, planes.data() + n + at, planes.data() + 2 * n + at,
                          planes.data() + 3 * n + at});
    }
    return planes;
}

TEST(FramePngReadBack, EveryEightBitPairComesBackAndGivesTheMovieTheSameRows) {
    const auto dir = freshFolder("read8");
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    // Colours above alpha are included, although no valid premultiplied pixel has them, to pin
    // down how they are clipped. Pair p lands on pixel p, which lets the check below walk both by
    // one index.
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t c = 0; c < 256; ++c) pairs.emplace_back(a, c);
    const FrameImage world = pairsFrame(pairs, 8);
    const FrameImage back = throughPngFile(world, dir);
    // Depth and size must stop the test when wrong, because the loop below indexes the read-back
    // bytes by the written frame's layout.
    ASSERT_EQ(back.depth, 8);
    ASSERT_EQ(back.width, world.width);
    ASSERT_EQ(back.height, world.height);
    int wrong = 0;
    for (std::size_t p = 0; p < pairs.size(); ++p) {
        const auto [a, c] = pairs[p];
        for (int k = 0; k < 4; ++k) {
            // Taken from the written bytes, not from c, since green and blue hold values derived
            // from it. For alpha 100 and colour 150, red 150 is expected back as 100, green 0 as 0
            // and blue 75 as 75.
            const uint8_t was = world.bytes[4 * p + k];
            // A transparent pixel keeps no colour; one over its alpha was clipped to it.
            const uint8_t expected = k == 0 ? was : a == 0 ? 0 : std::min<uint32_t>(was, a);
            // The count goes up for every mismatch, but only the first five are printed, so one
            // systematic error does not flood the log.
            if (back.bytes[4 * p + k] != expected && ++wrong <= 5)
                ADD_FAILURE() << "alpha " << a << " colour " << c << " channel " << k << ": "
                              << int(back.bytes[4 * p + k]) << ", expected " << int(expected);
        }
    }
    EXPECT_EQ(wrong, 0);
    // Clipped or not, ProRes gets the same straight rows from either.
    EXPECT_EQ(movieRows(back), movieRows(world));
}

TEST(FramePngReadBack, SixteenBitColoursComeBackForEdgeAndSpreadAlphas) {
    const auto dir = freshFolder("read16");
    std::vector<uint32_t> alphas;
    // Low alphas are covered without gaps because few alpha steps leave the coarsest rounding when
    // colours are divided by alpha and multiplied back; the larger ones are samples.
    for (uint32_t a = 0; a <= 300; ++a) alphas.push_back(a);
    for (const uint32_t a : {1000u, 4097u, 12345u, 16384u, 30001u, 32767u, 32768u}) alphas.push_back(a);
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    // Colour stops at alpha, so nothing is clipped and alpha 0 comes only with colour 0. That is
    // why the frame must come back byte for byte here, unlike in the 8-bit test.
    for (const uint32_t a : alphas)
        for (uint32_t c = 0; c <= a; ++c) pairs.emplace_back(a, c);
    const FrameImage world = pairsFrame(pairs, 16);
    const FrameImage back = throughPngFile(world, dir);
    ASSERT_EQ(back.depth, 16);
    int wrong = 0;
    // Compares all four channels of a pixel at once and gives up after the fifth that differs.
    for (std::size_t p = 0; p < world.bytes.size() / 8 && wrong < 5; ++p)
        if (std::memcmp(back.bytes.data() + 8 * p, world.bytes.data() + 8 * p, 8) != 0) {
            ++wrong;
            ADD_FAILURE() << "alpha " << pairs[p].first << " colour " << pairs[p].second << " differs";
        }
    EXPECT_EQ(movieRows(back), movieRows(world));
}

// A 4 x 4 PNG as libpng writes it with these settings; rows of zeros.
std::vector<uint8_t> otherPng(int colour, int interlace) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Sized for the widest case, four channels of 16 bits: 32 bytes. All four row pointers share
    // this buffer, which works because the rows are identical.
    std::vector<uint8_t> row(4 * 4 * 2, 0);
    std::vector<png_bytep> rows(4, row.data());
    // libpng reports an error by jumping back here with a nonzero value, which skips the writing
    // and goes straight to the clean-up.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(
            png, &out,
            [](png_structp p, png_bytep data, png_size_t n) {
                auto* sink = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
                sink->insert(sink->end(), data, data + n);
            },
            nullptr);
        png_set_IHDR(png, info, 4, 4, 8, colour, interlace, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // Hands over the whole image, so libpng runs the Adam7 passes itself when interlacing is
        // asked for.
        png_write_image(png, rows.data());
        png_write_end(png, info);
    }
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(FramePngReadBack, RefusesWhatIsNotAFrameFile) {
    const auto dir = freshFolder("refuse");
    // A whole frame file whose header says 30000 x 30000: no room is made for its rows.
    auto huge = encodePng(pairsFrame({{255, 10}}, 8));
    // Width and height sit at bytes 16 and 20: after the 8-byte signature, the chunk's 4-byte
    // length and its 4-byte type. They are big-endian, and 0x7530 is 30000.
    for (const int at : {16, 20}) {
        const uint8_t edge[4] = {0, 0, 0x75, 0x30};
        std::copy(edge, edge + 4, huge.begin() + at);
    }
    // The header's checksum covers its type and 13 data bytes, 17 from byte 12, and is stored
    // big-endian right after them at byte 29. Without a matching one the file could be refused as
    // corrupt before its size is judged.
    const uLong crc = crc32(0, huge.data() + 12, 17);
    for (int k = 0; k < 4; ++k) huge[29 + k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
    writeBytes(dir / "huge.png", huge);
    writeBytes(dir / "grey.png", otherPng(PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE));
    writeBytes(dir / "adam7.png", otherPng(PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_ADAM7));
    writeBytes(dir / "text.png", {'n', 'o', 't', ' ', 'p', 'n', 'g'});
    auto png = encodePng(pairsFrame({{255, 10}}, 8));
    // The signature survives the cut, so the refusal has to be about the missing end and not about
    // the file type.
    png.resize(png.size() / 2);
    writeBytes(dir / "cut.png", png);
    // Each file is paired with a fragment its message must contain. none.png is never written, so
    // its message must at least name it.
    for (const auto& [name, said] : std::vector<std::pair<std::string, std::string>>{
             {"text.png", "not a PNG file"},
             {"cut.png", "ends early"},
             {"none.png", "none.png"},
             {"huge.png", "its header declares more pixels than a file of its length can hold"},
             {"grey.png", "a PNG of 8 bits, colour type 0, 4 x 4 is not a frame file"},
             {"adam7.png", "a PNG of 8 bits, colour type 6, interlaced, 4 x 4 is not a frame file"}}) {
        try {
            readFramePng(dir / name);
            ADD_FAILURE() << name << " was read";
        } catch (const RenderError& e) {
            EXPECT_NE(std::string(e.what()).find(said), std::string::npos) << e.what();
        }
    }
}

// A small render with smoke by frame 3, its movies encoded as it renders.
std::vector<std::string> small(const std::string& frames, const std::string& formats, const std::string& out) {
    return {ZARNET_DEFAULT_EFFECT_SCENE, "--width", "64", "--height", "36", "--frames", frames, "--quiet",
            "--set", "Quality=Standard", "--set", "Emit Radius=100", "--set", "Intensity=200",
            "--format", formats, "--out", out};
}

// A failed ASSERT leaves only this helper, not the test that called it; the failure is recorded
// with the program's error output.
void expectRuns(const std::vector<std::string>& args, const std::filesystem::path& dir) {
    const ProgramResult r = runRender(args, dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
}

TEST(FromFrames, MoviesFromChunkedRendersEqualTheOneProcessMovies) {
    const auto dir = freshFolder("chunks");
    expectRuns(small("0-11", "png,mov,mp4,gif", "one"), dir);
    // Two runs render a chunk each into one folder, as farm jobs do.
    expectRuns(small("0-5", "png", "chunks"), dir);
    expectRuns(small("6-11", "png", "chunks"), dir);
    // Frames are compared before the movies, so a difference between the chunked renders shows up
    // here and is not mistaken for one made by the movie step.
    for (int frame = 0; frame <= 11; ++frame) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%04d.png", frame);
        ASSERT_EQ(fileBytes(dir / "chunks" / name), fileBytes(dir / "one" / name)) << name;
    }
    // One --out path serves three formats: the extension is replaced for each, giving shot.mov,
    // shot.mp4 and shot.gif. The movies folder does not exist beforehand.
    expectRuns({"--frames", "0-11", "--from-frames", "chunks", "--format", "mov,mp4,gif", "--out", "movies/shot.mov",
                "--quiet"},
               dir);
    EXPECT_EQ(fileBytes(dir / "movies/shot.mov"), fileBytes(dir / "one/zarnet.mov"));
    EXPECT_EQ(fileBytes(dir / "movies/shot.mp4"), fileBytes(dir / "one/zarnet.mp4"));
    EXPECT_EQ(fileBytes(dir / "movies/shot.gif"), fileBytes(dir / "one/zarnet.gif"));
}

TEST(FromFrames, SixteenBitFramesGiveTheSameMovie) {
    const auto dir = freshFolder("deep");
    auto args = small("0-3", "png,mov", "one");
    args.insert(args.end(), {"--depth", "16"});
    expectRuns(args, dir);
    // No --depth is passed here, although the render had 16: the depth has to come from the frame
    // files.
    expectRuns({"--frames", "0-3", "--from-frames", "one", "--format", "mov", "--out", "two.mov", "--quiet"}, dir);
    EXPECT_EQ(fileBytes(dir / "two.mov"), fileBytes(dir / "one/zarnet.mov"));
}

TEST(FromFrames, WhatCannotBeMadeStopsBeforeAnyMovieIsWritten) {
    const auto dir = freshFolder("refusals");
    expectRuns(small("0-3", "png", "frames"), dir);
    std::filesystem::create_directories(dir / "mixed");
    for (int frame = 0; frame <= 3; ++frame) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%04d.png", frame);
        std::filesystem::copy_file(dir / "frames" / name, dir / "mixed" / name);
    }
    // Replaces one good copy with a smaller frame. It has to follow the copying, since copy_file
    // fails when its target already exists.
    writeBytes(dir / "mixed/frame_0002.png", encodePng(blankFrame(32, 18, 8)));
    struct Case {
        std::vector<std::string> args;
        std::string said;
    };
    // The first case asks for frames 0 to 5 where only 0 to 3 exist, hence 2 of 6 missing, with
    // frame 4 named first. The last two fail on their options alone, as their frames are complete.
    const std::vector<Case> cases = {
        {{"--frames", "0-5", "--from-frames", "frames", "--format", "mov"}, "2 of the 6 frame files are missing: frame_0004.png"},
        {{"--frames", "0-3", "--from-frames", "mixed", "--format", "mov"}, "frame_0002.png\" is 32 x 18, 8-bit; frame_0000.png is 64 x 36"},
        {{"--frames", "0-3", "--from-frames", "frames", "--format", "png,mov"}, "--format png is a frame file"},
        {{"--frames", "0-3", "--from-frames", "frames"}, "--from-frames needs --format"},
    };
    for (const Case& c : cases) {
        auto args = c.args;
        args.insert(args.end(), {"--out", "movie/made.mov", "--quiet"});
        const ProgramResult r = runRender(args, dir);
        EXPECT_NE(r.exitCode, 0) << c.said;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        // The cases share one output path, so a movie left by one would also fail those after it.
        EXPECT_FALSE(std::filesystem::exists(dir / "movie/made.mov")) << c.said;
    }
}

}  // namespace
}  // namespace zarnet::test
