#pragma once
// One movie for a whole render, encoded with FFmpeg's libraries as the
// frames arrive, in the order they arrive:
//   mov  ProRes 4444 with its alpha (10-bit YUV, 16-bit alpha), straight colour;
//   mp4  H.264 (4:2:0), the smoke over a background colour;
//   gif  an animated GIF over the background, a median-cut palette per frame,
//        at most 50 frames a second (gif_timing.h).
// The file appears under its name only when commit() follows a finish() that
// succeeded: a render puts its movies in place once every output is written.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "render/output/frame_image.h"
#include "render/cli/render_settings.h"

struct AVFrame;

namespace zarnet {

struct MovieSpec {
    OutputFormat format = OutputFormat::mov;  // mov, mp4 or gif
    std::filesystem::path path;
    FrameRate fps;
    std::array<uint8_t, 3> background{0, 0, 0};  // mp4 and gif: what the smoke is shown over
    int threads = 1;  // mov: frames the encoder works on at once (the same bytes, packets a few frames later)
};

class MovieWriter {
public:
    explicit MovieWriter(MovieSpec spec);  // opens nothing until start() or the first frame gives the size
    ~MovieWriter();                        // an unfinished movie leaves no file
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    // Opens the file and the encoder for frames of that size, so that a
    // movie that cannot be written fails before any frame is rendered.
    // Each throws RenderError naming the movie and why.
    void start(int32_t width, int32_t height);
    void addFrame(const FrameImage& frame);
    // Ends the encoding and writes the rest of the file, still hidden.
    void finish();
    // Puts the finished file under its name.
    void commit();

    const MovieSpec& spec() const { return spec_; }

private:
    struct Encoder;
    void send(AVFrame* picture);
    // Hands the encoder's finished packets to the file; until its end when flushing.
    void writePackets(bool flushing);

    MovieSpec spec_;
    std::unique_ptr<Encoder> encoder_;
};

// Throws RenderError when the movie's encoder would refuse frames of that size.
void checkMovieFrameSize(const MovieSpec& spec, int32_t width, int32_t height);

}  // namespace zarnet
