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
        if (end > out_.size()) out_.resize(end);
        std::memcpy(out_.data() + position_, c, static_cast<std::size_t>(n));
        position_ = end;
    }
    uint64_t tellp() override { return position_; }
    void seekp(uint64_t pos) override { position_ = static_cast<std::size_t>(pos); }

private:
    std::vector<uint8_t>& out_;
    std::size_t position_ = 0;
};

}  // namespace

std::vector<uint8_t> encodeExr(const FrameImage& frame) {
    // Planar float channels; the world's premultiplied values pass unchanged.
    const std::size_t count = static_cast<std::size_t>(frame.width) * frame.height;
    std::vector<float> planes(count * 4);
    for (int32_t y = 0; y < frame.height; ++y)
        for (int32_t x = 0; x < frame.width; ++x) {
            const auto argb = pixelAt(frame, x, y);
            const std::size_t i = static_cast<std::size_t>(y) * frame.width + x;
            for (std::size_t c = 0; c < 4; ++c) planes[c * count + i] = argb[c];
        }

    Imf::Header header(frame.width, frame.height);
    header.compression() = Imf::ZIP_COMPRESSION;
    Imf::FrameBuffer buffer;
    const char* names[4] = {"A", "R", "G", "B"};
    for (std::size_t c = 0; c < 4; ++c) {
        header.channels().insert(names[c], Imf::Channel(Imf::FLOAT));
        buffer.insert(names[c], Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(planes.data() + c * count),
                                           sizeof(float), sizeof(float) * static_cast<std::size_t>(frame.width)));
    }

    std::vector<uint8_t> out;
    {
        // The file patches its offset table when it closes, so it closes before out is handed on.
        MemoryStream stream(out);
        Imf::OutputFile file(stream, header, 1);
        file.setFrameBuffer(buffer);
        file.writePixels(frame.height);
    }
    return out;
}

}  // namespace zarnet
