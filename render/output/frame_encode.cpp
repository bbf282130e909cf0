#include "render/output/frame_encode.h"

namespace zarnet {

std::vector<uint8_t> encodeFrame(const FrameImage& frame, OutputFormat format, PngCompression png, ExrValues exr) {
    switch (format) {
        case OutputFormat::exr: return encodeExr(frame, exr);
        case OutputFormat::raw: return encodeRaw(frame);
        case OutputFormat::png:
        case OutputFormat::mov:  // movies are written by a MovieWriter, never per frame
        case OutputFormat::mp4:
        case OutputFormat::gif: break;
    }
    return encodePng(frame, png);
}

}  // namespace zarnet
