#include "render/output/movie_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "render/output/atomic_file.h"
#include "render/output/gif_timing.h"
#include "render/output/movie_palette.h"
#include "render/cli/quote.h"
#include "render/cli/render_error.h"
#include "render/output/straight_pixels.h"

namespace zarnet {
namespace {

struct FormatContextFree {
    void operator()(AVFormatContext* f) const {
        if (f->pb) avio_closep(&f->pb);
        avformat_free_context(f);
    }
};
struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScalerFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// What each format asks of FFmpeg.
struct Recipe {
    const char* muxer;
    const char* codec;  // null: the library's H.264 encoder, whichever it is
    AVPixelFormat encoded;
    AVPixelFormat given;  // what we hand to the scaler
};

Recipe recipeOf(OutputFormat format) {
    switch (format) {
        case OutputFormat::mp4: return {"mp4", nullptr, AV_PIX_FMT_YUV420P, AV_PIX_FMT_RGB24};
        case OutputFormat::gif: return {"gif", "gif", AV_PIX_FMT_PAL8, AV_PIX_FMT_RGB24};
        default: break;
    }
    return {"mov", "prores_ks", AV_PIX_FMT_YUVA444P10LE, AV_PIX_FMT_GBRAP16};
}

// H.264 4:2:0 needs even edges: an odd one grows by a copy of its last row or column.
int32_t encodedEdge(OutputFormat format, int32_t edge) {
    return format == OutputFormat::mp4 ? edge + (edge & 1) : edge;
}

// ProRes: every slice at the finest quantiser. With an alpha channel the
// encoder's bit budget is twenty times the profile's rate, so its own
// per-slice search never needs a coarser one and lands on pictures that
// decode the same, at four times the encoding's cost.
constexpr int PRORES_QUANTISER = 1;

// The H.264 encoder refuses (at opening) a frame with a longer edge.
constexpr int32_t H264_MAX_EDGE = 16384;

}  // namespace

struct MovieWriter::Encoder {
    std::optional<PendingFile> file;
    std::unique_ptr<AVFormatContext, FormatContextFree> format;
    std::unique_ptr<AVCodecContext, CodecContextFree> codec;
    std::unique_ptr<SwsContext, ScalerFree> scaler;
    std::unique_ptr<AVPacket, PacketFree> packet;
    AVStream* stream = nullptr;
    Recipe recipe{};
    int32_t width = 0;   // of the frames
    int32_t height = 0;
    int64_t frames = 0;  // so far: the next frame's number
    // GIF: the last frame kept, held until the next one or the end decides
    // its delay, and the start of the last one sent (centiseconds).
    FramePtr heldGif;
    int64_t lastGifStart = -1;
    // Kept from frame to frame: the frames handed to the encoder (but the
    // GIF's held one), the rows before the scaler or the palette, and the
    // background's tables.
    std::vector<FramePtr> pictures;
    std::vector<uint16_t> wide;  // mov: straight 16-bit planes
    std::vector<uint8_t> rgb;    // mp4, gif: RGB over the background
    std::unique_ptr<OverBackground> over;
    bool finished = false;  // written and closed: commit() may put it in place
};

namespace {

[[noreturn]] void fail(const MovieSpec& spec, const std::string& what) {
    throw RenderError("cannot write the movie " + quoteText(spec.path.string()) + ": " + what);
}

void check(const MovieSpec& spec, int code, const char* step) {
    if (code < 0) fail(spec, std::string(step) + " failed: " + errorText(code));
}

const AVCodec* findEncoder(const MovieSpec& spec, const Recipe& recipe) {
    const AVCodec* codec =
        recipe.codec ? avcodec_find_encoder_by_name(recipe.codec) : avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec)
        fail(spec, std::string("this FFmpeg build has no ") + (recipe.codec ? recipe.codec : "H.264") +
                       " encoder (Debian's libavcodec59 has one)");
    return codec;
}

void configure(AVCodecContext& c, const MovieSpec& spec, const Recipe& recipe, int32_t width, int32_t height) {
    c.width = width;
    c.height = height;
    c.pix_fmt = recipe.encoded;
    // A GIF's frames are placed in its own unit, hundredths of a second.
    // Others count frames: 29.97 fps is a time base of 1001/30000, exactly.
    c.time_base = spec.format == OutputFormat::gif ? AVRational{1, GIF_TICKS_PER_SECOND}
                                                   : AVRational{spec.fps.den, spec.fps.num};
    c.framerate = AVRational{spec.fps.num, spec.fps.den};
    if (spec.format != OutputFormat::gif) {
        c.color_primaries = AVCOL_PRI_BT709;
        c.color_trc = AVCOL_TRC_BT709;
        c.colorspace = AVCOL_SPC_BT709;
        c.color_range = AVCOL_RANGE_MPEG;
    }
    if (spec.format == OutputFormat::mov) {
        c.profile = FF_PROFILE_PRORES_4444;
        av_opt_set(c.priv_data, "profile", "4444", 0);
        av_opt_set_int(c.priv_data, "alpha_bits", 16, 0);
        c.flags |= AV_CODEC_FLAG_QSCALE;
        c.global_quality = FF_QP2LAMBDA * PRORES_QUANTISER;
        // Each frame is coded alone, so frames on several threads give the same bytes.
        c.thread_count = std::max(spec.threads, 1);
        c.thread_type = FF_THREAD_FRAME;
    } else if (spec.format == OutputFormat::mp4) {
        c.gop_size = static_cast<int>(std::lround(spec.fps.perSecond()));  // a key frame a second keeps scrubbing quick
        av_opt_set(c.priv_data, "crf", "18", 0);
        av_opt_set(c.priv_data, "preset", "medium", 0);
    }
}

// A frame for the encoder: one of the kept frames it no longer holds (the
// GIF encoder keeps the last one it was sent, to compare), else a new one.
FramePtr takePicture(const MovieSpec& spec, std::vector<FramePtr>& kept, const AVCodecContext& codec) {
    for (auto it = kept.begin(); it != kept.end(); ++it)
        if (av_frame_is_writable(it->get())) {
            FramePtr picture = std::move(*it);
            kept.erase(it);
            return picture;
        }
    FramePtr picture(av_frame_alloc());
    if (!picture) throw std::bad_alloc();
    picture->format = codec.pix_fmt;
    picture->width = codec.width;
    picture->height = codec.height;
    // Encoders write the colour tags of each frame into it (ProRes in every
    // frame header): the container's, so that decoders pick its matrix.
    picture->color_primaries = codec.color_primaries;
    picture->color_trc = codec.color_trc;
    picture->colorspace = codec.colorspace;
    picture->color_range = codec.color_range;
    check(spec, av_frame_get_buffer(picture.get(), 0), "allocating a frame");
    return picture;
}

}  // namespace

