/*
 * Turns a movie into pixels, times and tags through FFmpeg's demuxer and decoder, and separately
 * walks a GIF's blocks by hand. decodeMovie opens the container, notes what the stream declares,
 * then feeds packets to the decoder and passes each frame received through toRgba16. readGifFrames
 * uses no FFmpeg, so its delays are the stored ones. Failures they detect are thrown as
 * std::runtime_error.
 */
#include "tests/render/movie_read.h"
#include "tests/render/output_files.h"

#include <cstring>
#include <memory>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace zarnet::test {
namespace {

// FFmpeg's free functions take the pointer's address and null it; in these four deleters that is
// the operator's own copy.
struct InputFree {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// Only negative codes are errors, so a stream index of 0 or above passes too.
void check(int code, const char* what) {
    if (code < 0) throw std::runtime_error(std::string(what) + " failed");
}

// Source and target sizes are equal, so only the pixel format changes.
std::vector<uint16_t> toRgba16(const AVFrame& frame) {
    const auto format = static_cast<AVPixelFormat>(frame.format);
    SwsContext* sws = sws_getContext(frame.width, frame.height, format, frame.width, frame.height, AV_PIX_FMT_RGBA64,
                                     SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr);
    if (!sws) throw std::runtime_error("no conversion from the decoded format");
    // Other tags keep the scaler's default matrix. Any range but full counts as limited on input;
    // the output is full range, with brightness 0 and contrast and saturation at 1.0 in 16.16
    // fixed point.
    if (frame.colorspace == AVCOL_SPC_BT709) {
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(sws, bt709, frame.color_range == AVCOL_RANGE_JPEG ? 1 : 0, bt709, 1, 0, 1 << 16,
                                 1 << 16);
    }
    std::vector<uint16_t> out(static_cast<std::size_t>(frame.width) * frame.height * 4);
    uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(out.data())};
    // Four channels of two bytes: a 64 pixel wide row takes 512 bytes.
    const int strides[1] = {frame.width * 8};
    sws_scale(sws, frame.data, frame.linesize, 0, frame.height, planes, strides);
    sws_freeContext(sws);
    return out;
}

}  // namespace

DecodedMovie decodeMovie(const std::filesystem::path& path) {
    AVFormatContext* raw = nullptr;
    check(avformat_open_input(&raw, path.c_str(), nullptr, nullptr), "opening the movie");
    // Ownership starts after the check: a failed open leaves raw null.
    std::unique_ptr<AVFormatContext, InputFree> input(raw);
    check(avformat_find_stream_info(input.get(), nullptr), "reading the stream info");
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    check(index, "finding the video stream");
    const AVStream* stream = input->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) throw std::runtime_error("no decoder");
    std::unique_ptr<AVCodecContext, CodecFree> decoder(avcodec_alloc_context3(codec));
    check(avcodec_parameters_to_context(decoder.get(), stream->codecpar), "setting up the decoder");
    check(avcodec_open2(decoder.get(), codec, nullptr), "opening the decoder");

    DecodedMovie movie;
    movie.container = input->iformat->name;
    movie.codec = codec->name;
    // The tag's first character sits in its lowest byte; zero bytes are left out.
    for (int i = 0; i < 4; ++i) {
        const auto c = static_cast<char>((stream->codecpar->codec_tag >> (8 * i)) & 0xff);
        if (c != 0) movie.codecTag += c;
    }
    movie.width = stream->codecpar->width;
    movie.height = stream->codecpar->height;
    movie.rateNum = stream->avg_frame_rate.num;
    movie.rateDen = stream->avg_frame_rate.den;
    const AVCodecParameters& par = *stream->codecpar;
    movie.streamColour = {par.color_primaries, par.color_trc, par.color_space, par.color_range};

    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    // Takes the frames that are ready, until the decoder wants more input or has ended. Draining
    // after each packet leaves it room for the next.
    const auto receive = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
            const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
            movie.pixelFormat = desc->name;
            movie.bitsPerChannel = desc->comp[0].depth;
            movie.hasAlpha = (desc->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
            // Must come before the push_back below, which ends the first-frame case.
            if (movie.rgba.empty())
                movie.frameColour = {frame->color_primaries, frame->color_trc, frame->colorspace, frame->color_range};
            // Timestamps count time base units: 512 at 1/12800 is 0.04 s.
            movie.seconds.push_back(static_cast<double>(frame->best_effort_timestamp) * av_q2d(stream->time_base));
            movie.rgba.push_back(toRgba16(*frame));
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == index) check(avcodec_send_packet(decoder.get(), packet.get()), "decoding");
        av_packet_unref(packet.get());
        receive();
    }
    // A null packet makes the decoder give up the frames it still holds back; without it the last
    // ones could be missing.
    check(avcodec_send_packet(decoder.get(), nullptr), "flushing the decoder");
    receive();
    return movie;
}

GifFrames readGifFrames(const std::filesystem::path& path) {
    const std::vector<uint8_t> bytes = fileBytes(path);
    std::size_t at = 0;
    const auto byte = [&](std::size_t i) -> uint8_t {
        if (i >= bytes.size()) throw std::runtime_error("GIF ends early: " + path.string());
        return bytes[i];
    };
    // A colour table follows when the flags' top bit is set: 3 << (size + 1) bytes.
    const auto tableBytes = [](uint8_t flags) -> std::size_t { return flags & 0x80 ? 3u << ((flags & 7) + 1) : 0; };
    // Expects at on a length byte and leaves it just past the zero that ends the chain. A jump
    // beyond the file throws at the next byte().
    const auto skipSubBlocks = [&] {
        while (byte(at) != 0) at += byte(at) + 1u;
        ++at;
    };
    if (std::string(bytes.begin(), bytes.begin() + std::min<std::size_t>(6, bytes.size())) != "GIF89a")
        throw std::runtime_error("not a GIF89a file: " + path.string());
    // With flags 0xF7 the table takes 3 << 8 = 768 bytes, so at becomes 781.
    at = 13 + tableBytes(byte(10));  // header, logical screen descriptor, global table
    GifFrames frames;
    for (;;) {
        const uint8_t block = byte(at++);
        if (block == 0x3B) return frames;  // trailer
        if (block == 0x21) {               // extension: label, then sub-blocks
            const uint8_t label = byte(at++);
            // The delay is little-endian. Here at stays on the size byte, where skipSubBlocks must
            // start.
            if (label == 0xF9) frames.delays.push_back(byte(at + 2) | byte(at + 3) << 8);  // size, flags, delay
            skipSubBlocks();
        } else if (block == 0x2C) {  // image: descriptor, local table, LZW code size, data
            // The descriptor's ninth byte holds the flags; without a local table at moves by 10.
            at += 9 + tableBytes(byte(at + 8)) + 1;
            skipSubBlocks();
            ++frames.images;
        } else {
            // An unknown block's length is unknown too, so it cannot be skipped.
            throw std::runtime_error("unknown GIF block " + std::to_string(block) + ": " + path.string());
        }
    }
}

}  // namespace zarnet::test
