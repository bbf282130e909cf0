#include <algorithm>
#include <cstring>

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfIO.h>
#include <OpenEXR/ImfOutputFile.h>

#include "render/output/frame_encode.h"

namespace zarnet {
namespace {

// An EXR stream into memory; the file may seek back to patch its offset table.
class MemoryStream : public Imf::OStream {
public:
    explicit MemoryStream(std::vector<uint8_t>& out) : Imf::OStream("memory"), out_(out) {}
    void write(const char c[], int n) override {
        const std::size_t end = position_ + static_cast<std::size_t>(n);
        if (position_ == out_.size()) {
            out_.insert(out_.end(), c, c + n);
        } else {
            if (end > out_.size()) out_.resize(end);
            std::memcpy(out_.data() + position_, c, static_cast<std::size_t>(n));
        }
        position_ = end;
    }
    uint64_t tellp() override { return position_; }
    void seekp(uint64_t pos) override { position_ = static_cast<std::size_t>(pos); }

private:
    std::vector<uint8_t>& out_;
    std::size_t position_ = 0;
};

// Rows handed to the file at a time: a whole number of ZIP's 16-line blocks.
constexpr int32_t STRIP_ROWS = 32;
const char* const CHANNEL_NAMES[4] = {"A", "R", "G", "B"};

// Interleaved float ARGB at `pixels`, rows `stride` bytes apart, starting at row y0.
Imf::FrameBuffer interleaved(const float* pixels, int32_t width, int32_t y0, int32_t rows, std::size_t stride) {
    Imf::FrameBuffer buffer;
    for (std::size_t c = 0; c < 4; ++c)
        buffer.insert(CHANNEL_NAMES[c], Imf::Slice::Make(Imf::FLOAT, pixels + c, IMATH_NAMESPACE::V2i(0, y0), width,
                                                          rows, 4 * sizeof(float), stride));
    return buffer;
}

// A row of an 8- or 16-bit frame as floats at full scale 1, as pixelAt reads it.
void floatRow(const FrameImage& frame, int32_t y, float* out) {
    const std::size_t count = static_cast<std::size_t>(frame.width) * 4;
    const uint8_t* row = frame.bytes.data() + static_cast<std::size_t>(y) * count * (frame.depth / 8);
    if (frame.depth == 8) {
        for (std::size_t i = 0; i < count; ++i) out[i] = row[i] / 255.0f;
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        uint16_t v;
        std::memcpy(&v, row + 2 * i, sizeof v);
        out[i] = v / 32768.0f;
    }
}

}  // namespace

std::vector<uint8_t> encodeExr(const FrameImage& frame) {
    // The world's premultiplied values pass unchanged: a float frame's own
    // bytes go to the file, other depths a strip of rows at a time.
    Imf::Header header(frame.width, frame.height);
    header.compression() = Imf::ZIP_COMPRESSION;
    for (const char* name : CHANNEL_NAMES) header.channels().insert(name, Imf::Channel(Imf::FLOAT));
    const std::size_t stride = static_cast<std::size_t>(frame.width) * 4 * sizeof(float);

    std::vector<uint8_t> out;
    out.reserve(stride * static_cast<std::size_t>(frame.height) + 4096);
    {
        // The file patches its offset table when it closes, so it closes before out is handed on.
        MemoryStream stream(out);
        Imf::OutputFile file(stream, header, 1);
        if (frame.depth == 32) {
            file.setFrameBuffer(
                interleaved(reinterpret_cast<const float*>(frame.bytes.data()), frame.width, 0, frame.height, stride));
            file.writePixels(frame.height);
        } else {
            std::vector<float> strip(static_cast<std::size_t>(frame.width) * 4 * STRIP_ROWS);
            for (int32_t y0 = 0; y0 < frame.height; y0 += STRIP_ROWS) {
                const int32_t rows = std::min(STRIP_ROWS, frame.height - y0);
                for (int32_t r = 0; r < rows; ++r)
                    floatRow(frame, y0 + r, strip.data() + static_cast<std::size_t>(r) * frame.width * 4);
                file.setFrameBuffer(interleaved(strip.data(), frame.width, y0, rows, stride));
                file.writePixels(rows);
            }
        }
    }
    return out;
}

}  // namespace zarnet