void checkMovieFrameSize(const MovieSpec& spec, int32_t width, int32_t height) {
    const int32_t w = encodedEdge(spec.format, width), h = encodedEdge(spec.format, height);
    if (spec.format == OutputFormat::mp4 && std::max(w, h) > H264_MAX_EDGE)
        fail(spec, "the H.264 encoder takes frames up to " + std::to_string(H264_MAX_EDGE) +
                       " pixels on each edge, these would be " + std::to_string(w) + " x " + std::to_string(h) +
                       " (mov takes them)");
}

MovieWriter::MovieWriter(MovieSpec spec) : spec_(std::move(spec)) {}

MovieWriter::~MovieWriter() = default;

void MovieWriter::start(int32_t width, int32_t height) {
    if (encoder_) return;
    // The libraries' own chatter (encoder statistics) would bury our one-line
    // messages; every failure comes back as a status and is said by us.
    av_log_set_level(AV_LOG_QUIET);
    auto e = std::make_unique<Encoder>();
    e->recipe = recipeOf(spec_.format);
    e->width = width;
    e->height = height;
    checkMovieFrameSize(spec_, width, height);
    const int32_t w = encodedEdge(spec_.format, width), h = encodedEdge(spec_.format, height);
    const AVCodec* codec = findEncoder(spec_, e->recipe);
    e->file.emplace(spec_.path);

    AVFormatContext* format = nullptr;
    check(spec_, avformat_alloc_output_context2(&format, nullptr, e->recipe.muxer, e->file->tempPath().c_str()),
          "setting up the container");
    e->format.reset(format);
    e->codec.reset(avcodec_alloc_context3(codec));
    e->packet.reset(av_packet_alloc());
    if (!e->codec || !e->packet) throw std::bad_alloc();
    configure(*e->codec, spec_, e->recipe, w, h);
    if (format->oformat->flags & AVFMT_GLOBALHEADER) e->codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(spec_, avcodec_open2(e->codec.get(), codec, nullptr), "opening the encoder");
    e->stream = avformat_new_stream(format, nullptr);
    if (!e->stream) throw std::bad_alloc();
    e->stream->time_base = e->codec->time_base;
    e->stream->avg_frame_rate = e->codec->framerate;
    check(spec_, avcodec_parameters_from_context(e->stream->codecpar, e->codec.get()), "describing the stream");
    check(spec_, avio_open(&format->pb, e->file->tempPath().c_str(), AVIO_FLAG_WRITE), "opening the file");
    check(spec_, avformat_write_header(format, nullptr), "writing the header");
    if (e->recipe.encoded != AV_PIX_FMT_PAL8) {
        e->scaler.reset(sws_getContext(w, h, e->recipe.given, w, h, e->recipe.encoded,
                                       SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr,
                                       nullptr));
        if (!e->scaler) fail(spec_, "no conversion to the codec's pixel format");
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(e->scaler.get(), bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    }
    if (spec_.format == OutputFormat::mov)
        e->wide.resize(static_cast<std::size_t>(w) * h * 4);
    else
        e->rgb.resize(static_cast<std::size_t>(w) * h * 3);
    if (spec_.format != OutputFormat::mov) e->over = std::make_unique<OverBackground>(spec_.background);
    encoder_ = std::move(e);
}

void MovieWriter::writePackets(bool flushing) {
    Encoder& e = *encoder_;
    for (;;) {
        const int r = avcodec_receive_packet(e.codec.get(), e.packet.get());
        if (r == (flushing ? AVERROR_EOF : AVERROR(EAGAIN))) return;
        check(spec_, r, "encoding");
        av_packet_rescale_ts(e.packet.get(), e.codec->time_base, e.stream->time_base);
        e.packet->stream_index = e.stream->index;
        check(spec_, av_interleaved_write_frame(e.format.get(), e.packet.get()), "writing a frame");
    }
}

void MovieWriter::addFrame(const FrameImage& frame) {
    start(frame.width, frame.height);
    Encoder& e = *encoder_;
    if (frame.width != e.width || frame.height != e.height)
        fail(spec_, "frame " + std::to_string(e.frames) + " is " + std::to_string(frame.width) + " x " +
                        std::to_string(frame.height) + ", the movie " + std::to_string(e.width) + " x " +
                        std::to_string(e.height));
    const int64_t number = e.frames++;
    std::optional<int64_t> gifStart;
    if (spec_.format == OutputFormat::gif) {
        gifStart = gifFrameStart(number, spec_.fps);
        if (!gifStart) return;  // above 50 fps the GIF drops it
    }

    FramePtr taken = takePicture(spec_, e.pictures, *e.codec);
    AVFrame& picture = *taken;
    const int32_t w = picture.width, h = picture.height;
    if (spec_.format == OutputFormat::gif) {
        for (int32_t y = 0; y < h; ++y)
            e.over->row(frameRow(frame, y), w, frame.depth, e.rgb.data() + static_cast<std::size_t>(y) * w * 3);
        const PalettedImage paletted = palettize(e.rgb);
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(picture.data[0] + static_cast<std::ptrdiff_t>(y) * picture.linesize[0],
                        paletted.indices.data() + static_cast<std::size_t>(y) * w, static_cast<std::size_t>(w));
        std::memcpy(picture.data[1], paletted.palette.data(), sizeof paletted.palette);
    } else if (spec_.format == OutputFormat::mov) {
        // The scaler's planar RGB comes green, blue, red, alpha.
        const std::size_t plane = static_cast<std::size_t>(w) * h;
        uint16_t* const green = e.wide.data();
        uint16_t* const blue = green + plane;
        uint16_t* const red = blue + plane;
        uint16_t* const alpha = red + plane;
        for (int32_t y = 0; y < h; ++y) {
            const std::size_t at = static_cast<std::size_t>(y) * w;
            straightPlanes16(frameRow(frame, y), w, frame.depth, {red + at, green + at, blue + at, alpha + at});
        }
        const uint8_t* planes[4] = {reinterpret_cast<const uint8_t*>(green), reinterpret_cast<const uint8_t*>(blue),
                                    reinterpret_cast<const uint8_t*>(red), reinterpret_cast<const uint8_t*>(alpha)};
        const int stride = static_cast<int>(static_cast<std::size_t>(w) * sizeof(uint16_t));
        const int strides[4] = {stride, stride, stride, stride};
        sws_scale(e.scaler.get(), planes, strides, 0, h, picture.data, picture.linesize);
    } else {
        // RGB rows padded to the encoded size by repeating the last row and
        // column (odd edges).
        const std::size_t stride = static_cast<std::size_t>(w) * 3;
        uint8_t* rows = e.rgb.data();
        for (int32_t y = 0; y < frame.height; ++y) {
            uint8_t* row = rows + static_cast<std::size_t>(y) * stride;
            e.over->row(frameRow(frame, y), frame.width, frame.depth, row);
            for (int32_t x = frame.width; x < w; ++x) std::memcpy(row + x * 3, row + (frame.width - 1) * 3, 3);
        }
        for (int32_t y = frame.height; y < h; ++y)
            std::memcpy(rows + y * stride, rows + (frame.height - 1) * stride, stride);
        const uint8_t* planes[1] = {rows};
        const int strides[1] = {static_cast<int>(stride)};
        sws_scale(e.scaler.get(), planes, strides, 0, h, picture.data, picture.linesize);
    }
    if (!gifStart) {
        picture.pts = number;
        send(&picture);
        e.pictures.push_back(std::move(taken));
        return;
    }
    picture.pts = *gifStart;
    if (e.heldGif) {
        send(e.heldGif.get());
        e.pictures.push_back(std::move(e.heldGif));
    }
    e.heldGif = std::move(taken);
}

void MovieWriter::send(AVFrame* picture) {
    Encoder& e = *encoder_;
    check(spec_, avcodec_send_frame(e.codec.get(), picture), "encoding a frame");
    if (picture && spec_.format == OutputFormat::gif) e.lastGifStart = picture->pts;
    writePackets(false);
}

void MovieWriter::finish() {
    if (!encoder_) fail(spec_, "no frames were rendered");
    Encoder& e = *encoder_;
    if (spec_.format == OutputFormat::gif) {
        // The last frame shows until the scene's end. One that would show
        // for less than 2 cs is dropped and the one before shows longer.
        const int64_t length = gifLength(e.frames, spec_.fps);
        const int64_t held = e.heldGif ? e.heldGif->pts : -1;
        if (held >= 0 && (e.lastGifStart < 0 || length - held >= GIF_TICKS_PER_SECOND / GIF_MAX_FPS))
            send(e.heldGif.get());
        e.heldGif.reset();
        if (e.lastGifStart < 0) fail(spec_, "no frames were rendered");
        check(spec_, av_opt_set_int(e.format->priv_data, "final_delay", std::max<int64_t>(0, length - e.lastGifStart), 0),
              "setting the last frame's delay");
    }
    check(spec_, avcodec_send_frame(e.codec.get(), nullptr), "finishing the encoding");
    writePackets(true);
    check(spec_, av_write_trailer(e.format.get()), "writing the index");
    check(spec_, avio_closep(&e.format->pb), "closing the file");
    e.finished = true;
}

void MovieWriter::commit() {
    if (!encoder_ || !encoder_->finished) fail(spec_, "the movie was not finished");
    encoder_->file->commit();
    encoder_.reset();
}

}  // namespace zarnet
