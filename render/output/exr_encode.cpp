#include <algorithm>
#include <cmath>
#include <cstring>

#include <Imath/half.h>
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfChromaticities.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfIO.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfStandardAttributes.h>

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

// What each kind of file says it holds, in its comments attribute.
const char* const DISPLAY_COMMENT =
    "display values: the PNG frames' sRGB-encoded values (not linear light), premultiplied by alpha; "
    "BT.709 primaries, D65 white";
const char* const LINEAR_COMMENT =
    "linear light: the PNG frames' display values decoded from sRGB, premultiplied by alpha; "
    "BT.709 primaries, D65 white";

// Interleaved ARGB of one channel type at `pixels`, rows `stride` bytes apart, starting at row y0.
template <typename T>
Imf::FrameBuffer interleaved(const T* pixels, Imf::PixelType type, int32_t width, int32_t y0, int32_t rows,
                             std::size_t stride) {
    Imf::FrameBuffer buffer;
    for (std::size_t c = 0; c < 4; ++c)
        buffer.insert(CHANNEL_NAMES[c], Imf::Slice::Make(type, pixels + c, IMATH_NAMESPACE::V2i(0, y0), width, rows,
                                                          4 * sizeof(T), stride));
    return buffer;
}

// The sRGB curve's inverse, continued past 0 and 1 as the frames' floats may go.
float linearFromSrgb(float v) {
    const float m = std::fabs(v);
    const float l = m <= 0.04045f ? m / 12.92f : std::pow((m + 0.055f) / 1.055f, 2.4f);
    return std::copysign(l, v);
}

// One premultiplied ARGB pixel from display values to linear light: the
// colour is decoded unpremultiplied, then premultiplied again.
void toLinear(float* argb) {
    const float a = argb[0];
    for (int c = 1; c < 4; ++c) argb[c] = a > 0 ? linearFromSrgb(argb[c] / a) * a : linearFromSrgb(argb[c]);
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

std::vector<uint8_t> encodeExr(const FrameImage& frame, ExrValues values) {
    // Display values pass unchanged: a float frame's own bytes go to the
    // file, other depths a strip of rows at a time. Linear light goes as
    // half floats, a strip at a time from any depth.
    const bool linear = values == ExrValues::linear;
    const Imf::PixelType type = linear ? Imf::HALF : Imf::FLOAT;
    Imf::Header header(frame.width, frame.height);
    header.compression() = Imf::ZIP_COMPRESSION;
    for (const char* name : CHANNEL_NAMES) header.channels().insert(name, Imf::Channel(type));
    Imf::addChromaticities(header, Imf::Chromaticities());  // BT.709 / sRGB primaries, D65 white
    Imf::addComments(header, linear ? LINEAR_COMMENT : DISPLAY_COMMENT);
    const std::size_t stride = static_cast<std::size_t>(frame.width) * 4 * sizeof(float);
    const std::size_t halfStride = static_cast<std::size_t>(frame.width) * 4 * sizeof(half);

    std::vector<uint8_t> out;
    out.reserve((linear ? halfStride : stride) * static_cast<std::size_t>(frame.height) + 4096);
    {
        // The file patches its offset table when it closes, so it closes before out is handed on.
        MemoryStream stream(out);
        Imf::OutputFile file(stream, header, 1);
        if (frame.depth == 32 && !linear) {
            file.setFrameBuffer(interleaved(reinterpret_cast<const float*>(frame.bytes.data()), Imf::FLOAT,
                                            frame.width, 0, frame.height, stride));
            file.writePixels(frame.height);
        } else {
            const std::size_t rowValues = static_cast<std::size_t>(frame.width) * 4;
            std::vector<float> strip(rowValues * STRIP_ROWS);
            std::vector<half> halves(linear ? strip.size() : 0);
            for (int32_t y0 = 0; y0 < frame.height; y0 += STRIP_ROWS) {
                const int32_t rows = std::min(STRIP_ROWS, frame.height - y0);
                for (int32_t r = 0; r < rows; ++r) {
                    float* row = strip.data() + static_cast<std::size_t>(r) * rowValues;
                    if (frame.depth == 32)
                        std::memcpy(row, frame.bytes.data() + static_cast<std::size_t>(y0 + r) * stride, stride);
                    else
                        floatRow(frame, y0 + r, row);
                }
                if (linear) {
                    const std::size_t count = static_cast<std::size_t>(rows) * rowValues;
                    for (std::size_t i = 0; i < count; i += 4) toLinear(strip.data() + i);
                    for (std::size_t i = 0; i < count; ++i) halves[i] = half(strip[i]);
                    file.setFrameBuffer(interleaved(halves.data(), Imf::HALF, frame.width, y0, rows, halfStride));
                } else {
                    file.setFrameBuffer(interleaved(strip.data(), Imf::FLOAT, frame.width, y0, rows, stride));
                }
                file.writePixels(rows);
            }
        }
    }
    return out;
}

}  // namespace zarnet
