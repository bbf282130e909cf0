#pragma once
// One movie for a whole render, encoded with FFmpeg's libraries as the
// frames arrive, in the order they arrive:
//   mov  ProRes 4444 with its alpha (10-bit YUV, 16-bit alpha), straight colour;
//   mp4  H.264 (4:2:0), the smoke over a background colour;
//   gif  an animated GIF over the background, a median-cut palette per frame.
// The file appears under its name only when finish() succeeds.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "render/frame_image.h"
#include "render/render_settings.h"

namespace zarnet {

struct MovieSpec {
    OutputFormat format = OutputFormat::mov;  // mov, mp4 or gif
    std::filesystem::path path;
    int32_t fps = 30;
    std::array<uint8_t, 3> background{0, 0, 0};  // mp4 and gif: what the smoke is shown over
};

class MovieWriter {
public:
    explicit MovieWriter(MovieSpec spec);  // opens nothing until the first frame gives the size
    ~MovieWriter();                        // an unfinished movie leaves no file
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    // Throws RenderError naming the movie.
    void addFrame(const FrameImage& frame);
    void finish();

    const MovieSpec& spec() const { return spec_; }

private:
    struct Encoder;
    void open(int32_t width, int32_t height);
    // Hands the encoder's finished packets to the file; until its end when flushing.
    void writePackets(bool flushing);

    MovieSpec spec_;
    std::unique_ptr<Encoder> encoder_;
};

// The pixels each movie stores, before the codec: exposed for tests.
// 16-bit straight RGBA, native byte order (mov).
std::vector<uint16_t> straightRgba16(const FrameImage& frame);
// 8-bit RGB of the premultiplied frame over the background (mp4, gif).
std::vector<uint8_t> overBackground(const FrameImage& frame, const std::array<uint8_t, 3>& background);

}  // namespace zarnet
